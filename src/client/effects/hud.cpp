/*
 * Builds the HUD nodes once and then restyles them each frame from a plain HudLook value. hud_look
 * turns the feedback timers, view state and simulation into alphas, text and a bar width; hud
 * copies these onto the nodes it finds by their marker types. Marker and progress nodes are
 * switched by visibility, while edges and notice disappear through transparent colours. An open
 * menu blanks the look without touching the timers behind it.
 */
#include "client/effects/hud.h"

#include <algorithm>
#include <array>

#include "engine/render/color.h"

namespace effects {

namespace {

using ui_layout::pct;
using ui_layout::px;

struct Bar {
  float x, y, degrees;  // centre from the screen centre (px, y down), turn out of the screen
};
// Diagonally opposite bars share the same turn, so the four together form a cross with an open
// middle.
constexpr std::array<Bar, 4> MARKER_BARS{{{-13, -13, 45}, {13, -13, -45}, {13, 13, 45}, {-13, 13, -45}}};
constexpr float BAR_LENGTH = 16.0f;
constexpr float BAR_THICKNESS = 3.0f;

constexpr float MARKER_RISE = 0.16f;  // s of marker time over which it fades out
constexpr float NOTICE_RISE = 0.35f;
constexpr float EDGE_GAIN = 0.8f;
constexpr float NOTICE_PLATE_ALPHA = 0.72f;
constexpr float NOTICE_SIZE = 18.0f;
constexpr float NOTICE_WIDTH = 420.0f;

render::Color marker_colour(bool head, float a) {
  return head ? render::srgb(1.0f, 0.73f, 0.31f, a) : render::srgb(0.96f, 0.95f, 0.86f, a);
}
render::Color notice_colour(bool head, float a) {
  return head ? render::srgb(1.0f, 0.8f, 0.46f, a) : render::srgb(0.96f, 0.95f, 0.86f, a);
}
render::Color edge_colour(float a) { return render::srgb(0.55f, 0.025f, 0.01f, a); }
render::Color plate_colour(float a) { return render::srgb(0.02f, 0.04f, 0.045f, a); }
const render::Color PROGRESS_COLOUR = render::srgb(0.24f, 0.82f, 0.78f, 1.0f);

ui_layout::Style absolute() {
  ui_layout::Style s;
  s.position = ui_layout::Position::Absolute;
  return s;
}

// Full strength holds while more than span remains, then falls in a straight line: with a span of
// 0.16, 0.08 s left gives 0.5. Zero or negative time gives 0.
float rise(float left, float span) { return left > 0.0f ? std::min(1.0f, left / span) : 0.0f; }

// The mode is read through get() and written only when it differs, so an unchanged frame leaves
// the component unwritten.
void set_visible(ecs::Mut<ui_layout::Visible> v, bool shown) {
  const ui_layout::Visibility mode = shown ? ui_layout::Visibility::Visible : ui_layout::Visibility::Hidden;
  if (v.get().mode != mode) v->mode = mode;
}

void spawn_edges(ecs::ChildBuilder& root) {
  for (int i = 0; i < EDGE_RINGS; ++i) {
    const float inset = EDGE_STRIP * static_cast<float>(i);
    // Ring 0 touches the border with weight 1, ring 1 sits 7 px in with 5/6, and the last sits 35
    // px in with 1/6, which makes the red fade inwards.
    const float weight = static_cast<float>(EDGE_RINGS - i) / EDGE_RINGS;
    std::array<ui_layout::Style, 4> strips{absolute(), absolute(), absolute(), absolute()};
    strips[0].top = px(inset);
    strips[1].bottom = px(inset);
    strips[2].left = px(inset);
    strips[3].right = px(inset);
    // Strips 0 and 1 are the full-width top and bottom, 2 and 3 the full-height left and right.
    // They overlap in the corners, where their colours blend.
    for (int k = 0; k < 2; ++k) {
      strips[k].width = pct(100);
      strips[k].height = px(EDGE_STRIP);
      strips[k + 2].width = px(EDGE_STRIP);
      strips[k + 2].height = pct(100);
    }
    for (const ui_layout::Style& s : strips)
      root.spawn(ui_layout::Node{s}, ui_layout::Background{render::kTransparent}, DamageEdge{}, EdgeStrength{weight});
  }
}

}  // namespace

void spawn_hud_nodes(ecs::ChildBuilder& root) {
  for (const Bar& bar : MARKER_BARS) {
    ui_layout::Style s = absolute();
    s.width = px(BAR_LENGTH);
    s.height = px(BAR_THICKNESS);
    s.left = pct(50);
    s.top = pct(50);
    // The margins shift the bar from the screen centre by its own centre offset less half its
    // size: for the first bar, left is -13 - 8 = -21 px and top is -13 - 1.5 = -14.5 px.
    s.margin.left = px(bar.x - BAR_LENGTH * 0.5f);
    s.margin.top = px(bar.y - BAR_THICKNESS * 0.5f);
    root.spawn(ui_layout::Node{s}, ui_layout::Background{render::kTransparent}, ui_layout::Rotation{glm::radians(bar.degrees)},
               ui_layout::Visible{ui_layout::Visibility::Hidden}, HitMarker{});
  }
  spawn_edges(root);

  ui_layout::Style notice = absolute();
  notice.left = pct(50);
  notice.top = pct(62);
  notice.width = px(NOTICE_WIDTH);
  // Pulling the box back by half its width, 210 px, centres it on the 50% line.
  notice.margin.left = px(-NOTICE_WIDTH * 0.5f);
  notice.padding = ui_layout::sides(px(12), px(5));
  notice.justify = ui_layout::Justify::Center;
  notice.align_items = ui_layout::Align::Center;
  ui_layout::Text text;
  text.size = NOTICE_SIZE;
  text.color = render::kTransparent;
  text.justify = ui_text::Justify::Center;
  root.spawn(ui_layout::Node{notice}, text, ui_layout::Background{render::kTransparent}, ui_layout::CornerRadius{3.0f},
             KillNotice{});

  ui_layout::Style bar = absolute();
  // The bar is anchored on the right, so it grows towards the left as its width rises.
  bar.right = px(40);
  bar.bottom = px(33);
  bar.width = px(0);
  bar.height = px(2);
  root.spawn(ui_layout::Node{bar}, ui_layout::Background{PROGRESS_COLOUR}, ui_layout::Visible{ui_layout::Visibility::Hidden},
             ActionProgress{});
}

HudLook hud_look(const Feedback& feedback, const ViewState& view, const simulation::Simulation& sim) {
  HudLook look;
  const bool menu = view.menu_open;
  // One flag serves both the marker and the notice, so it also decides whether a kill reads as a
  // headshot.
  look.head = feedback.hit_was_head != 0;
  look.marker = menu ? 0.0f : rise(feedback.hit_marker, MARKER_RISE);
  // The flash time itself, not a fraction of it: a fresh flash starts above full strength.
  look.edge = menu ? 0.0f : feedback.hurt_flash * EDGE_GAIN;
  const float n = feedback.outcome_flash;
  look.notice = menu ? 0.0f : rise(n, NOTICE_RISE);
  const bool kill = feedback.outcome_is_kill != 0;
  // A notice that is not a kill keeps the plain colour even if the last hit was to the head.
  look.notice_head = kill && look.head;
  // The text empties as soon as the timer runs out. While the menu is open it may still be set,
  // but its alpha is 0.
  look.notice_text = n <= 0.0f ? std::string_view{} : !kill ? NOTICE_DOWN : look.head ? NOTICE_HEADSHOT : NOTICE_ELIMINATED;

  // Any seat above 1 reads fighter 1, which keeps the index inside the two fighters used here.
  const simulation::Fighter& me = sim.fighters[std::min<std::uint64_t>(view.seat, 1)];
  const bool in_round = sim.phase == simulation::MatchPhase::Active || sim.phase == simulation::MatchPhase::RoundOver;
  look.progress_shown = !menu && !view.piloting && in_round && me.health != 0 && (me.reload_timer > 0.0f || me.bolt_timer > 0.0f);
  // A reload takes precedence over the bolt when both timers run. f is the share still to go, so a
  // half-finished reload gives 0.5 and a width of 83 px. With both timers at 0 the width is the
  // full 166 px, but progress_shown is false then.
  const float f = me.reload_timer > 0.0f ? me.reload_timer / simulation::RELOAD_SECONDS : me.bolt_timer / simulation::BOLT_CYCLE_SECONDS;
  look.progress_width = std::clamp(1.0f - f, 0.0f, 1.0f) * PROGRESS_WIDTH;
  return look;
}

// The Without filters keep the four queries disjoint, as several of them write Background or
// Visible; a new marker type that shares those components needs the same exclusions.
void hud(ecs::Res<Feedback> feedback, ecs::Res<ViewState> view, ecs::Res<simulation::Simulation> sim,
         ecs::Query<ui_layout::Visible, ui_layout::Background, ecs::With<HitMarker>, ecs::Without<DamageEdge>,
                    ecs::Without<KillNotice>, ecs::Without<ActionProgress>> markers,
         ecs::Query<const EdgeStrength, ui_layout::Background, ecs::With<DamageEdge>, ecs::Without<HitMarker>,
                    ecs::Without<KillNotice>, ecs::Without<ActionProgress>> edges,
         ecs::Query<ui_layout::Text, ui_layout::Background, ecs::With<KillNotice>, ecs::Without<HitMarker>,
                    ecs::Without<DamageEdge>, ecs::Without<ActionProgress>> notices,
         ecs::Query<ui_layout::Visible, ui_layout::Node, ecs::With<ActionProgress>, ecs::Without<HitMarker>,
                    ecs::Without<DamageEdge>, ecs::Without<KillNotice>> progress) {
  const HudLook look = hud_look(*feedback, *view, *sim);
  markers.each([&](ecs::Mut<ui_layout::Visible> v, ecs::Mut<ui_layout::Background> bg) {
    set_visible(v, look.marker > 0.0f);
    bg->color = marker_colour(look.head, look.marker);
  });
  edges.each([&](const EdgeStrength& strength, ecs::Mut<ui_layout::Background> bg) {
    bg->color = edge_colour(look.edge * strength.weight);
  });
  notices.each([&](ecs::Mut<ui_layout::Text> text, ecs::Mut<ui_layout::Background> bg) {
    // Comparing first means a new string is built only when the message changes.
    if (text.get().text != look.notice_text) text->text = std::string(look.notice_text);
    text->color = notice_colour(look.notice_head, look.notice);
    // Plate and text share the notice alpha, so they fade together, with the plate at no more than
    // 0.72.
    bg->color = plate_colour(NOTICE_PLATE_ALPHA * look.notice);
  });
  progress.each([&](ecs::Mut<ui_layout::Visible> v, ecs::Mut<ui_layout::Node> node) {
    set_visible(v, look.progress_shown);
    const ui_layout::Val width = px(look.progress_width);
    if (node.get().style.width != width) node->style.width = width;
  });
}

}  // namespace effects
