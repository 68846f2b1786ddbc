#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "client/menu/actions.h"
#include "net/servers/server_list.h"

// The server browser and joining a listed room: the selection, the tab and seat choice, the connection
// attempt and its follow-up until the room admits the player or the attempt ends with a text.
namespace menu {

inline constexpr float JOIN_TIMEOUT = 9.0f;
inline constexpr std::uint16_t DEFAULT_DEATHMATCH_PORT = 7850;

// Carries out a browser action; false when the action is not one of them.
bool apply_browser_action(MenuContext& c, ui::Action action, FrameFlags& flags);

// Opens the connection to the list's entry: refused above a ladder's entry floor, "COULD NOT REACH HOST"
// when it cannot start, else the join waits on the joining screen.
void connect_to_server(MenuContext& c, std::size_t index);

// Every frame with a join in progress: admitted, refused with a text, or timed out after 9 s.
void follow_join(MenuContext& c);

// The deathmatch room's port from VANTOR_DEATHMATCH_PORT: a decimal 1..65535 with an optional leading
// "+"; anything else (port 0 included) gives 7850.
std::uint16_t deathmatch_port(const char* value);

}  // namespace menu
