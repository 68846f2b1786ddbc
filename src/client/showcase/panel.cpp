/*
 * Builds the node trees of the skins screen's two panels with nested child builders and hands back
 * the entities whose contents change later. The list panel gets a header, an outfit page and a
 * decal page as siblings. Both pages exist from the start and are swapped by their display value,
 * so nothing is respawned when the tab changes. The style helpers return plain values that a
 * caller may adjust before it spawns a node with them.
 */
#include "client/showcase/panel.h"

#include <string>
#include <utility>

#include "client/ui/skins_tiles.h"
#include "client/ui/widgets.h"

namespace {

using ui::Color;
using ui_layout::Style;

const Color& LABEL = ui::SKINS_LABEL;
const Color& ACCENT = ui::SKINS_ACCENT;
const Color SECONDARY = ui::rgba(0.65f, 0.72f, 0.70f, 0.86f);
const Color RULE = ui::rgba(0.24f, 0.82f, 0.78f, 0.2f);
// Eight outfit tiles fill two rows and twelve decal tiles fill three.
constexpr std::uint16_t GRID_COLUMNS = 4;
// The arsenal tabs: the outfits (0) and the decals (1).
constexpr std::pair<std::uint8_t, std::string_view> TABS[] = {{0, "OPERATORS"}, {1, "DECALS"}};
// A decal tile's height: about as tall as a grid column is wide (the layout has no aspect ratio).
constexpr float DECAL_TILE_HEIGHT = 84.0f;

using ui::skins_button;

// The id is returned because the text is found again only through Places. Secondary text also
// carries its size in a component of its own.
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
  // Only the third width, the top one, is not zero. The rule's colour is not part of the style:
  // the caller puts a BorderColor beside the node.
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
      // The number travels as the action's value: 0 asks for the outfits and 1 for the decals.
      for (const auto& [tab, label] : {std::pair{0, "OPERATORS"}, std::pair{1, "DECALS"}}) {
        Style s;
        s.padding = ui::sides(ui::px(8), ui::px(3));
        s.border = ui::all(ui::px(1));
        skins_button(t, s, ui::act(ui::ActionKind::DecalPage, tab), 3.0f)
            .with_children([&](ecs::ChildBuilder& b) { b.spawn(ui_layout::Node{}, ui::text(label, 14, LABEL)); });
      }
    });
    // Spawned after the tabs, as the header's second child, so SpaceBetween pushes it to the
    // opposite end.
    places.tally_text = empty_text(h, 10, ACCENT, false);
  });
  ecs::EntityCommands outfits = panel.spawn(ui_layout::Node{column(8)});
  places.outfit_panel = outfits.id();
  outfits.with_children([&](ecs::ChildBuilder& o) {
    o.spawn(ui_layout::Node{grid()}).with_children([&](ecs::ChildBuilder& g) {
      // The index serves as both tile number and card index, so the cards must be in outfit order.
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
  // Hidden at first, so that the outfit page is the one showing until update_roster sets both
  // displays from the chosen view.
  hidden.display = ui_layout::Display::None;
  ecs::EntityCommands decal_list = panel.spawn(ui_layout::Node{hidden});
  places.decal_panel = decal_list.id();
  decal_list.with_children([&](ecs::ChildBuilder& dl) {
    dl.spawn(ui_layout::Node{grid()}).with_children([](ecs::ChildBuilder& g) {
      for (std::uint8_t k = 0; k < DECAL_TILES; ++k) {
        Style s;
        // A minimum width of zero lets the tile shrink to its grid column instead of being held
        // open by its content.
        s.min_width = ui::px(0);
        s.height = ui::px(DECAL_TILE_HEIGHT);
        s.padding = ui::all(ui::px(3));
        s.border = ui::all(ui::px(1));
        // The action is a placeholder that picks no decal; update_decal_tiles replaces it once a
        // collected decal falls on this tile. DecalTile holds the place on the page, not a decal
        // id.
        skins_button(g, s, ui::act(ui::ActionKind::PickDecal, ui::NO_DECAL_CHOICE), 4.0f)
            .insert(DecalTile{k})
            .with_children([](ecs::ChildBuilder& t) {
              // The picture is a child that fills the tile. It starts with a default image id, and
              // update_decal_tiles finds it through the tile's children.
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
      // Both arrows send the same action, with 0 for the previous page and 1 for the next.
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
