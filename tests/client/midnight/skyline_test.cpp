#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/midnight/skyline.h"
#include "client/midnight/windows.h"
#include "engine/render/clusters.h"
#include "game/world/world_entity.h"

namespace midnight::skyline {
namespace {

struct Counts {
  std::uint32_t corridor = 0, far = 0, two_segments = 0, outlined = 0;
};

Counts count_towers() {
  Counts c;
  for (std::uint32_t i = 0; i < tower_count; ++i) {
    const Tower t = tower(i);
    c.corridor += t.corridor;
    c.far += !t.near;
    c.two_segments += t.segments == 2;
    c.outlined += t.outline;
  }
  return c;
}

TEST(Skyline, WholeBuildCounts) {
  const Counts towers = count_towers();
  EXPECT_EQ(towers.corridor, 9u);
  EXPECT_EQ(towers.far, 42u);
  EXPECT_EQ(towers.two_segments, 73u);
  EXPECT_EQ(towers.outlined, 34u);
  const Geometry g = geometry();
  EXPECT_EQ(g.census.window_quads, 12060u);
  EXPECT_EQ(g.census.cyan_strips, 84u);
  EXPECT_EQ(g.census.tapered_boxes, 46u);
  EXPECT_EQ(g.census.masts, 105u);
}

TEST(Skyline, BatchVertexCounts) {
  const Geometry g = geometry();
  const Batches& b = g.batches;
  const struct {
    const char* name;
    const SurfaceBatch& batch;
    std::size_t vertices;
  } cases[] = {
      {"facade 0", b.facades[0], 6456},  {"facade 1", b.facades[1], 5872}, {"facade 2", b.facades[2], 8320},
      {"structure", b.structure, 268248}, {"windows", b.windows, 48240},    {"warm beacons", b.warm_beacons, 1320},
      {"cyan", b.cyan, 8400},             {"red", b.red, 2064},            {"orange", b.orange, 3888},
      {"ring", b.ring, 3456},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.batch.positions.size(), c.vertices) << c.name;
    EXPECT_EQ(c.batch.normals.size(), c.vertices) << c.name;
    EXPECT_EQ(c.batch.uvs.size(), c.vertices) << c.name;
    EXPECT_EQ(c.batch.indices.size(), c.vertices / 4 * 6) << c.name;
  }
}

void expect_segment(const Segment& s, const Segment& want) {
  EXPECT_NEAR(s.x, want.x, 2e-3f);
  EXPECT_NEAR(s.z, want.z, 2e-3f);
  EXPECT_NEAR(s.bottom, want.bottom, 2e-3f);
  EXPECT_NEAR(s.top, want.top, 2e-3f);
  EXPECT_NEAR(s.width, want.width, 2e-3f);
  EXPECT_NEAR(s.depth, want.depth, 2e-3f);
}

TEST(Skyline, TowerZeroStandsLowInTheCorridor) {
  const Tower t = tower(0);
  EXPECT_TRUE(t.corridor);
  EXPECT_FALSE(t.near);
  EXPECT_FALSE(t.outline);
  EXPECT_NEAR(t.radius, 122.12f, 5e-3f);
  EXPECT_FLOAT_EQ(t.height, 48.0f);
  ASSERT_EQ(t.segments, 1u);
  expect_segment(t.segment[0], {146.544f, 0.0f, -38.0f, 10.0f, 5.5999f, 7.1281f});
}

TEST(Skyline, TowerThreeHasTwoSegmentsAndAPyramid) {
  const Tower t = tower(3);
  ASSERT_EQ(t.segments, 2u);
  EXPECT_FALSE(t.corridor);
  expect_segment(t.segment[0], {67.575f, 73.450f, -38.0f, 6.794f, 7.506f, 4.508f});
  expect_segment(t.segment[1], {68.551f, 73.450f, 6.794f, 16.627f, 4.954f, 3.697f});
  EXPECT_EQ(t.index % 4, 3u);  // the pyramid roof of a tower outside the corridor
}

TEST(Skyline, FirstWindowQuad) {
  const Geometry g = geometry();
  const SurfaceBatch& w = g.batches.windows;
  ASSERT_GE(w.positions.size(), 4u);
  const glm::vec3 want[4] = {{143.874f, -37.48f, 3.586f}, {149.214f, -37.48f, 3.586f}, {149.214f, -36.04f, 3.586f}, {143.874f, -36.04f, 3.586f}};
  for (int k = 0; k < 4; ++k) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(w.positions[k][a], want[k][a], 2e-3f) << k << " " << a;
    EXPECT_EQ(w.normals[k], glm::vec3(0, 0, 1));
  }
  EXPECT_NEAR(w.uvs[0].x, -0.0618f, 1e-4f);
  EXPECT_NEAR(w.uvs[1].x, 4.0618f, 1e-4f);
  EXPECT_EQ(w.uvs[0].y, 0.0f);
  EXPECT_EQ(w.uvs[2].y, 1.0f);
  EXPECT_EQ(std::vector<std::uint32_t>(w.indices.begin(), w.indices.begin() + 6), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Skyline, MastSectionsOverlapAndCarryTheBeacon) {
  SurfaceBatch structure, beacons;
  mast(structure, beacons, 1.0f, 2.0f, 10.0f, 8.0f, 0.2f);
  ASSERT_EQ(structure.positions.size(), 4u * 24);
  ASSERT_EQ(beacons.positions.size(), 24u);
  // Each section is 0.25 x 8 + 0.02 high: the -Y face of the first at 10 + 1 - 1.01.
  EXPECT_NEAR(structure.positions[2 * 4].y, 10.0f + 1.0f - 1.01f, 1e-5f);
  EXPECT_NEAR(structure.positions[1 * 24 + 2 * 4].y, 10.0f + 3.0f - 1.01f, 1e-5f);
  // The beacon's middle at base + height + 0.35 edge.
  EXPECT_NEAR(beacons.positions[2 * 4].y, 18.0f + 0.07f - 0.1f, 1e-5f);
}

bool near_side(float extent, float side) { return std::abs(extent - side) < 1e-4f; }

// The structure marks each of its triangles with the coarsest level that draws it: the far levels
// leave out the near towers' floor bands (0.12 high, lying along a face) whole, the ends of the posts
// up the faces and of the masts' sections, and every side a face's beam turns to its wall; the farthest
// leaves out the mullions (the posts between a face's two ends, 0.075 across) too; everything else
// stays, one face's two triangles alike.
TEST(Skyline, TheStructuresFarLevelsLeaveOutTheBandsEndsWallSidesAndMullions) {
  const Geometry g = geometry();
  const SurfaceBatch& s = g.batches.structure;
  const std::vector<std::uint8_t>& levels = g.batches.structure_levels;
  ASSERT_EQ(levels.size(), s.indices.size() / 3);
  std::vector<Segment> segments;  // of every tower
  for (std::uint32_t i = 0; i < tower_count; ++i) {
    const Tower t = tower(i);
    for (std::uint32_t k = 0; k < t.segments; ++k) segments.push_back(t.segment[k]);
  }
  std::size_t bands = 0, posts = 0, mullions = 0, mast_sections = 0, left_out = 0;
  for (std::size_t box = 0; box * 24 < s.positions.size(); ++box) {
    glm::vec3 low(1e9f), high(-1e9f);
    for (std::size_t v = box * 24; v < box * 24 + 24; ++v) {
      low = glm::min(low, s.positions[v]);
      high = glm::max(high, s.positions[v]);
    }
    const glm::vec3 size = high - low, middle = (low + high) * 0.5f;
    const glm::vec2 at(middle.x, middle.z);
    // The segments whose faces the box may stand on (towers may stand close): the one it belongs to among them.
    std::vector<glm::vec2> centres;
    for (const Segment& seg : segments) {
      if (std::abs(at.x - seg.x) < seg.width / 2 + 0.3f && std::abs(at.y - seg.z) < seg.depth / 2 + 0.3f) centres.emplace_back(seg.x, seg.z);
    }
    const bool band = std::abs(size.y - 0.12f) < 1e-3f && std::max(size.x, size.z) > 1.0f;
    // A post up a face: thin, tall and off its tower's middle (antennas and spires stand on it).
    const bool thin_tall = std::max(size.x, size.z) < 0.2f && size.y > 1.0f;
    const bool face_post = thin_tall &&
                           !centres.empty() &&
                           std::all_of(centres.begin(), centres.end(), [&](glm::vec2 c) { return glm::length(at - c) > 1.0f; });
    const bool mullion = thin_tall && near_side(std::max(size.x, size.z), 0.075f);  // nothing else is as thin
    // A mast's section: square in plan, one of the four widths (nothing else in the structure is so).
    constexpr float kMastWidths[] = {0.32f, 0.256f, 0.192f, 0.128f};
    const bool mast_section = size.y > 1.0f && near_side(size.x, size.z) &&
                              std::any_of(std::begin(kMastWidths), std::end(kMastWidths), [&](float w) { return near_side(size.x, w); });
    bands += band;
    posts += face_post;
    mullions += mullion;
    mast_sections += mast_section;
    std::size_t near = 0, middle_level = 0;
    for (std::size_t t = box * 12; t < box * 12 + 12; ++t) {
      ASSERT_TRUE(levels[t] == 0 || levels[t] == 1 || levels[t] == render::kCoarserLevels) << "box " << box;
      middle_level += levels[t] == 1;
      if (levels[t] != 0) continue;
      ++near;
      if (band) continue;
      const glm::vec3 n = s.normals[s.indices[3 * t]];
      const bool end = (thin_tall || mast_section) && std::abs(n.y) > 0.99f;
      const bool to_wall = std::abs(n.y) < 1e-3f && std::any_of(centres.begin(), centres.end(), [&](glm::vec2 c) {
        return glm::dot(glm::vec2(n.x, n.z), c - at) > 0.0f;
      });
      EXPECT_TRUE(end || to_wall) << "box " << box << " triangle " << t;
    }
    left_out += near;
    if (band) EXPECT_EQ(near, 12u) << "box " << box;
    if (face_post) EXPECT_EQ(near, 6u) << "box " << box;
    if (mast_section) EXPECT_EQ(near, 4u) << "box " << box;
    EXPECT_EQ(middle_level, mullion ? 6u : 0u) << "box " << box;
    EXPECT_TRUE(near == 0 || near == 2 || near == 4 || near == 6 || near == 12) << "box " << box;
  }
  // One band under each window of a near tower, and bays - 1 mullions on each face of its segments.
  std::uint32_t near_windows = 0, near_mullions = 0;
  for (std::uint32_t i = 0; i < tower_count; ++i) {
    const Tower t = tower(i);
    if (!t.near) continue;
    for (std::uint32_t k = 0; k < t.segments; ++k) {
      const Segment& seg = t.segment[k];
      const auto count = static_cast<std::uint32_t>((seg.top - seg.bottom) / t.floor_height);
      for (std::uint32_t f = 0; f < count; ++f) {
        const float y = seg.bottom + 1.24f + static_cast<float>(f) * t.floor_height;
        if (y + 0.7f <= seg.top && !(f >= 3 && f % 10 == 0)) near_windows += 4;
      }
      for (const float length : {seg.width, seg.depth, seg.width, seg.depth})
        near_mullions += std::max(static_cast<std::uint32_t>(std::floor(length / 1.28f)), 3u) - 1;
    }
  }
  EXPECT_EQ(bands, near_windows);
  EXPECT_EQ(mullions, near_mullions);
  EXPECT_EQ(mast_sections, 4u * 105u);
  EXPECT_GT(posts, 0u);
  EXPECT_LT(left_out, levels.size());
}

// The facades' far level leaves out the rooftop units' slats (0.07 x 0.045, whole) and nothing else.
TEST(Skyline, TheFacadesFarLevelLeavesOutTheSlats) {
  const Geometry g = geometry();
  std::size_t slats = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const SurfaceBatch& f = g.batches.facades[k];
    const std::vector<std::uint8_t>& levels = g.batches.facade_levels[k];
    ASSERT_EQ(levels.size(), f.indices.size() / 3) << k;
    for (std::size_t t = 0; t < levels.size(); ++t) {
      glm::vec3 low(1e9f), high(-1e9f);
      for (std::size_t c = 0; c < 3; ++c) {
        low = glm::min(low, f.positions[f.indices[3 * t + c]]);
        high = glm::max(high, f.positions[f.indices[3 * t + c]]);
      }
      // A slat's triangle: 0.045 high or flat, 0.07 across X or flat in X (nothing else is as small).
      const glm::vec3 size = high - low;
      const auto either = [](float extent, float side) { return extent < 1e-4f || std::abs(extent - side) < 1e-3f; };
      const bool slat = either(size.y, 0.045f) && either(size.x, 0.07f);
      EXPECT_EQ(levels[t], slat ? 0u : render::kCoarserLevels) << k << " " << t;
      slats += slat;
    }
  }
  EXPECT_EQ(slats, 12u * 9u * 58u);  // twelve triangles, nine slats on each of the 58 near towers
}

bool same_bytes(const SurfaceBatch& a, const SurfaceBatch& b) {
  const auto same = [](const auto& x, const auto& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
  };
  return same(a.positions, b.positions) && same(a.normals, b.normals) && same(a.uvs, b.uvs) && same(a.indices, b.indices);
}

TEST(Skyline, TwoBuildsAreByteEqual) {
  const Geometry a = geometry(), b = geometry();
  for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(same_bytes(a.batches.facades[k], b.batches.facades[k])) << k;
  EXPECT_TRUE(same_bytes(a.batches.structure, b.batches.structure));
  EXPECT_TRUE(same_bytes(a.batches.windows, b.batches.windows));
  EXPECT_TRUE(same_bytes(a.batches.red, b.batches.red));
  EXPECT_TRUE(same_bytes(a.batches.ring, b.batches.ring));
}

// Each mesh comes with its clusters and levels made ahead, as its upload would make them.
TEST(Skyline, BuildSpawnsTenShadowlessEntitiesAndOneWindowSlot) {
  ecs::World world;
  engine::Assets assets;
  const std::size_t materials_before = assets.materials.slots.size();
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    build(commands, assets, make_meshes());
    queue.apply(world);
  }
  EXPECT_EQ(assets.materials.slots.size() - materials_before, 9u);
  std::size_t meshes = 0, slots = 0, levelled = 0;
  world.query<ecs::Entity, const engine::Mesh3d, const world::WorldEntity>().each(
      [&](ecs::Entity e, const engine::Mesh3d& m, const world::WorldEntity&) {
        ++meshes;
        EXPECT_FALSE(m.item.casts_shadows);
        EXPECT_FALSE(m.item.receives_shadows);
        const render::Mesh& mesh = *assets.meshes.get(m.item.mesh);
        ASSERT_TRUE(mesh.made_clusters);
        render::Mesh plain = mesh;
        plain.made_clusters = nullptr;
        const std::optional<render::ClusteredMesh> at_upload = render::upload_clusters(plain);
        ASSERT_TRUE(at_upload);
        EXPECT_EQ(mesh.made_clusters->indices, at_upload->indices);
        EXPECT_EQ(mesh.made_clusters->clusters.size(), at_upload->clusters.size());
        if (!mesh.triangle_levels.empty()) {  // the three facades and the structure
          ++levelled;
          EXPECT_EQ(mesh.triangle_levels.size(), mesh.indices.size() / 3);
          EXPECT_EQ(mesh.lod_distances, (std::vector<float>{60.0f, 80.0f}));
        }
        if (world.get<windows::WindowSlot>(e)) {
          ++slots;
          EXPECT_EQ(assets.meshes.get(m.item.mesh)->positions.size(), 48240u);
        }
      });
  EXPECT_EQ(meshes, 10u);
  EXPECT_EQ(slots, 1u);
  EXPECT_EQ(levelled, 4u);
}

}  // namespace
}  // namespace midnight::skyline
