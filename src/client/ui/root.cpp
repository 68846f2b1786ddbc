/*
 * Builds the client's UI as a tree of entities: one full-size node tied to a camera, whose
 * children are spawned in a set order with the caller's optional panels placed between the
 * built-in ones. The builders lay out nodes and attach marker components. Texts that change later
 * start empty or with a default and carry a marker by which they can be found. The frame rate
 * line, hero readout and scope layer start hidden, so they stay unseen until their visibility is
 * changed.
 */
#include <string>

#include "client/ui/tree.h"

namespace ui {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::GlobalZ;
using ui_layout::Justify;
using ui_layout::Node;
using ui_layout::Position;
using ui_layout::Visibility;
using ui_layout::Visible;

namespace {

Style absolute() {
  Style s;
  s.position = Position::Absolute;
  return s;
}

Visible hidden() { return Visible{Visibility::Hidden}; }

}  // namespace

ecs::Entity spawn_root(ecs::Commands& commands, ecs::Entity camera, ui_layout::ImageId scope_image,
                       const PanelSlots& slots) {
  Style s;
  s.width = pct(100);
  s.height = pct(100);
  ecs::EntityCommands root = commands.spawn(Node{s}, ui_layout::TargetCamera{camera}, ui_layout::DebugName{"ui root"});
  // The lambda holds scope_image and slots by reference, so it has to run before this function
  // returns.
  root.with_children([&](ecs::ChildBuilder& b) { root_children(b, scope_image, slots); });
  return root.id();
}

void root_children(ecs::ChildBuilder& root, ui_layout::ImageId scope_image, const PanelSlots& slots) {
  spawn_menu_stage(root);
  spawn_title_music_button(root);
  spawn_hero_readout(root);
  spawn_hud_root(root, slots);
  // A slot may be left unset: each one is tested before its call, and an unset one is skipped
  // without changing the order of the rest.
  if (slots.glyph_warm_up) slots.glyph_warm_up(root);
  spawn_scope_root(root, scope_image);
  if (slots.net_overlay) slots.net_overlay(root);
  if (slots.chat) slots.chat(root);
  if (slots.notice_card) slots.notice_card(root);
  spawn_fps_readout(root);
}

void spawn_fps_readout(ecs::ChildBuilder& b) {
  Style s = absolute();
  s.right = px(12);
  s.top = px(8);
  s.padding = sides(px(8), px(4));
  b.spawn(Node{s}, Background{rgba(0.012f, 0.031f, 0.043f, 0.90f)}, CornerRadius{3}, GlobalZ{20}, hidden(),
          FpsReadout{})
      .with_children([](ecs::ChildBuilder& c) { c.spawn(Node{}, text("", 12, ink()), FpsReadoutText{}); });
}

void spawn_title_music_button(ecs::ChildBuilder& b) {
  Style s = absolute();
  s.right = px(16);
  s.top = px(14);
  s.height = px(34);
  s.padding.left = s.padding.right = px(10);
  s.border = all(px(1));
  s.column_gap = px(7);
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  // The thirteen screen bits together make 0x1fff; taking out the Pause bit of SCREEN_BITS,
  // 0x0010, leaves 0x1fef. A new screen's bit has to be added here too if the button should show
  // there.
  const std::uint16_t every_screen_but_pause = 0x1fef;
  b.spawn(Node{s}, Background{box_fill()}, BorderColor{cell_edge()}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, act(ActionKind::ToggleTitleMusic), OnScreens{every_screen_but_pause})
      .with_children([](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text("[]>", 12, teal()));
        // The starting words agree with UiState::title_music_on, which begins true.
        c.spawn(Node{}, text("MUSIC ON", 12, ink()), TitleMusicButtonValue{});
      });
}

void spawn_hero_readout(ecs::ChildBuilder& b) {
  Style s = absolute();
  s.left = px(18);
  s.top = px(14);
  s.direction = Direction::Column;
  s.row_gap = px(3);
  b.spawn(Node{s}, hidden(), HeroReadout{}).with_children([](ecs::ChildBuilder& c) {
    auto span = [](ecs::ChildBuilder& line, std::string_view words, Color color) {
      return line.spawn(ui_layout::TextSpan{std::string(words), 11, color});
    };
    c.spawn(Node{}, text("SCOPE  ", 11, muted())).with_children([&](ecs::ChildBuilder& l) {
      // The numbers 0 to 3 tell the value spans apart: 0 follows SCOPE, 1 and 2 are the X and Y
      // values, and 3 has a line to itself.
      span(l, "", teal()).insert(HeroReadoutValue{0});
    });
    c.spawn(Node{}, text("X ", 11, muted())).with_children([&](ecs::ChildBuilder& l) {
      span(l, "", teal()).insert(HeroReadoutValue{1});
      span(l, "  /  Y ", muted());
      span(l, "", teal()).insert(HeroReadoutValue{2});
    });
    c.spawn(Node{}, text("", 11, muted())).with_children([&](ecs::ChildBuilder& l) {
      span(l, "", teal()).insert(HeroReadoutValue{3});
    });
  });
}

void spawn_scope_root(ecs::ChildBuilder& b, ui_layout::ImageId scope_image) {
  Style s = absolute();
  s.width = pct(100);
  s.height = pct(100);
  b.spawn(Node{s}, ui_layout::ImageNode{scope_image, render::kWhite}, GlobalZ{2}, hidden(), ScopeRoot{}, ScopeTexture{});
}

}  // namespace ui
