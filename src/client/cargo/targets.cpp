/*
 * Shows the practice and swarm drones and the flashing beacons above drones, by syncing entities
 * with the view's records. Each target entry is tied by its index to one root entity, which is
 * posed or hidden on every call and never removed here. Beacons work alike through fixed slots,
 * but are spawned only when first shown. An open menu hides targets and beacons. The install step
 * must come first, as it embeds the models and creates the resources the others look up.
 */
#include <cmath>

#include "base/fatal/fatal.h"
#include "client/cargo/cargo.h"
#include "client/view/records.h"

namespace cargo {
namespace {

constexpr float PI = 3.14159265359f;
constexpr glm::vec3 UP(0.0f, 1.0f, 0.0f);

// Leaves an entity without the component alone; the roots and beacons spawned here all start with
// one.
void set_visibility(ecs::World& world, ecs::Entity e, engine::Visibility want) {
  if (ecs::Mut<engine::Visibility> v = world.get_mut<engine::Visibility>(e)) v.set_if_neq(want);
}

// What differs between the practice drones and the swarm drones.
struct TargetKind {
  // A target's drone id is this plus its entry index; it ends up in the rotor and material
  // markers.
  std::uint64_t first_id;
  std::optional<float> scale;  // none: the root keeps its own
};
constexpr TargetKind WARMUP_KIND{FIRST_WARMUP_ID, WARMUP_SCALE};
constexpr TargetKind SWARM_KIND{FIRST_SWARM_ID, std::nullopt};

// Poses every root of the kind over its entry, then spawns (hidden) roots for the entries past the
// highest index that has one.
template <class Visual>
void animate_targets(ecs::World& world, const TargetKind& kind, const std::vector<view::TargetDrone>& entries, bool showing,
                     bool spawning) {
  const CargoAssets* cargo = world.get_resource<CargoAssets>();
  const RotorKit* kit = cargo && cargo->rotor_kit ? &*cargo->rotor_kit : nullptr;
  // One past the highest index in use: with roots 0 to 3 and six entries, the loop at the end
  // spawns 4 and 5.
  std::size_t next = 0;
  // Collected first, because prepare_drone_scene inserts components and spawns entities, which
  // must not happen inside the query.
  std::vector<std::pair<ecs::Entity, std::size_t>> roots;
  world.query<ecs::Entity, const Visual>().each([&](ecs::Entity e, const Visual& v) {
    next = std::max(next, v.index + 1);
    roots.emplace_back(e, v.index);
  });
  for (const auto& [root, k] : roots) {
    const bool live = k < entries.size() && entries[k].live && showing;
    if (live) {
      const view::TargetDrone& t = entries[k];
      if (ecs::Mut<math::Transform> at = world.get_mut<math::Transform>(root)) {
        math::Transform want = at.read();
        want.translation = t.position;
        // The model is turned half a turn from the heading; a heading that is not finite is
        // treated as 0.
        want.rotation = glm::angleAxis(std::isfinite(t.heading) ? t.heading + PI : PI, UP);
        if (kind.scale) want.scale = glm::vec3(*kind.scale);
        at.set_if_neq(want);
      }
      set_visibility(world, root, engine::Visibility::Inherited);
    } else {
      // Hidden rather than despawned, so the root is ready if its entry becomes live again.
      set_visibility(world, root, engine::Visibility::Hidden);
    }
    // Runs for hidden roots too and on every call, so nodes that arrive after the spawn are still
    // prepared.
    prepare_drone_scene(world, root, kind.first_id + k, kit);
  }
  // Nothing can be spawned until the first drone scene is known.
  if (!cargo || !cargo->drone_scenes[0].scene || !spawning) return;
  const std::string scene = *cargo->drone_scenes[0].scene;
  for (std::size_t k = next; k < entries.size(); ++k) {
    const math::Transform at{entries[k].position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)};
    // Entries that are not live get a root as well, which keeps the index unbroken. It stays
    // hidden until the next call poses it.
    world.spawn(Visual{k}, gltf::SceneRoot{scene, {}}, at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Hidden);
  }
}

}  // namespace

bool beacon_flashes(float clock) {
  if (!std::isfinite(clock)) return false;
  // Subtracting whole periods with floor keeps the phase at or above 0 for negative clocks as
  // well: a quarter period before zero gives a phase of three quarters.
  const float phase = clock - BEACON_PERIOD * std::floor(clock / BEACON_PERIOD);
  return phase < BEACON_FLASH;
}

void animate_warmup(ecs::World& world) {
  const view::RangeDrones* range = world.get_resource<view::RangeDrones>();
  const view::ViewState* view = world.get_resource<view::ViewState>();
  if (!range || !view) return;
  // A copy, since animate_targets changes the world that range points into.
  const std::vector<view::TargetDrone> entries = range->warmup;
  // Spawning ignores the menu, so roots can be prepared behind it while they are hidden.
  animate_targets<WarmupDroneVisual>(world, WARMUP_KIND, entries, range->warmup_active && !view->menu_open, range->warmup_active);
}

void animate_survival(ecs::World& world) {
  const view::RangeDrones* range = world.get_resource<view::RangeDrones>();
  const view::ViewState* view = world.get_resource<view::ViewState>();
  if (!range || !view) return;
  const std::vector<view::TargetDrone> entries = range->survival;
  const bool showing = range->survival_active && !range->survival_finished && !view->menu_open;
  animate_targets<SwarmDroneVisual>(world, SWARM_KIND, entries, showing, range->survival_active);
}

// Keeps at most one beacon entity per slot. The slot remembers it between calls, and a hidden
// beacon keeps its old place until it is shown again.
void sync_beacon(ecs::World& world, BeaconSlots& beacons, std::size_t slot, const CargoAssets& cargo, glm::vec3 position, bool shown) {
  std::optional<ecs::Entity>& held = beacons.slots[slot];
  const glm::vec3 at = position + glm::vec3(0.0f, BEACON_LIFT, 0.0f);
  // The remembered entity may have been removed elsewhere; the slot is then emptied and a new
  // beacon is spawned when one is next due.
  if (held && (!world.alive(*held) || !world.has<FlightBeacon>(*held))) held.reset();
  if (held) {
    if (shown) {
      set_visibility(world, *held, engine::Visibility::Inherited);
      if (ecs::Mut<math::Transform> t = world.get_mut<math::Transform>(*held)) {
        math::Transform want = t.read();
        want.translation = at;
        t.set_if_neq(want);
      }
    } else {
      set_visibility(world, *held, engine::Visibility::Hidden);
    }
    return;
  }
  if (!shown) return;
  engine::Mesh3d drawn = engine::mesh3d(cargo.beacon_mesh.id(), cargo.beacon_material.id());
  drawn.item.casts_shadows = false;
  drawn.item.receives_shadows = false;
  const math::Transform place{at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)};
  held = world.spawn(FlightBeacon{}, std::move(drawn), place, ecs::GlobalTransform{math::to_matrix(place)}, engine::Visibility::Inherited);
}

void animate_beacons(ecs::World& world) {
  const CargoAssets* cargo = world.get_resource<CargoAssets>();
  const simulation::Simulation* sim = world.get_resource<simulation::Simulation>();
  const view::ViewState* view = world.get_resource<view::ViewState>();
  if (!cargo || !sim || !view || !world.get_resource<DroneState>()) return;
  BeaconSlots& beacons = world.resource_mut<DroneState>()->beacons;
  const view::RangeDrones* range = world.get_resource<view::RangeDrones>();
  const float clock = sim->elapsed;
  for (std::size_t i = 0; i < 2; ++i) {
    const simulation::Drone& d = sim->drones[i];
    // The player's own drone, the one at view->seat, gets no beacon. The stagger shifts the second
    // drone's clock against the first.
    const bool shown = std::isfinite(clock) && view->seat != i && !view->menu_open && d.active && !d.hidden &&
                       beacon_flashes(clock + BEACON_STAGGER * static_cast<float>(i));
    // Slots below TARGET_BEACONS belong to targets, and the two after them to the simulation's
    // drones.
    sync_beacon(world, beacons, TARGET_BEACONS + i, *cargo, d.position, shown);
  }
  const std::vector<view::TargetDrone>* entries = nullptr;
  float target_clock = 0.0f;
  // Warmup wins if both modes are active. With neither, entries stays null and the loop below
  // hides every target beacon.
  if (range && range->warmup_active) {
    entries = &range->warmup;
    target_clock = range->warmup_clock;
  } else if (range && range->survival_active && !range->survival_finished) {
    entries = &range->survival;
    target_clock = range->survival_clock;
  }
  // Covers all target slots, not just the entries, so beacons left over from a longer list are
  // hidden. Entries past TARGET_BEACONS get no beacon.
  for (std::size_t k = 0; k < TARGET_BEACONS; ++k) {
    const bool exists = entries && k < entries->size() && (*entries)[k].live;
    const bool shown = exists && !view->menu_open && beacon_flashes(target_clock + BEACON_STAGGER * static_cast<float>(k));
    sync_beacon(world, beacons, k, *cargo, exists ? (*entries)[k].position : glm::vec3(0.0f), shown);
  }
}

void install(ecs::App& app) {
  gltf::EmbeddedFiles* files = app.world().get_resource<gltf::EmbeddedFiles>() ? &*app.world().resource_mut<gltf::EmbeddedFiles>() : nullptr;
  // The registry has to be in the world before install runs; without it there is nowhere to embed
  // the models.
  if (!files) fatal::end("the drone models need the glTF registry (gltf::EmbeddedFiles)");
  embed_drone_models(*files);
  app.init_resource<PresentedDrones>();
  app.init_resource<DroneState>();
  app.init_resource<view::RangeDrones>();
}

}  // namespace cargo
