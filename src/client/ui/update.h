#pragma once

#include <span>

#include "client/ui/tree.h"
#include "engine/ecs/ecs.h"

// The per-frame systems that show, hide, fill and restyle the UI tree from the menu screen and UiState.
namespace ui {

// Update: the interface scale of the window's size (written only when it differs).
void fit_viewport(ecs::World& world);
// Update: screen sets, menu panel and HUD root visibility, panel metrics, the labels that follow UiState.
void update(ecs::World& world);
// Update: hover, press and highlight looks of the buttons; the role toggle's caption.
void hover_buttons(ecs::World& world);
// Update, after update: shows the browser's tab row and writes and colours its captions.
void paint_browser_tabs(ecs::World& world);
// Update: regular or alternate size and colour of the secondary texts.
void restyle_secondary(ecs::World& world);
// Update: the kill feed rows and the match statistics table.
void draw_feed_and_stats(ecs::World& world);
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
void spawn_ui_root(ecs::Commands commands);

}  // namespace ui
