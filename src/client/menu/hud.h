#pragma once

#include "client/menu/actions.h"
#include "client/play/records.h"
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

// Update system, after the menu actions and the tick.
void update_hud(ecs::ResMut<ui::UiState> ui, ecs::Res<ui::MenuScreenState> screen, ecs::Res<Controls> controls,
                ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim,
                ecs::Res<Feedback> feedback, ecs::OptRes<servers::ServerList> servers, ecs::Res<MenuFlow> flow,
                ecs::OptRes<servers::RoomWatch> watch);

// The browser's selected room: its name (with "  /  n OF m" among several), "host:port" (with the
// room's status while the room watch runs); true when something changed.
bool refresh_browser(ui::UiState& ui, const servers::ServerList& list, const servers::RoomWatch* watch = nullptr);

}  // namespace menu
