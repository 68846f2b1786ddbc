/*
 * Builds the HUD's node tree with starting texts and marker components that let systems find the
 * nodes later. spawn_hud_root hangs everything under one full-size root, using hud_panel for the
 * framed boxes and optional slot callbacks for panels supplied from outside. The root, the reticle
 * and the stance callout start hidden, each with its own visibility. Spawn order is sibling order,
 * so moving a block changes its place among its siblings.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "client/ui/tree.h"

namespace ui {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::Justify;
using ui_layout::Node;
using ui_layout::Position;
using ui_layout::Visibility;
using ui_layout::Visible;

namespace {

Color hud_fill() { return rgba(0.02f, 0.04f, 0.045f, 0.78f); }
Color hud_edge() { return rgba(0.24f, 0.82f, 0.78f, 0.55f); }

Style absolute() {
  Style s;
  s.position = Position::Absolute;
  return s;
}

// The HUD panel look: fill, 1 px edge, 3 px corners, absolute, corner marks first.
ecs::EntityCommands hud_panel(ecs::ChildBuilder& b, Style s, std::uint8_t anchor) {
  // Overrides the caller's position and border; the rest of the style is taken as given. The
  // returned commands let the caller append content after the corner marks. Pieces at the same
  // part of the screen share an anchor number: 1 top centre, 3 bottom left, 4 bottom right.
  s.position = Position::Absolute;
  s.border = all(px(1));
  ecs::EntityCommands p = b.spawn(Node{s}, Background{hud_fill()}, BorderColor{hud_edge()}, CornerRadius{3},
                                  HudAnchor{anchor});
  p.with_children([](ecs::ChildBuilder& c) { corner_marks(c, 10, 2, 1); });
  return p;
}

}  // namespace

void spawn_hud_root(ecs::ChildBuilder& b, const PanelSlots& slots) {
  Style root = absolute();
  root.width = pct(100);
  root.height = pct(100);
  b.spawn(Node{root}, ui_layout::GlobalZ{5}, Visible{Visibility::Hidden}, HudRoot{}).with_children([&](ecs::ChildBuilder& h) {
    // 1. Pilot reticle.
    Style ret = absolute();
    ret.width = ret.height = pct(100);
    ret.align_items = Align::Center;
    ret.justify = Justify::Center;
    // Has a visibility of its own below the root's, so the reticle can be hidden while the rest of
    // the HUD shows.
    h.spawn(Node{ret}, Visible{Visibility::Hidden}, PilotReticle{}).with_children([](ecs::ChildBuilder& r) {
      Style box;
      box.width = box.height = px(18);
      r.spawn(Node{box}).with_children([](ecs::ChildBuilder& k) {
        // Each row is left, top, width, height inside the 18 px box. The side ticks cover 0 to 5
        // and 13 to 18, leaving an 8 px gap, and the 2 px thickness from 8 to 10 is centred on 9.
        // A new box size needs new numbers here.
        constexpr std::array<std::array<float, 4>, 4> ticks = {{{0, 8, 5, 2}, {13, 8, 5, 2}, {8, 0, 2, 5}, {8, 13, 2, 5}}};
        for (const auto& t : ticks) {
          Style s = absolute();
          s.left = px(t[0]);
          s.top = px(t[1]);
          s.width = px(t[2]);
          s.height = px(t[3]);
          k.spawn(Node{s}, Background{ink()});
        }
      });
    });
    // 2. Score panel.
    Style score;
    score.left = pct(50);
    score.top = px(16);
    score.width = px(248);
    score.height = px(62);
    // Left at 50% puts the panel's edge on the middle, and minus half the width centres it: on a
    // 1600 px surface it spans 676 to 924. Width and margin must change together.
    score.margin.left = px(-124);
    score.padding = sides(px(12), px(7));
    score.align_items = Align::Center;
    score.justify = Justify::SpaceBetween;
    hud_panel(h, score, 1).with_children([](ecs::ChildBuilder& p) {
      Style col;
      // Fixed column widths keep the score and clock from shifting as their texts change length.
      // Together with the divider they take 120 + 1 + 82 = 203 of the 248 px, and the rest goes to
      // border, padding and gaps.
      col.width = px(120);
      col.row_gap = px(3);
      col.direction = Direction::Column;
      col.align_items = Align::Center;
      p.spawn(Node{col}).with_children([](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text("YOU / RIVAL", 9, dim()), ScoreLabel{});
        c.spawn(Node{}, text("0  -  0", 22, ink()), ScoreValue{});
      });
      Style divider;
      divider.width = px(1);
      divider.height = px(28);
      p.spawn(Node{divider}, Background{rgba(0.25f, 0.65f, 0.61f, 0.30f)});
      Style clock;
      clock.width = px(82);
      clock.row_gap = px(4);
      clock.direction = Direction::Column;
      clock.align_items = Align::Center;
      p.spawn(Node{clock}).with_children([](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text("ROUND", 9, dim()), ClockLabel{});
        c.spawn(Node{}, text("1:30", 18, ink()), RoundClock{});
      });
    });
    // 3. Link and map lines.
    Style link = absolute();
    link.left = link.top = px(26);
    link.row_gap = px(4);
    link.direction = Direction::Column;
    // Spawned directly and not through hud_panel, so these lines have no fill, edge or corner
    // marks.
    h.spawn(Node{link}, HudAnchor{0}).with_children([](ecs::ChildBuilder& c) {
      c.spawn(Node{}, text("LINK  /  OFFLINE", 11, teal()), NetworkValue{});
      c.spawn(Node{}, text(map_caption(MapId::Courtyard), 10, dim()), HudMap{});
    });
    // 4. Vital panel.
    Style vital;
    vital.left = px(28);
    vital.bottom = px(28);
    vital.width = px(230);
    vital.height = px(52);
    vital.padding = all(px(12));
    vital.row_gap = px(6);
    vital.direction = Direction::Column;
    hud_panel(h, vital, 3).with_children([](ecs::ChildBuilder& p) {
      p.spawn(Node{}, text("VITAL  /  100", 12, ink()), HealthValue{});
      Style bar;
      bar.width = pct(100);
      bar.height = px(5);
      p.spawn(Node{bar}, Background{rgba(0.15f, 0.20f, 0.20f, 0.90f)}, CornerRadius{2}).with_children([](ecs::ChildBuilder& f) {
        Style fill;
        // The width is a percentage of the track, so a value of 40 would fill two fifths of it
        // whatever the panel's size.
        fill.width = fill.height = pct(100);
        f.spawn(Node{fill}, Background{teal()}, CornerRadius{2}, HealthFill{});
      });
    });
    // 5. Ammunition panel.
    Style ammo;
    ammo.right = px(28);
    ammo.bottom = px(28);
    ammo.width = px(190);
    ammo.height = px(88);
    ammo.padding = all(px(12));
    ammo.row_gap = px(3);
    ammo.direction = Direction::Column;
    ammo.align_items = Align::End;
    hud_panel(h, ammo, 4).with_children([](ecs::ChildBuilder& p) {
      p.spawn(Node{}, text("AMMO", 10, dim()), EquipmentHeading{});
      p.spawn(Node{}, text("05  /  020", 24, ink()), AmmoValue{});
      p.spawn(Node{}, text("RIFLE IN HAND", 10, dim()), KnifeValue{});
    });
    // 6. Drone line.
    Style drone = absolute();
    drone.right = px(28);
    // Sits 8 px above the ammunition panel, whose top is at 28 + 88 = 116 px from the bottom. A
    // taller panel needs a larger value here.
    drone.bottom = px(124);
    h.spawn(Node{drone}, text("", 10, dim()), HudAnchor{4}, DroneValue{});
    // 7. Status badge.
    Style status = absolute();
    status.left = pct(50);
    status.top = pct(14);
    status.width = px(180);
    // Half of the 180 px width, to centre the badge. Its top is a percentage while the score
    // panel's is in pixels: at 900 px high it starts at 126, clear of the score panel's end at 78,
    // but a low surface brings them together.
    status.margin.left = px(-90);
    status.padding = all(px(5));
    status.justify = Justify::Center;
    h.spawn(Node{status}, text("READY", 12, teal(), ui_text::Justify::Center), Background{rgba(0.02f, 0.04f, 0.045f, 0.67f)},
            CornerRadius{4}, HudAnchor{1}, StatusValue{});
    // An empty slot is skipped, so the HUD also builds without these panels. Those given become
    // siblings in this order, between the status badge and the callout.
    if (slots.feed_panel) slots.feed_panel(h);
    if (slots.hunt_panel) slots.hunt_panel(h);
    if (slots.stats_panel) slots.stats_panel(h);
    spawn_stance_callout(h);
    // 12. Banner.
    Style banner = absolute();
    banner.left = pct(50);
    banner.top = pct(21);
    banner.width = px(600);
    banner.margin.left = px(-300);
    banner.padding = all(px(9));
    banner.justify = Justify::Center;
    // Empty text on a transparent fill, so the banner draws nothing visible at first although its
    // node is not hidden.
    h.spawn(Node{banner}, text("", 30, ink(), ui_text::Justify::Center), Background{render::kTransparent},
            CornerRadius{5}, HudAnchor{1}, BannerValue{});
  });
}

void spawn_stance_callout(ecs::ChildBuilder& b) {
  Style s = absolute();
  s.left = pct(50);
  s.top = pct(46);
  s.width = s.height = px(160);
  // Minus half of 160 on both axes puts the centre of the picture at 50% across and 46% down. At
  // 900 px high that is 414, a little above the reticle's 450.
  s.margin.left = s.margin.top = px(-80);
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  b.spawn(Node{s}, ui_layout::ImageNode{STANCE_CALLOUT_ID, render::kWhite}, Visible{Visibility::Hidden},
          StanceCallout{}, HudAnchor{5})
      .with_children([](ecs::ChildBuilder& c) {
        Style label = absolute();
        // A top of 100% starts the label at the picture's lower edge, and the margin adds 4 px.
        // Being absolute, it takes no room in the box and cannot push anything as its text
        // changes.
        label.top = pct(100);
        label.margin.top = px(4);
        c.spawn(Node{label}, text("", 11, ink()), StanceCalloutLabel{});
      });
}

}  // namespace ui
