#pragma once

// The tower domes' rings: tori whose tubes are a few centimetres thick, so that a few metres off their
// 24 tube segments are far finer than a pixel. Each ring is drawn coarser with distance: its own
// 24 x 32 torus near by, then tubes of fewer segments on the same vertices (every coarser tube's
// corners are corners of the full one, so the ring keeps its place, normals and texture), the distance
// of each step proportional to the tube's radius: a thinner tube turns coarser nearer.

#include <array>
#include <cstdint>

#include "engine/render/mesh.h"

namespace midnight {

// One coarser form of a ring: its segments round the tube and round the ring (each a divisor of the full
// torus' own), and from how many tube radii off (metres from the ring's sphere) it is drawn. At these
// distances the coarser tube's outline strays from the round one by at most a quarter of a pixel at
// 960 x 540 in the game's open view. The tube keeps a multiple of four segments, so that it has corners
// straight up and down: seen from the side, as the plaza sees the rings, it is as thick as the round one.
struct RingLevel {
  std::uint32_t tube_segments;
  std::uint32_t ring_segments;
  float from_tube_radii;
};
inline constexpr std::uint32_t kRingTubeSegments = 24;
inline constexpr std::uint32_t kRingSegments = 32;
inline constexpr std::array<RingLevel, 3> kRingLevels = {{{12, 32, 50.0f}, {8, 32, 110.0f}, {4, 32, 840.0f}}};

// render::torus(tube_radius, ring_radius, kRingTubeSegments, kRingSegments) as it is.
render::Mesh dome_ring(float tube_radius, float ring_radius);

// Gives a torus made by dome_ring (its texture coordinates and tangents changed or not, its vertices and
// triangles as made) the coarser forms of kRingLevels and their distances, made ahead as its clusters.
// Called last: whoever changes its vertices or triangles afterwards drops them.
void add_ring_levels(render::Mesh& ring, float tube_radius, float ring_radius);

// Gives a torus made by dome_ring (its texture coordinates and tangents changed or not, its vertices and
// triangles as made) one coarser form, drawn from 0 m on: the full torus without the inner half of its
// tube (the quads between a quarter and three quarters round it, nearer the axis than the ring's
// radius), made ahead as its clusters. For a ring that girds a dome of a larger radius there, which
// hides that half from every view outside it; the outer half keeps every segment. Called last, like
// add_ring_levels.
void add_outer_half_level(render::Mesh& ring, float tube_radius, float ring_radius);

// Gives a torus made by dome_ring (its texture coordinates and tangents changed or not, its vertices and
// triangles as made) the forms of a ring girding an upright block of square section, half side
// `block_half`, centred on the ring's axis and wrapping its whole tube: the full torus from 0 m on, then
// the first two forms of kRingLevels from their distances, each without the triangles wholly inside
// the block, which hides them from every view outside it (the block is convex, so a triangle whose
// corners are all inside is too). The coarsest form of kRingLevels is not drawn: the engine holds no
// more levels, and far off the second one keeps few triangles. Made ahead as its clusters; called last,
// like add_ring_levels.
void add_outside_block_levels(render::Mesh& ring, float tube_radius, float ring_radius, float block_half);

}  // namespace midnight
