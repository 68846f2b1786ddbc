#pragma once

// The hover cars high above the night city: each a parent carrying its lane (midnight::Traffic) with
// ten or eleven unit-cube parts, lamps and light bars at its -X end, which midnight::animate moves
// along endless lanes.

#include <array>
#include <cstdint>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

// A car's lane: `lane` 0 runs along world X, 1 along world Z (any other value is an X lane);
// (x, y, z) the lane's origin in metres, `speed` metres a second, `phase` radians of the sway cycle.
struct Traffic {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float speed = 0.0f;
  float phase = 0.0f;
  std::uint8_t lane = 0;
  bool operator==(const Traffic&) const = default;
};
inline constexpr std::uint8_t kZLane = 1;

// The six materials of a car's parts.
struct CarMaterials {
  render::Handle<render::StandardMaterial> body, canopy, tail, beam, lamp, far_beam;
};

// One car of the city: its lane, its size and whether it trails the long light bars.
struct Car {
  Traffic traffic;
  float scale;
  bool long_beams;
};
inline constexpr std::array<Car, 8> kCars = {{
    {{118.0f, 44.0f, -8.0f, 4.4f, 0.35f, 1}, 1.55f, true},
    {{136.0f, 51.0f, 10.0f, 3.7f, 3.1f, 1}, 1.35f, true},
    {{108.0f, 38.0f, -18.0f, 3.5f, 1.4f, 1}, 1.22f, true},
    {{-144.9783f, 42.15741f, -57.24092f, 4.568353f, 2.720989f, 0}, 1.12f, false},
    {{74.87984f, 29.76846f, -44.94695f, 4.80296f, 0.6897688f, 0}, 1.12f, false},
    {{-66.65828f, 36.66807f, 30.57685f, 5.585061f, 5.308217f, 0}, 1.12f, false},
    {{-146.5255f, 31.8894f, 49.77252f, 5.587884f, 0.4741589f, 0}, 1.12f, false},
    {{50.93384f, 29.66305f, 68.95006f, 5.585137f, 5.935454f, 0}, 1.12f, false},
}};

// Spawns the parts of one car under the parent being built: hull, keel, canopy, two skirts, tail lamp,
// two head lamps, light bar, inner light bar and, with `long_beams`, the far light bar; each the cube
// placed and sized by `scale`, unturned and unshadowed.
void spawn_traffic_car(ecs::ChildBuilder& children, engine::Assets& assets, render::Handle<render::Mesh> cube,
                       const CarMaterials& materials, float scale, bool long_beams);

// Queues the eight cars of kCars, each a parent (world::WorldEntity, its Traffic) at its lane origin.
void spawn_traffic(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> cube,
                   const CarMaterials& materials);

}  // namespace midnight
