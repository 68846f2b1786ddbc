/*
 * Works out for each frame which full-screen look is drawn and where it is opened up. drive_frame
 * steps the match intro, corrects the clock, picks the mode, and then fills the view for the
 * scope, for plain play or for the menu backdrop, where a spot or a brush trail follows the
 * pointer or wanders by itself. DriveState carries the intro, trail, focus and idle time from
 * frame to frame, so the same object has to be passed each time.
 */
#include "client/post_style/drive.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace post_style {

namespace {

constexpr float FADE_SECONDS = 1.2f;
constexpr std::size_t TRAIL_KEPT = TRAIL_POINTS - 1;  // the live point takes the last slot

float smooth01(float x) {
  const float s = std::clamp(x, 0.0f, 1.0f);
  return s * s * (3.0f - 2.0f * s);
}
// `a` and `b` must differ, as they form the divisor. With 1.2 and 1.8, an `x` of 1.5 gives 0.5.
float smoothstep(float a, float b, float x) { return smooth01((x - a) / (b - a)); }

// The automatic sweep: a slow, wobbling loop round the middle of the window.
glm::vec2 sweep_point(glm::vec2 window, float t) {
  // The swing is at most 0.40 of the width and 0.37 of the height, so the point stays between 10%
  // and 90% across and 13% and 87% down.
  return {window.x * (0.5f + std::sin(0.83f * t) * (0.36f + 0.04f * std::sin(1.31f * t))),
          window.y * (0.5f + std::cos(0.83f * t) * (0.33f + 0.04f * std::sin(1.07f * t)))};
}

// The pointer, its last move and the clock are kept, so idle time runs on through a reset.
void reset(Reveal& r) {
  r.focus.reset();
  r.panel_fade = 0.0f;
  r.sweep_mix = 0.0f;
  r.trail.clear();
  r.live.kind = StrokeKind::None;
}

// The linear term brings a point to exactly zero, which halving alone never would. Strength 1 at
// age 2 with a half-life of 2 gives 0.5 - 0.36 = 0.14.
float decayed(const TrailPoint& p, float now, float half_life) {
  const float age = std::max(0.0f, now - p.time);
  return std::max(0.0f, p.strength * std::exp2(-age / half_life) - 0.18f * age);
}

// Dropping the oldest points beyond TRAIL_KEPT keeps the trail within the view's array with a slot
// to spare.
void push_point(Reveal& r, glm::vec2 at, float strength, float radius, float now, bool new_stroke) {
  r.trail.push_back(TrailPoint{at, strength, radius, now, new_stroke});
  if (r.trail.size() > TRAIL_KEPT) r.trail.erase(r.trail.begin(), r.trail.end() - TRAIL_KEPT);
}

// The UNSCOPED brush: the trail of the pointer or the sweep, faded near reading panels.
void brush(const DriveInput& in, const HeroLook& hero, DriveState& state, const std::optional<glm::vec2>& pointer,
           float now, float dt, float idle, PostStyleView& view) {
  Reveal& r = state.reveal;
  // The pointer's brush fades between 1.2 and 1.8 seconds of rest, and the sweep sets in only
  // after 3, so the two do not compete.
  const float activity = pointer ? 1.0f - smoothstep(1.2f, 1.8f, idle) : 0.0f;
  const float sweep_target = idle > 3.0f && hero.sweep > 0.0f ? 1.0f : 0.0f;
  // The cap at 1 keeps a long frame from overshooting the target.
  r.sweep_mix += (sweep_target - r.sweep_mix) * std::min(2.5f * dt, 1.0f);
  const float radius = in.window.y * hero.radius / 1080.0f;

  glm::vec2 point{0.0f};
  float strength = 0.0f, stroke_radius = radius, weight = 0.0f;
  StrokeKind kind = StrokeKind::None;
  if (activity > 0.0f && pointer) {
    point = *pointer;
    strength = activity;
    kind = StrokeKind::Pointer;
  } else if (r.sweep_mix > 0.01f) {
    point = sweep_point(in.window, 0.32f * now * hero.sweep);
    strength = 0.9f * r.sweep_mix;
    stroke_radius = 0.85f * radius;
    kind = StrokeKind::Sweep;
  }
  if (kind != StrokeKind::None) {
    const float d = panel_distance(point, in.panels);
    // The brush vanishes within 0.3 of its radius from a panel and is full from one radius on:
    // with radius 100, a distance of 65 gives 0.5.
    const float k = smooth01((d - 0.3f * stroke_radius) / (stroke_radius - 0.3f * stroke_radius));
    weight = k * (kind == StrokeKind::Pointer ? activity : r.sweep_mix);
    strength *= k;
    if (weight <= 0.01f) kind = StrokeKind::None;
  }

  while (!r.trail.empty() && decayed(r.trail.front(), now, hero.half_life) < 0.02f) r.trail.erase(r.trail.begin());
  if (kind != StrokeKind::None && strength >= 0.02f) {
    // A change of source or a jump beyond four radii starts a new stroke, so that unrelated places
    // are not joined.
    if (kind != r.live.kind || r.trail.empty() || glm::distance(point, r.live.at) > 4.0f * stroke_radius) {
      push_point(r, point, strength, stroke_radius, now, true);
    } else {
      TrailPoint& last = r.trail.back();
      const float d = glm::distance(point, last.at);
      // Points are laid a quarter radius apart, or after 0.05 seconds for slower movement. A
      // resting brush refreshes the last point instead of filling the trail, unless it is now
      // weaker than what that point still shows.
      if (d >= 0.25f * stroke_radius || (d >= 1.0f && now - last.time >= 0.05f)) {
        push_point(r, point, strength, stroke_radius, now, false);
      } else if (d < 1.0f && strength >= decayed(last, now, hero.half_life)) {
        last.strength = strength;
        last.time = now;
      }
    }
  }
  // Stored even when nothing is drawn: the kind None makes the next drawn point start a new
  // stroke.
  r.live = LivePoint{point, strength, stroke_radius, kind};

  std::uint32_t n = 0;
  for (const TrailPoint& p : r.trail) {
    // The sign of the radius marks a stroke's start: a first point of radius 80 is passed as -80.
    view.trail[n++] = glm::vec4(p.at, decayed(p, now, hero.half_life), p.new_stroke ? -p.radius : p.radius);
  }
  if (kind != StrokeKind::None && n < TRAIL_POINTS) view.trail[n++] = glm::vec4(point, strength, stroke_radius);
  view.trail_len = n;

  ScopeReadout& out = state.readout;
  if (weight > 0.01f) {
    view.aim = glm::vec4(point, weight, radius);
    out.point = point;
    out.pointer = kind == StrokeKind::Pointer;
    out.sweeping = kind == StrokeKind::Sweep;
  } else {
    view.aim = glm::vec4(0.0f);
    out.point.reset();
    out.pointer = out.sweeping = false;
  }
  out.visible = true;
}

}  // namespace

// Gives 0 inside a panel and infinity without panels, which leaves the brush at full strength.
float panel_distance(glm::vec2 point, const std::vector<Panel>& panels) {
  float best = std::numeric_limits<float>::infinity();
  for (const Panel& p : panels) {
    const glm::vec2 e = glm::max(glm::abs(point - p.centre) - p.size * 0.5f, glm::vec2(0.0f));
    best = std::min(best, glm::length(e));
  }
  return best;
}

// Returns the intro's strength. State 0 is undecided, 1 holds it full before a fresh match, 2
// fades it once phase 1 begins, and 3 is done.
float step_intro(MatchIntro& m, const DriveInput& in) {
  const bool fresh = in.scores[0] == 0 && in.scores[1] == 0 && in.phase == 0;
  if (in.check_run || in.backdrop) {
    m.state = 0;
    m.rearm = false;
    m.last_phase = 255;
    return 0.0f;
  }
  if (in.intro_hold) {
    // A finished intro is re-armed while held, so a fresh match found after the hold plays it
    // again.
    if (m.state == 3) m.rearm = true;
    return 0.0f;
  }
  const bool restart = (m.last_phase == 3 && in.phase != 3) || (fresh && m.rearm);
  m.rearm = false;
  m.last_phase = in.phase;
  if (restart) {
    m.state = fresh ? 1 : 3;
    return fresh ? 1.0f : 0.0f;
  }
  switch (m.state) {
    case 0:
      m.state = fresh ? 1 : 3;
      return fresh ? 1.0f : 0.0f;
    case 1:
      if (fresh) return 1.0f;
      if (in.phase == 1) {
        m.state = 2;
        m.start = in.virtual_now;
        return 1.0f;
      }
      m.state = 3;
      return 0.0f;
    case 2: {
      const float e = in.virtual_now - m.start;
      if (e >= FADE_SECONDS) {
        m.state = 3;
        return 0.0f;
      }
      return 1.0f - smooth01(e / FADE_SECONDS);
    }
    default: return 0.0f;
  }
}

std::optional<PostStyleView> drive_frame(const DriveInput& in, const HeroLook& hero, DriveState& state) {
  const float w = std::max(in.window.x, 1.0f), h = std::max(in.window.y, 1.0f);
  const float scale = std::max(h / 1080.0f, 0.25f);
  const bool menu_active = in.menu_open && in.backdrop && !in.look_off;
  const float intro = step_intro(state.intro, in);

  Reveal& reveal = state.reveal;
  const float now = in.real_now;
  // Capped so that the easing does not leap after a stall.
  const float dt = std::min(in.real_delta, 0.1f);
  if (reveal.clock && *reveal.clock > now) {
    // The wrapped clock went round: ages and idle time stay continuous.
    const float shift = now - (*reveal.clock + in.real_delta);
    reveal.last_move += shift;
    for (TrailPoint& p : reveal.trail) p.time += shift;
  }
  reveal.clock = now;

  PostStyleView view;
  view.scale = scale;
  bool has_look = false;
  if (menu_active) {
    if (in.menu_look >= 1 && in.menu_look <= 3) {
      has_look = true;
      view.mode = in.menu_look == 1 ? DITHER : in.menu_look == 2 ? TERMINAL : UNSCOPED;
      if (view.mode == UNSCOPED) copy_groups(hero, view);
    }
  } else {
    const float a = in.look_off ? 0.0f : intro;
    const std::uint32_t under = in.look == 1 ? 1 : 0;
    if (a > 0.0f) {
      has_look = true;
      // The intro takes over the mode while it lasts; `under` tells which look lies beneath it.
      view.mode = TERMINAL;
      view.amount = std::min(a, 1.0f);
      view.under = under;
    } else if (under == 1) {
      has_look = true;
      view.mode = DITHER;
    }
  }
  ScopeReadout& readout = state.readout;
  if (!has_look) {
    readout = ScopeReadout{};
    // A menu without a look keeps its trail and focus; leaving the menu drops them.
    if (!menu_active) reset(reveal);
    return std::nullopt;
  }
  if (!in.menu_open && in.scoped) {
    view.flags = LENS;
    const float m = std::min(w, h);
    // For a shorter side of 1080 the radius is 491.4 less half of the clamped 30, so 476.4.
    view.clean = glm::vec4(w * 0.5f, h * 0.5f, 0.455f * m - std::clamp(0.028f * m, 16.0f, 30.0f) * 0.5f, 2.0f);
    readout = ScopeReadout{};
    reset(reveal);
    return view;
  }
  if (!menu_active) {
    reset(reveal);
    readout = ScopeReadout{};
    return view;
  }

  view.flags = BACKDROP;
  view.time = now;
  std::optional<glm::vec2> pointer;
  if (in.probe) {
    pointer = *in.probe * in.scale_factor;
  } else if (in.cursor) {
    pointer = *in.cursor * in.scale_factor;
  }
  // A pointer that appears or comes back counts as moved, even at its old place.
  if (pointer && (!reveal.pointer || *reveal.pointer != *pointer)) reveal.last_move = now;
  reveal.pointer = pointer;
  const float idle = now - reveal.last_move;

  if (view.mode == UNSCOPED) {
    brush(in, hero, state, pointer, now, dt, idle, view);
    return view;
  }
  const bool follow = pointer && idle <= 2.5f;
  const glm::vec2 target = follow ? *pointer : sweep_point({w, h}, 0.32f * now);
  const float rate = follow ? 14.0f : 2.5f;
  if (!reveal.focus) {
    reveal.focus = target;
  } else {
    // The exponential makes the easing independent of frame rate: two steps of 0.05 seconds move
    // the focus as far as one of 0.1.
    const float e = std::exp(-rate * dt);
    reveal.focus = *reveal.focus * e + target * (1.0f - e);
  }
  // Over a panel the spot shrinks away to keep the text readable, and below one pixel it is not
  // set at all.
  const float panel_target = follow && panel_distance(*pointer, in.panels) <= 0.0f ? 0.0f : 1.0f;
  reveal.panel_fade += (panel_target - reveal.panel_fade) * (1.0f - std::exp(-10.0f * dt));
  const float radius = std::min(w, h) * 0.11f * reveal.panel_fade;
  if (radius >= 1.0f) view.clean = glm::vec4(*reveal.focus, radius, 0.35f * radius);
  readout = ScopeReadout{};
  return view;
}

}  // namespace post_style
