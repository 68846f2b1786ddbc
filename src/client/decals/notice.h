#pragma once

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "base/decals/notice.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/style.h"

// The drop notice card: what a won match brought (a decal, credits, or the wins counted toward the next
// decal), shown for a few seconds of real time beside the open menu or at the foot of the window.
namespace decals::notice {

// The card's nodes: the holder (hidden) with the picture, the kicker, the name and the hint.
struct NoticeCard {};
struct NoticePicture {};
struct NoticeKicker {};
struct NoticeName {};
struct NoticeHint {};
// The card, hidden, among the UI root's children.
void spawn_card(ecs::ChildBuilder& b);

inline constexpr float PROGRESS_SECONDS = 4.0f;
inline constexpr float REWARD_SECONDS = 8.0f;  // a decal drop or credits
inline constexpr std::uint32_t WINS_PER_DROP = 5;

// The notice shows while less than its duration has passed since it was raised.
bool active(const DropNotice& notice, float now);

struct CardTexts {
  std::string kicker;
  std::string name;
  std::string hint;
  bool operator==(const CardTexts&) const = default;
};
CardTexts card_texts(const DropNotice& notice);

// Where the card goes: beside the menu (the menu's right edge and centre in physical pixels) when the
// menu is open and there is room, else at the window's foot. `fits` false: the card stays hidden.
struct CardPlacement {
  ui_layout::Val left, right, top, bottom;
  bool fits = true;
  bool operator==(const CardPlacement&) const = default;
};
struct MenuBox {
  float width = 0.0f;     // physical pixels
  float centre_x = 0.0f;  // physical pixels from the window's left edge
};
CardPlacement place_card(std::optional<MenuBox> open_menu, float window_width, float inverse_scale);

// Update, after the UI's own update: the card's placement, display, texts and picture from the notice.
void update(ecs::World& world);
// Names `spawn_card` and `update` as the UI's notice slots (after ui::add_ui, before start-up).
void install(ecs::App& app);

}  // namespace decals::notice
