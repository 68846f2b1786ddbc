/*
 * Runs the UI in a world of its own by calling its systems by hand in a fixed order. The
 * constructor inserts the resources and spawns the tree, and each frame call advances the clocks,
 * updates, lays out and draws. Screen and state edits made between calls show in the next frame.
 */
#include "client/ui/headless.h"

#include <chrono>

#include "client/ui/lobby_card.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"

namespace ui {

HeadlessUi::HeadlessUi(glm::vec2 size, const PanelSlots& slots) {
  ui_layout::insert_ui_resources(world);
  world.resource_mut<ui_layout::UiSurface>()->size = size;
  world.insert_resource(UiState{});
  world.insert_resource(slots);
  world.insert_resource(MenuScreenState{});
  world.insert_resource(ecs::Time{});
  world.insert_resource(ecs::RealTime{});
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  root = spawn_root(commands, ecs::Entity::null(), SCOPE_IMAGE_ID, slots);
  // Spawning is only queued until here, so the tree enters the world before the icons load.
  queue.apply(world);
  load_arsenal_icons(world);
}

void HeadlessUi::frame(float seconds) {
  const auto step = std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(seconds));
  world.resource_mut<ecs::Time>()->advance(step);
  world.resource_mut<ecs::RealTime>()->advance(step);
  // Runs ahead of layout, so it works on the positions left by the previous frame.
  ui_layout::interact(world);
  fit_viewport(world);
  run_hook<&PanelSlots::glyph_retune>(world);
  update(world);
  run_hook<&PanelSlots::notice_update>(world);
  update_pilot_hud(world);
  lobby_card::update_lobby_card(world);
  hover_buttons(world);
  paint_browser_tabs(world);
  restyle_secondary(world);
  fade_hud_panels(world);
  update_graphics_values(world);
  blink_brand_cursor(world);
  update_hero_readout(world);
  resize_scope(world);
  run_hook<&PanelSlots::feed_draw>(world);
  run_hook<&PanelSlots::stats_draw>(world);
  draw_stance_callout(world);
  mode_cards::animate_mode_cards(world);
  ui_layout::layout(world);
  scale_hud(world);
  ui_layout::draw(world);
  world.increment_change_tick();
}

void HeadlessUi::set_screen(MenuScreen screen) {
  // The screen is held in two resources, which must agree.
  world.resource_mut<MenuScreenState>()->screen = screen;
  state().screen = screen;
}

UiState& HeadlessUi::state() { return world.resource_mut<UiState>().bypass(); }

}  // namespace ui
