/*
 * Spawns each car as a parent entity with its lane and no mesh of its own, and hangs the parts
 * under it as scaled cubes. car_parts gives the parts in car space at scale 1, paint_of maps each
 * to a material, and spawn_traffic_car applies the scale. The parts are placed relative to the
 * parent, so moving a car means moving the parent alone.
 */
#include "client/midnight/traffic.h"

#include "game/world/world_entity.h"

namespace midnight {

namespace {

enum class Paint : std::uint8_t { Body, Canopy, Tail, Beam, Lamp, FarBeam };

struct CarPart {
  Paint paint;
  glm::vec3 translation, size;
};

// The bars' lengths with and without the long beams.
struct Bars {
  float outer, inner;
};
constexpr Bars kLongBars{34.0f, 18.0f};
constexpr Bars kShortBars{20.0f, 12.0f};
constexpr float kFarBar = 44.0f;

// A bar's centre is moved back by half its length, so its near end stays put whatever the length:
// the outer bar of 34 has its centre at -18.5 and spans -1.5 to -35.5. The far bar has to stay
// last, since spawn_traffic_car leaves it out by shortening the count.
std::array<CarPart, 11> car_parts(bool long_beams) {
  const Bars b = long_beams ? kLongBars : kShortBars;
  return {{
      {Paint::Body, {0.0f, 0.0f, 0.0f}, {2.8f, 0.4f, 0.82f}},
      {Paint::Body, {-0.15f, -0.27f, 0.0f}, {1.65f, 0.12f, 0.64f}},
      {Paint::Canopy, {0.32f, 0.28f, 0.0f}, {1.02f, 0.18f, 0.48f}},
      {Paint::Body, {-0.12f, -0.03f, -0.88f}, {1.48f, 0.1f, 0.13f}},
      {Paint::Body, {-0.12f, -0.03f, 0.88f}, {1.48f, 0.1f, 0.13f}},
      {Paint::Tail, {1.45f, 0.02f, 0.0f}, {0.16f, 0.12f, 0.18f}},
      {Paint::Lamp, {-1.35f, 0.02f, -0.46f}, {0.16f, 0.1f, 0.1f}},
      {Paint::Lamp, {-1.35f, 0.02f, 0.46f}, {0.16f, 0.1f, 0.1f}},
      {Paint::Beam, {-1.5f - b.outer / 2.0f, 0.02f, 0.0f}, {b.outer, 0.085f, 0.085f}},
      {Paint::Lamp, {-1.3f - b.inner / 2.0f, 0.02f, 0.0f}, {b.inner, 0.038f, 0.038f}},
      {Paint::FarBeam, {-1.7f - kFarBar / 2.0f, -0.03f, 0.0f}, {kFarBar, 0.048f, 0.048f}},
  }};
}

render::Handle<render::StandardMaterial> paint_of(const CarMaterials& m, Paint p) {
  switch (p) {
    case Paint::Body: return m.body;
    case Paint::Canopy: return m.canopy;
    case Paint::Tail: return m.tail;
    case Paint::Beam: return m.beam;
    case Paint::Lamp: return m.lamp;
    case Paint::FarBeam: return m.far_beam;
  }
  // Reached only by a value outside the enumeration.
  return m.body;
}

}  // namespace

void spawn_traffic_car(ecs::ChildBuilder& children, engine::Assets& assets, render::Handle<render::Mesh> cube,
                       const CarMaterials& materials, float scale, bool long_beams) {
  const std::array<CarPart, 11> all = car_parts(long_beams);
  const std::size_t count = long_beams ? all.size() : all.size() - 1;  // the far bar only with the long beams
  for (std::size_t i = 0; i < count; ++i) {
    engine::Mesh3d drawn = engine::held_mesh3d(assets, cube, paint_of(materials, all[i].paint));
    drawn.item.casts_shadows = false;
    // Offset and size are scaled together because the parent keeps scale 1: at 1.55 the 2.8 m hull
    // becomes 4.34 m long and the parts still meet.
    children.spawn(drawn, math::Transform{all[i].translation * scale, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), all[i].size * scale},
                   ecs::GlobalTransform{});
  }
}

void spawn_traffic(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> cube,
                   const CarMaterials& materials) {
  for (const Car& car : kCars) {
    const math::Transform at{{car.traffic.x, car.traffic.y, car.traffic.z}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)};
    commands.spawn(world::WorldEntity{}, car.traffic, at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Inherited)
        .with_children([&](ecs::ChildBuilder& children) {
          spawn_traffic_car(children, assets, cube, materials, car.scale, car.long_beams);
        });
  }
}

}  // namespace midnight
