#pragma once

// The lit windows of the skyline towers: each glass band becomes rows of windows with rooms behind
// the glass. The view ray is followed through the glass into a box room (interior mapping) and the
// wall, floor or ceiling it reaches is lit: ceiling panels, a back wall, desks, blinds on some
// windows, dark rooms between. The glass stays a lit surface; the rooms arrive as emissive light.
// Where a window shrinks under a pixel the rooms fade into their average glow instead of shimmering.

#include <array>
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/midnight/slot_dress.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight::windows {

// On a glass-band mesh that is to receive the window material. Its UVs are in window units: the
// integer part of u counts bays, that of v floors; a face's bays start at multiples of 64 in u
// (face = floor(u) / 64), and a face with an odd number is a quiet one with fewer lit rooms.
struct WindowSlot {};

// The material's uniform block (std140, 80 bytes).
struct Windows {
  std::array<float, 4> warm{};  // linear colour of a warm lit room
  std::array<float, 4> cool{};
  std::array<float, 4> neon{};  // the odd neon room
  float bay = 0.0f;             // width of a bay, metres
  float band = 0.0f;            // height of a glass band, metres
  float room_floor = 0.0f;      // in band heights relative to the bottom of the glass
  float ceiling = 0.0f;         // in band heights
  float depth = 0.0f;           // room depth, in bays
  float occupancy = 0.0f;       // largest share of lit rooms
  float intensity = 0.0f;       // overall gain
  float _pad = 0.0f;
};
static_assert(sizeof(Windows) == 80);

Windows window_values();

// GLSL of the window material (a material extension of the renderer).
std::string_view shader_source();

// The window material: the dark glass, lit, with the rooms' shader and block.
render::StandardMaterial material(render::ExtensionId shader, const Windows& values = window_values());

// What one room holds.
struct Room {
  float lit = 0.0f;  // 0: dark
  glm::vec3 colour{0.0f};
  float blinds = 0.0f;  // above 1: none
  float desk = 0.0f;
};

// The shader's maths on the processor, for checking what the renderer draws.
std::uint32_t hash_u(std::uint32_t x);
float hash3(std::int32_t a, std::int32_t b, std::uint32_t salt);
Room room(const Windows& w, glm::ivec2 cell);
// The surface the ray through the spot `f` of a window reaches in the room; which one it is.
enum class Reached : std::uint8_t { BackWall, Ceiling, Floor, SideWall };
Reached reached(const Windows& w, glm::vec2 f, glm::vec3 ray);
glm::vec3 interior(const Windows& w, glm::vec2 f, glm::vec3 ray, const Room& r);
// The ray in room units for a fragment at `world` on glass facing `normal`, seen from `eye`.
glm::vec3 room_ray(const Windows& w, glm::vec3 world, glm::vec3 normal, glm::vec3 eye);
glm::vec3 far_glow(const Windows& w);
// The emitted light at `uv`, `footprint` window cells a pixel.
glm::vec3 fragment(const Windows& w, glm::vec2 uv, float footprint, glm::vec3 world, glm::vec3 normal, glm::vec3 eye);

struct Shader {};
using WindowsShader = ShaderId<Shader>;

// Registers the shader with the renderer and schedules dress.
struct WindowsPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// Per frame: every newly marked glass band gets the one window material, made on the first.
void dress(ecs::Query<engine::Mesh3d, ecs::Added<WindowSlot>> slots, ecs::ResMut<engine::Assets> assets,
           ecs::OptRes<WindowsShader> shader, ecs::Local<SharedMaterial> shared);

}  // namespace midnight::windows
