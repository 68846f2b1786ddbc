/*
 * Spawns the node tree that hunt_hud::apply later fills, tagging with a HuntPart each node that
 * changes at run time. Tagged nodes start with display None, and apply shows them once hunt values
 * arrive. The untagged containers and bar tracks only carry layout or a backdrop and are not
 * switched themselves. install hands spawn_panel to the UI through the PanelSlots resource.
 */
#include "client/hunt_hud/panel.h"

#include <array>
#include <string_view>

#include "client/ui/tree.h"

namespace hunt_hud {

namespace {

constexpr float TEXT_SIZE = 12.0f;
constexpr float HOLD_LABEL_SIZE = 13.0f;
constexpr float PANEL_WIDTH = 240.0f;
// Indexed by the monster kind, so the order must follow HuntPart::kind: 0 Strider, 1 Matriarch.
// The array's size also sets how many rows are spawned; HudValues holds two, and apply would show
// row 0's values for a kind beyond them.
constexpr std::array<std::string_view, 2> MONSTER_NAMES = {"RIRAZOD ORAZOZI", "ZIZAVUVOZA MATRIARCH"};

ui::Color panel_fill() { return ui::rgba(0.02f, 0.04f, 0.045f, 0.67f); }
ui::Color track_fill() { return ui::rgba(0.05f, 0.09f, 0.09f, 0.8f); }
ui::Color line_edge() { return ui::rgba(0.24f, 0.82f, 0.78f, 1.0f); }
ui::Color hold_fill() { return ui::rgba(0.95f, 0.71f, 0.27f, 1.0f); }

// Works on its own copy, so the caller's style stays as it was.
ui::Style hidden(ui::Style s) {
  s.display = ui_layout::Display::None;
  return s;
}

// A status line: padded, on the panel fill, with a 2 px edge on its left.
void status_line(ecs::ChildBuilder& b, HuntNode node) {
  ui::Style s;
  s.padding = ui::sides(ui::px(10), ui::px(4));
  s.border.left = ui::px(2);
  b.spawn(ui_layout::Node{hidden(s)}, ui::text("", TEXT_SIZE, ui::ink(), ui_text::Justify::Left, false),
          ui_layout::Background{panel_fill()}, ui_layout::BorderColor{line_edge()}, HuntPart{node});
}

// A bar track, full width and `height` px high, holding the tagged fill `fill_width` wide.
void bar(ecs::ChildBuilder& b, float height, HuntPart fill, ui_layout::Val fill_width, ui::Color color) {
  ui::Style track;
  track.width = ui::pct(100);
  track.height = ui::px(height);
  // The fill is a child of the track, so its percentage width is a share of the track: health 0.4
  // in a 240 px row fills 96 px. The track carries no HuntPart and disappears only with the panel
  // or row around it.
  b.spawn(ui_layout::Node{track}, ui_layout::Background{track_fill()}).with_children([&](ecs::ChildBuilder& t) {
    ui::Style s;
    s.width = fill_width;
    s.height = ui::pct(100);
    t.spawn(ui_layout::Node{hidden(s)}, ui_layout::Background{color}, fill);
  });
}

}  // namespace

void spawn_panel(ecs::ChildBuilder& hud) {
  ui::Style status;
  status.position = ui_layout::Position::Absolute;
  status.left = ui::px(28);
  status.top = ui::px(66);
  status.direction = ui_layout::Direction::Column;
  status.row_gap = ui::px(4);
  hud.spawn(ui_layout::Node{status}, ui_layout::DebugName{"hunt status"}, ui::HudAnchor{ui::TopLeft})
      .with_children([](ecs::ChildBuilder& p) {
        status_line(p, HuntNode::StatusText);
        status_line(p, HuntNode::PadText);
      });
  ui::Style monsters;
  monsters.position = ui_layout::Position::Absolute;
  // The left edge goes to the middle of the parent and the negative margin pulls it back by half
  // the panel, 120 px, which centres the 240 px column.
  monsters.left = ui::pct(50);
  monsters.margin.left = ui::px(-PANEL_WIDTH / 2);
  monsters.top = ui::pct(14);
  monsters.margin.top = ui::px(30);
  monsters.direction = ui_layout::Direction::Column;
  monsters.row_gap = ui::px(8);
  hud.spawn(ui_layout::Node{monsters}, ui_layout::DebugName{"hunt monsters"}, ui::HudAnchor{ui::TopCentre})
      .with_children([](ecs::ChildBuilder& p) {
        for (std::uint8_t kind = 0; kind < MONSTER_NAMES.size(); ++kind) {
          ui::Style row;
          row.width = ui::px(PANEL_WIDTH);
          row.direction = ui_layout::Direction::Column;
          row.row_gap = ui::px(3);
          // The row and both of its parts carry the same kind, which is how apply finds the health
          // that belongs to them.
          p.spawn(ui_layout::Node{hidden(row)}, HuntPart{HuntNode::MonsterRow, kind}).with_children([&](ecs::ChildBuilder& r) {
            r.spawn(ui_layout::Node{hidden({})}, ui::text(MONSTER_NAMES[kind], TEXT_SIZE, ui::ink()),
                    HuntPart{HuntNode::MonsterName, kind});
            bar(r, 6, HuntPart{HuntNode::MonsterBar, kind}, ui::pct(100), line_edge());
          });
        }
      });
  ui::Style hold;
  hold.position = ui_layout::Position::Absolute;
  hold.width = ui::px(PANEL_WIDTH);
  hold.left = ui::pct(50);
  hold.margin.left = ui::px(-PANEL_WIDTH / 2);
  hold.top = ui::pct(58);
  hold.padding = ui::sides(ui::px(10), ui::px(6));
  hold.direction = ui_layout::Direction::Column;
  hold.row_gap = ui::px(4);
  // Unlike the two blocks above, this container has a background of its own, so it is tagged and
  // hidden too; otherwise an empty box would stay on screen.
  hud.spawn(ui_layout::Node{hidden(hold)}, ui_layout::Background{panel_fill()}, ui_layout::DebugName{"hunt hold"},
            ui::HudAnchor{ui::TopCentre}, HuntPart{HuntNode::Hold})
      .with_children([](ecs::ChildBuilder& p) {
        p.spawn(ui_layout::Node{hidden({})}, ui::text("", HOLD_LABEL_SIZE, ui::ink(), ui_text::Justify::Center),
                HuntPart{HuntNode::HoldLabel});
        bar(p, 8, HuntPart{HuntNode::HoldFill}, ui::pct(0), hold_fill());
      });
}

// Needs the PanelSlots resource to exist already, and only stores the function's address; no node
// is spawned here.
void install(ecs::App& app) { app.world().resource_mut<ui::PanelSlots>()->hunt_panel = &spawn_panel; }

}  // namespace hunt_hud
