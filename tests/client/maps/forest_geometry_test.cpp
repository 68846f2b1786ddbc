#include "client/maps/forest_geometry.h"
#include "client/maps/forest_life.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/render/clusters.h"
#include "game/maps/forest_ground.h"

namespace {

using maps::forest_life::MeshBuffers;
using maps::forest_life::ProfilePoint;

TEST(ForestHash, KnownValuesAndUnitRange) {
  EXPECT_EQ(maps::forest_life::forest_hash(1, 0), 0x205F0435u);
  EXPECT_NE(maps::forest_life::forest_hash(1, 0), maps::forest_life::forest_hash(1, 1));
  EXPECT_NE(maps::forest_life::forest_hash(0, 0), maps::forest_life::forest_hash(1, 0));
  for (std::uint32_t n = 0; n < 2000; ++n) {
    const float u = maps::forest_life::forest_unit(n, 7);
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(u, static_cast<float>(maps::forest_life::forest_hash(n, 7) >> 8) / 16777216.0f);
  }
}

TEST(ForestHash, NoiseMeetsTheCornersAndStaysInRange) {
  // At an integer point the noise is that corner's unit value.
  const auto corner = [](std::int32_t i, std::int32_t k) {
    return maps::forest_life::forest_unit((static_cast<std::uint32_t>(i) * 73856093u) ^ (static_cast<std::uint32_t>(k) * 19349663u), 63);
  };
  EXPECT_FLOAT_EQ(maps::forest_life::forest_noise(3.0f, -2.0f, 63), corner(3, -2));
  EXPECT_FLOAT_EQ(maps::forest_life::forest_noise(-7.0f, 11.0f, 63), corner(-7, 11));
  for (int i = 0; i < 500; ++i) {
    const float v = maps::forest_life::forest_noise(i * 0.37f - 90.0f, i * 0.61f - 40.0f, 91);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
}

TEST(ForestChunks, PointsFallInTheirChunks) {
  struct Case {
    float x, z;
    std::int32_t cx, cz;
  };
  const Case cases[] = {{-200, -200, 0, 0}, {199.9f, 0, 24, 12}, {200, 0, 25, 12}, {-184, -184, 1, 1},
                        {-184.001f, 0, 0, 12}, {NAN, NAN, 0, 0}, {1e30f, -1e30f, INT32_MAX, INT32_MIN}};
  for (const Case& c : cases) {
    const auto key = maps::forest_life::chunk_of(c.x, c.z);
    EXPECT_EQ(key.first, c.cx) << c.x;
    EXPECT_EQ(key.second, c.cz) << c.z;
  }
  maps::forest_life::ChunkMap chunks;
  MeshBuffers& b = maps::forest_life::chunk_buffers(chunks, -200, -200);
  EXPECT_EQ(b.origin, glm::vec3(-192, 0, -192));
  b.positions.emplace_back(1, 2, 3);
  EXPECT_EQ(&maps::forest_life::chunk_buffers(chunks, -190, -199), &b);  // the same chunk: no new buffers
  EXPECT_EQ(maps::forest_life::chunk_buffers(chunks, 199.9f, 0).origin, glm::vec3(192, 0, 0));
  EXPECT_EQ(chunks.size(), 2u);
}

TEST(ForestPolygon, FacesUpWhateverItsWinding) {
  struct Case {
    std::vector<glm::vec3> points;
    glm::vec3 normal;
    std::vector<std::uint32_t> indices;
  };
  const Case cases[] = {
      // Counter-clockwise seen from above (normal up): kept.
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 0}, {0, 1, 2}},
      // Clockwise seen from above: flipped, normal up.
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}, {0, 2, 1}},
      // Collinear: straight up, unflipped.
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 0}, {0, 1, 2}},
      // Vertical (m.y exactly 0): its own normal and order.
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, {0, 1, 2}},
      // A quad takes its normal from the last point; two triangles of a fan.
      {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 0}, {0, 1, 2, 0, 2, 3}},
      // Two points: the vertices, no triangle.
      {{{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    MeshBuffers b;
    b.origin = {10, 0, 10};
    b.positions.emplace_back(0, 0, 0);  // one vertex already there: indices count from it
    b.normals.emplace_back(0, 1, 0);
    b.colours.emplace_back(1, 1, 1, 1);
    maps::forest_life::polygon_into(b, c.points, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_EQ(b.positions.size(), c.points.size() + 1);
    EXPECT_EQ(b.positions[1], c.points[0] - b.origin);
    for (std::size_t i = 1; i < b.normals.size(); ++i) EXPECT_EQ(b.normals[i], c.normal);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i : c.indices) expected.push_back(i + 1);
    EXPECT_EQ(b.indices, expected);
  }
}

TEST(ForestRevolve, CountsNormalsAndOrientation) {
  const std::array<ProfilePoint, 2> tube{ProfilePoint(0, 1), ProfilePoint(1, 1)};
  for (const std::uint32_t segments : {2u, 3u, 6u}) {
    for (const std::size_t points : {2u, 3u, 5u}) {
      std::vector<ProfilePoint> profile;
      for (std::size_t i = 0; i < points; ++i) profile.emplace_back(static_cast<float>(i), 0.5f);
      MeshBuffers b;
      maps::forest_life::revolve_into(b, {0, 0, 0}, {0, 1, 0}, profile, segments, false, 0, {1, 1, 1, 1});
      EXPECT_EQ(b.positions.size(), points * segments);
      EXPECT_EQ(b.indices.size(), 6 * segments * (points - 1));
      for (std::uint32_t i : b.indices) EXPECT_LT(i, b.positions.size());
    }
  }
  // Up the y axis: a cylinder whose normals are its radial directions, ring 0 at the origin; the first
  // vertex's direction is (-sin 0, 0, -cos 0).
  MeshBuffers up;
  maps::forest_life::revolve_into(up, {0, 0, 0}, {0, 1, 0}, tube, 8, false, 0, {1, 1, 1, 1});
  EXPECT_NEAR(up.positions[0].z, -1.0f, 1e-6f);
  EXPECT_NEAR(up.positions[8].y, 1.0f, 1e-6f);
  for (std::size_t i = 0; i < up.positions.size(); ++i) {
    const glm::vec3 radial(up.positions[i].x, 0, up.positions[i].z);
    EXPECT_NEAR(glm::length(up.normals[i] - radial), 0.0f, 1e-5f);
  }
  // Each triangle's winding faces outward: its geometric normal agrees with the radial direction.
  for (std::size_t t = 0; t < up.indices.size(); t += 3) {
    const glm::vec3 a = up.positions[up.indices[t]], b = up.positions[up.indices[t + 1]], c = up.positions[up.indices[t + 2]];
    const glm::vec3 centre = (a + b + c) / 3.0f;
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), glm::vec3(centre.x, 0, centre.z)), 0.0f);
  }
  // Down the axis: it hangs below its origin.
  MeshBuffers down;
  maps::forest_life::revolve_into(down, {0, 5, 0}, {0, -1, 0}, tube, 4, false, 0, {1, 1, 1, 1});
  EXPECT_NEAR(down.positions[4].y, 4.0f, 1e-6f);
  EXPECT_NEAR(down.positions[0].z, 1.0f, 1e-6f);
  // Neighbours that coincide: no slope, the axis as normal.
  const std::array<ProfilePoint, 3> flat{ProfilePoint(0, 1), ProfilePoint(1, 2), ProfilePoint(0, 1)};
  MeshBuffers still;
  maps::forest_life::revolve_into(still, {0, 0, 0}, {0, 1, 0}, flat, 4, false, 0, {1, 1, 1, 1});
  EXPECT_EQ(still.normals[4], glm::vec3(0, 1, 0));
}

TEST(ForestRevolve, DegenerateSegmentCounts) {
  const std::array<ProfilePoint, 2> tube{ProfilePoint(0, 1), ProfilePoint(1, 1)};
  MeshBuffers none;
  maps::forest_life::revolve_into(none, {0, 0, 0}, {0, 1, 0}, tube, 0, false, 0, {1, 1, 1, 1});
  EXPECT_TRUE(none.positions.empty());
  EXPECT_TRUE(none.indices.empty());
  MeshBuffers one;
  maps::forest_life::revolve_into(one, {0, 0, 0}, {0, 1, 0}, tube, 1, false, 0, {1, 1, 1, 1});
  EXPECT_EQ(one.indices, (std::vector<std::uint32_t>{0, 0, 1, 0, 1, 1}));
  MeshBuffers single;
  maps::forest_life::revolve_into(single, {0, 0, 0}, {0, 1, 0}, std::span(tube).first(1), 5, false, 0, {1, 1, 1, 1});
  EXPECT_EQ(single.positions.size(), 5u);
  EXPECT_TRUE(single.indices.empty());
}

TEST(ForestRevolve, JitterIsFixedBySeedAndBounded) {
  const std::array<ProfilePoint, 3> profile{ProfilePoint(0, 1), ProfilePoint(0.5f, 1), ProfilePoint(1, 1)};
  const auto radii = [&](bool jitter, std::uint32_t seed) {
    MeshBuffers b;
    maps::forest_life::revolve_into(b, {0, 0, 0}, {0, 1, 0}, profile, 7, jitter, seed, {1, 1, 1, 1});
    std::vector<float> r;
    for (const glm::vec3& p : b.positions) r.push_back(std::hypot(p.x, p.z));
    return r;
  };
  EXPECT_EQ(radii(false, 1), radii(false, 99));
  EXPECT_EQ(radii(true, 5), radii(true, 5));
  EXPECT_NE(radii(true, 5), radii(true, 6));
  for (float r : radii(true, 5)) {
    EXPECT_GE(r, 0.8f - 1e-5f);
    EXPECT_LE(r, 1.2f + 1e-5f);
  }
}

TEST(ForestLathe, EllipsesFallbacksAndCounts) {
  const std::array<ProfilePoint, 3> profile{ProfilePoint(0, 1), ProfilePoint(1, 1), ProfilePoint(2, 1)};
  MeshBuffers b;
  b.origin = {1, 0, 1};
  maps::forest_trails::lathe_into(b, {1, 0, 1}, {0, 1, 0}, {1, 0, 0}, {2.0f, 0.5f}, profile, 6, 0.0f, 3,
                                  maps::forest::fixed_colour, {0.2f, 0.3f, 0.4f, 1});
  EXPECT_EQ(b.positions.size(), 18u);
  EXPECT_EQ(b.indices.size(), 6u * 6u * 2u);
  EXPECT_NEAR(b.positions[0].x, 2.0f, 1e-6f);  // along the reference: radius x a
  for (const glm::vec4& c : b.colours) EXPECT_EQ(c, glm::vec4(0.2f, 0.3f, 0.4f, 1));
  // Without jitter and a = b the ring is a circle and its normals are radial.
  MeshBuffers circle;
  maps::forest_trails::lathe_into(circle, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}, profile, 8, 0.0f, 0,
                                  maps::forest::fixed_colour, {1, 1, 1, 1});
  for (std::size_t i = 0; i < circle.positions.size(); ++i) {
    EXPECT_NEAR(std::hypot(circle.positions[i].x, circle.positions[i].z), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(circle.normals[i] - glm::vec3(circle.positions[i].x, 0, circle.positions[i].z)), 0.0f, 1e-5f);
  }
  // A reference along the axis: the axis's own basis, still closed and outward.
  MeshBuffers parallel;
  maps::forest_trails::lathe_into(parallel, {0, 0, 0}, {0, 1, 0}, {0, 3, 0}, {}, profile, 5, 0.1f, 0,
                                  maps::forest::fixed_colour, {1, 1, 1, 1});
  ASSERT_EQ(parallel.positions.size(), 15u);
  for (const glm::vec3& p : parallel.positions) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  for (std::size_t t = 0; t < parallel.indices.size(); t += 3) {
    const glm::vec3 p0 = parallel.positions[parallel.indices[t]], p1 = parallel.positions[parallel.indices[t + 1]],
                    p2 = parallel.positions[parallel.indices[t + 2]];
    const glm::vec3 centre = (p0 + p1 + p2) / 3.0f;
    EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), glm::vec3(centre.x, 0, centre.z)), 0.0f);
  }
  // Coinciding neighbours: the axis as normal.
  const std::array<ProfilePoint, 3> fold{ProfilePoint(0, 1), ProfilePoint(1, 2), ProfilePoint(0, 1)};
  MeshBuffers folded;
  maps::forest_trails::lathe_into(folded, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {}, fold, 4, 0.0f, 0,
                                  maps::forest::fixed_colour, {1, 1, 1, 1});
  EXPECT_EQ(folded.normals[4], glm::vec3(0, 1, 0));
}

TEST(ForestPostColour, FootDarkensAndMossFollowsTheNormal) {
  const glm::vec3 base(0.4f, 0.3f, 0.2f);
  const float x = 3.3f, z = -7.1f, g = maps::forest_life::ground_height(x, z);
  const glm::vec4 high = maps::forest_trails::post_colour(base, 0.0f, {x, g + 0.1f, z});
  EXPECT_EQ(high.a, 1.0f);
  // The foot: the same wood at the ground line is darker by the foot factor alone (the noise terms move
  // with y too, so compare against a point whose streak and patch are computed the same way).
  for (float y : {g - 0.5f, g, g + 0.05f}) {
    const glm::vec4 low = maps::forest_trails::post_colour(base, 0.0f, {x, y, z});
    EXPECT_LE(low.r, base.r + 1e-6f);
  }
  // moss_by_normal is post_colour with the normal's y as the moss.
  const glm::vec3 at(x, g + 0.5f, z);
  EXPECT_EQ(maps::forest::moss_by_normal(glm::vec4(base, 1), at, {0, 1, 0}), maps::forest_trails::post_colour(base, 1.0f, at));
  EXPECT_EQ(maps::forest::moss_by_normal(glm::vec4(base, 1), at, {0, -1, 0}), maps::forest_trails::post_colour(base, 0.0f, at));
  EXPECT_EQ(maps::forest::fixed_colour({1, 2, 3, 4}, at, {0, 1, 0}), glm::vec4(1, 2, 3, 4));
  EXPECT_FLOAT_EQ(0.55f + 0.45f * maps::forest_life::smoothstep(0.2f), 0.5968f);
}

TEST(ForestGround, ClampsToTheGridButKeepsThePoint) {
  const glm::vec3 p = maps::forest_life::ground_point(250, 0);
  EXPECT_EQ(p.x, 250.0f);
  EXPECT_EQ(p.y, maps::forest::terrain_height(199.5f, 0));
  const auto wet = maps::forest_life::is_wet(12.5f, 40.0f);
  EXPECT_EQ(wet.height, maps::forest_life::ground_height(12.5f, 40.0f));
  EXPECT_EQ(wet.wet, wet.height < 0.06f);
}

TEST(ForestBuffers, BecomeAColouredMesh) {
  MeshBuffers b;
  maps::forest_life::polygon_into(b, std::array<glm::vec3, 3>{glm::vec3(0, 0, 0), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0)},
                                  {1, 0, 0, 1});
  const render::Mesh mesh = maps::forest_life::buffers_into_mesh(std::move(b));
  EXPECT_EQ(mesh.positions.size(), 3u);
  EXPECT_EQ(mesh.normals.size(), 3u);
  EXPECT_EQ(mesh.colors.size(), 3u);
  EXPECT_TRUE(mesh.uv0.empty());
  EXPECT_TRUE(mesh.render_only);
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

// A mesh of `pieces` separate strips of two triangles (one strip's second quad starts on the first's
// own copy of a vertex, joined by place only when `split_copies`), along x.
render::Mesh strips(std::uint32_t pieces, bool split_copies) {
  render::Mesh mesh;
  for (std::uint32_t k = 0; k < pieces; ++k) {
    const float x = 2.0f * static_cast<float>(k);
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    for (const glm::vec3 p : {glm::vec3(x, 0, 0), glm::vec3(x + 1, 0, 0), glm::vec3(x, 1, 0), glm::vec3(x + 1, 1, 0)}) {
      mesh.positions.push_back(p);
      mesh.normals.push_back({0, 0, 1});
    }
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
    if (split_copies) {
      mesh.positions.push_back(glm::vec3(x + 1, 0, 0));  // the same place as base + 1
      mesh.normals.push_back({0, 0, 1});
      mesh.indices.insert(mesh.indices.end(), {base + 4, base + 3, base + 2});
    } else {
      mesh.indices.insert(mesh.indices.end(), {base + 1, base + 3, base + 2});
    }
  }
  return mesh;
}

// A mesh of separate pieces keeps whole pieces farther out: every fourth from the first distance, every
// sixteenth from the second, pieces joined by a shared place counted as one; too few pieces to thin
// keep the mesh's own levels.
TEST(ForestThinning, FartherOutAMeshOfPiecesKeepsWholePieces) {
  for (const bool split : {false, true}) {
    const render::Mesh mesh = maps::forest::thinned_by_pieces(strips(20, split));
    EXPECT_EQ(mesh.lod_distances, (std::vector<float>{30.0f, 80.0f}));
    ASSERT_EQ(mesh.triangle_levels.size(), 40u) << split;
    for (std::uint32_t k = 0; k < 20; ++k) {
      const std::uint8_t want = k % 16 == 0 ? 2 : k % 4 == 0 ? 1 : 0;
      EXPECT_EQ(mesh.triangle_levels[2 * k], want) << k;
      EXPECT_EQ(mesh.triangle_levels[2 * k + 1], want) << k;  // the piece's other triangle alike
    }
    const std::optional<render::ClusteredMesh> c = render::cluster_mesh(mesh);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->clusters.size(), 1u);
    EXPECT_EQ(render::cluster_level(c->clusters[0], 1).count / 3, 10u);  // pieces 0, 4, 8, 12, 16
    EXPECT_EQ(render::cluster_level(c->clusters[0], 2).count / 3, 4u);   // pieces 0, 16
  }
  EXPECT_TRUE(maps::forest::thinned_by_pieces(strips(3, false)).triangle_levels.empty());
  render::Mesh joined = strips(8, false);
  joined.indices.insert(joined.indices.end(), {2, 4, 6});  // a triangle across the first two pieces
  const render::Mesh thinned = maps::forest::thinned_by_pieces(joined);
  ASSERT_EQ(thinned.triangle_levels.size(), 17u);
  EXPECT_EQ(thinned.triangle_levels[0], thinned.triangle_levels[2]);  // the first two strips are one piece
}

// Levels of the caller's keep their own distances and shares: the ground's keep one piece in two
// from 12 m, one in four from 20 m and one in sixteen from 80 m; a single piece is too few to thin.
TEST(ForestThinning, AMeshOfPiecesThinsByTheLevelsItIsGiven) {
  const render::Mesh mesh = maps::forest::thinned_by_pieces(strips(20, false), maps::forest_life::GROUND_PIECE_LEVELS);
  EXPECT_EQ(mesh.lod_distances, (std::vector<float>{12.0f, 20.0f, 80.0f}));
  ASSERT_EQ(mesh.triangle_levels.size(), 40u);
  for (std::uint32_t k = 0; k < 20; ++k) {
    const std::uint8_t want = k % 16 == 0 ? 3 : k % 4 == 0 ? 2 : k % 2 == 0 ? 1 : 0;
    EXPECT_EQ(mesh.triangle_levels[2 * k], want) << k;
  }
  const std::optional<render::ClusteredMesh> c = render::cluster_mesh(mesh);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->clusters.size(), 1u);
  const struct {
    std::uint32_t level, pieces;
  } kept[] = {{0, 20}, {1, 10}, {2, 5}, {3, 2}};
  for (const auto& k : kept) EXPECT_EQ(render::cluster_level(c->clusters[0], k.level).count / 6, k.pieces) << k.level;
  const render::Mesh one = maps::forest::thinned_by_pieces(strips(1, false), maps::forest_life::GROUND_PIECE_LEVELS);
  EXPECT_TRUE(one.triangle_levels.empty());
  EXPECT_EQ(one.lod_distances, (std::vector<float>{30.0f, 80.0f}));
  const render::Mesh ground = maps::forest_life::thinned_ground(strips(20, false));
  EXPECT_EQ(ground.triangle_levels, mesh.triangle_levels);
  EXPECT_EQ(ground.cluster_cell, maps::forest::PIECE_LEVEL_CELL);
}

}  // namespace

namespace {

// A chunk of plants thinned in cells picks its levels by blocks of a few metres, each by its own sphere:
// pieces 40 m apart (strips 2 m apart) fall into blocks of their own, whose coarser levels keep whole
// pieces as the chunk's do; one too few to thin keeps its own levels and is drawn whole.
TEST(ForestThinning, AChunkThinnedInCellsPicksItsLevelsByBlocks) {
  const render::Mesh mesh = maps::forest::thinned_in_cells(strips(20, false));
  EXPECT_EQ(mesh.cluster_cell, maps::forest::PIECE_LEVEL_CELL);
  EXPECT_EQ(mesh.triangle_levels, maps::forest::thinned_by_pieces(strips(20, false)).triangle_levels);
  const std::optional<render::ClusteredMesh> c = render::cluster_mesh(mesh, mesh.cluster_cell);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->clusters.size(), 10u);  // 40 m of strips in 4 m blocks
  std::size_t far = 0;
  for (const render::Cluster& cluster : c->clusters) {
    EXPECT_LE(cluster.radius, 2.0f * maps::forest::PIECE_LEVEL_CELL);
    far += render::cluster_level(cluster, 2).count / 3;
  }
  EXPECT_EQ(far, 4u);  // pieces 0 and 16, as the whole chunk's
  const render::Mesh few = maps::forest::thinned_in_cells(strips(3, false));
  EXPECT_TRUE(few.triangle_levels.empty());
  EXPECT_EQ(few.cluster_cell, 0.0f);
}

}  // namespace
