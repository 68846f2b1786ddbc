#pragma once

// The energy fields that fill the tower doorways of the night city: an unlit surface whose colour is
// worked out as if the doorway were a tunnel of moving light, six layers deep behind the door's
// surface, each offset along the view ray. The light is emissive HDR, so it blooms and reflects
// like neon.

#include <array>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/midnight/slot_dress.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight::door_field {

// On the door mesh that is to receive the door-field material. Its UVs span the doorway's bounding
// rectangle: u from left (0) to right (1), v from top (0) to bottom (1).
struct DoorFieldSlot {};

// The material's uniform block (std140, 96 bytes).
struct DoorField {
  std::array<float, 4> deep{};      // linear HDR colour of the far depths
  std::array<float, 4> mist{};      // the drifting mist
  std::array<float, 4> filament{};  // the bright filaments
  std::array<float, 4> rim{};       // where the field meets its frame
  std::array<float, 2> half_size{}; // the doorway's half width and half height, metres
  float chamfer = 0.0f;             // the octagon's corner cut, metres
  float depth = 0.0f;               // of the tunnel behind the surface, metres
  float flow = 0.0f;                // upward drift, metres per second
  float intensity = 0.0f;           // overall gain
  std::array<float, 2> _pad{};
};
static_assert(sizeof(DoorField) == 96);

// The values the doors use.
DoorField door_field_values();

// GLSL of the door-field material (a material extension of the renderer).
std::string_view shader_source();

// The door-field material: unlit and fogged, white, no emission, the field's shader and block.
render::StandardMaterial material(render::ExtensionId shader);

// The shader's maths on the processor, for checking what the renderer draws: the colour of a
// door-field fragment at `uv` on a door facing `normal`, at `world` seen from `eye`, at time `time`
// (seconds; the clock wraps every 900).
glm::vec3 fragment(const DoorField& field, glm::vec2 uv, glm::vec3 world, glm::vec3 normal, glm::vec3 eye, float time);
// The door's seed, from its centre (rounded to a quarter metre in x and z).
float seed(glm::vec3 centre);

struct Shader {};
using DoorFieldShader = ShaderId<Shader>;

// Registers the shader with the renderer and schedules dress.
struct DoorFieldPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// Per frame: every newly marked door mesh gets the one door-field material, made on the first.
void dress(ecs::Query<engine::Mesh3d, ecs::Added<DoorFieldSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<DoorFieldShader> shader, ecs::Local<SharedMaterial> shared);

}  // namespace midnight::door_field
