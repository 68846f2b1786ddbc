#pragma once

#include <optional>
#include <span>
#include <string>

#include "client/ui/scope_readout.h"
#include "client/ui/tree.h"
#include "engine/ecs/ecs.h"
#include "engine/render/image.h"

// The per-frame systems that show, hide, fill and restyle the UI tree from the menu screen and UiState.
namespace ui {

// Update: the interface scale of the window's size (written only when it differs).
void fit_viewport(ecs::World& world);
// Wall time since start (0 without a real clock): blinking and settling follow real time, not the pausable
// game clock.
float real_seconds(const ecs::World& world);
// Update: screen sets, menu panel and HUD root visibility, panel metrics, the labels that follow UiState.
void update(ecs::World& world);
// Update: hover, press and highlight looks of the buttons; the role toggle's caption.
void hover_buttons(ecs::World& world);
// Update, after update: shows the browser's tab row and writes and colours its captions.
void paint_browser_tabs(ecs::World& world);
// Update: the full-screen or over-the-match size and colour of the secondary texts.
void restyle_secondary(ecs::World& world);
// Update, after update: the pilot reticle while the local player flies its side's launched drone in a
// running match (reads the Simulation resource when there is one), and the equipment heading.
void update_pilot_hud(ecs::World& world);
// Update: scales every HUD panel's background and border alpha by the HUD panel opacity, once per change.
void fade_hud_panels(ecs::World& world);
// Update: the look, menu look, HUD size and HUD panel values of the graphics page.
void update_graphics_values(ecs::World& world);
// Update: blinks the cursor after the title brand by real time and sizes it like the screen's title.
void blink_brand_cursor(ecs::World& world);
// The cursor's size on a screen in a window of this logical size (none: no window).
float brand_cursor_size(MenuScreen screen, std::optional<glm::vec2> window);
// Update, after the post look: shows the hero readout over the full-screen menu and refreshes its values
// at most ten times a second of real time.
void update_hero_readout(ecs::World& world);
// The text of a hero readout value: 0 scan state, 1 and 2 the point, any other the map and look.
void hero_value_text(std::uint8_t kind, const ScopeReadout& readout, const UiState& st, std::string& out);
// Update: redraws the scope overlay when the window's size changed.
void resize_scope(ecs::World& world);
// The overlay's size for a window: its physical width up to 3840, and the window's aspect.
glm::uvec2 scope_texture_size(std::uint32_t physical_width, glm::vec2 logical);
// The overlay picture: the dark ring, the dark outside and the reticle lines with their ticks.
render::Image scope_overlay(glm::uvec2 size);
// Update: counts the stance callout down, shows it and paints its badge.
void draw_stance_callout(ecs::World& world);
// Between layout and drawing: scales each HudAnchor node by the HUD scale about its anchor's pivot.
void scale_hud(ecs::World& world);

// Start-up: decodes the four embedded equipment icons into the image store under their fixed ids; an icon
// that does not decode is logged and left out (its tile stays empty).
void load_arsenal_icons(ecs::World& world);
// Stores one icon; false with the reason when the bytes do not decode.
bool store_arsenal_icon(ecs::World& world, std::uint8_t index, std::span<const std::uint8_t> png, std::string& error);

// The stance callout's picture at progress p (0..1): 160 x 160 sRGB RGBA bytes.
std::vector<std::uint8_t> stance_picture(std::uint8_t stance, float p);

namespace mode_cards {
// Update, on the Rooms screen: advances each card's clock and redraws its picture and tints.
void animate_mode_cards(ecs::World& world);
void scene_text_into(std::string& out, std::uint8_t index, float t);
}  // namespace mode_cards

// Adds the UI engine, the resources and these systems to the client application.
void add_ui(ecs::App& app);
// Start-up (until the client's set-up spawns it): the UI root over no camera.
void spawn_ui_root(ecs::Commands commands, ecs::Res<PanelSlots> slots);

}  // namespace ui
