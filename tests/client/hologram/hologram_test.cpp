/*
 * Checks a hologram drawn as thin box-shaped prisms, from one segment up to the spawned entities.
 * push_segment appends 24 vertices and 36 indices per line, the shape helpers and wire_model are
 * built of such segments, and finish_mesh moves the result so that the pivot becomes the origin.
 * Dividing vertex counts by 24 therefore tells how many segments a shape has. The last test
 * follows spawn through the command queue to a parent with two child meshes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/hologram/hologram.h"
#include "engine/ecs/hierarchy.h"
#include "game/world/world_entity.h"

namespace hologram {
namespace {

using geometry::SurfaceBatch;

// Ends that meet (or lie within 0.001) add nothing; anything longer adds one prism.
TEST(HologramSegments, ShortSegmentsAddNothing) {
  // The limit is on the length, not on each axis: the third case moves 0.0005 along two axes,
  // about 0.0007 in all, and still adds nothing.
  const struct {
    glm::vec3 to;
    std::size_t vertices;
  } cases[] = {
      {{1, 2, 3}, 0}, {{1.0009f, 2, 3}, 0}, {{1, 2.0005f, 3.0005f}, 0}, {{1.0011f, 2, 3}, 24}, {{1, 3, 3}, 24},
  };
  for (const auto& c : cases) {
    SurfaceBatch b;
    push_segment(b, {1, 2, 3}, c.to, 0.01f);
    EXPECT_EQ(b.positions.size(), c.vertices) << c.to.x << " " << c.to.y << " " << c.to.z;
    // Six faces with 4 vertices and 6 indices each; an empty batch gives 0 / 24 * 36 = 0.
    EXPECT_EQ(b.indices.size(), c.vertices / 24 * 36);
    EXPECT_EQ(b.normals.size(), b.positions.size());
    EXPECT_EQ(b.uvs.size(), b.positions.size());
  }
}

// Upward: the box unturned; downward: a half turn, so the -X face looks along +X; a slanted segment
// lies along its ends, each face wound to face out.
TEST(HologramSegments, OrientationAlongTheSegment) {
  const struct {
    glm::vec3 from, to;
    glm::vec3 minus_x_normal;
  } cases[] = {
      {{0, 0, 0}, {0, 2, 0}, {-1, 0, 0}},
      {{0, 2, 0}, {0, 0, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SurfaceBatch b;
    push_segment(b, c.from, c.to, 0.1f);
    ASSERT_EQ(b.positions.size(), 24u);
    // Vertex 0 belongs to the box's own -X face. A segment straight down leaves the axis of the
    // half turn open, so this normal pins the choice down to one that flips x.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.normals[0][k], c.minus_x_normal[k], 1e-6f) << c.to.y;
    for (const glm::vec3 p : b.positions) {
      // Width 0.1 puts each side 0.05 off the axis. Both segments run between y = 0 and y = 2, so
      // each vertex lies 1 from the middle at y = 1, with no cap beyond the ends.
      EXPECT_NEAR(std::abs(p.x), 0.05f, 1e-6f);
      EXPECT_NEAR(std::abs(p.y - 1.0f), 1.0f, 1e-6f);
    }
    EXPECT_EQ(b.uvs[2], glm::vec2(1.0f, 1.0f));
  }
  SurfaceBatch slanted;
  // A 3-4-5 triangle: length 5 and direction (0.6, 0.8, 0), which the normal checked below
  // repeats.
  push_segment(slanted, {0, 0, 0}, {3, 4, 0}, 0.02f);
  glm::vec3 sum(0.0f);
  for (const glm::vec3 p : slanted.positions) sum += p;
  // Each of the eight box corners occurs three times, once per adjoining face, so the plain mean
  // is the centre of the box.
  const glm::vec3 middle = sum / 24.0f;
  EXPECT_NEAR(middle.x, 1.5f, 1e-5f);
  EXPECT_NEAR(middle.y, 2.0f, 1e-5f);
  // The +Y face's normal (vertices 12..15) points from `from` to `to`.
  EXPECT_NEAR(slanted.normals[12].x, 0.6f, 1e-6f);
  EXPECT_NEAR(slanted.normals[12].y, 0.8f, 1e-6f);
  for (std::size_t t = 0; t < slanted.indices.size(); t += 3) {
    const glm::vec3 a = slanted.positions[slanted.indices[t]], b = slanted.positions[slanted.indices[t + 1]],
                    c = slanted.positions[slanted.indices[t + 2]];
    // The cross product of a triangle's edges must point the same way as its stored normal, or the
    // face would be turned inward.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), slanted.normals[slanted.indices[t]]), 0.0f) << t / 3;
  }
}

TEST(HologramShapes, SegmentCountsOfHelpersAndModel) {
  // Holds just for batches made wholly of push_segment prisms.
  const auto segments = [](const SurfaceBatch& b) { return b.positions.size() / 24; };
  SurfaceBatch beacon, arch, ring;
  push_beacon_frame(beacon, 0.5f, -0.5f);
  push_arch(arch, 0.31f);
  push_ring(ring, {0, 4.25f, 0}, 0.64f, 0.42f, 0.014f);
  EXPECT_EQ(segments(beacon), 12u);
  EXPECT_EQ(segments(arch), 10u);
  EXPECT_EQ(segments(ring), 24u);
  // The arch tops out at 4.77 + 0.25 in its middle (between segments 4 and 5).
  EXPECT_NEAR(arch.positions[4 * 24 + 12].y, 5.02f, 0.02f);
  const WireModel model = wire_model();
  EXPECT_EQ(segments(model.bright), 240u);
  EXPECT_EQ(segments(model.faint), 164u);
}

TEST(HologramShapes, FinishedAboutThePivot) {
  SurfaceBatch b;
  // The segment starts at the pivot height 4.25 and is 1 long, so after the shift it must run from
  // 0 to 1.
  push_segment(b, {0, 4.25f, 0}, {0, 5.25f, 0}, 0.02f);
  const render::Mesh mesh = finish_mesh(std::move(b));
  ASSERT_EQ(mesh.positions.size(), 24u);
  EXPECT_EQ(mesh.indices.size(), 36u);
  EXPECT_TRUE(mesh.tangents.empty());
  // Start values far outside the mesh, so that the first vertex replaces both.
  float low = 1e9f, high = -1e9f;
  for (const glm::vec3 p : mesh.positions) low = std::min(low, p.y), high = std::max(high, p.y);
  EXPECT_NEAR(low, 0.0f, 1e-6f);
  EXPECT_NEAR(high, 1.0f, 1e-6f);
}

TEST(HologramShapes, ParentAtThePivotWithTwoUnshadowedLineMeshes) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  spawn(commands, assets, {}, {});
  // Spawning just records commands; without this step the queries below would find no entities.
  queue.apply(world);
  std::size_t parents = 0;
  world.query<const Hologram, const world::WorldEntity, const math::Transform, const ecs::Children>().each(
      [&](const Hologram&, const world::WorldEntity&, const math::Transform& at, const ecs::Children& c) {
        ++parents;
        EXPECT_EQ(at.translation, glm::vec3(0.0f, 4.25f, 0.0f));
        EXPECT_EQ(at.scale, glm::vec3(2.38f));
        EXPECT_EQ(c.list.size(), 2u);
      });
  EXPECT_EQ(parents, 1u);
  std::vector<std::size_t> vertices;
  // Asking for a Parent limits the query to the child meshes of the hologram.
  world.query<const engine::Mesh3d, const ecs::Parent>().each([&](const engine::Mesh3d& m, const ecs::Parent&) {
    EXPECT_FALSE(m.item.casts_shadows);
    vertices.push_back(assets.meshes.get(m.item.mesh)->positions.size());
  });
  // The order counts too: the bright mesh with 240 segments comes before the faint one with 164.
  EXPECT_EQ(vertices, (std::vector<std::size_t>{240 * 24, 164 * 24}));
}

}  // namespace
}  // namespace hologram
