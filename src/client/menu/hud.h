#pragma once

#include <array>
#include <string>
#include <string_view>

#include "client/menu/actions.h"
#include "client/menu/hud_lines.h"
#include "client/menu/mixer.h"
#include "client/play/records.h"
#include "client/sound/sound.h"
#include <span>

#include "client/ui/state.h"
#include "engine/engine/engine.h"
#include "engine/ecs/ecs.h"
#include "net/servers/server_list.h"

// The HUD and menu texts of the frame: what the UI state shows of the match and the menu flow.
namespace menu {

// Writes the UI state from the match and the menu flow; a value is assigned only when it differs.
// True when something changed.
// A spectated seat's label (0 or 1): its name, marked "{} [KING]" when it is the followed king (ASCII
// case ignored); "DASK" for a nameless bot seat; else "FIGHTER 1" or "FIGHTER 2", marked the same way.
void write_fighter_label(std::string& out, const std::array<std::string, 2>& names, std::uint8_t bot_mask,
                         std::string_view follow_name, std::size_t seat);
// The two fighter labels: the local seat's and the rival's ("YOU", and "DASK" or "RIVAL", without names);
// a spectator's are seat 0's and seat 1's spectated labels.
void write_fighter_labels(std::string& own, std::string& rival, const Controls& controls, std::uint64_t seat,
                          std::uint8_t bot_mask = 0);

// The title's profile line: "UNNAMED / SET A NAME IN SETTINGS" without a profile name, else
// "{} / {} PTS / RUNG {}"; written into `buffer` when it needs one.
std::string_view identity_line(char* buffer, std::size_t size, const Settings& settings);

bool refresh_hud(ui::UiState& ui, ui::MenuScreen screen, const Controls& controls, const ViewState& view,
                 const Settings& settings, const simulation::Simulation& sim, const Feedback& feedback,
                 std::string_view climb_offer = {}, float now = 0.0f, bool dedicated_look = false);

// The settings pages' values and labels from the settings; true when something changed.
bool refresh_settings(ui::UiState& ui, const Settings& settings);

// The menu flow's texts: the name field, the seat and party choices, the lobby card (rebuilt only while
// the play or lobby page shows); true when something changed.
bool refresh_menu_flow(ui::UiState& ui, ui::MenuScreen screen, const ViewState& view, const MenuFlow& flow,
                       const Settings& settings);

// The match statistics panel: shown over the match only, while Tab is held (or by the pinned flag when
// Tab is bound to an action); its title and rows: the deathmatch's standings in a running deathmatch, else
// the duel's two fighters. The counters of a finished match are zeroed when the next one starts.
struct StatsFrame {
  bool menu_open = false;
  bool tab_held = false;
  bool pinned = false;  // the panel kept on without Tab
};
bool refresh_stats(ui::UiState& ui, Feedback& feedback, bool& was_over, const StatsFrame& frame, const Settings& settings,
                   const Controls& controls, const simulation::Simulation& sim, std::size_t seat);

// One ladder's rooms as the room watch last saw them: entry-floor rooms with one player waiting for a
// rival, and entry-floor rooms with a seat free.
struct LadderRooms {
  std::uint32_t waiting = 0;
  std::uint32_t free = 0;
  bool listed = false;  // the list names an entry-floor room of this ladder
  bool operator==(const LadderRooms&) const = default;
};
using LadderSummary = std::array<LadderRooms, 3>;  // duel, payload, two-against-two
LadderSummary ladder_summary(const servers::ServerList& list, std::span<const std::optional<network::StatusReply>> statuses);
// A mode card: "DUEL 3" with the free rooms, " · 1 WAITING" on a card other than the selected one while
// someone waits; empty when the list has no room of that ladder.
void write_mode_card_line(std::string& out, const LadderSummary& rooms, std::uint8_t selected, std::uint8_t mode);
// The mode cards and the several-rooms flag from the room watch; true when something changed.
bool refresh_mode_cards(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch,
                        std::uint8_t selected);

// The mixer's levels from the settings: master = volume within 0..1 (1 when not a number); music = the
// music volume on its 0.05 steps within 0..1 (0.35 when outside or not a number).
struct MixLevels {
  float master = 1.0f;
  float music = 0.35f;
  bool operator==(const MixLevels&) const = default;
};
MixLevels mix_levels(const Settings& settings);

// Update system: a changed volume reaches the mixer at once (the levels are stored only on a change);
// the ambience's look, preset and level follow the map and the menus; the title music plays under the
// title menus and while waiting in a room.
void push_mixer_levels(ecs::Res<Settings> settings, ecs::OptRes<sound::Sound> sound, ecs::OptRes<ViewState> view,
                       ecs::OptRes<ui::MenuScreenState> screen, ecs::OptRes<MenuFlow> flow,
                       ecs::OptRes<Controls> controls, ecs::OptResMut<TitleMusicMachine> music);

// Update system, after the menu actions and the tick.
void update_hud(ecs::ResMut<ui::UiState> ui, ecs::Res<ui::MenuScreenState> screen, ecs::Res<Controls> controls,
                ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                ecs::ResMut<Feedback> feedback, ecs::OptRes<servers::ServerList> servers, ecs::Res<MenuFlow> flow,
                ecs::OptRes<servers::RoomWatch> watch, ecs::OptRes<engine::Input> input, ecs::OptRes<ecs::Time> time,
                ecs::OptRes<SmokeLook> smoke_look, ecs::Local<bool> was_over);

// The browser's selected room: its name (with "  /  n OF m" among several), "host:port" (with the
// room's status while the room watch runs); true when something changed.
bool refresh_browser(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch = nullptr);

}  // namespace menu
