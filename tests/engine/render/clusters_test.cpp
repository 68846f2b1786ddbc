#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/clusters.h"
#include "engine/render/mesh.h"
#include "engine/render/view_lists.h"
#include "faceted.h"

namespace render {
namespace {

using Triangle = std::array<std::uint32_t, 3>;

std::vector<Triangle> triangles_of(const std::vector<std::uint32_t>& indices) {
  std::vector<Triangle> out;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) out.push_back({indices[i], indices[i + 1], indices[i + 2]});
  std::sort(out.begin(), out.end());
  return out;
}

// Every triangle once, each cluster a contiguous run of the list whose sphere holds its vertices.
void expect_well_formed(const Mesh& mesh, const ClusteredMesh& c) {
  std::uint32_t next = 0;
  for (const Cluster& cluster : c.clusters) {
    EXPECT_EQ(cluster.triangles.first, next);
    EXPECT_EQ(cluster.triangles.count % 3, 0u);
    next += cluster.triangles.count;
    for (std::uint32_t i = cluster.triangles.first; i < cluster.triangles.first + cluster.triangles.count; ++i) {
      EXPECT_LE(glm::length(mesh.positions[c.indices[i]] - cluster.centre), cluster.radius * 1.0001f + 1e-5f);
      const glm::vec3 off = glm::abs(mesh.positions[c.indices[i]] - cluster.centre);
      EXPECT_TRUE(glm::all(glm::lessThanEqual(off, cluster.half_extent * 1.0001f + 1e-5f))) << "outside the box";
    }
  }
  ASSERT_LE(next, c.indices.size());
  EXPECT_EQ(triangles_of({c.indices.begin(), c.indices.begin() + next}), triangles_of(mesh.indices));
  for (const std::uint32_t i : c.indices) EXPECT_LT(i, mesh.positions.size());
}

TEST(Clusters, BigMeshesSplitIntoClustersOfAboutTheirTarget) {
  const Mesh mesh = plane({100.0f, 100.0f}, 199);  // 200 x 200 cells: 80,000 triangles
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
  ASSERT_TRUE(c);
  expect_well_formed(mesh, *c);
  EXPECT_GE(c->clusters.size(), 20u);  // 80,000 / 4,000
  EXPECT_LE(c->clusters.size(), 40u);
  for (const Cluster& cluster : c->clusters) {
    EXPECT_LE(cluster.triangles.count / 3, kClusterTriangles);
    EXPECT_GE(cluster.triangles.count / 3, kClusterTriangles / 4);
    EXPECT_LT(cluster.radius, 20.0f);  // compact: a fifth of the plane's side or so, not a strip
  }
}

// A flat cluster's box is met by a view only where the cluster itself may be: a view looking across the
// ground from above leaves out the ground patches beside and behind it whose spheres still reach in.
TEST(Clusters, AViewCullsAFlatClusterByItsBox) {
  const glm::mat4 view_proj = glm::perspectiveRH_ZO(1.0f, 16.0f / 9.0f, 0.1f, 1000.0f) *
                              glm::lookAtRH(glm::vec3(0, 20, 100), glm::vec3(0, 0, -100), glm::vec3(0, 1, 0));
  const Planes planes = frustum_planes(view_proj);
  struct Case {
    glm::vec3 centre;
    glm::vec3 half;
    bool seen;
  };
  const Case cases[] = {
      {{0, 0, 0}, {20, 0, 20}, true},        // ahead, on the ground in view
      {{0, 0, 105}, {20, 0, 20}, false},     // under and behind the camera: its sphere reaches the view
      {{-90, 0, 80}, {20, 0, 20}, false},    // beside the camera, out past the left plane
      {{0, 0, -600}, {20, 0, 20}, true},     // far ahead
      {{0, 30, 100}, {1, 1, 1}, false},      // above and behind the eye
  };
  for (const Case& k : cases) {
    EXPECT_EQ(box_visible(planes, k.centre, k.half), k.seen) << k.centre.x << " " << k.centre.z;
    // The box never leaves out what its sphere keeps in view.
    if (k.seen) { EXPECT_TRUE(sphere_visible(planes, k.centre, glm::length(k.half))); }
  }
  const float radius = glm::length(glm::vec3(20, 0, 20));
  EXPECT_TRUE(sphere_visible(planes, {0, 0, 105}, radius)) << "the sphere alone keeps it";
}

// Each coarser level keeps a fraction of the level before it, and every vertex a cluster shares with
// another one, so neighbours drawn at different levels still meet without a crack.
TEST(Clusters, CoarserLevelsMergeInsideAndKeepTheBorders) {
  const Mesh mesh = plane({100.0f, 100.0f}, 199);
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
  ASSERT_TRUE(c);
  std::vector<std::set<std::uint32_t>> users(mesh.positions.size());
  for (std::uint32_t k = 0; k < c->clusters.size(); ++k) {
    const IndexRange& r = c->clusters[k].triangles;
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) users[c->indices[i]].insert(k);
  }
  for (std::uint32_t k = 0; k < c->clusters.size(); ++k) {
    const Cluster& cluster = c->clusters[k];
    EXPECT_GE(cluster.coarser_count, 2u);
    std::set<std::uint32_t> border;
    for (std::uint32_t i = cluster.triangles.first; i < cluster.triangles.first + cluster.triangles.count; ++i) {
      if (users[c->indices[i]].size() > 1) border.insert(c->indices[i]);
    }
    EXPECT_FALSE(border.empty());
    for (std::uint32_t level = 1; level <= cluster.coarser_count; ++level) {
      const IndexRange& r = cluster_level(cluster, level);
      EXPECT_LT(r.count, cluster_level(cluster, level - 1).count * 8 / 10) << level;
      std::set<std::uint32_t> used(c->indices.begin() + r.first, c->indices.begin() + r.first + r.count);
      for (const std::uint32_t v : border) EXPECT_TRUE(used.count(v)) << "level " << level << " lost " << v;
    }
    EXPECT_EQ(&cluster_level(cluster, 99), &cluster_level(cluster, cluster.coarser_count));
  }
}

TEST(Clusters, ACallersCellSizeGroupsByCell) {
  const Mesh mesh = plane({100.0f, 100.0f}, 99);  // 20,000 triangles of 1 m cells
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh, 25.0f);
  ASSERT_TRUE(c);
  expect_well_formed(mesh, *c);
  ASSERT_EQ(c->clusters.size(), 16u);
  for (const Cluster& cluster : c->clusters) EXPECT_EQ(cluster.triangles.count / 3, 20000u / 16u);
}

// A mesh of few triangles that asks for cells is split by them too, so each part is culled on its own
// (a map's batch of boxes spans the map); a skinned one stays whole.
TEST(Clusters, ASmallMeshAskingForCellsIsSplitByThem) {
  const Mesh mesh = plane({100.0f, 100.0f}, 19);  // 800 triangles of 5 m cells
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh, 25.0f);
  ASSERT_TRUE(c);
  expect_well_formed(mesh, *c);
  ASSERT_EQ(c->clusters.size(), 16u);
  for (const Cluster& cluster : c->clusters) EXPECT_EQ(cluster.triangles.count / 3, 800u / 16u);
  Mesh skinned = mesh;
  skinned.joints.assign(skinned.positions.size(), glm::u16vec4(0));
  skinned.weights.assign(skinned.positions.size(), glm::vec4(1, 0, 0, 0));
  EXPECT_FALSE(cluster_mesh(skinned, 25.0f));
}

// With a level per triangle, each cluster's coarser levels are exactly its own triangles kept at that
// level, on the mesh's own vertices: a level that spares nothing stands as the one before it (a cluster
// none of whose triangles stop at level 0 still leaves some out at level 2), those at the end that spare
// nothing are left out, one may leave a cluster empty, and past the coarsest the coarsest stays.
TEST(Clusters, ChosenLevelsKeepEachClustersTrianglesOfThatLevel) {
  Mesh mesh = plane({100.0f, 100.0f}, 99);  // 20,000 triangles in 16 cells of 25 m
  const std::size_t triangles = mesh.indices.size() / 3;
  const auto centre_x = [&](const Triangle& t) {
    return (mesh.positions[t[0]].x + mesh.positions[t[1]].x + mesh.positions[t[2]].x) / 3.0f;
  };
  const auto centre_z = [&](const Triangle& t) {
    return (mesh.positions[t[0]].z + mesh.positions[t[1]].z + mesh.positions[t[2]].z) / 3.0f;
  };
  std::vector<Triangle> listed(triangles);
  for (std::size_t t = 0; t < triangles; ++t) listed[t] = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
  // West of x = -25: south of z = 0 every triangle at every level (nothing to spare: no coarser
  // level), north of it every triangle down to level 1 and every other one to level 2 (level 1 the own
  // triangles, then half, then nothing); the middle half every third triangle to level 1, the rest only
  // at level 0 (a third, then nothing); east of x = 25 every triangle only at level 0 (one empty level).
  mesh.triangle_levels.resize(triangles);
  const auto west = [](float z, std::size_t t) -> std::uint8_t { return z < 0.0f ? kCoarserLevels : t % 2 == 0 ? 2 : 1; };
  for (std::size_t t = 0; t < triangles; ++t) {
    const float x = centre_x(listed[t]);
    mesh.triangle_levels[t] = x < -25.0f ? west(centre_z(listed[t]), t) : x < 25.0f ? (t % 3 == 0 ? 1 : 0) : 0;
  }
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh, 25.0f);
  ASSERT_TRUE(c);
  expect_well_formed(mesh, *c);
  ASSERT_EQ(c->clusters.size(), 16u);
  for (const Cluster& cluster : c->clusters) {
    const std::vector<Triangle> own = triangles_of(
        {c->indices.begin() + cluster.triangles.first, c->indices.begin() + cluster.triangles.first + cluster.triangles.count});
    const float x = centre_x(own.front()), z = centre_z(own.front());
    SCOPED_TRACE(x);
    SCOPED_TRACE(z);
    ASSERT_EQ(cluster.coarser_count, x < -25.0f ? (z < 0.0f ? 0u : 3u) : x < 25.0f ? 2u : 1u);
    for (std::uint32_t level = 1; level <= cluster.coarser_count; ++level) {
      std::vector<Triangle> kept;
      for (std::size_t t = 0; t < triangles; ++t) {
        if (mesh.triangle_levels[t] >= level && std::binary_search(own.begin(), own.end(), listed[t])) kept.push_back(listed[t]);
      }
      std::sort(kept.begin(), kept.end());
      const IndexRange& r = cluster_level(cluster, level);
      EXPECT_EQ(triangles_of({c->indices.begin() + r.first, c->indices.begin() + r.first + r.count}), kept) << level;
      EXPECT_EQ(r.count == 0, level == cluster.coarser_count) << level;
    }
    EXPECT_EQ(&cluster_level(cluster, 99), &cluster_level(cluster, cluster.coarser_count));
  }
  // A small mesh with chosen levels is split like a big one, so each part picks its own level.
  Mesh small = plane({20.0f, 20.0f}, 19);  // 800 triangles in 16 cells of 5 m
  small.triangle_levels.assign(small.indices.size() / 3, 0);
  const std::optional<ClusteredMesh> parts = cluster_mesh(small, 5.0f);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->clusters.size(), 16u);
  for (const Cluster& cluster : parts->clusters) EXPECT_EQ(cluster_level(cluster, 1).count, 0u);
}

// A small mesh that asks for levels of detail is one cluster whose levels keep about a quarter and a
// sixteenth of its triangles, a smooth one using only its own vertices; without the ask it stays whole.
TEST(Clusters, ASmallMeshWithLevelsOfDetailIsOneClusterWithShareLevels) {
  Mesh mesh = uv_sphere(1.0f, 24, 12);
  ASSERT_LE(mesh.indices.size() / 3, kClusterTriangles);
  EXPECT_FALSE(cluster_mesh(mesh));
  mesh.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->clusters.size(), 1u);
  expect_well_formed(mesh, *c);
  const Cluster& one = c->clusters[0];
  EXPECT_NEAR(glm::length(one.centre), 0.0f, 1e-4f);
  EXPECT_NEAR(one.radius, 1.0f, 1e-3f);
  ASSERT_EQ(one.coarser_count, kSmallLevelShares.size());
  const std::uint32_t full = one.triangles.count / 3;
  for (std::uint32_t level = 1; level <= one.coarser_count; ++level) {
    const IndexRange& r = cluster_level(one, level);
    EXPECT_GT(r.count, 0u);
    EXPECT_LE(r.count / 3, static_cast<std::uint32_t>(kSmallLevelShares[level - 1] * static_cast<float>(full))) << level;
    for (std::uint32_t i = r.first; i < r.first + r.count; ++i) EXPECT_LT(c->indices[i], mesh.positions.size());
  }
  EXPECT_TRUE(c->added.empty());
  // A lone triangle cannot get coarser: its own triangles alone.
  Mesh triangle;
  triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  triangle.indices = {0, 1, 2};
  triangle.lod_distances = {30.0f};
  const std::optional<ClusteredMesh> lone = cluster_mesh(triangle);
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->clusters.at(0).coarser_count, 0u);
  EXPECT_EQ(lone->clusters.at(0).triangles.count, 3u);
}

// A faceted small mesh's coarser faces stay flat: a corner whose own vertex faces elsewhere is a vertex
// added past the mesh's, a copy of one at its place with its triangle's normal.
TEST(Clusters, AFacetedSmallMeshsCoarserFacesStayFlat) {
  Mesh mesh = faceted_copy(uv_sphere(1.0f, 16, 8));
  mesh.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
  ASSERT_TRUE(c);
  const Cluster& one = c->clusters.at(0);
  ASSERT_EQ(one.coarser_count, kSmallLevelShares.size());
  EXPECT_FALSE(c->added.empty());
  const auto n = static_cast<std::uint32_t>(mesh.positions.size());
  const auto place = [&](std::uint32_t v) { return v < n ? mesh.positions[v] : mesh.positions[c->added.at(v - n).source]; };
  const auto normal = [&](std::uint32_t v) { return v < n ? mesh.normals[v] : c->added.at(v - n).normal; };
  for (std::uint32_t level = 1; level <= one.coarser_count; ++level) {
    const IndexRange& r = cluster_level(one, level);
    for (std::uint32_t i = r.first; i + 2 < r.first + r.count; i += 3) {
      const glm::vec3 face = glm::normalize(glm::cross(place(c->indices[i + 1]) - place(c->indices[i]),
                                                       place(c->indices[i + 2]) - place(c->indices[i])));
      for (std::uint32_t k = 0; k < 3; ++k) EXPECT_GT(glm::dot(normal(c->indices[i + k]), face), 0.999f) << level;
    }
  }
  for (const AddedVertex& a : c->added) EXPECT_LT(a.source, n);
}

TEST(Clusters, SmallSkinnedBrokenOrNonTriangleMeshesStayWhole) {
  EXPECT_FALSE(cluster_mesh(cube(1.0f)));
  EXPECT_FALSE(cluster_mesh(plane({10.0f, 10.0f}, 43)));  // 44 x 44 cells: 3,872 triangles
  Mesh skinned = plane({10.0f, 10.0f}, 99);
  skinned.joints.assign(skinned.positions.size(), glm::u16vec4(0));
  skinned.weights.assign(skinned.positions.size(), glm::vec4(1, 0, 0, 0));
  EXPECT_FALSE(cluster_mesh(skinned));
  Mesh broken = plane({10.0f, 10.0f}, 99);
  broken.indices.back() = static_cast<std::uint32_t>(broken.positions.size());
  EXPECT_FALSE(cluster_mesh(broken));
  Mesh lines = plane({10.0f, 10.0f}, 99);
  lines.topology = Topology::Lines;
  EXPECT_FALSE(cluster_mesh(lines));
  // Asking for levels of detail changes none of that (a skinned mesh's levels: below).
  broken.indices.resize(300);
  broken.indices.back() = static_cast<std::uint32_t>(broken.positions.size());
  for (Mesh* m : {&broken, &lines}) {
    m->lod_distances = {30.0f};
    m->indices.resize(300);
    EXPECT_FALSE(cluster_mesh(*m));
  }
  Mesh empty;
  empty.lod_distances = {30.0f};
  EXPECT_FALSE(cluster_mesh(empty));
  // Without indices the vertices in order are the triangles.
  Mesh listed = plane({10.0f, 10.0f}, 99);
  Mesh unindexed;
  for (const std::uint32_t i : listed.indices) unindexed.positions.push_back(listed.positions[i]);
  const std::optional<ClusteredMesh> c = cluster_mesh(unindexed);
  ASSERT_TRUE(c);
  std::vector<std::uint32_t> in_order(unindexed.positions.size());
  for (std::uint32_t i = 0; i < in_order.size(); ++i) in_order[i] = i;
  unindexed.indices = in_order;
  expect_well_formed(unindexed, *c);
}

double triangle_area(const Mesh& mesh, const std::uint32_t* corners) {
  const glm::vec3 a = mesh.positions[corners[0]], b = mesh.positions[corners[1]], c = mesh.positions[corners[2]];
  return 0.5 * glm::length(glm::cross(b - a, c - a));
}

// Two thin limbs side by side, each a dense capsule bound to its own joint: one upright, one slanted
// across the axes, a hand's breadth apart at the top.
Mesh two_limbs() {
  Mesh mesh;
  const auto append = [&](std::uint16_t joint, const glm::mat4& place) {
    const Mesh limb = capsule(0.1f, 3.0f, 64, 32);
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    for (std::size_t v = 0; v < limb.positions.size(); ++v) {
      mesh.positions.push_back(glm::vec3(place * glm::vec4(limb.positions[v], 1.0f)));
      mesh.normals.push_back(glm::normalize(glm::mat3(place) * limb.normals[v]));
      mesh.joints.push_back(glm::u16vec4(joint, 0, 0, 0));
      mesh.weights.push_back(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    for (const std::uint32_t i : limb.indices) mesh.indices.push_back(base + i);
  };
  append(1, glm::mat4(1.0f));
  append(2, glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1.5f, 0.0f, 0.4f)), 0.8f, glm::normalize(glm::vec3(1, 0, 1))));
  return mesh;
}

// A skinned mesh that asks for levels of detail is one cluster however big (its pose moves every
// bound), with the share levels; a coarser level never joins vertices of different joints and keeps
// most of every limb's surface, the slanted one's too (a grid along the mesh's axes flattens it away).
TEST(Clusters, ASkinnedMeshWithLevelsIsOneClusterWhoseLevelsKeepEachJointsLimb) {
  Mesh mesh = two_limbs();
  ASSERT_GT(mesh.indices.size() / 3, kClusterTriangles);
  EXPECT_FALSE(cluster_mesh(mesh));
  mesh.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->clusters.size(), 1u);
  expect_well_formed(mesh, *c);
  const Cluster& one = c->clusters[0];
  ASSERT_EQ(one.coarser_count, kSmallLevelShares.size());
  const std::uint32_t full = one.triangles.count / 3;
  std::array<double, 3> full_area{};
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) full_area.at(mesh.joints[mesh.indices[i]].x) += triangle_area(mesh, &mesh.indices[i]);
  for (std::uint32_t level = 1; level <= one.coarser_count; ++level) {
    const IndexRange& r = cluster_level(one, level);
    EXPECT_LE(r.count / 3, static_cast<std::uint32_t>(kSmallLevelShares[level - 1] * static_cast<float>(full))) << level;
    std::array<double, 3> area{};
    for (std::uint32_t i = r.first; i + 2 < r.first + r.count; i += 3) {
      const std::uint16_t joint = mesh.joints[c->indices[i]].x;
      EXPECT_EQ(mesh.joints[c->indices[i + 1]].x, joint);
      EXPECT_EQ(mesh.joints[c->indices[i + 2]].x, joint);
      area.at(joint) += triangle_area(mesh, &c->indices[i]);
    }
    EXPECT_GT(area[1], 0.5 * full_area[1]) << level;
    EXPECT_GT(area[2], 0.5 * full_area[2]) << level;
  }
  // A skinned mesh whose joint list is short of its vertices stays whole.
  mesh.joints.pop_back();
  EXPECT_FALSE(cluster_mesh(mesh));
}

bool same_clusters(const ClusteredMesh& a, const ClusteredMesh& b) {
  const auto same_range = [](const IndexRange& x, const IndexRange& y) { return x.first == y.first && x.count == y.count; };
  const auto same_cluster = [&](const Cluster& x, const Cluster& y) {
    return same_range(x.triangles, y.triangles) && x.coarser_count == y.coarser_count &&
           std::equal(x.coarser.begin(), x.coarser.end(), y.coarser.begin(), same_range) && x.centre == y.centre && x.radius == y.radius;
  };
  return a.indices == b.indices && a.added.empty() && b.added.empty() &&
         std::equal(a.clusters.begin(), a.clusters.end(), b.clusters.begin(), b.clusters.end(), same_cluster);
}

// A skinned mesh's levels made ahead (on a loader's worker) give the very clusters its upload would have
// made; levels that could not be the mesh's are made anew, and sound ones are taken as they are.
TEST(Clusters, ASkinnedMeshsLevelsMadeAheadStandForThoseMadeAtUpload) {
  Mesh mesh = two_limbs();
  EXPECT_TRUE(make_joint_levels(mesh).empty());  // it asks for no levels
  mesh.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> at_upload = cluster_mesh(mesh);
  ASSERT_TRUE(at_upload);
  const std::vector<std::vector<std::uint32_t>> made = make_joint_levels(mesh);
  ASSERT_EQ(made.size(), kSmallLevelShares.size());
  Mesh ahead = mesh;
  ahead.joint_levels = made;
  const std::optional<ClusteredMesh> taken = cluster_mesh(ahead);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(same_clusters(*taken, *at_upload));
  EXPECT_EQ(make_joint_levels(ahead), made);  // made anew, not read back

  const auto n = static_cast<std::uint32_t>(mesh.positions.size());
  const struct {
    const char* name;
    std::vector<std::vector<std::uint32_t>> levels;
  } unfit[] = {
      {"more levels than the shares", {made[0], made[1], made[1]}},
      {"a vertex past the mesh's", {made[0], {0, 1, n}}},
      {"not whole triangles", {made[0], {0, 1}}},
      {"an empty level", {made[0], {}}},
  };
  for (const auto& c : unfit) {
    ahead.joint_levels = c.levels;
    const std::optional<ClusteredMesh> remade = cluster_mesh(ahead);
    ASSERT_TRUE(remade) << c.name;
    EXPECT_TRUE(same_clusters(*remade, *at_upload)) << c.name;
  }
  ahead.joint_levels = {{0, 1, 2}};
  const std::optional<ClusteredMesh> one = cluster_mesh(ahead);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->clusters[0].coarser_count, 1u);
  const IndexRange& r = cluster_level(one->clusters[0], 1);
  EXPECT_EQ(std::vector<std::uint32_t>(one->indices.begin() + r.first, one->indices.begin() + r.first + r.count),
            (std::vector<std::uint32_t>{0, 1, 2}));

  // Unskinned meshes make none (their levels are not joint levels).
  Mesh ball = uv_sphere(1.0f, 48, 22);
  ball.lod_distances = {30.0f, 80.0f};
  EXPECT_TRUE(make_joint_levels(ball).empty());
}


bool same_made(const ClusteredMesh& a, const ClusteredMesh& b) {
  const auto same_added = [](const AddedVertex& x, const AddedVertex& y) { return x.source == y.source && x.normal == y.normal; };
  ClusteredMesh plain_a = a, plain_b = b;
  plain_a.added.clear();
  plain_b.added.clear();
  return same_clusters(plain_a, plain_b) && std::equal(a.added.begin(), a.added.end(), b.added.begin(), b.added.end(), same_added);
}

// Any mesh's clusters made ahead (by whoever builds it, off the thread that uploads) are the very ones
// its upload would make, and the upload takes them; ones that cannot be the mesh's are made anew.
TEST(Clusters, AnyMeshsClustersMadeAheadStandForThoseMadeAtUpload) {
  Mesh celled = plane({100.0f, 100.0f}, 99);
  celled.cluster_cell = 32.0f;
  celled.lod_distances = {30.0f, 80.0f};
  Mesh small = uv_sphere(1.0f, 48, 22);
  small.lod_distances = {30.0f, 80.0f};
  Mesh flat = faceted_copy(uv_sphere(1.0f, 16, 8));
  flat.lod_distances = {30.0f, 80.0f};
  Mesh chosen = plane({10.0f, 10.0f}, 9);
  chosen.triangle_levels.assign(chosen.indices.size() / 3, 0);
  for (std::size_t t = 0; t < chosen.triangle_levels.size(); t += 2) chosen.triangle_levels[t] = 2;
  const struct {
    const char* name;
    Mesh mesh;
  } cases[] = {{"by cells", celled}, {"small", small}, {"faceted", flat}, {"chosen levels", chosen}, {"big", plane({100.0f, 100.0f}, 199)}};
  for (const auto& c : cases) {
    const std::optional<ClusteredMesh> at_upload = cluster_mesh(c.mesh, c.mesh.cluster_cell);
    ASSERT_TRUE(at_upload) << c.name;
    Mesh ahead = c.mesh;
    ahead.made_clusters = make_clusters(ahead);
    ASSERT_TRUE(ahead.made_clusters) << c.name;
    EXPECT_TRUE(same_made(*ahead.made_clusters, *at_upload)) << c.name;
    const std::optional<ClusteredMesh> taken = upload_clusters(ahead);
    ASSERT_TRUE(taken) << c.name;
    EXPECT_TRUE(same_made(*taken, *at_upload)) << c.name;
    EXPECT_TRUE(same_made(*make_clusters(ahead), *at_upload)) << c.name;  // made anew, not read back
  }
  EXPECT_FALSE(make_clusters(uv_sphere(1.0f, 8, 4)));  // a small mesh without levels is drawn whole
  EXPECT_FALSE(upload_clusters(uv_sphere(1.0f, 8, 4)));

  // Clusters that cannot be the mesh's: the upload makes its own.
  const std::optional<ClusteredMesh> own = cluster_mesh(small);
  ASSERT_TRUE(own);
  ClusteredMesh past = *own;
  past.indices.back() = static_cast<std::uint32_t>(small.positions.size());
  ClusteredMesh long_run = *own;
  long_run.clusters[0].coarser[0].count = static_cast<std::uint32_t>(long_run.indices.size() + 3);
  ClusteredMesh bad_added = *make_clusters(flat);
  ASSERT_FALSE(bad_added.added.empty());
  bad_added.added.back().source = static_cast<std::uint32_t>(flat.positions.size());
  const struct {
    const char* name;
    Mesh mesh;
    ClusteredMesh made;
  } unfit[] = {
      {"another mesh's", small, *cluster_mesh(celled, celled.cluster_cell)},
      {"an index past the vertices", small, past},
      {"a run past the indices", small, long_run},
      {"an added vertex of a vertex past the mesh's", flat, bad_added},
      {"none", small, ClusteredMesh{}},
  };
  for (const auto& c : unfit) {
    Mesh ahead = c.mesh;
    ahead.made_clusters = std::make_shared<const ClusteredMesh>(c.made);
    const std::optional<ClusteredMesh> remade = upload_clusters(ahead);
    ASSERT_TRUE(remade) << c.name;
    EXPECT_TRUE(same_made(*remade, *cluster_mesh(c.mesh))) << c.name;
  }
}

// Two shapes in one mesh: a ball of 1,280 triangles at x = 5, then a box of 12 at x = -5.
Mesh two_parts() {
  Mesh mesh = *icosphere(1.0f, 7);
  for (glm::vec3& v : mesh.positions) v.x += 5.0f;
  Mesh box = cuboid({1.0f, 1.0f, 1.0f});
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.parts = {0, static_cast<std::uint32_t>(mesh.indices.size())};
  for (glm::vec3 v : box.positions) mesh.positions.push_back(v - glm::vec3(5.0f, 0.0f, 0.0f));
  mesh.normals.insert(mesh.normals.end(), box.normals.begin(), box.normals.end());
  mesh.uv0.insert(mesh.uv0.end(), box.uv0.begin(), box.uv0.end());
  for (const std::uint32_t i : box.indices) mesh.indices.push_back(base + i);
  return mesh;
}

// A mesh of parts is clustered part by part: each part's clusters hold its own triangles at every
// level and nothing of the other's, its box is its own; with levels of detail the ball keeps coarser
// levels, without them each part is one cluster drawn whole. Parts that do not split a triangle list
// in order are ignored: the mesh is clustered as one.
TEST(Clusters, AMeshOfPartsIsClusteredPartByPart) {
  for (const bool levels : {true, false}) {
    Mesh mesh = two_parts();
    if (levels) mesh.lod_distances = {30.0f, 80.0f};
    const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->parts.size(), 2u);
    const std::size_t n = mesh.positions.size();
    const auto source = [&](std::uint32_t v) { return v < n ? v : c->added[v - n].source; };
    for (std::uint32_t k = 0; k < 2; ++k) {
      const ClusteredPart& part = c->parts[k];
      EXPECT_EQ(part.first_cluster, k == 0 ? 0u : c->parts[0].cluster_count);
      EXPECT_EQ(part.first_cluster + part.cluster_count, k == 0 ? c->parts[1].first_cluster : c->clusters.size());
      const std::uint32_t first = mesh.parts[k], end = k == 0 ? mesh.parts[1] : static_cast<std::uint32_t>(mesh.indices.size());
      std::vector<std::uint32_t> own;
      for (std::uint32_t i = part.first_cluster; i < part.first_cluster + part.cluster_count; ++i) {
        const Cluster& cluster = c->clusters[i];
        own.insert(own.end(), c->indices.begin() + cluster.triangles.first,
                   c->indices.begin() + cluster.triangles.first + cluster.triangles.count);
        for (std::uint32_t level = 0; level <= cluster.coarser_count; ++level) {
          const IndexRange& r = cluster_level(cluster, level);
          for (std::uint32_t at = r.first; at < r.first + r.count; ++at) {
            const glm::vec3 p = mesh.positions[source(c->indices[at])];
            EXPECT_EQ(p.x > 0.0f, k == 0) << "part " << k << " level " << level;
            EXPECT_LE(glm::length(p - cluster.centre), cluster.radius * 1.0001f + 1e-5f);
          }
        }
      }
      EXPECT_EQ(triangles_of(own), triangles_of({mesh.indices.begin() + first, mesh.indices.begin() + end})) << k;
      EXPECT_NEAR(part.low.x, k == 0 ? 4.0f : -5.5f, 1e-4f);
      EXPECT_NEAR(part.high.x, k == 0 ? 6.0f : -4.5f, 1e-4f);
    }
    EXPECT_EQ(c->clusters[0].coarser_count > 0, levels);
    if (!levels) EXPECT_EQ(c->clusters.size(), 2u);
  }

  const struct {
    const char* name;
    std::vector<std::uint32_t> parts;
    bool skinned = false;
  } ignored[] = {
      {"not from the first index", {3, 3840}},
      {"a part starting inside a triangle", {0, 3841}},
      {"an empty part", {0, 3840, 3840}},
      {"a part past the indices", {0, 9000}},
      {"skinned", {0, 3840}, true},
  };
  for (const auto& i : ignored) {
    Mesh mesh = two_parts();
    mesh.parts = i.parts;
    if (i.skinned) {
      mesh.joints.assign(mesh.positions.size(), glm::u16vec4(0));
      mesh.weights.assign(mesh.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    const std::optional<ClusteredMesh> c = cluster_mesh(mesh);
    EXPECT_TRUE(!c || c->parts.empty()) << i.name;
  }
}


// A mesh of parts' clusters made ahead are taken with their parts; made ones whose parts are not the
// mesh's (missing, or naming clusters past the list) are made anew, so no part reads past its clusters.
TEST(Clusters, AMeshOfPartsClustersMadeAheadAreTakenOnlyWithItsParts) {
  Mesh mesh = two_parts();
  mesh.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> own = cluster_mesh(mesh);
  ASSERT_TRUE(own);
  ASSERT_EQ(own->parts.size(), 2u);
  const auto same_parts = [](const ClusteredMesh& a, const ClusteredMesh& b) {
    return std::equal(a.parts.begin(), a.parts.end(), b.parts.begin(), b.parts.end(), [](const ClusteredPart& x, const ClusteredPart& y) {
      return x.first_cluster == y.first_cluster && x.cluster_count == y.cluster_count && x.low == y.low && x.high == y.high;
    });
  };
  ClusteredMesh no_parts = *own;
  no_parts.parts.clear();
  ClusteredMesh past = *own;
  past.parts.back().cluster_count = static_cast<std::uint32_t>(past.clusters.size());
  const struct {
    const char* name;
    ClusteredMesh made;
    bool taken;
  } cases[] = {{"its own", *own, true}, {"without its parts", no_parts, false}, {"a part past the clusters", past, false}};
  for (const auto& c : cases) {
    Mesh ahead = mesh;
    ahead.made_clusters = std::make_shared<const ClusteredMesh>(c.made);
    const std::optional<ClusteredMesh> up = upload_clusters(ahead);
    ASSERT_TRUE(up) << c.name;
    EXPECT_TRUE(same_parts(*up, *own)) << c.name;
    EXPECT_EQ(same_parts(*up, c.made), c.taken) << c.name;
  }
}
// A mesh of parts' parts shared by several threads make the very clusters one thread makes: the same
// runs, added vertices and parts, whatever the count and the parts' sizes.
TEST(Clusters, AMeshOfPartsMadeOnSeveralThreadsIsClusteredAsOnOne) {
  Mesh mesh;
  for (int k = 0; k < 9; ++k) {
    const Mesh shape = k % 3 == 0 ? *icosphere(1.0f, 3 + k / 3) : k % 3 == 1 ? cuboid({1.0f, 2.0f, 1.0f}) : plane({20.0f, 20.0f}, 40);
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.parts.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
    for (glm::vec3 v : shape.positions) mesh.positions.push_back(v + glm::vec3(6.0f * static_cast<float>(k), 0.0f, 0.0f));
    mesh.normals.insert(mesh.normals.end(), shape.normals.begin(), shape.normals.end());
    mesh.uv0.insert(mesh.uv0.end(), shape.uv0.begin(), shape.uv0.end());
    for (const std::uint32_t i : shape.indices) mesh.indices.push_back(base + i);
  }
  mesh.lod_distances = {30.0f, 80.0f};
  for (const float cell : {0.0f, 8.0f}) {
    mesh.cluster_cell = cell;
    const std::shared_ptr<const ClusteredMesh> one = make_clusters(mesh, 1);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->parts.size(), 9u);
    for (const unsigned threads : {2u, 4u, 16u}) {
      const std::shared_ptr<const ClusteredMesh> shared = make_clusters(mesh, threads);
      ASSERT_TRUE(shared) << threads;
      EXPECT_TRUE(same_made(*shared, *one)) << cell << " " << threads;
      EXPECT_TRUE(std::equal(shared->parts.begin(), shared->parts.end(), one->parts.begin(), one->parts.end(),
                             [](const ClusteredPart& x, const ClusteredPart& y) {
                               return x.first_cluster == y.first_cluster && x.cluster_count == y.cluster_count && x.low == y.low &&
                                      x.high == y.high;
                             }))
          << cell << " " << threads;
    }
  }
}

// A bumpy grid of `columns` x `rows` quads 1 m apart, each quad cut as the forest's terrain is.
Mesh bumpy_grid(std::uint32_t columns, std::uint32_t rows) {
  Mesh mesh;
  for (std::uint32_t r = 0; r <= rows; ++r) {
    for (std::uint32_t c = 0; c <= columns; ++c) {
      const float x = static_cast<float>(c), z = static_cast<float>(r);
      mesh.positions.emplace_back(x, std::sin(0.7f * x) + std::cos(0.4f * z), z);
      mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
    }
  }
  const std::uint32_t row = columns + 1;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint32_t a = r * row + c, b = a + row;
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  return mesh;
}

// A grid's coarser levels stand on its lines: inside a block every stride-th line, along the block's
// sides every vertex. Every level of a block covers the block once, wound as the mesh is, within the
// same outline of grid edges, so a block meets each neighbour at whatever levels the two are drawn.
TEST(Clusters, AGridsCoarserLevelsStandOnItsLinesWithinTheBlocksOwnOutline) {
  constexpr std::uint32_t kColumns = 40, kRows = 27, kBlock = 16;  // the last blocks narrower
  const Mesh mesh = bumpy_grid(kColumns, kRows);
  const std::optional<ClusteredMesh> c = grid_clusters(mesh, {kColumns, kRows}, kBlock);
  ASSERT_TRUE(c);
  expect_well_formed(mesh, *c);
  ASSERT_EQ(c->clusters.size(), 3u * 2u);
  const std::uint32_t row = kColumns + 1;
  const auto at = [row](std::uint32_t v) { return glm::ivec2(static_cast<int>(v % row), static_cast<int>(v / row)); };
  using Edge = std::pair<std::uint32_t, std::uint32_t>;
  // The edges used by one triangle of a level, each as (from, to) in its triangle's order.
  const auto outline = [](const std::vector<std::uint32_t>& corners) {
    std::set<Edge> edges;
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
      for (std::size_t k = 0; k < 3; ++k) {
        const Edge e{corners[i + k], corners[i + (k + 1) % 3]};
        if (!edges.erase({e.second, e.first})) edges.insert(e);
      }
    }
    return edges;
  };
  for (std::size_t k = 0; k < c->clusters.size(); ++k) {
    const Cluster& cluster = c->clusters[k];
    const glm::ivec2 low(static_cast<int>(k % 3 * kBlock), static_cast<int>(k / 3 * kBlock));
    const glm::ivec2 high = glm::min(low + static_cast<int>(kBlock), glm::ivec2(kColumns, kRows));
    // A block one coarse cell across at the second stride keeps its own triangles there: no level.
    EXPECT_EQ(cluster.coarser_count, high.x - low.x > static_cast<int>(kGridStrides[1]) ? kGridStrides.size() : 1u) << k;
    const auto level_corners = [&](std::uint32_t level) {
      const IndexRange& r = cluster_level(cluster, level);
      return std::vector<std::uint32_t>(c->indices.begin() + r.first, c->indices.begin() + r.first + r.count);
    };
    const std::set<Edge> own = outline(level_corners(0));
    for (std::uint32_t level = 1; level <= cluster.coarser_count; ++level) {
      const std::vector<std::uint32_t> corners = level_corners(level);
      EXPECT_LT(corners.size(), cluster_level(cluster, level - 1).count) << k << " level " << level;
      EXPECT_EQ(outline(corners), own) << k << " level " << level;
      const int stride = static_cast<int>(kGridStrides[level - 1]);
      int twice_area = 0;
      for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
        const glm::ivec2 a = at(corners[i + 1]) - at(corners[i]), b = at(corners[i + 2]) - at(corners[i]);
        const int cross = a.x * b.y - a.y * b.x;
        EXPECT_LT(cross, 0) << k << " level " << level;  // wound as the mesh's own
        twice_area -= cross;
      }
      EXPECT_EQ(twice_area, 2 * (high.x - low.x) * (high.y - low.y)) << k << " level " << level;
      for (const std::uint32_t v : corners) {
        const glm::ivec2 p = at(v);
        ASSERT_TRUE(p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y) << k;
        const bool on_side = p.x == low.x || p.x == high.x || p.y == low.y || p.y == high.y;
        const bool on_lines = ((p.x - low.x) % stride == 0 || p.x == high.x) && ((p.y - low.y) % stride == 0 || p.y == high.y);
        EXPECT_TRUE(on_side || on_lines) << k << " level " << level << " vertex " << p.x << "," << p.y;
      }
    }
  }
  // Made ahead, the upload takes them.
  Mesh ahead = mesh;
  ahead.made_clusters = std::make_shared<const ClusteredMesh>(*c);
  const std::optional<ClusteredMesh> taken = upload_clusters(ahead);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(same_made(*taken, *c));
}

// A mesh that is not laid out as its grid says, or a block of no quads, gets no grid clusters.
TEST(Clusters, AMeshNotLaidOutAsItsGridIsRefused) {
  const Mesh grid = bumpy_grid(8, 6);
  Mesh short_of_vertices = grid;
  short_of_vertices.positions.pop_back();
  short_of_vertices.normals.pop_back();
  Mesh off_its_quad = grid;
  off_its_quad.indices[7] = 20;
  Mesh turned = grid;
  std::swap(turned.indices[0], turned.indices[1]);
  Mesh flat = grid;
  flat.indices[2] = flat.indices[1];
  Mesh lines = grid;
  lines.topology = Topology::Lines;
  const struct {
    const char* name;
    Mesh mesh;
    GridLayout layout;
    std::uint32_t block;
  } cases[] = {
      {"a vertex short", short_of_vertices, {8, 6}, 4},   {"another layout", grid, {6, 8}, 4},
      {"an index off its quad", off_its_quad, {8, 6}, 4}, {"one triangle turned over", turned, {8, 6}, 4},
      {"a triangle of no area", flat, {8, 6}, 4},          {"not triangles", lines, {8, 6}, 4},
      {"no quads", grid, {0, 0}, 4},                     {"a block of none", grid, {8, 6}, 0},
  };
  for (const auto& c : cases) EXPECT_FALSE(grid_clusters(c.mesh, c.layout, c.block)) << c.name;
  EXPECT_TRUE(grid_clusters(grid, {8, 6}, 4));
}

// An icosphere whose faces' own copies of the vertices they share lie at exactly one place: made face by
// face, their edges' points differ in the last bits, a surface open by rounding.
Mesh welded_icosphere(std::uint32_t subdivisions) {
  Mesh m = *icosphere(1.0f, subdivisions);
  for (glm::vec3& p : m.positions) p = glm::round(p * 4096.0f) / 4096.0f;
  return m;
}

// Which meshes are closed and face out, so a shadow map may draw their front faces alone: vertices at
// one place count as one (a cube's faces have their own corners), every edge met both ways.
TEST(ClosedSurfaces, AClosedMeshFacingOutIsFoundClosedAndAnOpenOneNot) {
  const auto without_last_triangle = [](Mesh m) {
    m.indices.resize(m.indices.size() - 3);
    return m;
  };
  const auto inside_out = [](Mesh m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
    return m;
  };
  const auto one_turned = [](Mesh m) {
    std::swap(m.indices[1], m.indices[2]);
    return m;
  };
  const auto unindexed = [](const Mesh& m) {
    Mesh out;
    for (const std::uint32_t i : m.indices) out.positions.push_back(m.positions[i]);
    return out;
  };
  const auto joined = [](Mesh a, const Mesh& b, glm::vec3 offset) {
    const auto base = static_cast<std::uint32_t>(a.positions.size());
    for (const glm::vec3& p : b.positions) a.positions.push_back(p + offset);
    for (const std::uint32_t i : b.indices) a.indices.push_back(base + i);
    return a;
  };
  const auto with_stray_index = [](Mesh m) {
    m.indices.back() = static_cast<std::uint32_t>(m.positions.size());
    return m;
  };
  const auto lines = [](Mesh m) {
    m.topology = Topology::Lines;
    return m;
  };
  const auto skinned = [](Mesh m) {
    m.joints.assign(m.positions.size(), glm::u16vec4(0));
    m.weights.assign(m.positions.size(), glm::vec4(1, 0, 0, 0));
    return m;
  };
  const Mesh box = cuboid({1.0f, 2.0f, 3.0f});
  const struct {
    const char* name;
    Mesh mesh;
    bool closed;
  } cases[] = {
      {"cube", box, true},
      {"cube without indices", unindexed(box), true},
      {"icosphere", welded_icosphere(2), true},
      {"icosphere open by rounding", *icosphere(1.0f, 2), false},
      {"two cubes apart", joined(box, box, {5.0f, 0.0f, 0.0f}), true},
      {"a cube inside a bigger one", joined(cuboid(glm::vec3(4.0f)), box, glm::vec3(0.0f)), true},
      {"cube with a hole", without_last_triangle(box), false},
      {"cube inside out", inside_out(box), false},
      {"a cube and one inside out", joined(box, inside_out(box), {5.0f, 0.0f, 0.0f}), false},
      {"cube with a triangle turned", one_turned(box), false},
      {"plane", plane({2.0f, 2.0f}, 3), false},
      {"rectangle", rectangle({1.0f, 1.0f}), false},
      {"annulus", annulus(0.5f, 1.0f, 8), false},
      {"index past the vertices", with_stray_index(box), false},
      {"lines", lines(box), false},
      {"skinned cube", skinned(box), false},
      {"no vertices", Mesh{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(closed_surfaces(c.mesh, nullptr), c.closed) << c.name;
  // Too many triangles to test at upload: taken as open.
  const std::optional<Mesh> fine = icosphere(1.0f, 40);
  ASSERT_TRUE(fine);
  ASSERT_GT(fine->indices.size() / 3, kMostClosedTriangles);
  EXPECT_FALSE(closed_surfaces(*fine, nullptr));
}

// Clustered, a closed mesh stays closed only if every part is and every cluster keeps its border at
// each level, so clusters drawn at any mix of levels still close.
TEST(ClosedSurfaces, AClusteredMeshIsClosedWhenEachPartAndEveryLevelCloses) {
  Mesh sphere = welded_icosphere(3);
  sphere.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> levels = cluster_mesh(sphere);
  ASSERT_TRUE(levels);
  ASSERT_GT(levels->clusters.at(0).coarser_count, 0u);
  EXPECT_TRUE(closed_surfaces(sphere, &*levels));

  // Split by cells: each cluster's levels keep the vertices it shares, so the mix still closes.
  Mesh cells = welded_icosphere(16);
  cells.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> split = cluster_mesh(cells, 0.5f);
  ASSERT_TRUE(split);
  ASSERT_GT(split->clusters.size(), 1u);
  EXPECT_TRUE(closed_surfaces(cells, &*split));

  // Levels that leave triangles out open the surface.
  Mesh thinned = sphere;
  thinned.triangle_levels.assign(thinned.indices.size() / 3, 1);
  thinned.triangle_levels[0] = 0;
  const std::optional<ClusteredMesh> thin = cluster_mesh(thinned);
  ASSERT_TRUE(thin);
  EXPECT_FALSE(closed_surfaces(thinned, &*thin));

  // A mesh of parts: each part closed by itself, or the mesh is not.
  const Mesh box = cuboid(glm::vec3(1.0f));
  Mesh parts = box;
  const auto base = static_cast<std::uint32_t>(parts.positions.size());
  for (const glm::vec3& p : box.positions) parts.positions.push_back(p + glm::vec3(3.0f, 0.0f, 0.0f));
  for (const std::uint32_t i : box.indices) parts.indices.push_back(base + i);
  parts.parts = {0, static_cast<std::uint32_t>(box.indices.size())};
  const std::optional<ClusteredMesh> two = cluster_mesh(parts);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->parts.size(), 2u);
  EXPECT_TRUE(closed_surfaces(parts, &*two));
  // The first part takes the second's first triangle: together closed, apart both open.
  Mesh shifted = parts;
  shifted.parts = {0, static_cast<std::uint32_t>(box.indices.size()) + 3};
  const std::optional<ClusteredMesh> uneven = cluster_mesh(shifted);
  ASSERT_TRUE(uneven);
  EXPECT_FALSE(closed_surfaces(shifted, &*uneven));
}

}  // namespace
}  // namespace render
