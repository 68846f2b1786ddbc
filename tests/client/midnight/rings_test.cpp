#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "client/midnight/build.h"
#include "client/midnight/rings.h"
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
// tube shows only its outer sliver beyond the dome: it keeps the full torus at any distance.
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
    if (!mesh->made_clusters) {
      EXPECT_TRUE(mesh->lod_distances.empty());
      EXPECT_FLOAT_EQ(at.translation.y, 5.48f);
      ++plain;
      return;
    }
    ++levelled;
    const float tube = mesh->lod_distances[0] / kRingLevels[0].from_tube_radii;
    EXPECT_NEAR(tube, at.translation.y < 5.0f ? 0.055f : 0.022f, 1e-6f) << at.translation.y;
  });
  EXPECT_EQ(levelled, 4u * 5u);  // two bronze and three latitude rings a tower
  EXPECT_EQ(plain, 4u);
}

}  // namespace
}  // namespace midnight
