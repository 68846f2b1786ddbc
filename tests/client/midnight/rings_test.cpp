#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "client/midnight/build.h"
#include "client/midnight/rings.h"
#include "client/midnight/towers.h"
#include "engine/render/clusters.h"

namespace midnight {
namespace {

// The distance of a point from the ring's circle (radius `ring` in the XZ plane): on the tube, the
// tube's radius.
float off_circle(glm::vec3 p, float ring) {
  return glm::length(glm::vec2(glm::length(glm::vec2(p.x, p.z)) - ring, p.y));
}

// The dome's rings: the base ring and a latitude ring.
struct RingCase {
  float tube, ring;
};
constexpr RingCase kRings[] = {{0.055f, 2.965f}, {0.022f, 2.9435f}};

TEST(DomeRings, TheFullLevelIsTheWholeTorus) {
  for (const RingCase& c : kRings) {
    render::Mesh mesh = dome_ring(c.tube, c.ring);
    const render::Mesh plain = render::torus(c.tube, c.ring, 24, 32);
    add_ring_levels(mesh, c.tube, c.ring);
    EXPECT_EQ(mesh.positions, plain.positions);
    EXPECT_EQ(mesh.indices, plain.indices);
    ASSERT_TRUE(mesh.made_clusters);
    const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(mesh);
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->clusters.size(), 1u);  // the upload takes the levels made here
    EXPECT_EQ(uploaded->indices, mesh.made_clusters->indices);
    const render::Cluster& one = uploaded->clusters[0];
    EXPECT_EQ(one.triangles.count, 24u * 32u * 6u);
    EXPECT_TRUE(std::equal(mesh.indices.begin(), mesh.indices.end(), uploaded->indices.begin() + one.triangles.first));
    for (const glm::vec3& p : mesh.positions) EXPECT_LE(glm::length(p), one.radius + 1e-5f);
  }
}

// Each coarser level: its segments' triangles on the torus' own vertices, every corner on the tube,
// facing out of it as the full torus does, from its share of tube radii on.
TEST(DomeRings, CoarserLevelsAreFewerSegmentsOfTheSameTube) {
  for (const RingCase& c : kRings) {
    render::Mesh mesh = dome_ring(c.tube, c.ring);
    add_ring_levels(mesh, c.tube, c.ring);
    const render::ClusteredMesh& made = *mesh.made_clusters;
    const render::Cluster& one = made.clusters[0];
    ASSERT_EQ(one.coarser_count, kRingLevels.size());
    ASSERT_EQ(mesh.lod_distances.size(), kRingLevels.size());
    for (std::size_t k = 0; k < kRingLevels.size(); ++k) {
      const RingLevel& level = kRingLevels[k];
      EXPECT_FLOAT_EQ(mesh.lod_distances[k], level.from_tube_radii * c.tube);
      if (k > 0) EXPECT_GT(mesh.lod_distances[k], mesh.lod_distances[k - 1]);
      const render::IndexRange& r = one.coarser[k];
      EXPECT_EQ(r.count, 6 * level.tube_segments * level.ring_segments) << k;
      for (std::uint32_t i = r.first; i < r.first + r.count; i += 3) {
        const glm::vec3 a = mesh.positions[made.indices[i]], b = mesh.positions[made.indices[i + 1]],
                        d = mesh.positions[made.indices[i + 2]];
        for (const glm::vec3 p : {a, b, d}) EXPECT_NEAR(off_circle(p, c.ring), c.tube, 1e-5f);
        const glm::vec3 middle = (a + b + d) / 3.0f;
        const glm::vec3 axis = c.ring * glm::normalize(glm::vec3(middle.x, 0.0f, middle.z));
        EXPECT_GT(glm::dot(glm::cross(b - a, d - a), middle - axis), 0.0f) << k << " " << i / 3;
      }
    }
  }
}

// The built towers draw their rings with these levels (the base ring's tube is thicker, so it stays
// finer farther out than the latitude rings'), but for the glowing base ring on the dome's foot, whose
// tube shows only its outer sliver beyond the dome: it keeps the full tube's outer half at any distance.
TEST(DomeRings, TheTowersRingsCarryTheirLevels) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  build(commands, assets);
  queue.apply(app.world());
  std::size_t levelled = 0, plain = 0;
  app.world().query<const engine::Mesh3d, const math::Transform>().each([&](const engine::Mesh3d& m, const math::Transform& at) {
    const render::Mesh* mesh = assets.meshes.get(m.item.mesh);
    if (mesh->positions.size() != 25u * 33u) return;
    ASSERT_TRUE(mesh->made_clusters);
    if (mesh->lod_distances == std::vector<float>{0.0f}) {
      EXPECT_FLOAT_EQ(at.translation.y, 5.48f);
      ++plain;
      return;
    }
    ++levelled;
    const bool bronze = at.translation.y < 5.0f;
    // The bronze rings' first form, their whole torus outside the block, stands from 0 m.
    if (bronze) EXPECT_FLOAT_EQ(mesh->lod_distances[0], 0.0f);
    const float tube = mesh->lod_distances[bronze ? 1 : 0] / kRingLevels[0].from_tube_radii;
    EXPECT_NEAR(tube, bronze ? 0.055f : 0.022f, 1e-6f) << at.translation.y;
  });
  EXPECT_EQ(levelled, 4u * 5u);  // two bronze and three latitude rings a tower
  EXPECT_EQ(plain, 4u);
}

// A bronze ring's forms, drawn from 0 m, then from the first two distances of kRingLevels: the full torus
// and the first two coarser forms of add_ring_levels, each without the triangles whose corners all lie
// inside the tower block (the square prism round the ring's axis), keeping every other one, as that
// form winds it.
TEST(DomeRings, TheBronzeRingsLeaveOutOnlyWhatTheirTowerBlockHides) {
  constexpr float kTube = 0.055f, kRadius = 2.965f, kHalf = 0.5f * kTowerBlock.x;
  render::Mesh ring = dome_ring(kTube, kRadius);
  const render::Mesh plain = ring;
  render::Mesh levelled = ring;
  add_ring_levels(levelled, kTube, kRadius);
  add_outside_block_levels(ring, kTube, kRadius, kHalf);
  EXPECT_EQ(ring.positions, plain.positions);
  EXPECT_EQ(ring.indices, plain.indices);
  EXPECT_EQ(ring.lod_distances, (std::vector<float>{0.0f, levelled.lod_distances[0], levelled.lod_distances[1]}));
  const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(ring);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->clusters.size(), 1u);
  EXPECT_EQ(uploaded->indices, ring.made_clusters->indices);
  const render::Cluster& one = uploaded->clusters[0];
  EXPECT_EQ(one.triangles.count, 24u * 32u * 6u);
  ASSERT_EQ(one.coarser_count, 3u);
  const render::ClusteredMesh& forms = *levelled.made_clusters;
  const auto triangles = [](const std::vector<std::uint32_t>& indices, const render::IndexRange& r) {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (std::uint32_t k = r.first; k < r.first + r.count; k += 3) out.push_back({indices[k], indices[k + 1], indices[k + 2]});
    return out;
  };
  const auto inside = [&](std::uint32_t v) {
    const glm::vec3 p = plain.positions[v];
    return std::abs(p.x) < kHalf && std::abs(p.z) < kHalf;
  };
  for (std::uint32_t k = 0; k < 3; ++k) {
    const auto full = triangles(forms.indices, render::cluster_level(forms.clusters[0], k));
    const auto kept = triangles(uploaded->indices, one.coarser[k]);
    std::vector<std::array<std::uint32_t, 3>> want;
    for (const auto& t : full)
      if (!inside(t[0]) || !inside(t[1]) || !inside(t[2])) want.push_back(t);
    EXPECT_EQ(kept, want) << k;
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), full.size() / 8) << k;  // only the slivers out of the faces' middles
  }
}

// Whether `p` lies inside the convex mesh (every face's plane, its normal by its winding, has it behind)
// by at least `margin`.
bool inside_convex(const render::Mesh& mesh, glm::vec3 p, float margin) {
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const glm::vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]], c = mesh.positions[mesh.indices[t + 2]];
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    if (glm::dot(p - a, n) > -margin) return false;
  }
  return true;
}

// The glowing base ring's one coarser form, drawn from 0 m on, is the full torus without the inner half
// of its tube, whole quads as the torus winds them: every quad it leaves out lies wholly inside the
// tower's faceted dome, so no view from outside the dome sees it.
TEST(DomeRings, TheGlowingRingLeavesOutOnlyTheHalfInsideItsDome) {
  constexpr float kTube = 0.055f, kRadius = 2.965f, kHeight = 5.48f;
  render::Mesh dome = *render::icosphere(1.0f, 5);
  for (glm::vec3& p : dome.positions) p = p * kDomeScale + glm::vec3(0.0f, kDomeHeight, 0.0f);
  render::Mesh ring = dome_ring(kTube, kRadius);
  const render::Mesh plain = ring;
  add_outer_half_level(ring, kTube, kRadius);
  EXPECT_EQ(ring.positions, plain.positions);
  EXPECT_EQ(ring.indices, plain.indices);
  EXPECT_EQ(ring.lod_distances, std::vector<float>{0.0f});
  const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(ring);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->clusters.size(), 1u);
  EXPECT_EQ(uploaded->indices, ring.made_clusters->indices);
  const render::Cluster& one = uploaded->clusters[0];
  ASSERT_EQ(one.coarser_count, 1u);
  EXPECT_EQ(one.triangles.count, 24u * 32u * 6u);
  const render::IndexRange& outer = one.coarser[0];
  EXPECT_EQ(outer.count, 12u * 32u * 6u);
  // The full torus' quads, each kept whole (its two triangles as the torus winds them) or left out.
  std::vector<std::array<std::uint32_t, 6>> kept;
  for (std::uint32_t k = outer.first; k < outer.first + outer.count; k += 6) {
    kept.push_back({uploaded->indices[k], uploaded->indices[k + 1], uploaded->indices[k + 2], uploaded->indices[k + 3],
                    uploaded->indices[k + 4], uploaded->indices[k + 5]});
  }
  std::size_t left_out = 0;
  for (std::size_t q = 0; q < plain.indices.size(); q += 6) {
    const std::array<std::uint32_t, 6> quad = {plain.indices[q],     plain.indices[q + 1], plain.indices[q + 2],
                                               plain.indices[q + 3], plain.indices[q + 4], plain.indices[q + 5]};
    const bool keeps = std::find(kept.begin(), kept.end(), quad) != kept.end();
    bool all_inside = true;
    for (const std::uint32_t v : quad)
      all_inside = all_inside && inside_convex(dome, plain.positions[v] + glm::vec3(0.0f, kHeight, 0.0f), 0.005f);
    EXPECT_TRUE(keeps || all_inside) << "quad " << q / 6;
    left_out += !keeps;
  }
  EXPECT_EQ(left_out, 12u * 32u);
}

}  // namespace
}  // namespace midnight
