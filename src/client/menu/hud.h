#pragma once

#include "client/menu/actions.h"
#include "client/play/records.h"
#include "client/sound/sound.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "net/servers/server_list.h"

// The HUD and menu texts of the frame: what the UI state shows of the match and the menu flow.
namespace menu {

// Writes the UI state from the match and the menu flow; a value is assigned only when it differs.
// True when something changed.
bool refresh_hud(ui::UiState& ui, ui::MenuScreen screen, const Controls& controls, const ViewState& view,
                 const Settings& settings, const simulation::Simulation& sim, const Feedback& feedback);

// The settings pages' values and labels from the settings; true when something changed.
bool refresh_settings(ui::UiState& ui, const Settings& settings);

// The menu flow's texts: the name field, the seat and party choices, the lobby card (rebuilt only while
// the play or lobby page shows); true when something changed.
bool refresh_menu_flow(ui::UiState& ui, ui::MenuScreen screen, const ViewState& view, const MenuFlow& flow,
                       const Settings& settings);

// The mixer's levels from the settings: master = volume within 0..1 (1 when not a number); music = the
// music volume on its 0.05 steps within 0..1 (0.35 when outside or not a number).
struct MixLevels {
  float master = 1.0f;
  float music = 0.35f;
  bool operator==(const MixLevels&) const = default;
};
MixLevels mix_levels(const Settings& settings);

// Update system: a changed volume reaches the mixer at once (the levels are stored only on a change).
void push_mixer_levels(ecs::Res<Settings> settings, ecs::OptRes<sound::Sound> sound);

// Update system, after the menu actions and the tick.
void update_hud(ecs::ResMut<ui::UiState> ui, ecs::Res<ui::MenuScreenState> screen, ecs::Res<Controls> controls,
                ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                ecs::Res<Feedback> feedback, ecs::OptRes<servers::ServerList> servers, ecs::Res<MenuFlow> flow,
                ecs::OptRes<servers::RoomWatch> watch);

// The browser's selected room: its name (with "  /  n OF m" among several), "host:port" (with the
// room's status while the room watch runs); true when something changed.
bool refresh_browser(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch = nullptr);

}  // namespace menu
