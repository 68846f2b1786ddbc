/*
 * Builds the skins screen's clickable pieces from one shared transparent button. A tile or caption
 * first spawns that button with its own style and action, then fills it through a separate
 * children function, and returns the button's commands so the caller can add more to it. An
 * outfit's number travels with its tile twice: in the click action and on the state line.
 */
#include "client/ui/skins_tiles.h"

#include <string>

#include "base/actors/outfit.h"
#include "base/text/upper.h"

namespace ui {

namespace {

constexpr float TILE_PICTURE_HEIGHT = 96.0f;  // the card picture's height in a tile (three quarters of 128 wide)

}  // namespace

// The extern declarations in the header give these constants external linkage; a plain
// namespace-scope const would be private to this file.
const Color SKINS_LABEL = rgba(0.91f, 0.89f, 0.80f, 1.0f);
const Color SKINS_ACCENT = rgba(0.24f, 0.82f, 0.78f, 1.0f);

// Border colour and fill start transparent, but the border width comes from the style. Both
// callers here reserve one pixel, so colouring the border later does not shift the content.
ecs::EntityCommands skins_button(ecs::ChildBuilder& b, const ui_layout::Style& style, Action action, float radius) {
  return b.spawn(ui_layout::Node{style}, ui_layout::Button{}, action, ui_layout::Background{render::kTransparent},
                 ui_layout::BorderColor{render::kTransparent}, ui_layout::CornerRadius{radius});
}

ecs::EntityCommands spawn_list_tile(ecs::ChildBuilder& parent, std::uint8_t outfit, ui_layout::ImageId card) {
  ui_layout::Style s;
  s.direction = ui_layout::Direction::Column;
  s.row_gap = px(0);
  s.border = all(px(1));
  s.padding = all(px(3));
  ecs::EntityCommands tile = skins_button(parent, s, act(ActionKind::PickOutfit, outfit), 4.0f);
  // The range test comes before the cast and the name lookup. A number at or past OUTFIT_COUNT
  // still gets a tile and a pick action, but with an empty name.
  const std::string label = outfit < actors::outfit::OUTFIT_COUNT
                                ? text::upper(actors::outfit::outfit_name(static_cast<OutfitId>(outfit)))
                                : std::string();
  tile.with_children([&](ecs::ChildBuilder& t) { list_tile_children(t, card, label, outfit); });
  return tile;
}

void list_tile_children(ecs::ChildBuilder& tile, ui_layout::ImageId card, std::string_view label, std::uint8_t outfit) {
  ui_layout::Style picture;
  picture.width = pct(100);
  picture.height = px(TILE_PICTURE_HEIGHT);
  tile.spawn(ui_layout::Node{picture}, ui_layout::ImageNode{card, render::kWhite});
  tile.spawn(ui_layout::Node{}, text(label, 10, SKINS_LABEL, ui_text::Justify::Left, false));
  // Spawned without words; OutfitValue records which outfit's state belongs in this line.
  tile.spawn(ui_layout::Node{}, text("", 10, SKINS_ACCENT, ui_text::Justify::Left, false), OutfitValue{outfit});
}

ecs::EntityCommands spawn_caption(ecs::ChildBuilder& parent, std::string_view words, Action action) {
  ui_layout::Style s;
  s.border = all(px(1));
  s.padding = sides(px(10), px(3));
  ecs::EntityCommands caption = skins_button(parent, s, action, 3.0f);
  caption.with_children([&](ecs::ChildBuilder& c) { caption_children(c, words); });
  return caption;
}

void caption_children(ecs::ChildBuilder& caption, std::string_view words) {
  caption.spawn(ui_layout::Node{}, text(words, 12, SKINS_LABEL));
}

}  // namespace ui
