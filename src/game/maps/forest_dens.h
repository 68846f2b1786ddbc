#pragma once

// The creature dens of lantern_wilds, without a renderer: where each den's jagged ring, its chain of
// ground patches and its pebbles lie, how its floor is lifted and coloured, and where its birds fly at
// a moment. Everything follows from the den sites, the terrain and the obstacle boxes through the dens'
// own scatter hash, so every client and every run agree.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/maps/forest_albedo.h"
#include "game/maps/forest_manifest.h"
#include "game/maps/forest_placement.h"

namespace maps::forest_dens {

// ---- scatter

// The dens' scatter hash of a counter and a salt, in [0, 1).
float unit_hash(std::uint32_t n, std::uint32_t salt);
// Value noise on a square lattice of `cell` metres built on unit_hash, in [0, 1).
float lattice_noise(float x, float z, float cell, std::uint32_t salt);

// ---- ground tests

// The terrain height with x and z clamped into the height grid (the forest's shared reading).
using forest_life::ground_height;
// Whether a cell of the inclusive rectangle (ix outer, iz inner) is wet (`forest::wet_cell`); false for
// an empty one.
bool any_wet_cell(std::int32_t ix0, std::int32_t ix1, std::int32_t iz0, std::int32_t iz1);
// Whether the 3 x 3 cells around (x, z) touch water or leave the map: no den stands there.
bool den_area_wet(float x, float z);

// The x-z footprint of an obstacle box.
struct Footprint {
  float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;
};
// The footprints, in list order, of the boxes whose bottom is below ground + 1.5 and whose footprint
// widened by `margin` holds (x, z) (all strict).
std::vector<Footprint> nearby_boxes(std::span<const forest::ForestObstacle> obstacles, float x, float z, float ground,
                                    float margin);
// The least signed distance from (x, z) to a footprint (negative inside one); +infinity for none.
float box_clearance(std::span<const Footprint> boxes, float x, float z);

// ---- layout

struct Den {
  std::optional<float> ring;  // radius of the ring clearing; none for the ringless den
  glm::vec3 position{0.0f};
  float top = 0.0f;   // the highest terrain around the site
  float spin = 1.0f;  // +1 or -1: the way the birds circle
  std::uint32_t birds = 0;
};

struct DenPatch {
  std::uint64_t den = 0;
  float x = 0.0f, z = 0.0f;
  std::array<float, 2> heading{};  // unit (x, z): along the chain from the previous den to the next
  float side = 1.0f;               // +1 or -1: the side of the leg it lies on
  bool forward = true;             // on the leg toward the next den
};

struct DenPebble {
  std::uint64_t den = 0;
  float x = 0.0f, z = 0.0f;
  float size = 0.0f;
  bool on_patch = false;  // beside a patch, else inside its den's ring
};

// The ring pebbles of every den first (den by den), then the patch pebbles (patch by patch).
struct DenLayout {
  std::vector<Den> dens;
  std::vector<DenPatch> patches;
  std::vector<DenPebble> pebbles;
};

inline constexpr std::size_t MAX_DENS = 6;
inline constexpr std::size_t RINGLESS_DEN = 4;

// The signed distance inward from den `index`'s jagged rim at (x, z); -infinity for a ringless den.
float den_edge(const Den& den, std::uint64_t index, float x, float z);

// The layout of the first six sites over the forest terrain and these obstacle boxes.
DenLayout build_den_layout(std::span<const glm::vec3> sites, std::span<const forest::ForestObstacle> obstacles);
// lantern_wilds' layout, built once on first use from its den sites and manifest.
const DenLayout& den_layout();

// ---- floor

// The den's two browns: a dark one and a lighter copper one, mixed in patches over floors and pebbles.
inline constexpr glm::vec3 DEN_DARK{0.042f, 0.03f, 0.02f};
inline constexpr glm::vec3 DEN_LIGHT{0.125f, 0.052f, 0.026f};

// Metres a den floor is raised above shape and terrain at (x, z), for the shape height s >= 0.
float floor_lift(float x, float z, float s);
// The floor's linear colour: the albedo's ground colour at the rim, the mottled den colour from s = 0.7.
std::array<float, 4> floor_colour(const DenGround& ground, float x, float z, float s);
std::array<float, 4> floor_colour(float x, float z, float s);

// The den floor's shape at (x, z): the rim's signed distance, stopped 0.1 m short of any box.
float den_floor_shape(const Den& den, std::uint64_t index, std::span<const Footprint> boxes, float x, float z);

// A ground patch's callbacks: a noisy ellipse 0.7 m across and 0.9 m along its heading, lifted most
// on its ridge, with two dark marks.
float patch_shape(const DenPatch& patch, float x, float z);
float patch_lift(float s);
std::array<float, 4> patch_colour(const DenPatch& patch, float x, float z, float s);

// ---- birds

struct BirdPose {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 position{0.0f};
  float flap = 0.0f;  // radians
};

// Where bird `bird` of den `index` flies at t seconds, how it faces and banks, and its wing angle.
BirdPose bird_pose(const Den& den, std::uint64_t index, std::uint32_t bird, float t);

}  // namespace maps::forest_dens
