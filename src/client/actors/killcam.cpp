#include "client/actors/killcam.h"

#include <algorithm>
#include <cmath>
#include <limits>


namespace actors::killcam {

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr float MIN_BLEND_SPAN = 1e-6f;
constexpr float SLERP_NEAR = 0.99999988f;

// The round-over budget: what the replay may not use of the seconds left.
constexpr float BUDGET_RESERVE = 0.15f + WAIT + IMPACT_BEAT;
constexpr float LONG_ROUND_OVER = 4.0f;  // seconds left from which the longer replay is taken
struct Pace {
  float lead_in_max, flight_max, flight_speed, aftermath_rate_min;
};
constexpr Pace LONG_PACE{1.25f, 0.5f, 0.3f, 0.5f};
constexpr Pace SHORT_PACE{0.8f, 0.35f, 0.35f, 0.45f};
constexpr float SETTLE_MARGIN = 0.3f;
constexpr float FALL_RATE = 120.0f;
constexpr float LEAD_IN_MIN = 0.45f;
constexpr float LEAD_IN_FLIGHT_RESERVE = 0.45f;  // kept for the flight when the history has one
constexpr float FLIGHT_MIN = 0.25f;
constexpr float AFTERMATH_MIN = 0.001f;
constexpr float SHOOTER_MOVED = 0.6f;  // metres between the killer's head and the shot's origin

constexpr float HEAD_BACK = 0.17f;  // anchor behind the head along the shot
constexpr float BODY_BACK = 0.2f;
constexpr float HIT_HEIGHT_MIN = 0.25f, HIT_HEIGHT_MAX = 1.5f;
constexpr float TRACER_RUN_UP = 30.0f;
constexpr float VERTICAL_SQ = 1e-4f;
constexpr float CLEARANCE_TIE = 0.05f;

// The chase camera beside the anchor: along the side, back along the shot, up.
constexpr float SIDE_OUT = 1.9f, SHOT_BACK = 0.35f, CHASE_UP = 0.1f, LOOK_AHEAD = 0.45f;
constexpr float AFTERMATH_DISTANCE = 2.8f, AFTERMATH_HEIGHT = 1.3f, SWING_REACTION = 0.35f, ORBIT_RATE = 0.12f;

constexpr float STANDOFF_MIN_LENGTH = 1e-4f, STANDOFF_GAP = 0.2f, STANDOFF_CLOSEST = 0.3f, FLOOR_GAP = 0.2f;
// A camera that the geometry would pull in nearer than this to what it films swings about it instead.
constexpr float FRAMING_CLOSEST = 1.2f;
constexpr float FRAMING_SLACK = 0.01f;   // a swung heading keeps the whole wanted distance but this
constexpr float SWING_STEP = 0.2617994f;  // 15°
constexpr int SWING_STEPS = 12;          // either way, up to half a turn

constexpr float CLEAR_RADIUS = 2.0f, BLAST_CLEAR_RADIUS = 4.5f;
constexpr float TRACER_SPEED = 14.0f, TRACER_REACH = 9.0f;
constexpr float IMPACT_SIZE = 0.5f, BLAST_SIZE = 0.25f, BLAST_SPRAY_SIZE = 0.2f;
constexpr float BLAST_FLOOR_STEP = 0.05f;
constexpr float IMPACT_VOLUME = 0.5f, LEAD_IN_SHOT_VOLUME = 0.8f;
constexpr float LEAD_IN_SHOT_AT = 0.68f;  // share of the lead-in when the shot is heard
constexpr float DRIFT = 0.06f, KICK = 0.1f, KICK_SETTLE = 0.55f, KICK_RISE = 0.12f;
constexpr float DRIFT_TURN = 1.7f, DRIFT_PHASE = 2.1f;
constexpr float SCOPE_HALF_1 = 0.34906585f, SCOPE_HALF_2 = 0.08726646f, SCOPE_HALF_OPEN = 0.7853982f;  // 20°, 5°, 45°
constexpr float REPLAY_FOV = 0.87266463f;  // 50°
constexpr float MIN_LOOK_SQ = 1e-6f;
constexpr float CAMERA_EASE = 12.0f;

struct TracerPiece {
  glm::vec3 translation, scale;
};
constexpr TracerPiece TRACER_HEAD{{0.0f, 0.0f, -0.16f}, {0.008f, 0.008f, 0.16f}};
constexpr TracerPiece TRACER_TRAIL{{0.0f, 0.0f, -0.76f}, {0.005f, 0.005f, 0.6f}};

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float smoothstep(float x) {
  const float t = std::clamp(x, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
std::optional<glm::vec3> normalized(glm::vec3 v) {
  const float len = glm::length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}
glm::quat slerp_short(glm::quat a, glm::quat b, float u) {
  float d = glm::dot(a, b);
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  if (d > SLERP_NEAR) return glm::normalize(a * (1.0f - u) + b * u);
  return glm::slerp(a, b, u);
}
float shortest_turn(float from, float to) {
  const float two_pi = 6.2831853f;
  float d = std::fmod(to - from, two_pi);
  if (d > 3.14159265f) d -= two_pi;
  if (d < -3.14159265f) d += two_pi;
  return d;
}
glm::vec3 facing(float yaw) { return glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw)); }

// The camera side's offset from the target: 1.9 along the side, back along the shot, a little up.
glm::vec3 chase_offset(glm::vec3 side, glm::vec3 direction) { return SIDE_OUT * side - SHOT_BACK * direction + glm::vec3(0, CHASE_UP, 0); }

float ray_clearance(const world::Arena& arena, glm::vec3 target, glm::vec3 d) {
  const float length = glm::length(d);
  if (!(length >= STANDOFF_MIN_LENGTH)) return 1.0f;
  const float reach = length + STANDOFF_GAP;
  const std::optional<float> hit = arena.ray_cast(target, d / length, reach, true);
  return hit ? std::min(*hit / reach, 1.0f) : 1.0f;
}

void write_camera(ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>& cameras, glm::vec3 eye,
                  glm::quat rotation, float fov) {
  cameras.each([&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
    transform.set_if_neq(math::Transform{eye, rotation, glm::vec3(1.0f)});
    if (auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != fov) {
      render::Perspective next = *p;
      next.fov_y = fov;
      camera->camera.projection = next;
    }
  });
}

}  // namespace

glm::vec3 world_point(glm::vec3 local, glm::vec3 position, float yaw) { return position + glm::angleAxis(yaw, UP) * local; }

void advance_clock(Killcam& k, const simulation::Simulation& sim, const view::ViewState& view, float delta) {
  if (!k.armed()) return;
  const bool local_down = view.seat > 1 || sim.fighters[view.seat].health == 0;
  if (sim.phase != simulation::MatchPhase::RoundOver || !local_down || !k.enabled || k.victim != view.seat) {
    k.state = DISARMED;
    return;
  }
  k.previous_time = k.time;
  if (std::isfinite(delta) && !view.menu_open) k.time += std::max(delta, 0.0f);
}

void record(PoseHistory& history, const poses::FigurePose& pose, float now, glm::vec3 position, float yaw) {
  auto& e = history.entries;
  if (!e.empty()) {
    const HistoryEntry& newest = e.back();
    if (newest.time > now || now - newest.time > HISTORY_GAP || glm::distance(newest.position, position) > TELEPORT) e.clear();
  }
  if (!e.empty() && e.back().time == now) e.pop_back();
  e.push_back(HistoryEntry{pose, now, position, yaw});
  while (!e.empty() && now - e.front().time > HISTORY_SPAN) e.pop_front();
}

poses::FigurePose blend(const poses::FigurePose& a, const poses::FigurePose& b, float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  const auto q = [u](glm::quat x, glm::quat y) { return slerp_short(x, y, u); };
  const auto l = [u](auto x, auto y) { return x + (y - x) * u; };
  const auto t = [&](const math::Transform& x, const math::Transform& y) {
    return math::Transform{l(x.translation, y.translation), q(x.rotation, y.rotation), l(x.scale, y.scale)};
  };
  poses::FigurePose p;
  p.hand_rot_l = q(a.hand_rot_l, b.hand_rot_l);
  p.hand_rot_r = q(a.hand_rot_r, b.hand_rot_r);
  p.foot_rot_l = q(a.foot_rot_l, b.foot_rot_l);
  p.foot_rot_r = q(a.foot_rot_r, b.foot_rot_r);
  p.pelvis_rot = q(a.pelvis_rot, b.pelvis_rot);
  p.abdomen_rot = q(a.abdomen_rot, b.abdomen_rot);
  p.chest_rot = q(a.chest_rot, b.chest_rot);
  p.head_rot = q(a.head_rot, b.head_rot);
  for (std::size_t i = 0; i < p.curls_l.size(); ++i) {
    p.curls_l[i] = l(a.curls_l[i], b.curls_l[i]);
    p.curls_r[i] = l(a.curls_r[i], b.curls_r[i]);
  }
  p.rifle = t(a.rifle, b.rifle);
  p.magazine = t(a.magazine, b.magazine);
  glm::vec3 poses::FigurePose::*const points[] = {
      &poses::FigurePose::shoulder_l, &poses::FigurePose::shoulder_r, &poses::FigurePose::elbow_l,
      &poses::FigurePose::elbow_r,    &poses::FigurePose::wrist_l,    &poses::FigurePose::wrist_r,
      &poses::FigurePose::hip_l,      &poses::FigurePose::hip_r,      &poses::FigurePose::knee_l,
      &poses::FigurePose::knee_r,     &poses::FigurePose::ankle_l,    &poses::FigurePose::ankle_r,
      &poses::FigurePose::pelvis,     &poses::FigurePose::abdomen,    &poses::FigurePose::chest,
      &poses::FigurePose::neck_base,  &poses::FigurePose::neck,       &poses::FigurePose::head};
  for (auto m : points) p.*m = l(a.*m, b.*m);
  float poses::FigurePose::*const scalars[] = {&poses::FigurePose::bolt_turn, &poses::FigurePose::bolt_pull,
                                               &poses::FigurePose::rifle_shown, &poses::FigurePose::hands_released,
                                               &poses::FigurePose::grip_hand_on};
  for (auto m : scalars) p.*m = l(a.*m, b.*m);
  return p;
}

std::optional<HistorySample> sample(const Killcam& k, std::uint64_t fighter, float at) {
  if (fighter > 1) return std::nullopt;
  const auto& e = k.histories[fighter].entries;
  if (e.empty()) return std::nullopt;
  const auto whole = [](const HistoryEntry& x) { return HistorySample{x.pose, x.position, x.yaw}; };
  if (at <= e.front().time) return whole(e.front());
  if (at >= e.back().time) return whole(e.back());
  const auto after = std::upper_bound(e.begin(), e.end(), at, [](float h, const HistoryEntry& x) { return h < x.time; });
  const HistoryEntry& b = *after;
  const HistoryEntry& a = *(after - 1);
  const float u = (at - a.time) / std::max(b.time - a.time, MIN_BLEND_SPAN);
  return HistorySample{blend(a.pose, b.pose, u), a.position + (b.position - a.position) * u,
                       a.yaw + u * shortest_turn(a.yaw, b.yaw)};
}

void arm(Killcam& k, const Arming& in, bool round_over, float round_timer, const world::Arena& arena) {
  k.state = DISARMED;
  if (!round_over || !k.enabled) return;
  const Pace& pace = round_timer >= LONG_ROUND_OVER ? LONG_PACE : SHORT_PACE;
  const std::uint64_t killer = in.victim == 0 ? 1 : 0;
  const auto& victim_history = in.victim <= 1 ? k.histories[in.victim].entries : std::deque<HistoryEntry>{};
  const float settle = std::min(in.settle_time + SETTLE_MARGIN,
                                static_cast<float>(std::max<std::size_t>(in.fall_frames, 1) - 1) / FALL_RATE);
  const float span = victim_history.empty() ? 0.0f : victim_history.back().time - victim_history.front().time;
  const float kill_time = victim_history.empty() ? 0.0f : victim_history.back().time;
  const glm::vec3 head = world_point(in.last_pose.head, in.start_position, in.start_yaw);
  const glm::vec3 chest = world_point(in.last_pose.chest, in.start_position, in.start_yaw);

  // Where the lead-in looks from.
  std::uint8_t target = NO_LEAD_IN;
  glm::vec3 origin{0.0f};
  const auto& killer_history = k.histories[killer].entries;
  if (in.shot && in.shot->kind == RIFLE_HIT && !killer_history.empty()) {
    const HistoryEntry& newest = killer_history.back();
    const glm::vec3 p = world_point(newest.pose.head, newest.position, newest.yaw);
    origin = glm::distance(p, in.shot->origin) > SHOOTER_MOVED ? p : in.shot->origin;
    if (finite(origin)) target = in.shot->head_hit;
  }

  // The budget shared by the lead-in, the flight and the aftermath.
  float budget = std::max(round_timer - BUDGET_RESERVE, 0.0f);
  float lead_in = 0.0f;
  if (target != NO_LEAD_IN)
    lead_in = std::min(pace.lead_in_max, std::max(budget - settle - (span > 0.0f ? LEAD_IN_FLIGHT_RESERVE : 0.0f), 0.0f));
  if (lead_in < LEAD_IN_MIN) lead_in = 0.0f;
  if (lead_in == 0.0f) target = NO_LEAD_IN;
  budget -= lead_in;
  const float flown = std::min(std::max(span, 0.0f), pace.flight_max);
  float flight_length = std::min(flown / pace.flight_speed, std::max(budget - settle, 0.0f));
  if (flight_length < FLIGHT_MIN) flight_length = 0.0f;
  budget -= flight_length;
  const float aftermath_length = std::max(budget, AFTERMATH_MIN);
  const float flight_span = flight_length * pace.flight_speed;

  // The shot's line and the point the flight frames.
  glm::vec3 direction = in.shot ? in.shot->point - in.shot->origin : in.hit_vector;
  direction = normalized(direction).value_or(-facing(in.start_yaw));
  const bool head_framed = !in.shot || in.shot->head_hit != 0;
  const glm::vec3 anchor =
      head_framed ? head - HEAD_BACK * direction
                  : in.start_position + glm::vec3(0, std::clamp(in.hit_height, HIT_HEIGHT_MIN, HIT_HEIGHT_MAX), 0) -
                        BODY_BACK * direction;
  const std::optional<HistorySample> at_flight = sample(k, in.victim, kill_time - flight_span);
  const glm::vec3 flight_head = at_flight ? world_point(at_flight->pose.head, at_flight->position, at_flight->yaw) : head;

  k.arming_counter += 1;
  k.serial = k.arming_counter;
  const glm::vec3 tracer_start = in.shot ? in.shot->origin : anchor - TRACER_RUN_UP * direction;

  // The side the camera swings to: the clearer one, else away from the fall and the victim's head.
  const glm::vec3 flat{-direction.z, 0.0f, direction.x};
  glm::vec3 side = glm::dot(flat, flat) <= VERTICAL_SQ ? glm::vec3(-facing(in.start_yaw).z, 0.0f, facing(in.start_yaw).x) : flat;
  side = normalized(side).value_or(glm::vec3(1.0f, 0.0f, 0.0f));
  const float here = camera_clearance(arena, anchor, direction, side, in.reaction.x, in.reaction.z);
  const float there = camera_clearance(arena, anchor, direction, -side, in.reaction.x, in.reaction.z);
  if (std::abs(here - there) > CLEARANCE_TIE) {
    if (there > here) side = -side;
  } else if (2.0f * glm::dot(in.reaction, side) + glm::dot(side, flight_head - anchor) > CLEARANCE_TIE) {
    side = -side;
  }

  k.victim = in.victim;
  k.killer = killer;
  k.origin = origin;
  k.scope_level = in.scope_level;
  k.lead_in_target = target;
  k.lead_in = lead_in;
  k.flight_span = flight_span;
  k.flight_speed = pace.flight_speed;
  k.aftermath_rate = std::min(std::max(pace.aftermath_rate_min, settle / aftermath_length), 1.0f);
  k.aftermath_span = settle;
  k.time = 0.0f;
  k.previous_time = 0.0f;
  k.kill_time = kill_time;
  k.tracer_start = tracer_start;
  k.anchor = anchor;
  k.direction = direction;
  k.side = side;
  k.reaction = in.reaction;
  k.victim_head = head;
  k.victim_chest = chest;
  k.camera = glm::vec3(0.0f);
  k.look_target = glm::vec3(0.0f);
  k.hit_kind = in.shot ? in.shot->kind : NO_HIT;
  k.head_hit = in.shot ? in.shot->head_hit : 0;
  k.impact_done = 0;
  k.lead_in_shot_done = 0;
  k.cleared = 0;
  k.state = ARMED;
}

std::optional<Replay> replay_phase(const Killcam& k) {
  if (!k.armed()) return std::nullopt;
  Replay r;
  r.t1 = WAIT + k.lead_in;
  r.t2 = k.flight_span > 0.0f ? r.t1 + k.flight_span / k.flight_speed : r.t1;
  r.t3 = r.t2 + IMPACT_BEAT;
  r.t4 = r.t3 + k.aftermath_span / k.aftermath_rate;
  const float t = k.time;
  if (t < WAIT) {
    r.phase = Phase::Wait;
    r.value = t;
  } else if (t < r.t1) {
    r.phase = Phase::LeadIn;
    r.value = t - WAIT;
  } else if (t < r.t2) {
    r.phase = Phase::Flight;
    r.value = std::min((t - r.t1) * k.flight_speed, k.flight_span);
  } else if (t < r.t3) {
    r.phase = Phase::Impact;
    r.value = t - r.t2;
  } else if (t < r.t4) {
    r.phase = Phase::Aftermath;
    r.value = (t - r.t3) / std::max(r.t4 - r.t3, MIN_BLEND_SPAN);
  } else {
    r.phase = Phase::Done;
    r.value = t - r.t4;
  }
  if (r.phase == Phase::Flight && k.hit_kind == RIFLE_HIT) {
    const float remaining = k.flight_span - r.value;
    const float run = TRACER_SPEED * remaining;
    if (remaining > 0.0f && run <= std::min(glm::distance(k.tracer_start, k.anchor), TRACER_REACH))
      r.tracer = k.anchor - run * k.direction;
  }
  r.anchor = k.anchor;
  r.direction = k.direction;
  r.side = k.side;
  r.tracer_start = k.tracer_start;
  return r;
}

std::optional<float> victim_history_time(const Killcam& k) {
  if (!k.armed()) return std::nullopt;
  const std::optional<Replay> r = replay_phase(k);
  // The wait already shows the victim, held at the first replayed moment.
  if (k.time < WAIT) return k.kill_time - k.flight_span - k.lead_in;
  if (k.time < r->t1) return k.kill_time - k.flight_span - k.lead_in + (k.time - WAIT);
  if (k.time < r->t2) return k.kill_time - k.flight_span + std::min((k.time - r->t1) * k.flight_speed, k.flight_span);
  return std::nullopt;
}

float ragdoll_increment(const Killcam& k) {
  const float t3 = replay_phase(k) ? replay_phase(k)->t3 : 0.0f;
  const float a = k.aftermath_rate, d = k.aftermath_span;
  const auto g = [&](float x) { return std::min(std::max(x - t3, 0.0f) * a, d) + std::max(x - t3 - d / a, 0.0f); };
  return g(k.time) - g(k.previous_time);
}

bool killer_hidden(const Killcam& k, std::uint64_t actor) {
  return k.armed() && k.lead_in_target != NO_LEAD_IN && actor == k.killer && k.time >= WAIT && k.time < k.lead_in + WAIT;
}

std::optional<std::uint8_t> lead_in_scope(const Killcam& k) {
  if (!k.armed() || k.lead_in_target == NO_LEAD_IN || k.time < WAIT || k.time >= k.lead_in + WAIT) return std::nullopt;
  return k.scope_level;
}

Framing frame_camera(glm::vec3 target, glm::vec3 direction, glm::vec3 side, float reaction_x, float reaction_z,
                     float progress) {
  const glm::vec3 r = normalized(glm::vec3(reaction_x, 0.0f, reaction_z)).value_or(glm::vec3(0.0f));
  const glm::vec3 o{SIDE_OUT * side.x - SHOT_BACK * direction.x, SIDE_OUT * side.y, SIDE_OUT * side.z - SHOT_BACK * direction.z};
  const float d0 = glm::length(o);
  const glm::vec3 e = normalized(o).value_or(side);
  glm::vec3 goal = side;
  if (r != glm::vec3(0.0f)) {
    glm::vec3 p{-r.z, 0.0f, r.x};
    if (glm::dot(p, side) < 0.0f) p = -p;
    goal = normalized(SWING_REACTION * r + p).value_or(side);
  }
  const float theta = std::atan2(glm::cross(e, goal).y, glm::dot(e, goal));
  const float s = smoothstep(progress);
  const float sigma = theta < 0.0f ? -1.0f : 1.0f;
  const float turn = theta * s + sigma * ORBIT_RATE * std::max(progress - 1.0f, 0.0f);
  const glm::vec3 turned = glm::angleAxis(turn, UP) * e;
  const float distance = d0 + (AFTERMATH_DISTANCE - d0) * s;
  const float h0 = CHASE_UP - SHOT_BACK * direction.y;
  const float height = h0 + (AFTERMATH_HEIGHT - h0) * s;
  return Framing{target + turned * distance + glm::vec3(0.0f, height, 0.0f), target - LOOK_AHEAD * direction * (1.0f - s)};
}

glm::vec3 camera_standoff(const world::Arena& arena, glm::vec3 target, glm::vec3 wanted) {
  const glm::vec3 d = wanted - target;
  const float length = glm::length(d);
  if (!std::isfinite(length) || length < STANDOFF_MIN_LENGTH) return wanted;
  const glm::vec3 along = d / length;
  float kept = length;
  if (const std::optional<float> hit = arena.ray_cast(target, along, length + STANDOFF_GAP, true))
    kept = std::min(length, std::max(*hit - STANDOFF_GAP, std::min(length, STANDOFF_CLOSEST)));
  glm::vec3 camera = target + along * kept;
  const float floor = arena.floor_height(camera, 0.0f);
  if (std::isfinite(floor) && floor + FLOOR_GAP > camera.y) camera.y = floor + FLOOR_GAP;
  return camera;
}

float camera_clearance(const world::Arena& arena, glm::vec3 target, glm::vec3 shot, glm::vec3 side, float horizontal_x,
                       float horizontal_z) {
  const float first = ray_clearance(arena, target, chase_offset(side, shot));
  const Framing framed = frame_camera(target, shot, side, horizontal_x, horizontal_z, 1.0f);
  const float second = ray_clearance(arena, target, framed.camera - target);
  if (std::isnan(second)) return first;
  return std::min(first, second);
}

glm::vec3 framing_standoff(const world::Arena& arena, glm::vec3 target, glm::vec3 wanted) {
  const glm::vec3 first = camera_standoff(arena, target, wanted);
  const glm::vec3 offset = wanted - target;
  const float length = glm::length(offset);
  float best_distance = glm::distance(first, target);
  if (!(best_distance < std::min(length, FRAMING_CLOSEST))) return first;
  const float need = length - FRAMING_SLACK;
  glm::vec3 best = first;
  for (int step = 1; step <= SWING_STEPS; ++step)
    for (const float sign : {1.0f, -1.0f}) {
      const float angle = sign * SWING_STEP * static_cast<float>(step);
      const float c = std::cos(angle), s = std::sin(angle);
      const glm::vec3 turned{c * offset.x + s * offset.z, offset.y, -s * offset.x + c * offset.z};
      const glm::vec3 camera = camera_standoff(arena, target, target + turned);
      const float distance = glm::distance(camera, target);
      if (distance >= need) return camera;
      if (distance > best_distance) {
        best_distance = distance;
        best = camera;
      }
    }
  return best;
}

void drive_children(ecs::ChildBuilder& children, const effects::EffectAssets& assets) {
  if (!assets.sphere_mesh || !assets.tracer_material) return;
  for (const TracerPiece& piece : {TRACER_HEAD, TRACER_TRAIL}) {
    engine::Mesh3d shape = engine::mesh3d(assets.sphere_mesh, assets.tracer_material);
    shape.item.casts_shadows = false;
    const math::Transform at{piece.translation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), piece.scale};
    children.spawn(shape, at, ecs::GlobalTransform{math::to_matrix(at)});
  }
}

namespace {

// The lead-in: through the killer's scope at the victim, the aim drifting in and kicking at the shot.
void lead_in_camera(Killcam& k, const Replay& r, const sound::Sound* sound,
                    ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>& cameras) {
  const float lead = k.lead_in;
  const float shot_at = LEAD_IN_SHOT_AT * lead;
  if (r.value >= shot_at && k.lead_in_shot_done == 0) {
    k.lead_in_shot_done = 1;
    if (sound) sound->play(sound::SHOT, LEAD_IN_SHOT_VOLUME);
  }
  const glm::vec3 point = k.lead_in_target == 1 ? k.victim_head : k.victim_chest;
  const std::optional<glm::vec3> aim = normalized(point - k.origin);
  if (!aim) return;
  const glm::vec3 right = normalized(glm::cross(*aim, UP)).value_or(glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::vec3 up = glm::cross(right, *aim);
  const float half = k.scope_level == 1 ? SCOPE_HALF_1 : k.scope_level == 2 ? SCOPE_HALF_2 : SCOPE_HALF_OPEN;
  const float fov = 2.0f * std::atan(0.75f * std::tan(half));
  const float phi = static_cast<float>(k.serial) * DRIFT_TURN + DRIFT_PHASE;
  const float drift_k = std::clamp(r.value / std::max(shot_at, 0.001f), 0.0f, 1.0f);
  glm::vec3 look = *aim + (1.0f - smoothstep(drift_k)) * DRIFT * fov * (std::cos(phi) * right + std::sin(phi) * up);
  if (r.value >= shot_at) {
    const float m = std::clamp((r.value - shot_at) / std::max(lead - shot_at, 0.001f), 0.0f, 1.0f);
    const float a = std::clamp(m / KICK_RISE, 0.0f, 1.0f);
    const float b = std::clamp((m - KICK_RISE) / (1.0f - KICK_RISE), 0.0f, 1.0f);
    look += up * (KICK * fov * smoothstep(a) * (1.0f - KICK_SETTLE * smoothstep(b)));
  }
  const glm::vec3 along = normalized(look).value_or(*aim);
  write_camera(cameras, k.origin, math::look_rotation(along, UP), fov);
}

// The flight, impact and aftermath cameras: wanted placement and look target, kept off walls and eased.
void chase_camera(Killcam& k, const Replay& r, const world::Arena& arena, float delta,
                  ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>& cameras) {
  glm::vec3 wanted, look, standoff_target;
  if (r.phase == Phase::Wait || r.phase == Phase::Flight || r.phase == Phase::Impact) {
    wanted = k.anchor + chase_offset(k.side, k.direction);
    look = k.anchor - LOOK_AHEAD * k.direction;
    standoff_target = k.anchor;
  } else if (r.phase == Phase::Aftermath) {
    const glm::vec3 target = k.victim_head + (k.victim_chest - k.victim_head) * smoothstep(r.value);
    const Framing f = frame_camera(target, k.direction, k.side, k.reaction.x, k.reaction.z, r.value);
    wanted = f.camera;
    look = f.look_target;
    standoff_target = target;
  } else {
    const Framing f = frame_camera(k.victim_chest, k.direction, k.side, k.reaction.x, k.reaction.z, r.value + 1.0f);
    wanted = f.camera;
    look = f.look_target;
    standoff_target = k.victim_chest;
  }
  glm::vec3 camera = framing_standoff(arena, standoff_target, wanted);
  if (k.state != ARMED) {
    const float ease = 1.0f - std::exp(-CAMERA_EASE * delta);
    camera = ease * camera + (1.0f - ease) * k.camera;
    look = ease * look + (1.0f - ease) * k.look_target;
  }
  k.state = FILMING;
  k.camera = camera;
  k.look_target = look;
  const glm::vec3 view = look - camera;
  if (finite(view) && glm::dot(view, view) >= MIN_LOOK_SQ) write_camera(cameras, camera, math::look_rotation(view, UP), REPLAY_FOV);
}

}  // namespace

void drive(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
           ecs::Res<world::Arena> arena, ecs::ResMut<Killcam> killcam, ecs::OptRes<effects::EffectAssets> effect_assets,
           ecs::OptRes<pyro::PyroAssets> pyro_assets, ecs::OptRes<sound::Sound> sound,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<ecs::Entity, math::Transform, ecs::With<KillcamTracer>> tracers,
           ecs::Query<ecs::Entity, const math::Transform,
                      ecs::Or<ecs::With<effects::Particle>, ecs::With<pyro::Particle>, ecs::With<pyro::Shard>, ecs::With<pyro::Flare>>>
               particles) {
  const auto despawn_tracers = [&] {
    tracers.each([&](ecs::Entity e, ecs::Mut<math::Transform>) { commands.entity(e).despawn_recursive(); });
  };
  if (!killcam.get().armed() || view->menu_open) {
    despawn_tracers();
    return;
  }
  Killcam& k = killcam.bypass();
  killcam.set_changed();
  const Replay r = *replay_phase(k);
  const sound::Sound* player = sound ? &sound.get() : nullptr;

  if (k.cleared == 0) {
    k.cleared = 1;
    particles.each([&](ecs::Entity e, const math::Transform& at) {
      const bool near_anchor = glm::distance(at.translation, k.anchor) <= CLEAR_RADIUS;
      const bool near_blast = k.hit_kind == BLAST_HIT && glm::distance(at.translation, k.tracer_start) <= BLAST_CLEAR_RADIUS;
      if (near_anchor || near_blast) commands.entity(e).despawn();
    });
  }

  if (!r.tracer) {
    despawn_tracers();
  } else {
    const glm::quat turn = math::look_rotation(-normalized(k.direction).value_or(glm::vec3(0.0f, 0.0f, -1.0f)), UP);
    const math::Transform at{*r.tracer, turn, glm::vec3(1.0f)};
    bool any = false;
    tracers.each([&](ecs::Entity, ecs::Mut<math::Transform> t) {
      any = true;
      t.set_if_neq(at);
    });
    if (!any && effect_assets) {
      const effects::EffectAssets& assets = effect_assets.get();
      commands.spawn(KillcamTracer{}, at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Inherited)
          .with_children([&](ecs::ChildBuilder& children) { drive_children(children, assets); });
    }
  }

  if (k.time >= r.t2 && k.impact_done == 0) {
    k.impact_done = 1;
    const glm::vec3 facing_dir = normalized(k.direction).value_or(glm::vec3(0.0f, 0.0f, -1.0f));
    std::optional<std::uint8_t> cue;
    if (k.hit_kind == RIFLE_HIT || k.hit_kind == 1) {
      if (effect_assets) effects::spawn_burst(commands, effect_assets.get(), k.anchor, facing_dir, k.serial, IMPACT_SIZE);
      cue = k.head_hit != 0 ? sound::HEADSHOT_KILL : sound::HIT_THUMP;
    } else if (k.hit_kind == BLAST_HIT) {
      if (pyro_assets) {
        const float floor = arena->floor_height(k.tracer_start, BLAST_FLOOR_STEP);
        pyro::spawn_burst(commands, pyro_assets.get(), k.tracer_start, glm::vec3(0.0f), BLAST_SIZE,
                          std::isfinite(floor) ? floor : 0.0f, k.serial, false);
      } else if (effect_assets) {
        effects::spawn_spray(commands, effect_assets.get(), k.tracer_start, k.serial, BLAST_SPRAY_SIZE);
      }
      cue = sound::BLAST;
    }
    if (cue && player) player->play(*cue, IMPACT_VOLUME);
  }

  if (r.phase == Phase::LeadIn && k.lead_in_target != NO_LEAD_IN)
    lead_in_camera(k, r, player, cameras);
  else if (r.phase != Phase::LeadIn)
    chase_camera(k, r, *arena, time->delta_secs(), cameras);
}

}  // namespace actors::killcam
