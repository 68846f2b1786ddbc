/*
 * Works out from a duel step's events who died and how, then poses the fallen figure for each
 * frame. step_deaths() stores pending records in DeathReactions, handed_on() folds one into a
 * DeathHit, and start_fall() runs the ragdoll once with it; after that the pose functions read the
 * recording at r.time, which advance() moves. fallen_pose() keeps the feet and rifle above the
 * ground, and fallen_part_transform() takes a pose and corrects each part again. Poses, parts and
 * offsets are in the figure's frame at death, and ground_under() turns them into world points for
 * the arena.
 */
#include "game/actors/death.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/actors/body.h"
#include "base/math/frames.h"
#include "game/poses/rig.h"

namespace actors::death {
namespace {

using glm::vec3;
using model::PartKind;

constexpr float GROUND_REACH = 0.45f;    // a floor this far above the probe still counts
constexpr float RAMP_NEAR = 0.5f;        // a ramp within this of the root's height is the ground it lies on
constexpr float RAMP_CLEARANCE = 0.02f;
constexpr float MIN_RAMP_SPAN = 0.0001f;
constexpr float SKIN = 0.008f;           // a part rests this far above the ground
constexpr float DEEPEST = 0.25f;         // a part deeper than this is under a step, not in the floor
// The boot's box in the foot's own axes: its centre from the ankle, then its full size.
constexpr vec3 FOOT_OFFSET(0, -0.05f, -0.045f);
constexpr vec3 FOOT_SIZE(0.122f, 0.096f, 0.275f);
constexpr float SLING_TIGHT = 0.9f;  // the sling's slack drops from 1 to 0.1 as the fall fades

// Does not clamp, so callers must pass 0 to 1; 0.25 gives 0.15625.
float smoothstep(float x) { return x * x * (3.0f - 2.0f * x); }

glm::quat yaw_rotation(float yaw) { return math::rotation_y(yaw); }

// Part-box half heights, in heights: the limb segments reach their whole scale either way.
float half_height_factor(std::uint8_t kind) {
  switch (kind) {
    case model::Abdomen: case model::Chest: case model::UpperArmL: case model::UpperArmR: case model::ForearmL:
    case model::ForearmR: case model::Digit: case model::ThighL: case model::ThighR: case model::ShinL:
    case model::ShinR:
      return 1.0f;
    default: return 0.5f;
  }
}

float ramp_height(const world::Ramp& r, float x) {
  // The minimum keeps a ramp with x1 == x0 from dividing by zero. Outside the ramp the slope is
  // simply extended, so callers check holds() first. A ramp from (0, 0) to (4, 2) gives 0.5 at x =
  // 1.
  const float span = std::max(r.x1 - r.x0, MIN_RAMP_SPAN);
  return r.y0 + (r.y1 - r.y0) * (x - r.x0) / span;
}

// The seventeen body joints by the part that stands for each.
constexpr PartKind JOINT_PARTS[BODY_JOINTS] = {
    model::Pelvis, model::Abdomen, model::Chest, model::Neck, model::Head, model::UpperArmL, model::UpperArmR,
    model::ForearmL, model::ForearmR, model::HandL, model::HandR, model::ThighL, model::ThighR,
    model::ShinL, model::ShinR, model::BootL, model::BootR};

math::Transform blend(const math::Transform& a, const math::Transform& b, float h) {
  return {a.translation + (b.translation - a.translation) * h, math::blend_rotation(a.rotation, b.rotation, h),
          a.scale + (b.scale - a.scale) * h};
}

// Raises a sunken foot by its depth and bends the leg to match: the hip stays put, and the old
// knee direction is passed to the solver as the bend hint.
void plant_foot(const DeathReaction& r, const world::Arena& arena, poses::FigurePose& p, bool left) {
  const glm::quat q = left ? p.foot_rot_l : p.foot_rot_r;
  vec3& ankle = left ? p.ankle_l : p.ankle_r;
  vec3& knee = left ? p.knee_l : p.knee_r;
  const vec3 hip = left ? p.hip_l : p.hip_r;
  const math::Transform box{ankle + q * FOOT_OFFSET, q, FOOT_SIZE};
  const float depth = part_ground_depth(r, arena, left ? model::BootL : model::BootR, box);
  // Written as a negation so that a NaN depth also leaves the leg alone.
  if (!(depth > 0.0f)) return;
  const body::LimbSolve s =
      body::two_bone_ik(hip, ankle + vec3(0.0f, depth, 0.0f), poses::THIGH, poses::SHIN, knee - hip);
  // Knee and ankle are both taken from the solver, so they belong to the same solution.
  knee = s.middle;
  ankle = s.end;
}

}  // namespace

float duration(const DeathReaction& r) {
  const std::size_t n = r.fall.frames.size();
  // n frames span n - 1 steps: 121 frames last 1 s. The zero test also keeps the unsigned n - 1
  // from wrapping.
  return n == 0 ? 0.0f : static_cast<float>(n - 1) / ragdoll::STEPS_PER_SECOND;
}

float fade(const DeathReaction& r) {
  const float total = duration(r);
  const float c = FADE_START * r.fall.settle_time;
  // A recording that ends before the fade would start has faded completely.
  if (!(total > c)) return 1.0f;
  // With a settle time of 2 s the fade starts at 0.84 s; in a recording of 2.84 s, time 1.84 gives
  // 0.5.
  const float t = std::min(r.time, total);
  return std::clamp((t - c) / (total - c), 0.0f, 1.0f);
}

DeathReaction start_fall(const world::Arena& arena, vec3 root, float yaw, const DeathHit& hit,
                         const std::optional<ragdoll::PosePair>& recent, const model::PartTransforms& parts,
                         const poses::FigurePose& pose) {
  ragdoll::RagdollCause cause;
  vec3 local(0.0f);
  // Without a blow the direction stays zero, whatever `hit` carries.
  if (hit.kind == NO_HIT) {
    cause.kind = 0;
    cause.zone = ragdoll::NO_ZONE;
  } else {
    cause.kind = hit.kind;
    cause.zone = hit.zone;
    // Turning by the opposite yaw brings the world direction into the figure's frame. A non-finite
    // vector is replaced by zero so that it cannot spread through the simulation.
    local = yaw_rotation(-yaw) * hit.direction;
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) local = vec3(0.0f);
  }
  cause.hit_height = hit.height;
  cause.direction = local;
  cause.head_hit = hit.head_hit;

  DeathReaction r;
  r.fall = ragdoll::step(arena, root, yaw, pose, recent, cause);
  r.parts_at_death = parts;
  r.pose_at_death = pose;
  r.root = root;
  r.yaw = yaw;
  r.direction = local;
  r.head_hit = hit.head_hit;
  // Zero stands both for no zone and for zone 0.
  r.hit_byte = cause.zone == ragdoll::NO_ZONE ? 0 : cause.zone;
  // Needs a recording with at least one frame.
  const ragdoll::Points& last = r.fall.frames.back().positions;
  const vec3 feet = (last[ragdoll::HIP_L] + last[ragdoll::HIP_R]) * 0.5f;
  const vec3 along(last[ragdoll::HEAD].x - feet.x, 0.0f, last[ragdoll::HEAD].z - feet.z);
  // The body lies from the middle of the hips to the head in the last frame, seen from above. If
  // the head ends straight over the hips, the blow's horizontal direction is used, then -Z.
  r.heading = math::normalize_or(along, math::normalize_or(vec3(local.x, 0.0f, local.z), vec3(0.0f, 0.0f, -1.0f)));
  return r;
}

bool advance(DeathReaction& r, float dt) {
  if (!std::isfinite(dt)) return false;
  const float before = r.time;
  r.time = std::min(r.time + std::max(dt, 0.0f), std::numeric_limits<float>::max());
  // True only in the step that crosses the settle time: with 1.5, going from 1.49 to 1.51 reports
  // it and the next step does not. A settle time of 0 is never reported.
  return before < r.fall.settle_time && r.time >= r.fall.settle_time;
}

float ground_under(const DeathReaction& r, const world::Arena& arena, vec3 offset) {
  vec3 p = r.root + yaw_rotation(r.yaw) * offset;
  // The search starts from the root's height, not the part's, so a part that is sunk or raised
  // still finds the same floor.
  p.y = r.root.y;
  float h = arena.floor_height(p, GROUND_REACH);
  for (const world::Ramp& ramp : arena.ramps) {
    // Only a ramp that the root itself lies on counts; one that passes well above or below the
    // root is skipped.
    if (!ramp.holds(r.root.x, r.root.z) || std::abs(ramp_height(ramp, r.root.x) - r.root.y) > RAMP_NEAR) continue;
    if (ramp.holds(p.x, p.z)) h = std::max(h, ramp_height(ramp, p.x));
    // The body may hang over the ramp's upper end, so the search reaches that high: a root at 1 on
    // a ramp from 0 to 2 searches 1.02 up instead of 0.45, which finds the floor at the top.
    h = std::max(h, arena.floor_height(p, std::max(std::max(ramp.y0, ramp.y1) - r.root.y + RAMP_CLEARANCE, GROUND_REACH)));
  }
  return h - r.root.y;
}

float part_ground_depth(const DeathReaction& r, const world::Arena& arena, std::uint8_t kind, const math::Transform& box) {
  const glm::quat q = box.rotation;
  const vec3 c = box.translation;
  const vec3 s = glm::abs(box.scale);
  const float k = half_height_factor(kind);
  // Half the vertical extent of the turned box: each axis adds its half size times how far it
  // points up or down.
  const float reach = std::abs((q * vec3(0, 0, 1)).y) * s.z * 0.5f + std::abs((q * vec3(1, 0, 0)).y) * s.x * 0.5f +
                      std::abs((q * vec3(0, 1, 0)).y) * k * s.y;
  float centre = ground_under(r, arena, c) + reach + SKIN - c.y;
  // A depth of 0.1 lifts the part by 0.1, but 0.3 counts as lying under a step and lifts nothing;
  // otherwise a part beside a ledge would jump onto it.
  centre = centre >= DEEPEST ? 0.0f : std::max(centre, 0.0f);
  float deepest = centre;
  // Each corner is tested against the ground under itself, which catches slopes and edges that the
  // centre misses. The bits of `corner` pick the signs of x, y and z: 5 is +x, -y, +z.
  for (int corner = 0; corner < 8; ++corner) {
    const vec3 local((corner & 1 ? 0.5f : -0.5f) * box.scale.x, (corner & 2 ? k : -k) * box.scale.y,
                     (corner & 4 ? 0.5f : -0.5f) * box.scale.z);
    const vec3 at = c + q * local;
    const float depth = ground_under(r, arena, at) + SKIN - at.y;
    if (depth < DEEPEST) deepest = std::max(deepest, depth);
  }
  return std::max(deepest, 0.0f);
}

poses::FigurePose fallen_pose(const DeathReaction& r, const world::Arena& arena) {
  // Before the clock moves, the figure keeps its exact pose at death, so the change to the fall
  // does not jump.
  if (r.time <= 0.0f) return r.pose_at_death;
  // After the recording ends, the figure holds its last frame.
  const float t = std::min(r.time, duration(r));
  poses::FigurePose p = ragdoll::from_pose(r.fall, r.pose_at_death, t);
  const float w = smoothstep(std::min(t / RELAX_SECONDS, 1.0f));
  const poses::Curls relaxed = poses::open_curls();
  for (std::size_t d = 0; d < relaxed.size(); ++d) {
    p.curls_l[d] = r.pose_at_death.curls_l[d] + (relaxed[d] - r.pose_at_death.curls_l[d]) * w;
    p.curls_r[d] = r.pose_at_death.curls_r[d] + (relaxed[d] - r.pose_at_death.curls_r[d]) * w;
  }
  plant_foot(r, arena, p, true);
  plant_foot(r, arena, p, false);
  const float f = smoothstep(fade(r));
  p.bolt_turn = r.pose_at_death.bolt_turn * (1.0f - f);
  p.bolt_pull = r.pose_at_death.bolt_pull * (1.0f - f);
  p.rifle_shown = 1.0f - SLING_TIGHT * f;
  // The deepest of the rifle's parts lifts rifle and magazine by one shared amount, so they do not
  // come apart. The loop relies on the kinds from RifleBody to SlingC being consecutive.
  float lift = 0.0f;
  for (std::uint8_t kind = model::RifleBody; kind <= model::SlingC; ++kind) {
    const float depth = part_ground_depth(r, arena, kind, model::part_transform(kind, 0, p));
    if (!std::isnan(depth)) lift = std::max(lift, depth);
  }
  p.rifle.translation.y += lift;
  p.magazine.translation.y += lift;
  return p;
}

std::optional<math::Transform> part_at_death(const DeathReaction& r, std::uint8_t kind, std::uint8_t sub) {
  return r.parts_at_death[model::part_key(kind, sub)];
}

math::Transform fallen_part_transform(const DeathReaction& r, std::uint8_t kind, std::uint8_t sub,
                                      const poses::FigurePose& pose, const world::Arena& arena) {
  const math::Transform a = part_at_death(r, kind, sub).value_or(math::Transform{});
  if (r.time <= 0.0f) return a;
  const math::Transform b = model::part_transform(kind, sub, pose);
  // Halfway through the catch-up, at 0.0225 s, the part is midway between its place at death and
  // its place in the fall.
  math::Transform out = blend(a, b, smoothstep(std::min(r.time / CATCH_UP_SECONDS, 1.0f)));
  // Comes after the blend, because the path between two places above the ground can still cut
  // through it.
  out.translation.y += part_ground_depth(r, arena, kind, out);
  return out;
}

JointOffsets joint_offsets(const poses::FigurePose& pose, const DeathReaction& r) {
  JointOffsets out;
  out.pose = pose;
  // Mirrors the weight in fallen_part_transform(): 1 at death, where offset plus pose gives the
  // joint's old place, and 0 once caught up. A joint with no recorded part keeps a zero offset.
  const float w = 1.0f - smoothstep(std::clamp(r.time / CATCH_UP_SECONDS, 0.0f, 1.0f));
  for (std::size_t j = 0; j < BODY_JOINTS; ++j)
    if (const std::optional<math::Transform> at = part_at_death(r, JOINT_PARTS[j], 0))
      out.offsets[j] = (at->translation - model::part_transform(JOINT_PARTS[j], 0, pose).translation) * w;
  return out;
}

FighterDeath shot_death(vec3 origin, vec3 point, vec3 victim, bool head) {
  const std::uint8_t h = head ? 1 : 0;
  // The head flag doubles as the record's state, and either value marks the hit as present.
  return {ReactionRecord{0, 0.0f, point - origin, h, NO_SECOND}, HitRecord{origin, point, victim, RIFLE_KILL, h}};
}

FighterDeath blow_death(const std::optional<vec3>& from, vec3 victim) {
  constexpr vec3 DOWN(0.0f, -1.0f, 0.0f);
  constexpr vec3 ABOVE(0.0f, 3.0f, 0.0f);
  constexpr vec3 CHEST(0.0f, 1.2f, 0.0f);
  // With no source the blow points straight down and its origin is set 3 above the victim. The
  // point 1.2 above the feet becomes the hit height in handed_on().
  return {ReactionRecord{0, 0.0f, from ? victim - *from : DOWN, 0, NO_SECOND},
          HitRecord{from.value_or(victim + ABOVE), victim + CHEST, victim, OTHER_KILL, 0}};
}

FighterDeath blast_death(const simulation::Simulation& sim, std::size_t victim) {
  const vec3 feet = sim.fighters[victim].feet;
  // Walks from the back of the list and passes over the victim's own blasts.
  for (auto it = sim.blasts.rbegin(); it != sim.blasts.rend(); ++it)
    if (it->owner != victim) return blow_death(it->point, feet);
  return blow_death(std::nullopt, feet);
}

bool StepDeaths::killed_by(std::size_t event) const { return std::ranges::find(killing, event) != killing.end(); }

StepDeaths step_deaths(const simulation::Simulation& sim, DeathReactions& deaths) {
  StepDeaths out;
  // Marks fighters whose harm a shot or knife accounts for, by side. The Hurt events wait for a
  // second pass, since one may come before the shot or knife that explains it.
  std::array<bool, 2> explained{};
  for (std::size_t i = 0; i < sim.events.size(); ++i) {
    const simulation::SimEvent& event = sim.events[i];
    if (const auto* s = std::get_if<simulation::event::Shot>(&event)) {
      const std::size_t shooter = s->shooter < 2 ? s->shooter : 0;
      const simulation::Fighter& victim = sim.fighters[1 - shooter];
      if (s->dealt_damage && !s->struck_drone) explained[1 - std::min<std::size_t>(s->shooter, 1)] = true;
      if (!s->dealt_damage || s->struck_drone || victim.health != 0) continue;
      deaths.fighters[1 - shooter] = shot_death(s->from, s->to, victim.feet, s->headshot);
      out.killing.push_back(i);
    } else if (const auto* k = std::get_if<simulation::event::KnifeHit>(&event)) {
      const std::size_t thrower = std::min<std::size_t>(k->thrower, 1);
      const simulation::Fighter& victim = sim.fighters[1 - thrower];
      // Set even if the victim survives, so that its Hurt event is not put down to a blast.
      explained[1 - thrower] = true;
      if (victim.health != 0) continue;
      // The blow is taken to run from the thrower's eye to the victim's feet, which gives a hit
      // height of 0.
      deaths.fighters[1 - thrower] = shot_death(simulation::eye_point(sim.fighters[thrower]), victim.feet, victim.feet, victim.last_hit_head);
      out.killing.push_back(i);
    } else if (std::holds_alternative<simulation::event::MatchStarted>(event)) {
      // Also drops falls recorded earlier in this same step; deaths after the match start are
      // stored anew.
      deaths = {};
    }
  }
  for (const simulation::SimEvent& event : sim.events) {
    const auto* hurt = std::get_if<simulation::event::Hurt>(&event);
    if (!hurt) continue;
    const std::size_t v = std::min<std::size_t>(hurt->fighter, 1);
    if (explained[v] || sim.fighters[v].health != 0) continue;
    // Keeps a fighter with several Hurt events from being listed twice.
    explained[v] = true;
    deaths.fighters[v] = blast_death(sim, v);
    out.blasted.push_back(v);
  }
  return out;
}

DeathHit handed_on(const FighterDeath& d, vec3 away) {
  const bool reaction = d.reaction.kind != NO_HIT;
  DeathHit hit;
  // With no record at all the kind is 0 rather than NO_HIT, so start_fall() still uses the
  // direction `away`.
  hit.kind = d.hit.present() ? 1 : reaction ? d.reaction.kind : 0;
  // A point at height 1.6 on a victim whose feet are at 0.1 gives 1.5.
  hit.height = d.hit.present() ? d.hit.point.y - d.hit.victim.y : d.reaction.height;
  hit.direction = reaction ? d.reaction.direction : away;
  hit.head_hit = reaction ? d.reaction.head_hit : 0;
  hit.zone = d.hit.present() ? d.hit.kind : reaction ? d.reaction.second : NO_SECOND;
  return hit;
}

}  // namespace actors::death
