/*
 * Poses and dresses the two match drones and the payload case from the simulation, once per call
 * of `animate`. That function loads assets on demand, smooths the positions and updates the hit
 * record first, because posing and material choice read both; scene preparation and material
 * binding follow once the roots stand. PresentedDrones and the DroneHitFx inside DroneState carry
 * positions, the last phase and the hit timers between frames, while the simulation is only read.
 */
#include <algorithm>
#include <cmath>

#include "client/cargo/cargo.h"
#include "client/view/records.h"
#include "client/skins/skins.h"

namespace cargo {
namespace {

constexpr float PI = 3.14159265359f;
constexpr float GLIDE_SPEED = 18.0f;   // metres per second
constexpr float GLIDE_REACH = 30.0f;   // farther hops jump
constexpr float HEAVY_SHAKE = 1.0f;    // seconds, a hit that raises the damage stage to 2 or more
constexpr float LIGHT_SHAKE = 0.5f;
constexpr std::uint8_t HEAVY_STAGE = 2;
constexpr float SHAKE_AMPLITUDE = 0.24f;
// Radians per second, about 16 blinks a second; with the threshold below, the eye is dark for some
// 42 percent of each.
constexpr float BLINK_RATE = 102.0f;
constexpr float BLINK_BELOW = -0.25f;
constexpr glm::vec3 UP(0.0f, 1.0f, 0.0f);

std::size_t local_side(const view::ViewState& view) { return view.seat == 1 ? 1 : 0; }

bool shown_now(const simulation::Drone& d) { return d.active && !d.hidden; }

math::Transform posed(glm::vec3 at, glm::quat rotation) { return math::Transform{at, rotation, glm::vec3(1.0f)}; }

void set_visibility(ecs::World& world, ecs::Entity e, engine::Visibility want) {
  // An entity without the component is left alone, and an equal value is not written, so it causes
  // no needless change.
  if (ecs::Mut<engine::Visibility> v = world.get_mut<engine::Visibility>(e)) v.set_if_neq(want);
}

void set_transform(ecs::World& world, ecs::Entity e, const math::Transform& want) {
  if (ecs::Mut<math::Transform> t = world.get_mut<math::Transform>(e)) t.set_if_neq(want);
}

bool drones_needed(const simulation::Simulation& sim, const view::RangeDrones* range) {
  return sim.drones[0].active || sim.drones[1].active || (range && (range->warmup_active || range->survival_active));
}

// Step 6 of the frame: the two match drone roots posed, re-skinned or spawned; the roots that stand.
std::vector<std::pair<ecs::Entity, std::uint64_t>> pose_match_drones(ecs::World& world, const CargoAssets& cargo,
                                                                      const simulation::Simulation& sim, const view::ViewState& view,
                                                                      const PresentedDrones* presented,
                                                                      const skins::PresentedDroneSkins* skins, const DroneHitFx& fx,
                                                                      float now) {
  std::array<std::optional<std::pair<ecs::Entity, std::uint8_t>>, 2> roots;
  world.query<ecs::Entity, const DroneVisual, const DroneAirframe, ecs::Without<CaseVisual>, ecs::Without<DroneRotor>>().each(
      [&](ecs::Entity e, const DroneVisual& v, const DroneAirframe& a) {
        if (v.index < 2) roots[v.index] = {e, a.skin};
      });
  std::vector<std::pair<ecs::Entity, std::uint64_t>> standing;
  const std::size_t own = local_side(view);
  for (std::size_t i = 0; i < 2; ++i) {
    const simulation::Drone& d = sim.drones[i];
    const glm::vec3 at = presented ? presented->positions[i] : d.position;
    const auto skin = static_cast<std::uint8_t>(skins::presented_drone_skin(skins, i));
    const math::Transform place = posed(at, drone_rotation(d.yaw, i, now, fx, d.hits));
    // The local drone is hidden while its own player pilots it; `own` can be compared with the
    // drone index because drone i belongs to side i.
    const bool hidden = view.menu_open || (view.piloting && i == own) || !d.active || d.hidden;
    const engine::Visibility visibility = hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;
    const std::optional<std::string>& scene = cargo.drone_scenes[skin].scene;
    if (roots[i]) {
      const auto [root, shown_skin] = *roots[i];
      // A root whose skin changed is kept, old look and all, until the new skin has a scene path;
      // otherwise the drone would vanish while waiting.
      if (shown_skin == skin || !scene) {
        set_transform(world, root, place);
        set_visibility(world, root, visibility);
        standing.emplace_back(root, i);
        continue;
      }
      world.despawn_recursive(root);
    }
    if (!scene) continue;
    // Hidden and inactive drones are spawned too, so their model can load before they appear. The
    // global matrix is filled in at once, so it agrees with the local pose from the start.
    const ecs::Entity root = world.spawn(DroneVisual{static_cast<std::uint8_t>(i)}, DroneAirframe{skin}, gltf::SceneRoot{*scene, {}}, place,
                                         ecs::GlobalTransform{math::to_matrix(place)}, visibility);
    standing.emplace_back(root, i);
  }
  return standing;
}

}  // namespace

void present_match_drones(PresentedDrones& presented, const simulation::Simulation& sim, const view::ViewState& view, float dt) {
  const std::size_t own = local_side(view);
  const std::uint8_t old_phase = presented.last_phase;
  const auto phase = static_cast<std::uint8_t>(sim.phase);
  presented.last_phase = phase;
  const std::array<bool, 2> shown{shown_now(sim.drones[0]), shown_now(sim.drones[1])};
  const bool smoothing = !view.piloting && !sim.drones[own].piloted;
  // Read before the loop below overwrites it with the simulated position.
  const glm::vec3 glide_from = presented.positions[own];
  for (std::size_t i = 0; i < 2; ++i) presented.positions[i] = sim.drones[i].position;
  // 255 means no frame has been presented yet. A phase change places the drone directly, with no
  // glide.
  if (smoothing && (old_phase == 255 || old_phase == phase)) {
    // Only the local side's unpiloted drone glides; it jumps after a long hop or a frame unseen.
    const glm::vec3 target = sim.drones[own].position;
    const float step = GLIDE_SPEED * std::max(dt, 0.0f);
    const float distance = glm::length(target - glide_from);
    // Requiring distance above step, which is at least 0, rules out overshoot and division by
    // zero. At a dt of 1/60 the step is 0.3 m, so a target 3 m away is approached by a tenth.
    if (presented.shown[own] && shown[own] && distance <= GLIDE_REACH && distance > step)
      presented.positions[own] = glide_from + (target - glide_from) * (step / distance);
  }
  // Stored last, since the glide test needs the previous frame's values.
  presented.shown = shown;
}

void track_hits(DroneHitFx& fx, const simulation::Simulation& sim, float now) {
  // The first call just takes the counts as they are, so hits from before it start no shake.
  if (!fx.primed) {
    for (std::size_t i = 0; i < 2; ++i) {
      fx.last_hits[i] = sim.drones[i].hits;
      fx.last_damage[i] = sim.drones[i].rifle_hits;
    }
    fx.primed = true;
    return;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const simulation::Drone& d = sim.drones[i];
    if (d.hits != fx.last_hits[i]) {
      fx.last_hits[i] = d.hits;
      // The heavy shake needs a rise that ends at 2 or more: going from 1 to 2 gives 1 second,
      // from 0 to 1 half a second.
      const float duration = d.rifle_hits > fx.last_damage[i] && d.rifle_hits >= HEAVY_STAGE ? HEAVY_SHAKE : LIGHT_SHAKE;
      fx.until[i] = now + duration;
      fx.duration[i] = duration;
    }
    // Updated even without a new hit, so after a count falls back the next rise is measured from
    // the lower level.
    fx.last_damage[i] = d.rifle_hits;
  }
}

glm::quat drone_rotation(float yaw, std::size_t i, float now, const DroneHitFx& fx, std::uint8_t hits) {
  const float turn = std::isfinite(yaw) ? yaw + PI : PI;
  const glm::quat base = glm::angleAxis(turn, UP);
  // The index test guards the arrays. The negated comparison also sends a NaN time to the unshaken
  // pose.
  if (i >= 2 || !(now < fx.until[i])) return base;
  // Runs from 1 at the hit to 0 at the end, and squaring it makes the swing die off faster:
  // halfway through a heavy shake k is 0.5 and the amplitude 0.06 radians. The lower bound on the
  // duration keeps zero out of the divisor.
  const float k = std::min((fx.until[i] - now) / std::max(fx.duration[i], LIGHT_SHAKE), 1.0f);
  const float a = SHAKE_AMPLITUDE * k * k;
  // The drone index and hit count shift the phase, so the two drones, or two hits in a row, do not
  // swing alike.
  const float phi = 0.7f * static_cast<float>(i) + 41.0f * now + 0.61f * static_cast<float>(hits);
  const glm::quat shake = glm::angleAxis(a * std::sin(1.7f * phi), glm::vec3(1.0f, 0.0f, 0.0f)) *
                          glm::angleAxis(0.72f * a * std::sin(2.3f * phi + 0.4f), glm::vec3(0.0f, 0.0f, 1.0f));
  // Multiplied on the right, the shake turns about the drone's own axes, whatever its yaw.
  return base * shake;
}

std::optional<render::Handle<render::StandardMaterial>> bound_material(const CargoAssets& cargo, const DroneMaterialBinding& binding,
                                                                       const simulation::Simulation& sim,
                                                                       const skins::PresentedDroneSkins* skins,
                                                                       const DroneHitFx& fx, float now) {
  if (!cargo.side_materials) return std::nullopt;
  const bool match = binding.drone < 2;
  // Drones other than the match pair wear side 1's colours with skin 0, and neither dim nor blink.
  const std::size_t d = match ? static_cast<std::size_t>(binding.drone) : 1;
  const auto skin = match ? static_cast<std::size_t>(skins::presented_drone_skin(skins, d)) : 0;
  const SkinMaterials& set = (*cargo.side_materials)[d][skin];
  const bool dim = match && sim.drones[d].stun > 0.0f;
  const bool blink = match && now < fx.until[d] && std::sin(BLINK_RATE * now + 1.4f * static_cast<float>(d)) <= BLINK_BELOW;
  MaterialSlot slot = BODY;
  if (binding.slot == BindingSlot::Accent) slot = dim ? ACCENT_DIM : ACCENT;
  // A stunned drone keeps its dim eye even while a recent hit would make it blink.
  if (binding.slot == BindingSlot::Eye) slot = dim ? EYE_DIM : blink ? EYE_DARK : EYE;
  return set.materials[slot].id();
}

void show_case(ecs::World& world, const CargoAssets& cargo, const simulation::Simulation& sim, bool out_of_play) {
  const bool active = sim.payload;
  const engine::Visibility visibility = !out_of_play && active ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  std::optional<ecs::Entity> found;
  world.query<ecs::Entity, const CaseVisual, ecs::Without<DroneVisual>>().each([&](ecs::Entity e, const CaseVisual&) { found = e; });
  const math::Transform place = posed(sim.cargo.position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!found) {
    // Nothing is spawned before the first payload; later the same entity is hidden and shown
    // again.
    if (!active) return;
    engine::Mesh3d drawn = engine::mesh3d(cargo.case_mesh.id(), cargo.case_material.id());
    drawn.item.casts_shadows = false;
    world.spawn(CaseVisual{}, std::move(drawn), place, ecs::GlobalTransform{math::to_matrix(place)}, visibility);
    return;
  }
  set_visibility(world, *found, visibility);
  if (active) set_transform(world, *found, place);
}

void bind_drone_materials(ecs::World& world, const CargoAssets& cargo, const simulation::Simulation& sim,
                          const skins::PresentedDroneSkins* skins, const DroneHitFx& fx, float now) {
  if (!cargo.side_materials) return;
  world.query<const DroneMaterialBinding, engine::Mesh3d>().each([&](const DroneMaterialBinding& binding, ecs::Mut<engine::Mesh3d> drawn) {
    const auto want = bound_material(cargo, binding, sim, skins, fx, now);
    // Compared through read() first, so a mesh that already wears the right material is not
    // written.
    if (want && drawn.read().item.material != *want) drawn->item.material = *want;
  });
}

void animate(ecs::World& world) {
  if (!world.get_resource<CargoAssets>() || !world.get_resource<simulation::Simulation>() || !world.get_resource<view::ViewState>()) return;
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const view::ViewState& view = world.resource<view::ViewState>();
  const view::RangeDrones* range = world.get_resource<view::RangeDrones>();
  const skins::PresentedDroneSkins* skins = world.get_resource<skins::PresentedDroneSkins>();
  const ecs::Time* time = world.get_resource<ecs::Time>();
  const float now = time ? time->elapsed_secs() : 0.0f;
  const float dt = time ? time->delta_secs() : 0.0f;
  CargoAssets& cargo = *world.resource_mut<CargoAssets>();
  engine::Assets* assets = world.get_resource<engine::Assets>() ? &*world.resource_mut<engine::Assets>() : nullptr;
  if (!view.menu_open && drones_needed(sim, range)) {
    gltf::SceneLoader* loader = world.get_resource<gltf::SceneLoader>() ? &*world.resource_mut<gltf::SceneLoader>() : nullptr;
    const gltf::EmbeddedFiles* files = world.get_resource<gltf::EmbeddedFiles>();
    if (loader && files) ensure_drone_scenes(cargo, *loader, *files);
    if (assets && !cargo.rotor_kit) build_rotor_kit(cargo, *assets);
  }
  // Kept outside the block above, so a parse begun earlier can still be used while the menu is
  // open or after the drones have gone.
  if (assets && cargo.drone_scenes[0].model && !cargo.side_materials) build_side_materials(cargo, *assets);
  PresentedDrones* presented = world.get_resource<PresentedDrones>() ? &*world.resource_mut<PresentedDrones>() : nullptr;
  if (presented) present_match_drones(*presented, sim, view, dt);
  DroneState* state = world.get_resource<DroneState>() ? &*world.resource_mut<DroneState>() : nullptr;
  DroneHitFx local_fx;
  // Without DroneState each call primes a fresh record, so no shake or blink starts.
  DroneHitFx& fx = state ? state->hit_fx : local_fx;
  track_hits(fx, sim, now);
  show_case(world, cargo, sim, view.menu_open);
  const auto standing = pose_match_drones(world, cargo, sim, view, presented, skins, fx, now);
  const RotorKit* kit = cargo.rotor_kit ? &*cargo.rotor_kit : nullptr;
  // Repeated each frame, as a scene's nodes and the rotor kit may arrive after the root was
  // spawned.
  for (const auto& [root, id] : standing) prepare_drone_scene(world, root, id, kit);
  // Comes last, so bindings added just above can get their material in the same frame.
  bind_drone_materials(world, cargo, sim, skins, fx, now);
}

}  // namespace cargo
