#include "client/maps/forest_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/clusters.h"

namespace {

using maps::forest_levels::biggest_pieces;
using maps::forest_levels::pieces_to_shares;

// Appends `piece` moved by `offset` to `into`.
void append(render::Mesh& into, const render::Mesh& piece, glm::vec3 offset) {
  const auto base = static_cast<std::uint32_t>(into.positions.size());
  for (const glm::vec3& p : piece.positions) into.positions.push_back(p + offset);
  into.normals.insert(into.normals.end(), piece.normals.begin(), piece.normals.end());
  for (const std::uint32_t i : piece.indices) into.indices.push_back(base + i);
}

// A trunk and three limbs as four separate closed balls, the limbs small beside the trunk, each too round
// to lose much: collapsing its edges leaves several triangles a ball, far above the coarsest share.
render::Mesh four_balls(std::array<float, 4> radii = {2.0f, 0.8f, 0.6f, 0.4f}) {
  render::Mesh mesh;
  for (std::size_t k = 0; k < radii.size(); ++k) {
    append(mesh, render::uv_sphere(radii[k], 8, 4), glm::vec3(6.0f * static_cast<float>(k), 0.0f, 0.0f));
  }
  mesh.lod_distances = {30.0f, 80.0f};
  return mesh;
}

std::size_t triangles(const render::ClusteredMesh& made, std::uint32_t cluster, std::uint32_t level) {
  return render::cluster_level(made.clusters[cluster], level).count / 3;
}

// The largest distance from the first ball's centre of any corner of the cluster's level.
float reach_of(const render::Mesh& mesh, const render::ClusteredMesh& made, std::uint32_t cluster, std::uint32_t level) {
  const render::IndexRange& r = render::cluster_level(made.clusters[cluster], level);
  float reach = 0.0f;
  for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
    const std::uint32_t v = made.indices[i];
    const std::size_t own = mesh.positions.size();
    const glm::vec3 p = v < own ? mesh.positions[v] : mesh.positions[made.added[v - own].source];
    reach = std::max(reach, glm::length(p));
  }
  return reach;
}

TEST(ForestLevels, TheBiggestPiecesHoldTheTarget) {
  // Three separate squares of two triangles each, of sides 1, 3 and 2; the last one's second triangle
  // meets its first only at a shared place (its own copies of the vertices).
  render::Mesh mesh;
  const auto square = [&mesh](float x, float side, bool split) {
    const auto b = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {{x, 0, 0}, {x + side, 0, 0}, {x + side, 0, side}, {x, 0, side}});
    if (split) {
      mesh.positions.insert(mesh.positions.end(), {{x, 0, 0}, {x + side, 0, side}});
      mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b + 4, b + 3, b + 5});
    } else {
      mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    }
  };
  square(0.0f, 1.0f, false);
  square(10.0f, 3.0f, false);
  square(20.0f, 2.0f, true);
  const render::ClusteredMesh none;
  struct Case {
    float target;
    std::vector<std::uint32_t> kept;  // the squares kept, in their order
  };
  // The side-2 square is not small beside the side-3 one: it stays whatever the target.
  const Case cases[] = {{0.0f, {1, 2}}, {2.0f, {1, 2}}, {4.0f, {1, 2}}, {5.0f, {0, 1, 2}}, {100.0f, {0, 1, 2}}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> expected;
    for (const std::uint32_t s : c.kept) expected.insert(expected.end(), mesh.indices.begin() + 6 * s, mesh.indices.begin() + 6 * s + 6);
    EXPECT_EQ(biggest_pieces(mesh, none, mesh.indices, c.target), expected) << c.target;
  }
  // A corner past the vertices: kept as given.
  const std::vector<std::uint32_t> broken = {0, 1, 99};
  EXPECT_EQ(biggest_pieces(mesh, none, broken, 1.0f), broken);
}

TEST(ForestLevels, LevelsCollapseCannotThinKeepTheirBiggestPieces) {
  const render::Mesh mesh = four_balls();
  const std::shared_ptr<const render::ClusteredMesh> made = render::make_clusters(mesh);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->clusters.size(), 1u);
  const std::size_t full = triangles(*made, 0, 0);
  // Edge collapse alone stays far above the coarsest share.
  ASSERT_GT(static_cast<float>(triangles(*made, 0, 2)), maps::forest_levels::SHARE_SLACK * render::kSmallLevelShares[1] * full);

  const std::optional<render::ClusteredMesh> thinned = pieces_to_shares(mesh, *made);
  ASSERT_TRUE(thinned);
  ASSERT_EQ(thinned->clusters[0].coarser_count, 2u);
  // The first coarser level keeps every ball, as collapsed.
  EXPECT_EQ(triangles(*thinned, 0, 0), full);
  EXPECT_EQ(triangles(*thinned, 0, 1), triangles(*made, 0, 1));
  EXPECT_GT(reach_of(mesh, *thinned, 0, 1), 18.0f);
  EXPECT_LT(triangles(*thinned, 0, 2), triangles(*thinned, 0, 1));
  EXPECT_LT(triangles(*thinned, 0, 2), triangles(*made, 0, 2));
  // The coarsest level is the trunk alone, collapsed (one piece even where it holds more than the
  // share).
  EXPECT_LE(reach_of(mesh, *thinned, 0, 2), 2.0f + 1e-4f);
  EXPECT_GT(triangles(*thinned, 0, 2), 0u);

  // The upload takes them as they are.
  render::Mesh uploaded = mesh;
  uploaded.made_clusters = std::make_shared<const render::ClusteredMesh>(*thinned);
  const std::optional<render::ClusteredMesh> taken = render::upload_clusters(uploaded);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->indices, thinned->indices);
}

TEST(ForestLevels, EachOneClusterPartIsThinnedByItself) {
  // Part 0 the four balls, part 1 one ball alone, whose collapse already reaches its shares.
  render::Mesh mesh = four_balls();
  mesh.parts = {0, static_cast<std::uint32_t>(mesh.indices.size())};
  append(mesh, render::uv_sphere(1.0f, 24, 12), glm::vec3(0.0f, 0.0f, 40.0f));
  const std::shared_ptr<const render::ClusteredMesh> made = render::make_clusters(mesh);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->parts.size(), 2u);
  const std::optional<render::ClusteredMesh> thinned = pieces_to_shares(mesh, *made);
  ASSERT_TRUE(thinned);
  const std::uint32_t first = thinned->parts[0].first_cluster, second = thinned->parts[1].first_cluster;
  EXPECT_LT(triangles(*thinned, first, 2), triangles(*made, first, 2));
  for (std::uint32_t level = 0; level <= 2; ++level) EXPECT_EQ(triangles(*thinned, second, level), triangles(*made, second, level));
}

TEST(ForestLevels, MeshesWithOtherLevelsAreLeftAsTheyAre) {
  struct Case {
    const char* what;
    void (*change)(render::Mesh&);
  };
  const Case cases[] = {
      {"no distances", [](render::Mesh& m) { m.lod_distances.clear(); }},
      {"cells", [](render::Mesh& m) { m.cluster_cell = 32.0f; }},
      {"chosen levels", [](render::Mesh& m) { m.triangle_levels.assign(m.indices.size() / 3, 1); }},
      {"one ball that collapses", [](render::Mesh& m) {
         m = render::uv_sphere(1.0f, 24, 12);
         m.lod_distances = {30.0f, 80.0f};
       }},
      {"lobes of one size", [](render::Mesh& m) { m = four_balls({1.0f, 1.0f, 1.0f, 1.0f}); }},
  };
  for (const Case& c : cases) {
    render::Mesh mesh = four_balls();
    c.change(mesh);
    const std::shared_ptr<const render::ClusteredMesh> made = render::make_clusters(mesh);
    if (!made) continue;  // nothing to thin
    EXPECT_FALSE(pieces_to_shares(mesh, *made)) << c.what;
  }
}

}  // namespace
