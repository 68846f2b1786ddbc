#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/menu/actions.h"
#include "net/lobby/client.h"
#include "net/network/transport.h"

// The party lobby from the menus: create, join by code, ready, role, mode, start, kick and leave; the
// lobby service's replies turned into the lobby page's notice; a start order followed into its room.
namespace menu {

// A start order older than this is not followed any more.
inline constexpr float LOBBY_START_LIFETIME = 30.0f;
inline constexpr std::string_view FALLBACK_LOBBY_HOST = "127.0.0.1";

// Carries out a lobby action; false when the action is not one of them.
bool apply_lobby_action(MenuContext& c, ui::Action action, FrameFlags& flags);

// The lobby service's host: VANTOR_LOBBY's host part (before its last ':', brackets removed), else the
// first listed server's host, else 127.0.0.1.
std::string lobby_host(const std::optional<std::string>& env, const servers::ServerList* list);
// The service's address: VANTOR_LOBBY as "host:port" when it reads as one, else the host on port 7860.
network::NetResult<network::Address> lobby_address(const std::optional<std::string>& env, const servers::ServerList* list);

// The notices of the service's refusals (the lobby stays) and losses (the lobby ends).
std::string lobby_refusal_text(std::string_view code);
std::string lobby_loss_text(std::string_view code);

// One event of the lobby connection: a start kept to follow, a refusal's notice, a loss ending the lobby.
void take_lobby_event(MenuContext& c, const lobby::LobbyEvent& event);

// A start order kept: stale after 30 s; kept for later while a match, a join or the queue holds the
// player; else the lobby's deathmatch room, or the listed room of the port joined as a lobby join.
void follow_lobby_start(MenuContext& c, FrameFlags& flags);

// After the action loop: a typed code joins its lobby, the connection is polled at `now`, and a start
// order is followed.
void lobby_frame(MenuContext& c, FrameFlags& flags, const network::Instant& now);

// The lobby page's card over the lobby connection and the notice.
ui::LobbyCard lobby_card(const MenuFlow& flow);

}  // namespace menu
