#pragma once

// The forest's ground-standing obstacle test and the five spot lists of its small living features,
// built once from the manifest, the height grid, the coarse obstacle buckets and the grass mask.

#include <cstdint>
#include <vector>

#include "client/maps/forest_pieces.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_manifest.h"

namespace maps::forest_life {

// A float converted to a 32-bit integer with saturation, not-a-number giving 0.
std::int32_t saturating_i32(float v);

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

// Whether the name begins with the amber seed's mesh name.
bool is_seed_mesh(const std::string& name);

}  // namespace maps::forest

namespace maps::forest_life {

// The five spot lists (`LifePlacements`) of the forest's living features, in their fixed order.
LifePlacements build_placements(const forest::ForestGround& ground);
// The embedded forest's lists, built once on first use from any thread.
const LifePlacements& placements();

}  // namespace maps::forest_life
