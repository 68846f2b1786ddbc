#pragma once

// The extract pad as the client draws it around its point: a ring of 24 low slabs laid on the ground,
// eight glowing progress diamonds on the ring, four hexagonal marker stones with glowing collars and
// crystal tips on the axis directions, and a translucent light column from 2.5 m to 60 m. No light
// source: the glow is emissive and unlit materials only. Built once, spawned per pad; `animate` drives the
// diamonds' and collars' glow from the hunter's extraction and banking.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "proto/network_deathmatch/room_wire.h"

namespace hunt_pad_look {

inline constexpr std::uint32_t SLABS = 24;
inline constexpr std::uint32_t DIAMONDS = 8;
inline constexpr std::uint32_t STONES = 4;
inline constexpr std::uint32_t GLOW_VALUES = DIAMONDS + 1;  // the diamonds, then the collars
inline constexpr float FLASH_SECONDS = 0.9f;
inline constexpr float GLOW_STEP = 0.001f;  // a smaller move of every glow value writes nothing

// The growing contents of one mesh: vertex colours are linear RGBA, multiplied into the base colour.
struct MeshParts {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;
  std::vector<std::uint32_t> indices;
};
// A triangle list of exactly these attributes with 32-bit indices (no texture coordinates).
render::Mesh mesh_from_parts(MeshParts&& parts);

// The ground height under world (x, z).
using Ground = float (*)(float x, float z);

struct PadPart {
  render::Handle<render::Mesh> mesh;
  render::Handle<render::StandardMaterial> material;
  bool casts_shadow = false;
};

struct PadLook {
  std::vector<PadPart> parts;  // ring; diamonds 0..7; stone bodies; collars and tips; column core; shells
  std::vector<render::Handle<render::StandardMaterial>> segment_materials;  // the diamonds', in order
  render::Handle<render::StandardMaterial> collar_material;
  // The glow's memory: the values last written, the banked total last seen and the latest bank's time.
  std::vector<float> last_glow;
  std::optional<std::uint32_t> last_banked;
  std::optional<float> flash_start;  // elapsed seconds
};

// The pad's frame is the point P: a vertex at local (x, z) laid on the ground at height h above it
// gets local y = h + ground(P.x + x, P.z + z) - P.y.
float laid_y(glm::vec3 pad, float x, float z, float height, Ground ground);

// The pad's hash of (i, key) into [0, 1).
float h01(std::uint32_t i, std::uint32_t key);

// A slab's inner radius (2.71 .. 2.79 m) and vertex colour.
float slab_inner_radius(std::uint32_t slab);
glm::vec4 slab_color(std::uint32_t slab);

// Geometry helpers, appending to `parts`. One ring slab row at profile point (radius, height) over the
// arc a0 .. a1: eleven vertices, the two end ones at the slab's foot.
void arc_row(std::vector<glm::vec2>& row_xz, std::vector<float>& row_h, float a0, float a1, float radius, float height);
// The 6 x 6 grid of diamond k, as horizontal points, row by row.
std::vector<glm::vec2> diamond_rows(std::uint32_t k);
void diamond_row(std::vector<glm::vec2>& out, float u, std::uint32_t k);
// Ground-laid grids (every triangle facing up, smooth normals).
void grid_surface(MeshParts& parts, glm::vec3 pad, const std::vector<glm::vec2>& xz, const std::vector<float>& heights,
                  std::uint32_t rows, std::uint32_t columns, glm::vec4 color, Ground ground);
// A six-sided lathe around `centre` of (height, radius) profile points, flat shaded, facing outward.
void hex_lathe(MeshParts& parts, glm::vec3 centre, const glm::vec2* profile, std::uint32_t points, float rotation, glm::vec4 color);
// One column layer of radius r and n sides around the pad's axis.
void column_layer(MeshParts& parts, float radius, std::uint32_t sides);

// Builds every mesh and material, adding each material and then its mesh to the stores in part order.
PadLook build(glm::vec3 pad, render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials,
              Ground ground);
PadLook build(glm::vec3 pad, render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials);

// Clears the glow's memory and spawns the pad "hunt extract pad" at P with one child per part.
ecs::Entity spawn(PadLook& look, ecs::Commands& commands, glm::vec3 pad);
void pad_children(const PadLook& look, ecs::ChildBuilder& children);

// The nine glow values for progress p (0..1) and flash f.
std::array<float, GLOW_VALUES> glow_values(float progress, float flash);

// The glow for banked total and extraction share (0..1) at elapsed time `now`: flashes on a rising bank,
// fills the ring diamond by diamond, writes the materials only when a value moves by GLOW_STEP or more.
// `forced` stands for the command line's progress, when given.
void animate(PadLook& look, const network_deathmatch::HuntMe& me, float now, render::Store<render::StandardMaterial>& materials,
             std::optional<float> forced);

}  // namespace hunt_pad_look
