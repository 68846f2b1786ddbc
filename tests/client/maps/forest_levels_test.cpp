#include "client/maps/forest_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/clusters.h"

namespace {

using maps::forest_levels::biggest_pieces;
using maps::forest_levels::pieces_to_shares;
using maps::forest_levels::pieces_to_shells;
using maps::forest_levels::shell;
using maps::forest_levels::shell_vertices;
using maps::forest_levels::shells_at_coarsest;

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

// A unit cube of eight vertices and twelve triangles facing out.
render::Mesh cube() {
  render::Mesh mesh;
  for (int i = 0; i < 8; ++i) mesh.positions.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
  mesh.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return mesh;
}

glm::vec3 place(const render::Mesh& mesh, std::uint32_t v) { return mesh.positions[v]; }

// Six times the volume the triangles enclose: positive when they face out.
float volume_of(const render::Mesh& mesh, std::span<const std::uint32_t> corners) {
  float volume = 0.0f;
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    volume += glm::dot(place(mesh, corners[t]), glm::cross(place(mesh, corners[t + 1]), place(mesh, corners[t + 2])));
  }
  return volume;
}

// Whether every edge of the triangles is met once each way by them: a closed surface, wound alike.
bool closed(std::span<const std::uint32_t> corners) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
    for (int e = 0; e < 3; ++e) ++edges[{corners[t + e], corners[t + (e + 1) % 3]}];
  }
  return !edges.empty() && std::all_of(edges.begin(), edges.end(), [&](const auto& e) {
    const auto back = edges.find({e.first.second, e.first.first});
    return e.second == 1 && back != edges.end() && back->second == 1;
  });
}

std::size_t distinct(std::span<const std::uint32_t> corners) { return std::set<std::uint32_t>(corners.begin(), corners.end()).size(); }

// A shell is the closed hull of the vertices farthest along its directions, wound as the mesh is, on
// the mesh's own vertices: v of them make 2v - 4 triangles.
TEST(ForestLevels, AShellIsTheClosedHullOfTheFarthestVertices) {
  const render::ClusteredMesh none;
  const render::Mesh box = cube();
  render::Mesh inside_out = box;
  for (std::size_t t = 0; t < inside_out.indices.size(); t += 3) std::swap(inside_out.indices[t + 1], inside_out.indices[t + 2]);
  render::Mesh ball = render::uv_sphere(1.0f, 16, 8);
  render::Mesh flat = render::plane({4.0f, 4.0f}, 3);
  struct Case {
    const char* what;
    const render::Mesh* mesh;
    std::uint32_t count;
    std::size_t vertices;  // the most the shell stands on (0: no shell)
  };
  const Case cases[] = {
      {"a cube, every corner", &box, 26, 8},
      {"a cube, wound inward", &inside_out, 26, 8},
      {"a ball, four", &ball, 4, 4},
      {"a ball, nine", &ball, 9, 9},
      {"a ball, fourteen", &ball, 14, 14},
      {"a flat sheet", &flat, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> made = shell(*c.mesh, none, c.mesh->indices, c.count);
    if (c.vertices == 0) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    EXPECT_LE(distinct(made), c.vertices);
    EXPECT_GE(distinct(made), 4u);
    EXPECT_EQ(made.size() / 3, 2 * distinct(made) - 4);
    EXPECT_TRUE(closed(made));
    EXPECT_GT(volume_of(*c.mesh, made) * volume_of(*c.mesh, c.mesh->indices), 0.0f);
    for (const std::uint32_t v : made) EXPECT_LT(v, c.mesh->positions.size());
  }
  // The cube's shell stands on all its corners and encloses all of it.
  EXPECT_EQ(distinct(shell(box, none, box.indices, 26)), 8u);
  EXPECT_NEAR(volume_of(box, shell(box, none, box.indices, 26)), 6.0f, 1e-4f);
  // A corner past the vertices: none.
  const std::vector<std::uint32_t> broken = {0, 1, 2, 0, 2, 99};
  EXPECT_TRUE(shell(box, none, broken, 8).empty());
  // The count kept by a share of the triangles: 2v - 4 of them, four vertices at least.
  const std::pair<std::size_t, std::uint32_t> shares[] = {{240, 9}, {144, 6}, {48, 4}, {0, 4}};
  for (const auto& [triangles, vertices] : shares) EXPECT_EQ(shell_vertices(triangles, 0.06f), vertices) << triangles;
}

// Far off, a crown of lobes (each a closed piece of one size, which neither collapse nor leaving small
// pieces out brings down to its share) is drawn as one shell over them all, or as a shell of each
// lobe; its nearer levels, and the parts not named, stay as they were.
TEST(ForestLevels, FarOffALobedCrownIsDrawnAsShells) {
  using maps::forest_levels::ShellOf;
  render::Mesh mesh = four_balls({1.0f, 1.0f, 1.0f, 1.0f});
  const std::uint32_t second = static_cast<std::uint32_t>(mesh.indices.size());
  append(mesh, four_balls({1.0f, 1.0f, 1.0f, 1.0f}), glm::vec3(0.0f, 0.0f, 40.0f));
  mesh.parts = {0, second};
  const std::shared_ptr<const render::ClusteredMesh> made = render::make_clusters(mesh);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->parts.size(), 2u);
  ASSERT_FALSE(pieces_to_shares(mesh, *made));
  const std::uint32_t crown = made->parts[0].first_cluster, other = made->parts[1].first_cluster;
  const std::size_t full = triangles(*made, crown, 0);
  struct Case {
    const char* what;
    ShellOf of;
    std::uint32_t fewest;
    std::size_t most, least;  // triangles far off
  };
  const auto on = [](std::size_t vertices) { return 2 * vertices - 4; };
  const Case cases[] = {
      {"one shell, of its share", ShellOf::Whole, 4, on(shell_vertices(full, render::kSmallLevelShares.back())), on(4)},
      {"one shell, rounder", ShellOf::Whole, 10, on(10), on(4)},
      {"a shell a lobe", ShellOf::Pieces, 5, 4 * on(5), 4 * on(4)},
  };
  const std::uint32_t named[] = {0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<render::ClusteredMesh> shelled = shells_at_coarsest(mesh, *made, named, c.of, c.fewest);
    ASSERT_TRUE(shelled);
    ASSERT_LT(c.most, triangles(*made, crown, 2));
    EXPECT_LE(triangles(*shelled, crown, 2), c.most);
    EXPECT_GE(triangles(*shelled, crown, 2), c.least);
    EXPECT_GT(reach_of(mesh, *shelled, crown, 2), 18.0f);  // out to the last lobe
    const render::IndexRange& far = render::cluster_level(shelled->clusters[crown], 2);
    EXPECT_TRUE(closed(std::span(shelled->indices).subspan(far.first, far.count)));
    for (std::uint32_t level = 0; level <= 1; ++level) EXPECT_EQ(triangles(*shelled, crown, level), triangles(*made, crown, level));
    for (std::uint32_t level = 0; level <= 2; ++level) EXPECT_EQ(triangles(*shelled, other, level), triangles(*made, other, level));
    // The upload takes them as they are.
    render::Mesh uploaded = mesh;
    uploaded.made_clusters = std::make_shared<const render::ClusteredMesh>(*shelled);
    const std::optional<render::ClusteredMesh> taken = render::upload_clusters(uploaded);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->indices, shelled->indices);
  }
  // Nothing to shell: a part past the list.
  const std::uint32_t past[] = {7};
  EXPECT_FALSE(shells_at_coarsest(mesh, *made, past, ShellOf::Whole, 4));
}

// Small closed bodies spread over a big mesh in cells: each coarser level draws every body of a cell
// as its own shell of about its share (four vertices at least), so each still shows where it hangs.
TEST(ForestLevels, EveryBodyThinsToItsOwnShell) {
  render::Mesh mesh;
  constexpr int kBodies = 12;
  // Every body wholly inside one cell.
  for (int k = 0; k < kBodies; ++k) append(mesh, render::uv_sphere(0.2f, 8, 4), glm::vec3(3.0f * static_cast<float>(k) + 1.5f, 1.0f, 1.0f));
  mesh.lod_distances = {30.0f, 80.0f};
  mesh.cluster_cell = 8.0f;
  const std::size_t body = mesh.indices.size() / 3 / kBodies;
  const std::shared_ptr<const render::ClusteredMesh> made = render::make_clusters(mesh);
  ASSERT_TRUE(made);
  ASSERT_GT(made->clusters.size(), 1u);
  const std::optional<render::ClusteredMesh> shelled = pieces_to_shells(mesh, *made);
  ASSERT_TRUE(shelled);
  for (std::uint32_t level = 1; level <= 2; ++level) {
    SCOPED_TRACE(level);
    const std::size_t each = 2 * shell_vertices(body, render::kSmallLevelShares[level - 1]) - 4;
    std::set<int> shown;
    for (std::uint32_t c = 0; c < shelled->clusters.size(); ++c) {
      const render::IndexRange& r = render::cluster_level(shelled->clusters[c], level);
      const std::size_t own = triangles(*shelled, c, 0);
      EXPECT_EQ(triangles(*shelled, c, level), own / body * each);
      for (std::uint32_t i = r.first; i < r.first + r.count; ++i) shown.insert(static_cast<int>(std::floor(mesh.positions[shelled->indices[i]].x / 3.0f)));
    }
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kBodies));
  }
}

}  // namespace
