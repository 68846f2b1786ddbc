#include "client/showcase/panel.h"

#include <string>
#include <utility>

#include "base/actors/outfit.h"
#include "base/text/upper.h"
#include "client/ui/widgets.h"

namespace {

using ui::Color;
using ui_layout::Style;

const Color LABEL = ui::rgba(0.91f, 0.89f, 0.80f, 1.0f);
const Color ACCENT = ui::rgba(0.24f, 0.82f, 0.78f, 1.0f);
const Color SECONDARY = ui::rgba(0.65f, 0.72f, 0.70f, 0.86f);
const Color RULE = ui::rgba(0.24f, 0.82f, 0.78f, 0.2f);
constexpr std::uint16_t GRID_COLUMNS = 4;
// The arsenal tabs: the outfits (0) and the decals (1).
constexpr std::pair<std::uint8_t, std::string_view> TABS[] = {{0, "OPERATORS"}, {1, "DECALS"}};
constexpr float TILE_PICTURE_HEIGHT = 96.0f;  // the card picture's height in a tile (three quarters of 128 wide)
// A decal tile's height: about as tall as a grid column is wide (the layout has no aspect ratio).
constexpr float DECAL_TILE_HEIGHT = 84.0f;

// A button node: transparent until the hover look colours it.
ecs::EntityCommands button(ecs::ChildBuilder& b, const Style& style, ui::Action action, float radius) {
  return b.spawn(ui_layout::Node{style}, ui_layout::Button{}, action, ui_layout::Background{render::kTransparent},
                 ui_layout::BorderColor{render::kTransparent}, ui_layout::CornerRadius{radius});
}

ecs::Entity empty_text(ecs::ChildBuilder& b, float size, Color colour, bool secondary) {
  ecs::EntityCommands e = b.spawn(ui_layout::Node{}, ui::text("", size, colour));
  if (secondary) e.insert(ui::Secondary{size, size});
  return e.id();
}

Style column(float gap) {
  Style s;
  s.direction = ui_layout::Direction::Column;
  s.row_gap = ui::px(gap);
  return s;
}

Style grid() {
  Style s;
  s.display = ui_layout::Display::Grid;
  s.grid_columns = GRID_COLUMNS;
  s.row_gap = s.column_gap = ui::px(6);
  return s;
}

// The detail block under a grid: a rule above, then its texts.
Style detail() {
  Style s = column(4);
  s.padding.top = ui::px(8);
  s.border = {ui::px(0), ui::px(0), ui::px(1), ui::px(0)};
  return s;
}

}  // namespace

namespace actors::showcase {

void setup_children(ecs::ChildBuilder& panel, const std::array<ui_layout::ImageId, OUTFIT_TILES>& cards, Places& places) {
  Style header;
  header.align_items = ui_layout::Align::Center;
  header.justify = ui_layout::Justify::SpaceBetween;
  panel.spawn(ui_layout::Node{header}).with_children([&](ecs::ChildBuilder& h) {
    Style tabs;
    tabs.column_gap = ui::px(6);
    h.spawn(ui_layout::Node{tabs}).with_children([](ecs::ChildBuilder& t) {
      for (const auto& [tab, label] : {std::pair{0, "OPERATORS"}, std::pair{1, "DECALS"}}) {
        Style s;
        s.padding = ui::sides(ui::px(8), ui::px(3));
        s.border = ui::all(ui::px(1));
        button(t, s, ui::act(ui::ActionKind::DecalPage, tab), 3.0f)
            .with_children([&](ecs::ChildBuilder& b) { b.spawn(ui_layout::Node{}, ui::text(label, 14, LABEL)); });
      }
    });
    places.tally_text = empty_text(h, 10, ACCENT, false);
  });
  ecs::EntityCommands outfits = panel.spawn(ui_layout::Node{column(8)});
  places.outfit_panel = outfits.id();
  outfits.with_children([&](ecs::ChildBuilder& o) {
    o.spawn(ui_layout::Node{grid()}).with_children([&](ecs::ChildBuilder& g) {
      for (std::uint8_t i = 0; i < OUTFIT_TILES; ++i) ui::spawn_list_tile(g, i, cards[i]);
    });
    o.spawn(ui_layout::Node{detail()}, ui_layout::BorderColor{RULE}).with_children([&](ecs::ChildBuilder& d) {
      places.outfit_name = empty_text(d, 20, LABEL, false);
      places.outfit_finish = empty_text(d, 10, SECONDARY, true);
      places.outfit_about = empty_text(d, 11, SECONDARY, true);
      places.outfit_status = empty_text(d, 11, ACCENT, false);
    });
  });
  Style hidden = column(8);
  hidden.display = ui_layout::Display::None;
  ecs::EntityCommands decal_list = panel.spawn(ui_layout::Node{hidden});
  places.decal_panel = decal_list.id();
  decal_list.with_children([&](ecs::ChildBuilder& dl) {
    dl.spawn(ui_layout::Node{grid()}).with_children([](ecs::ChildBuilder& g) {
      for (std::uint8_t k = 0; k < DECAL_TILES; ++k) {
        Style s;
        s.min_width = ui::px(0);
        s.height = ui::px(DECAL_TILE_HEIGHT);
        s.padding = ui::all(ui::px(3));
        s.border = ui::all(ui::px(1));
        button(g, s, ui::act(ui::ActionKind::PickDecal, ui::NO_DECAL_CHOICE), 4.0f)
            .insert(DecalTile{k})
            .with_children([](ecs::ChildBuilder& t) {
              Style full;
              full.width = ui::pct(100);
              full.height = ui::pct(100);
              t.spawn(ui_layout::Node{full}, ui_layout::ImageNode{ui_layout::ImageId{}, render::kWhite});
            });
      }
    });
    Style pager;
    pager.column_gap = ui::px(6);
    pager.align_items = ui_layout::Align::Center;
    dl.spawn(ui_layout::Node{pager}).with_children([&](ecs::ChildBuilder& p) {
      ui::spawn_caption(p, "NONE", ui::act(ui::ActionKind::PickDecal, ui::NO_DECAL_CHOICE));
      ui::spawn_caption(p, "<", ui::act(ui::ActionKind::ToggleDecals, 0));
      places.page_text = empty_text(p, 10, SECONDARY, false);
      ui::spawn_caption(p, ">", ui::act(ui::ActionKind::ToggleDecals, 1));
    });
    dl.spawn(ui_layout::Node{detail()}, ui_layout::BorderColor{RULE}).with_children([&](ecs::ChildBuilder& d) {
      places.decal_name = empty_text(d, 20, LABEL, false);
      places.drop_progress = empty_text(d, 11, ACCENT, false);
      places.decal_status = empty_text(d, 11, SECONDARY, true);
    });
  });
}

void scene_children(ecs::ChildBuilder& panel, ui_layout::ImageId picture, ecs::Entity& place) {
  place = panel.spawn(ui_layout::Node{}, ui_layout::ImageNode{picture, render::kWhite}).id();
}

}  // namespace actors::showcase

namespace ui {

ecs::EntityCommands spawn_list_tile(ecs::ChildBuilder& parent, std::uint8_t outfit, ui_layout::ImageId card) {
  Style s = column(0);
  s.border = all(px(1));
  s.padding = all(px(3));
  ecs::EntityCommands tile = button(parent, s, act(ActionKind::PickOutfit, outfit), 4.0f);
  const std::string label = outfit < actors::outfit::OUTFIT_COUNT
                                ? text::upper(actors::outfit::outfit_name(static_cast<OutfitId>(outfit)))
                                : std::string();
  tile.with_children([&](ecs::ChildBuilder& t) { list_tile_children(t, card, label, outfit); });
  return tile;
}

void list_tile_children(ecs::ChildBuilder& tile, ui_layout::ImageId card, std::string_view label, std::uint8_t outfit) {
  Style picture;
  picture.width = pct(100);
  picture.height = px(TILE_PICTURE_HEIGHT);
  tile.spawn(ui_layout::Node{picture}, ui_layout::ImageNode{card, render::kWhite});
  tile.spawn(ui_layout::Node{}, ui::text(label, 10, LABEL, ui_text::Justify::Left, false));
  tile.spawn(ui_layout::Node{}, ui::text("", 10, ACCENT, ui_text::Justify::Left, false), OutfitValue{outfit});
}

ecs::EntityCommands spawn_caption(ecs::ChildBuilder& parent, std::string_view words, Action action) {
  Style s;
  s.border = all(px(1));
  s.padding = sides(px(10), px(3));
  ecs::EntityCommands caption = button(parent, s, action, 3.0f);
  caption.with_children([&](ecs::ChildBuilder& c) { caption_children(c, words); });
  return caption;
}

void caption_children(ecs::ChildBuilder& caption, std::string_view words) { caption.spawn(ui_layout::Node{}, ui::text(words, 12, LABEL)); }

}  // namespace ui
