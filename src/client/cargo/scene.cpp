/*
 * Readies a spawned drone model for the rest of the client by walking its node tree and marking
 * what it finds. Nodes with a known rotor name get a DroneRotor and a blur disc as a child, nodes
 * with a known material name get a binding to their drone, and shadow casting is turned off. A
 * node's glTF extras may override the spin direction and the disc's size. The walk can be repeated
 * on the same root, since the markers show what is already done.
 */
#include <cmath>

#include <nlohmann/json.hpp>

#include "client/cargo/cargo.h"

namespace cargo {
namespace {

constexpr double BLUR_RADIUS_MIN = 0.03;
constexpr double BLUR_RADIUS_MAX = 0.12;
// The blur disc's material: the strongest (alpha 1).
constexpr std::size_t STRONGEST_BLUR = BLUR_STRENGTHS.size() - 1;

// The extras as a JSON object, none for a missing, malformed or non-object text.
std::optional<nlohmann::json> extras_object(const std::string* extras) {
  if (!extras) return std::nullopt;
  // With exceptions switched off, bad JSON comes back as a discarded value, which the next line
  // tests for.
  nlohmann::json parsed = nlohmann::json::parse(*extras, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

const RotorName* rotor_named(const ecs::Name* name) {
  if (!name) return nullptr;
  for (const RotorName& row : ROTOR_NAMES)
    if (row.name == name->name) return &row;
  return nullptr;
}

// The slot is the name's position in BOUND_MATERIALS, so that table and the BindingSlot values
// must keep the same order.
std::optional<BindingSlot> binding_slot(const gltf::MaterialName* name) {
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < BOUND_MATERIALS.size(); ++i)
    if (BOUND_MATERIALS[i] == name->name) return static_cast<BindingSlot>(i);
  return std::nullopt;
}

const std::string* extras_of(const ecs::World& world, ecs::Entity e) {
  const gltf::Extras* extras = world.get<gltf::Extras>(e);
  return extras ? &extras->json : nullptr;
}

}  // namespace

// Only the sign of "spin" counts: -3 gives -1. Zero, NaN or a value that is not a number falls
// back to the direction that goes with the name.
float rotor_direction(const std::string* extras, float by_name) {
  const std::optional<nlohmann::json> object = extras_object(extras);
  if (!object) return by_name;
  const auto spin = object->find("spin");
  if (spin == object->end() || !spin->is_number()) return by_name;
  const double value = spin->get<double>();
  if (value == 0.0 || std::isnan(value)) return by_name;
  return value > 0.0 ? 1.0f : -1.0f;
}

// The disc mesh is built with radius DISC_OUTER, so the ratio makes its edge land on
// "blur_radius". A radius outside 0.03 to 0.12 is ignored and the disc keeps its size.
float rotor_blur_scale(const std::string* extras) {
  const std::optional<nlohmann::json> object = extras_object(extras);
  if (!object) return 1.0f;
  const auto radius = object->find("blur_radius");
  if (radius == object->end() || !radius->is_number()) return 1.0f;
  const double value = radius->get<double>();
  if (!std::isfinite(value) || value < BLUR_RADIUS_MIN || value > BLUR_RADIUS_MAX) return 1.0f;
  return static_cast<float>(value) / DISC_OUTER;
}

ecs::Entity drone_children(ecs::World& world, ecs::Entity rotor, render::Handle<render::Mesh> disc,
                           render::Handle<render::StandardMaterial> blur, const std::string* extras) {
  engine::Mesh3d drawn = engine::mesh3d(disc, blur);
  drawn.item.casts_shadows = false;
  math::Transform at;
  // The extras text belongs to a component in the world, so it is read before the spawn below.
  at.scale = glm::vec3(rotor_blur_scale(extras));
  const ecs::Entity e = world.spawn(RotorBlur{}, std::move(drawn), at, ecs::GlobalTransform{}, engine::Visibility::Inherited);
  world.set_parent(e, rotor);
  return e;
}

// Safe to repeat: children that appear later are picked up by a later call. With a null kit the
// rotors stay unmarked, so they are found again once the kit exists.
void prepare_drone_scene(ecs::World& world, ecs::Entity root, std::uint64_t drone, const RotorKit* kit) {
  std::vector<ecs::Entity> stack{root};
  struct Rotor {
    ecs::Entity node;
    float direction;
  };
  std::vector<Rotor> rotors;
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    if (!world.alive(e)) continue;
    if (const ecs::Children* children = world.get<ecs::Children>(e)) stack.insert(stack.end(), children->list.begin(), children->list.end());
    if (kit && !world.has<DroneRotor>(e)) {
      if (const RotorName* row = rotor_named(world.get<ecs::Name>(e))) rotors.push_back({e, rotor_direction(extras_of(world, e), row->direction)});
    }
    if (!world.has<DroneMaterialBinding>(e)) {
      if (const auto slot = binding_slot(world.get<gltf::MaterialName>(e))) world.insert(e, DroneMaterialBinding{drone, *slot});
    }
    if (engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e); drawn && drawn->item.casts_shadows) drawn->item.casts_shadows = false;
  }
  for (const Rotor& r : rotors) {
    // This marker keeps the next call from adding a second disc to the same node.
    world.insert(r.node, DroneRotor{drone, r.direction});
    // The disc starts at full strength; spin_rotors later fits it to the drone's power.
    drone_children(world, r.node, r.direction > 0.0f ? kit->disc.id() : kit->mirrored_disc.id(), kit->blur[STRONGEST_BLUR].id(),
                   extras_of(world, r.node));
  }
}

}  // namespace cargo
