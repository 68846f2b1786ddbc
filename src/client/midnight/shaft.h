#pragma once

// The light shafts of the tower spot lamps: one open cone per beam, drawn with additive light (no fog
// volume, so nothing outside the beam is hazed). Seen from outside, the view ray crosses the most beam
// where the cone faces the eye, so the brightness follows |N.V|; it fades from the lamp down the beam,
// drifts with dust, and fades out where it meets the scene and close to the eye.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/midnight/slot_dress.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/mesh.h"

namespace midnight::shaft {

// On a cone mesh that is to receive the shaft material.
struct ShaftSlot {};

inline constexpr std::uint32_t cone_segments = 32;

// An open cone along -Z from the lamp (radius `near_radius` at z = 0) to z = -length (`far_radius`):
// 33 vertex pairs (the last repeats the first with u = 1), 64 triangles facing outwards; UV v runs 0 at
// the lamp to 1 at the far end. No tangents.
render::Mesh cone_mesh(float near_radius, float far_radius, float length);

// The material's uniform block (std140, 32 bytes).
struct ShaftLight {
  std::array<float, 4> colour{};  // linear HDR colour of the brightest part of the beam
  float softness = 0.0f;          // metres over which the beam fades out where it meets the scene
  float near_fade = 0.0f;         // metres from the eye inside which the beam fades away
  std::array<float, 2> _pad{};
};
static_assert(sizeof(ShaftLight) == 32);

ShaftLight shaft_values();

// GLSL of the shaft material (a material extension of the renderer that reads the scene's depth).
std::string_view shader_source();

// The shaft material: unlit, unfogged, premultiplied blending; the shader adds light without coverage.
render::StandardMaterial material(render::ExtensionId shader, const ShaftLight& light = shaft_values());

// The shader's maths on the processor, for checking what the renderer draws. `scene_distance` is the
// view-axis distance of the opaque scene behind the fragment (none: nothing behind it).
struct ShaftFragment {
  glm::vec3 world{0.0f};
  glm::vec3 normal{0.0f, 0.0f, 1.0f};
  glm::vec2 uv{0.0f};
  glm::vec3 eye{0.0f};
  float view_distance = 0.0f;  // of the fragment along the view axis
  float scene_distance = 0.0f;
  bool scene = false;
  float time = 0.0f;
};
// Each factor of the beam's brightness; their product times the colour is what the shaft adds.
struct ShaftFactors {
  float through = 0.0f, falloff = 0.0f, dust = 0.0f, near = 0.0f, soft = 0.0f;
  float glow() const { return through * falloff * dust * near * soft; }
};
ShaftFactors fragment(const ShaftLight& light, const ShaftFragment& at);

struct Shader {};
using ShaftShader = ShaderId<Shader>;

// Registers the shader with the renderer and schedules dress.
struct ShaftPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// Per frame: every newly marked cone gets the one shaft material, made on the first.
void dress(ecs::Query<engine::Mesh3d, ecs::Added<ShaftSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<ShaftShader> shader, ecs::Local<SharedMaterial> shared);

}  // namespace midnight::shaft
