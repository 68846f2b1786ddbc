/*
 * Keeps one visual entity for each simulated knife in flight and each knife mark, matched by owner
 * and serial. Every frame animate first walks the visuals that already exist, moving them or
 * despawning those whose knife or mark is gone, and notes their keys in ShownKnives. It then
 * spawns a visual for each knife or mark whose key was not noted. Spawns are deferred commands, so
 * a new flying visual is first moved by a later frame's pass. The small functions before animate
 * are its geometry: they turn velocity, age and mark into rotations and positions and keep no
 * state.
 */
#include "client/knife/thrown.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace knife {

namespace {

constexpr glm::vec3 X{1.0f, 0.0f, 0.0f}, Y{0.0f, 1.0f, 0.0f}, Z{0.0f, 0.0f, 1.0f};
constexpr glm::vec3 FORWARD{0.0f, 0.0f, -1.0f};
constexpr float STEEP = 0.99f;  // beyond this |dir.y| the up reference is +z
// The hand in the thrower's view frame, and the fallback body's offsets along the knife.
constexpr glm::vec3 HAND_IN_VIEW{0.2f, -0.16f, -0.3f};
constexpr glm::vec3 BLADE_AT{0.0f, 0.0f, -0.075f};
constexpr glm::vec3 GRIP_AT{0.0f, 0.0f, 0.045f};

// Smoothstep: 0 up to t = 0, 1 from t = 1, with no slope at either end, so a blend starts and
// stops without a jerk. At t = 0.25 it gives 0.0625 * 2.5, about 0.156.
float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// The direction and up reference of a knife along `v`; -z with +y when `v` has no direction.
struct Heading {
  glm::vec3 dir = FORWARD;
  glm::vec3 up = Y;
};
Heading heading(glm::vec3 v) {
  const float length = glm::length(v);
  // Also catches NaN and infinite velocities, which would otherwise spread through the division
  // into the rotation.
  if (!std::isfinite(length) || length <= 0.0f) return {};
  const glm::vec3 dir = v / length;
  // Within about 8 degrees of vertical, +y is nearly parallel to the direction and no longer fixes
  // the roll, so +z takes over.
  return {dir, std::abs(dir.y) > STEEP ? Z : Y};
}

// The hand offset turns with the full view, pitch first and then yaw. At yaw 0 and pitch 0 the
// hand is 0.2 right of the eye, 0.16 below it and 0.3 ahead along -z.
glm::vec3 hand_of(const simulation::Fighter& f) {
  const glm::quat view = glm::angleAxis(f.yaw, Y) * glm::angleAxis(f.pitch, X);
  const glm::quat hand_frame = look_rotation(view * FORWARD, Y);
  return simulation::eye_point(f) + hand_frame * HAND_IN_VIEW;
}

// A knife visual's entity: the model of its kind when that scene is asked for, the box body otherwise.
template <class Marker>
void spawn_visual(ecs::Commands& commands, const KnifeAssets& assets, KnifeKind kind, Marker marker,
                  const math::Transform& at, engine::Visibility visibility) {
  const std::optional<std::string>& scene = assets.scenes[static_cast<std::size_t>(kind)];
  // The global matrix is filled from the same placement, so the entity does not start out with an
  // identity matrix.
  ecs::EntityCommands e = commands.spawn(std::move(marker), at, ecs::GlobalTransform{math::to_matrix(at)}, visibility);
  if (scene) e.insert(knife_scene(*scene, false));
  else e.with_children([&](ecs::ChildBuilder& children) { animate_children(children, assets); });
}

// Has to run before spawn_visual, which reads the same slot to choose between model and boxes. If
// the slot stays empty, this visual keeps its box body and the next spawn of that kind asks again.
void ask_for_model(KnifeAssets& assets, const gltf::EmbeddedFiles* files, KnifeKind kind) {
  if (files && !assets.scenes[static_cast<std::size_t>(kind)]) request_scene(assets, *files, kind);
}

}  // namespace

float follow_dt(float frame_seconds) {
  if (!std::isfinite(frame_seconds) || frame_seconds < 0.0f) return 0.0f;
  return std::min(frame_seconds, FRAME_TIME_CAP);
}

glm::quat flight_rotation(glm::vec3 velocity, float age) {
  const Heading h = heading(velocity);
  // The tumble is the right-hand factor, so it turns about the knife's own x axis; swapped, it
  // would turn about the world's. At age 0.1 the knife has tumbled 1.8 radians.
  return look_rotation(h.dir, h.up) * glm::angleAxis(TUMBLE_RATE * age, X);
}

glm::vec3 stuck_direction(glm::vec3 dir) {
  const glm::vec3 down{0.0f, -1.0f, 0.0f};
  // The clamp keeps a dot product that rounding pushed just past 1 from making acos return NaN.
  const float to_down = std::acos(std::clamp(glm::dot(dir, down), -1.0f, 1.0f));
  const glm::vec3 axis = glm::cross(dir, down);
  const float len = glm::length(axis);
  if (!(len > 1e-6f)) return dir;  // straight down already, or straight up: no side to turn toward
  // A positive turn about cross(dir, down) leads toward down, and the min stops it there. A level
  // knife tips 0.6 radians and ends with y near -0.56; one only 0.3 radians from down ends
  // straight down.
  return glm::normalize(glm::angleAxis(std::min(STUCK_STEEPER, to_down), axis / len) * dir);
}

math::Transform stuck_placement(const simulation::KnifeMark& mark) {
  Heading h = heading(mark.direction);
  h.dir = stuck_direction(h.dir);
  // Chosen again because the steeper direction can cross STEEP when the flight did not: a knife
  // flying 60 degrees below level ends straight down and needs +z.
  h.up = std::abs(h.dir.y) > STEEP ? Z : Y;
  const float roll = STUCK_ROLL_PER_SERIAL * static_cast<float>(mark.serial);
  // With the tip about 0.145 ahead of the guard and the guard 0.09 short of the point, roughly
  // 0.055 of blade sits past the hit point. The roll is about the knife's long axis, so it leaves
  // the direction alone.
  return math::Transform{mark.point - STUCK_GUARD_SHORT * h.dir, look_rotation(h.dir, h.up) * glm::angleAxis(roll, Z),
                         glm::vec3(1.0f)};
}

std::optional<glm::vec3> thrower_hand(std::uint64_t owner, const simulation::Simulation& sim, const view::Crowd* crowd) {
  if (owner < sim.fighters.size()) return hand_of(sim.fighters[owner]);
  if (!crowd) return std::nullopt;
  // Cannot wrap, since owners below the fighter count returned above. With two fighters, owner 5
  // is crowd entry 3.
  const std::uint64_t entry = owner - sim.fighters.size();
  if (entry >= crowd->fighters.size() || !crowd->fighters[entry]) return std::nullopt;
  return hand_of(*crowd->fighters[entry]);
}

glm::vec3 flight_target(glm::vec3 position, glm::vec3 launch_offset, float age) {
  // The whole offset applies at age 0.055, half of it at 0.115 and none from 0.175 on.
  return position + launch_offset * (1.0f - smooth((age - SHOWN_FROM_AGE) / LAUNCH_BLEND));
}

void animate_children(ecs::ChildBuilder& children, const KnifeAssets& assets) {
  auto part = [&](render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material, glm::vec3 at) {
    engine::Mesh3d drawn = engine::mesh3d(mesh, material);
    drawn.item.casts_shadows = false;
    const math::Transform local{at, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    children.spawn(drawn, local, ecs::GlobalTransform{math::to_matrix(local)});
  };
  part(assets.blade_mesh, assets.steel, BLADE_AT);
  part(assets.guard_mesh, assets.steel, glm::vec3(0.0f));
  part(assets.grip_mesh, assets.grip, GRIP_AT);
}

void animate(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::OptRes<view::Crowd> crowd, ecs::Res<ViewState> view,
             ecs::Res<ecs::Time> time, ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptResMut<KnifeAssets> knives,
             ecs::Query<ecs::Entity, KnifeInFlight, math::Transform, engine::Visibility, ecs::Without<StuckKnife>> flying,
             ecs::Query<ecs::Entity, const StuckKnife, engine::Visibility, ecs::Without<KnifeInFlight>> stuck,
             ecs::Local<ShownKnives> seen) {
  if (!knives) return;
  const float dt = follow_dt(time->delta_secs());
  // The share of the gap closed this frame, exponential so that the follow hardly depends on the
  // frame rate: about 0.39 at 60 frames a second, 0 when dt is 0.
  const float follow = 1.0f - std::exp(-FOLLOW_RATE * dt);
  const engine::Visibility vis = view->knives_hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  const view::Crowd* throwers = crowd ? &*crowd : nullptr;
  const gltf::EmbeddedFiles* embedded = files ? &*files : nullptr;

  // The visuals as the frame found them (this frame's spawns and despawns apply after it).
  seen->flying.clear();
  seen->stuck.clear();
  flying.each([&](ecs::Entity e, ecs::Mut<KnifeInFlight> k, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    const KnifeInFlight& shown = k.get();
    seen->flying.push_back({shown.owner, shown.serial});
    const auto found = std::ranges::find_if(
        sim->knives, [&](const simulation::Knife& s) { return s.owner == shown.owner && s.serial == shown.serial; });
    // The key was noted even though this visual goes away; that blocks no spawn, because no
    // simulated knife carries it.
    if (found == sim->knives.end()) {
      commands.entity(e).despawn_recursive();
      return;
    }
    const simulation::Knife& s = *found;
    visible.set_if_neq(s.age >= SHOWN_FROM_AGE ? vis : engine::Visibility::Hidden);
    at->rotation = flight_rotation(s.velocity, s.age);
    if (s.age < SHOWN_FROM_AGE) return;
    const bool first_shown = !shown.launch_offset;
    if (first_shown) {
      // Decided once, on the first shown frame. If a long frame puts that past age 0.105, the hand
      // is too far behind, so the offset is zero and the knife starts on its path.
      const std::optional<glm::vec3> hand = s.age <= LAUNCH_OFFSET_UNTIL ? thrower_hand(s.owner, *sim, throwers) : std::nullopt;
      k->launch_offset = hand ? *hand - s.position : glm::vec3(0.0f);
    }
    const glm::vec3 target = flight_target(s.position, *k.get().launch_offset, s.age);
    glm::vec3 next = target;
    if (!first_shown) {
      // The last shown place is carried forward by the velocity before blending, so the visual
      // does not trail a steadily moving knife.
      next = follow * target + (1.0f - follow) * (k.get().shown_at + s.velocity * dt);
      // Written as a negated test so that a NaN distance snaps to the target too.
      if (!(glm::distance(next, target) <= SNAP_DISTANCE)) next = target;
    }
    k->shown_at = next;
    at->translation = next;
  });

  for (const simulation::Knife& s : sim->knives) {
    if (std::ranges::find(seen->flying, KnifeKey{s.owner, s.serial}) != seen->flying.end()) continue;
    const KnifeKind kind = kind_for(s.owner, s.serial);
    ask_for_model(*knives, embedded, kind);
    const math::Transform at{s.position, flight_rotation(s.velocity, s.age), glm::vec3(1.0f)};
    // Starts hidden whatever its age; the flying pass reveals it and sets the launch offset.
    spawn_visual(commands, std::as_const(*knives), kind, KnifeInFlight{std::nullopt, s.owner, s.serial, s.position}, at,
                 engine::Visibility::Hidden);
  }

  // Stuck visuals are never moved: their placement is fixed at spawn, and only visibility and
  // removal are handled here.
  stuck.each([&](ecs::Entity e, const StuckKnife& k, ecs::Mut<engine::Visibility> visible) {
    seen->stuck.push_back({k.owner, k.serial});
    visible.set_if_neq(vis);
    const bool marked = std::ranges::any_of(
        sim->knife_marks, [&](const simulation::KnifeMark& m) { return m.owner == k.owner && m.serial == k.serial; });
    if (!marked) commands.entity(e).despawn_recursive();
  });

  for (const simulation::KnifeMark& m : sim->knife_marks) {
    // Flying and stuck keys are kept in separate lists, so a flying visual with the same key does
    // not hold back the stuck one.
    if (std::ranges::find(seen->stuck, KnifeKey{m.owner, m.serial}) != seen->stuck.end()) continue;
    const KnifeKind kind = kind_for(m.owner, m.serial);
    ask_for_model(*knives, embedded, kind);
    spawn_visual(commands, std::as_const(*knives), kind, StuckKnife{m.owner, m.serial}, stuck_placement(m), vis);
  }
}

}  // namespace knife
