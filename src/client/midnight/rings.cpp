#include "client/midnight/rings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/render/clusters.h"

namespace midnight {

static_assert(kRingLevels.size() <= render::kCoarserLevels);
static_assert([] {
  for (const RingLevel& l : kRingLevels)
    if (l.tube_segments % 4 != 0 || l.ring_segments == 0 || kRingTubeSegments % l.tube_segments != 0 || kRingSegments % l.ring_segments != 0)
      return false;
  return true;
}());

namespace {

// The torus' quads (ring step i, tube step j) of `ring_step` x `tube_step` of its own, on its own
// vertices, wound as render::torus winds its own.
void append_coarse_torus(std::vector<std::uint32_t>& out, std::uint32_t ring_step, std::uint32_t tube_step) {
  const std::uint32_t row = kRingTubeSegments + 1;
  for (std::uint32_t i = 0; i < kRingSegments; i += ring_step) {
    for (std::uint32_t j = 0; j < kRingTubeSegments; j += tube_step) {
      const std::uint32_t a = i * row + j, b = a + ring_step * row;
      out.insert(out.end(), {a, b, b + tube_step, a, b + tube_step, a + tube_step});
    }
  }
}

// The ring's own triangles as the one cluster its coarser forms are added to.
std::pair<render::ClusteredMesh, render::Cluster> whole_ring_cluster(const render::Mesh& ring, float tube_radius,
                                                                     float ring_radius) {
  render::ClusteredMesh made;
  made.indices = ring.indices;
  render::Cluster cluster;
  cluster.triangles = {0, static_cast<std::uint32_t>(ring.indices.size())};
  cluster.radius = ring_radius + tube_radius;
  return {std::move(made), cluster};
}

// Takes the triangles appended to `made` from `first` on as the cluster's next coarser form, drawn from
// `from` metres on.
void add_form(render::Mesh& ring, render::ClusteredMesh& made, render::Cluster& cluster, std::uint32_t first, float from) {
  cluster.coarser[cluster.coarser_count++] = {first, static_cast<std::uint32_t>(made.indices.size()) - first};
  ring.lod_distances.push_back(from);
}

// One cluster of the torus' own triangles with its coarser forms, made ahead for `ring`.
void set_ring_clusters(render::Mesh& ring, render::ClusteredMesh&& made, const render::Cluster& cluster) {
  made.clusters.push_back(cluster);
  ring.made_clusters = std::make_shared<const render::ClusteredMesh>(std::move(made));
}

// Appends the triangles of `quads` that have a corner outside the upright square prism of half side
// `block_half` round the ring's axis: a triangle with every corner inside lies inside it.
void append_outside(std::vector<std::uint32_t>& out, const std::vector<std::uint32_t>& quads, const render::Mesh& ring,
                    float block_half) {
  const auto outside = [&](std::uint32_t v) {
    const glm::vec3 p = ring.positions[v];
    return std::max(std::abs(p.x), std::abs(p.z)) >= block_half;
  };
  for (std::size_t t = 0; t + 2 < quads.size(); t += 3)
    if (outside(quads[t]) || outside(quads[t + 1]) || outside(quads[t + 2])) out.insert(out.end(), quads.begin() + t, quads.begin() + t + 3);
}

}  // namespace

render::Mesh dome_ring(float tube_radius, float ring_radius) {
  return render::torus(tube_radius, ring_radius, kRingTubeSegments, kRingSegments);
}

void add_ring_levels(render::Mesh& ring, float tube_radius, float ring_radius) {
  auto [made, cluster] = whole_ring_cluster(ring, tube_radius, ring_radius);
  ring.lod_distances.clear();
  for (const RingLevel& level : kRingLevels) {
    const auto first = static_cast<std::uint32_t>(made.indices.size());
    append_coarse_torus(made.indices, kRingSegments / level.ring_segments, kRingTubeSegments / level.tube_segments);
    add_form(ring, made, cluster, first, level.from_tube_radii * tube_radius);
  }
  set_ring_clusters(ring, std::move(made), cluster);
}

void add_outer_half_level(render::Mesh& ring, float tube_radius, float ring_radius) {
  auto [made, cluster] = whole_ring_cluster(ring, tube_radius, ring_radius);
  const auto first = static_cast<std::uint32_t>(made.indices.size());
  const std::uint32_t row = kRingTubeSegments + 1;
  for (std::uint32_t i = 0; i < kRingSegments; ++i) {
    for (std::uint32_t j = 0; j < kRingTubeSegments; ++j) {
      if (j >= kRingTubeSegments / 4 && j < 3 * kRingTubeSegments / 4) continue;  // the inner half
      const std::uint32_t a = i * row + j, b = a + row;
      made.indices.insert(made.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  }
  ring.lod_distances.clear();
  add_form(ring, made, cluster, first, 0.0f);
  set_ring_clusters(ring, std::move(made), cluster);
}

void add_outside_block_levels(render::Mesh& ring, float tube_radius, float ring_radius, float block_half) {
  auto [made, cluster] = whole_ring_cluster(ring, tube_radius, ring_radius);
  ring.lod_distances.clear();
  // The full torus from 0 m, then the first forms of kRingLevels, as many as the engine holds.
  constexpr std::array<RingLevel, 3> forms = {{{kRingTubeSegments, kRingSegments, 0.0f}, kRingLevels[0], kRingLevels[1]}};
  static_assert(forms.size() == render::kCoarserLevels);
  std::vector<std::uint32_t> quads;
  for (const RingLevel& level : forms) {
    quads.clear();
    append_coarse_torus(quads, kRingSegments / level.ring_segments, kRingTubeSegments / level.tube_segments);
    const auto first = static_cast<std::uint32_t>(made.indices.size());
    append_outside(made.indices, quads, ring, block_half);
    add_form(ring, made, cluster, first, level.from_tube_radii * tube_radius);
  }
  set_ring_clusters(ring, std::move(made), cluster);
}

}  // namespace midnight
