#include "client/menu/hud.h"

namespace menu {

namespace {

// Assigns only a different value, and counts the change.
struct Writer {
  bool changed = false;
  template <class T>
  void operator()(T& slot, const T& value) {
    if (slot == value) return;
    slot = value;
    changed = true;
  }
};

}  // namespace

bool refresh_hud(ui::UiState& ui, ui::MenuScreen screen, const Controls& controls, const ViewState& view,
                 const Settings& settings, const simulation::Simulation& sim) {
  Writer assign;
  assign(ui.menu_open, view.menu_open);
  assign(ui.screen, screen);
  assign(ui.map, static_cast<std::uint8_t>(settings.map));
  assign(ui.can_resume, sim.phase != simulation::MatchPhase::MatchOver && (controls.match_started || controls.room.has_value()));
  assign(ui.piloting, view.piloting);
  assign(ui.online_match, controls.room.has_value());
  assign(ui.practice, settings.practice);
  assign(ui.survival, settings.survival);
  return assign.changed;
}

void update_hud(ecs::ResMut<ui::UiState> ui, ecs::Res<ui::MenuScreenState> screen, ecs::Res<Controls> controls,
                ecs::Res<ViewState> view, ecs::Res<Settings> settings, ecs::Res<simulation::Simulation> sim) {
  if (refresh_hud(ui.bypass(), screen->screen, *controls, *view, *settings, *sim)) ui.set_changed();
}

}  // namespace menu
