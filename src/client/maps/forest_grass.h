#pragma once

// The forest's grass: the embedded table of tufts expanded into blades (twelve a tuft, each a
// five-vertex bent quad standing 5 mm into the terrain), baked into vertex-coloured triangle lists
// per occupied 16 m cell and spawned as the cells' meshes, thinned with distance by the blade's own
// place rather than its cell's.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/ecs.h"
#include "client/maps/forest_gather.h"
#include "engine/engine/engine.h"

namespace maps::forest_grass {

struct Tuft {
  float x = 0.0f;
  float y = 0.0f;  // not read: blades take the terrain's height
  float z = 0.0f;
  float scale = 1.0f;
  float yaw = 0.0f;
};

inline constexpr std::size_t TUFT_BYTES = 20;
inline constexpr std::uint32_t BLADES_PER_TUFT = 12;
inline constexpr std::uint32_t BLADE_VERTICES = 5;
inline constexpr std::uint32_t BLADE_INDICES = 9;
inline constexpr float CELL = 16.0f;

// Five little-endian floats a tuft; a table whose size is not a whole number of tufts ends the program
// with "embedded forest grass".
std::vector<Tuft> decode_tufts(std::span<const std::uint8_t> bytes);
// The embedded table, decoded on each call.
std::vector<Tuft> embedded_tufts();

// A cell's blades, positions relative to its centre (16 cx - 192, 0, 16 cz - 192).
struct GrassCell {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colours;
  std::vector<std::uint32_t> indices;
};
using CellKey = std::pair<std::int32_t, std::int32_t>;  // (cx, cz), ordered by cx then cz
using GrassCells = std::map<CellKey, GrassCell>;

// The cell of (x, z): each axis floor((c + 200) / 16), converted with saturation (not-a-number: 0).
CellKey cell_of(float x, float z);
glm::vec3 cell_centre(CellKey key);

// Every tuft's twelve blades, in table order, each in its tuft's cell (also where its root leans over
// into the next cell).
GrassCells grow_grass(std::span<const Tuft> tufts);

// Thinning: blade i of a tuft is drawn out to reach (i mod 4 == 3: far, i mod 4 == 1: middle, else
// near), so beyond the near distance half the blades are left and beyond the middle one a quarter.
enum class Reach : std::uint8_t { Near = 0, Middle = 1, Far = 2 };
Reach blade_reach(std::uint32_t blade);
// The blades of one reach only, laid out as `grow_grass` lays them.
GrassCells grow_grass(std::span<const Tuft> tufts, Reach reach);

// Every blade is drawn to 25 m, the middle and far ones to 40 m, the far ones to the grass's end
// (FADE_START to FADE_END, measured to the cell's box): the distances of the cells' levels, each
// level keeping the blades of the reaches past it. The levels are picked by LEVEL_CELL-metre blocks of
// a cell, so a blade thins out within a few metres of its distance, not where its cell's nearest
// corner reaches it.
inline constexpr std::array<float, 2> REACH_DISTANCES = {25.0f, 40.0f};
inline constexpr float LEVEL_CELL = 4.0f;
inline constexpr float FADE_START = 42.0f;
inline constexpr float FADE_END = 58.0f;
// The level of each of a cell's `triangles` (three a blade, twelve blades a tuft in order): its
// blade's reach, as render::Mesh::triangle_levels.
std::vector<std::uint8_t> reach_levels(std::size_t triangles);

// One material for all grass: white (the vertices carry the colour), rough, double-sided.
render::StandardMaterial grass_material();
render::Mesh cell_mesh(GrassCell&& cell);
// A cell of all its tufts' blades as drawn: thinned by reach (REACH_DISTANCES, reach_levels) in
// LEVEL_CELL blocks.
render::Mesh thinned_cell_mesh(GrassCell&& cell);

// Each occupied cell's blades of the embedded grass, gathered ahead (forest_gather::Ahead, its one
// material the stand-in 0): one world-scene piece per cell at the cell's centre, fading out from
// FADE_START to FADE_END (measured to its box), every cell a part of one mesh of parts; grass casts no
// shadow.
forest_gather::Ahead gather_grass();
// Adds the grass material and spawns a copy of the grass gathered ahead in it.
void spawn_grass(ecs::Commands& commands, engine::Assets& assets, const forest_gather::Ahead& grass);

}  // namespace maps::forest_grass
