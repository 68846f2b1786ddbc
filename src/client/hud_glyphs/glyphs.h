#pragma once

// The HUD's glyph warm-up: a hidden text of every printable character at each HUD size, so the atlas holds
// them before the HUD needs them, kept at the interface scale.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/ecs/ecs.h"

namespace hud_glyphs {

// One warm text. `scale` is the text scale it was last sized for, `since` the real time that scale arrived.
struct Warm {
  std::uint64_t variant = 0;
  float size = 0.0f;
  float scale = 1.0f;
  float since = 0.0f;
  bool settled = false;
  bool filled = true;
};
inline constexpr float WARM_SETTLE_SECONDS = 0.4f;
inline constexpr std::array<float, 10> WARM_SIZES = {9, 10, 11, 12, 13, 16, 18, 22, 24, 30};
// The 95 printable characters, space to tilde, in code order.
std::string_view warm_characters();
// Six hidden texts of every size, under `b`.
void warm_up(ecs::ChildBuilder& b);
// Update, after ui::fit_viewport: resizes the warm texts while the scale moves, refills them once it rests.
void retune(ecs::World& world);
// Names `warm_up` and `retune` as the UI's glyph slots (after ui::add_ui, before start-up).
void install(ecs::App& app);

}  // namespace hud_glyphs
