#pragma once

// The forest's fixed scatter: its hash and value noise, the clamped ground height, the
// ground-standing obstacle test, and the five spot lists of its small living features, built once
// from the manifest, the height grid, the coarse obstacle buckets and the grass mask.

#include <cstdint>
#include <vector>

#include "game/maps/forest_albedo.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_manifest.h"

namespace maps::forest_life {

// Every forest choice: a 32-bit hash of a counter and a small per-routine salt, wrapping on 32 bits.
std::uint32_t forest_hash(std::uint32_t n, std::uint32_t salt);
// The hash's top 24 bits as a float in [0, 1).
float forest_unit(std::uint32_t n, std::uint32_t salt);
// Smooth value noise over unit cells, corner values from `forest_unit`; in [0, 1).
float forest_noise(float x, float z, std::uint32_t salt);

// Forest code reads the terrain with x and z clamped to the height grid's inner border; below the
// water line the ground is water.
inline constexpr float EDGE = 199.5f;
inline constexpr float WATER_LINE = 0.06f;
float ground_height(float x, float z);

}  // namespace maps::forest_life

namespace maps::forest {

// Scatter keeps everything inside this square.
inline constexpr float SCATTER_BOUND = 196.0f;

// True while max(|x|, |z|) stays strictly inside the scatter square.
bool inside_scatter(float x, float z);

// What the placement and trail code reads of the forest: the manifest, its coarse obstacle buckets
// (boxes widened by 1 m), the grass mask and the start point's (x, z).
struct ForestGround {
  const Manifest* manifest = nullptr;
  const forest_grid::IndexGrid* buckets = nullptr;
  const forest_life::AlbedoMasks* masks = nullptr;
  float start_x = 0.0f;
  float start_z = 0.0f;
};

// The embedded forest's (all of it built on first use).
const ForestGround& embedded_ground();

// True when (x, z) lies strictly inside an obstacle box widened by `margin` (at most 1 m) whose bottom
// is less than 1.5 m above the ground there; the first such box in bucket order ends the search.
bool blocked_at(const ForestGround& ground, float x, float z, float margin);
bool blocked_at(float x, float z, float margin);

// The standing trunks' centres: boxes of kind "trunk" whose bottom lies less than 0.8 m above the
// ground at their centre, in manifest order.
struct TrunkCentre {
  float x = 0.0f;
  float z = 0.0f;
  std::uint32_t obstacle = 0;
};
std::vector<TrunkCentre> standing_trunks(const Manifest& manifest);

}  // namespace maps::forest

namespace maps::forest_life {

struct Spot {
  float x = 0.0f;
  float z = 0.0f;
};
struct MeadowSpot {
  float x = 0.0f;
  float z = 0.0f;
  std::uint8_t variant = 0;  // 0..3, constant over 27 m patches
};
struct CanopySpot {
  float x = 0.0f;
  float z = 0.0f;
  std::uint8_t tint = 0;  // 1 under a saffron crown, 0 under a copper one
};

struct LifePlacements {
  std::vector<Spot> clump_spots;   // beside seeds, along the water's edge, around the halo; 14 m off the start
  std::vector<Spot> start_ring;    // up to 8 on a 4.3 m ring around the start point
  std::vector<MeadowSpot> meadow_spots;
  std::vector<Spot> trunk_spots;   // beside about 35 % of the standing trunks
  std::vector<CanopySpot> canopy_spots;
};

// The five spot lists (`LifePlacements`) of the forest's living features, in their fixed order.
LifePlacements build_placements(const forest::ForestGround& ground);
// The embedded forest's lists, built once on first use from any thread.
const LifePlacements& placements();

}  // namespace maps::forest_life
