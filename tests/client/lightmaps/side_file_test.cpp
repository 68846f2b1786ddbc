#include <gtest/gtest.h>

#include <memory>

#include "client/lightmaps/bake_key.h"
#include "client/lightmaps/side_file.h"
#include "engine/render/clusters.h"

namespace lightmaps {
namespace {

TEST(SideFile, RoundTripAndLaterKeysWin) {
  const std::vector<SideEntry> entries = {
      {1, {{0.25f, 0.5f}, {0.75f, 1.0f}, {0.0f, 0.125f}}},
      {2, {}},
      {1, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
  };
  const std::vector<std::uint8_t> bytes = write_side_file(entries);
  ASSERT_EQ(bytes.size(), 12u + 3 * 12 + 6 * 8);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VNTLMUV1");
  const UvTable table = read_side_file(bytes);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(1), entries[2].uvs);
  EXPECT_TRUE(table.at(2).empty());
}

TEST(SideFile, WrongMagicOrNoEntriesGiveAnEmptyTable) {
  std::vector<std::uint8_t> bytes = write_side_file({{5, {{0.1f, 0.2f}}}});
  bytes[7] = '2';
  EXPECT_TRUE(read_side_file(bytes).empty());
  EXPECT_TRUE(read_side_file({}).empty());
  EXPECT_TRUE(read_side_file(write_side_file({})).empty());
}

// The file is embedded: a count or a pair past its end is a broken build, and a huge count is never
// used to size anything before the reads fail.
TEST(SideFileDeath, CutShortEndsTheProgram) {
  std::vector<std::uint8_t> bytes = write_side_file({{5, {{0.1f, 0.2f}, {0.3f, 0.4f}}}});
  bytes.resize(bytes.size() - 4);
  EXPECT_DEATH(read_side_file(bytes), "the lightmap UV side file is cut short");
  std::vector<std::uint8_t> huge = write_side_file({{5, {}}});
  huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;  // 4 billion entries, one present
  EXPECT_DEATH(read_side_file(huge), "cut short");
  std::vector<std::uint8_t> pairs = write_side_file({{5, {}}});
  pairs[20] = pairs[21] = pairs[22] = pairs[23] = 0xFF;  // 4 billion pairs, none present
  EXPECT_DEATH(read_side_file(pairs), "cut short");
  EXPECT_DEATH(read_side_file(std::vector<std::uint8_t>{'V', 'N', 'T', 'L', 'M', 'U', 'V', '1', 1}), "cut short");
}

TEST(Switch, OnlyTheThreeLettersTurnItOff) {
  struct Case {
    const char* value;
    bool off;
  };
  const Case cases[] = {
      {nullptr, false}, {"off", true},  {"OFF", true},   {"oFf", true},  {"off ", false}, {" off", false},
      {"of", false},    {"0", false},   {"no", false},   {"", false},    {"\xff\xfe\xfd", false},
      {"\xc3\xb6\x66", false},  // a letter that is not ASCII
  };
  for (const Case& c : cases) EXPECT_EQ(switched_off(c.value), c.off) << (c.value ? c.value : "(unset)");
}

render::Mesh box_mesh() {
  render::Mesh mesh = render::cuboid(glm::vec3(1.0f));
  return mesh;
}

TEST(Entry, IndexedMeshNeedsOnePairPerIndexAndIsExpanded) {
  const render::Mesh mesh = box_mesh();
  ASSERT_EQ(mesh.indices.size(), 36u);
  ASSERT_EQ(mesh.positions.size(), 24u);
  const math::Transform at{{1, 2, 3}, {1, 0, 0, 0}, glm::vec3(1.0f)};
  const std::uint64_t key = bake_keys(mesh, at).front();
  UvList uvs;
  for (int i = 0; i < 36; ++i) uvs.emplace_back(i / 36.0f, 0.5f);
  UvTable table{{key, uvs}};
  const Found found = find_entry(mesh, at, table);
  ASSERT_EQ(found.lookup, Lookup::Found);
  EXPECT_EQ(found.key, key);
  const render::Mesh lit = lit_mesh(mesh, *found.uvs);
  EXPECT_EQ(lit.positions.size(), 36u);
  EXPECT_EQ(lit.normals.size(), 36u);
  EXPECT_EQ(lit.uv0.size(), 36u);
  EXPECT_TRUE(lit.indices.empty());
  EXPECT_EQ(lit.uv1, uvs);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(lit.positions[i], mesh.positions[mesh.indices[i]]);

  // A count that does not fit the drawn corners counts as missing; so does an unknown placement.
  table[key].pop_back();
  EXPECT_EQ(find_entry(mesh, at, table).lookup, Lookup::Missing);
  table[key] = uvs;
  EXPECT_EQ(find_entry(mesh, math::Transform{}, table).lookup, Lookup::Missing);
  // Outside the baked volume nothing is looked up.
  EXPECT_EQ(find_entry(mesh, math::Transform{{40, 0, 0}, {1, 0, 0, 0}, glm::vec3(1.0f)}, table).lookup, Lookup::Skipped);
  EXPECT_EQ(find_entry(render::Mesh{}, at, table).lookup, Lookup::Missing);
}

// A strip of two quads (four triangles on six vertices) drawn as one cluster, with a coarser level of
// one quad across the whole strip (two triangles on its four corners) made ahead.
render::Mesh strip_with_level(bool own_in_order) {
  render::Mesh mesh;
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 1; ++y) {
      mesh.positions.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
      mesh.normals.emplace_back(0.0f, 0.0f, 1.0f);
      mesh.uv0.emplace_back(0.5f * static_cast<float>(x), static_cast<float>(y));
    }
  mesh.indices = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
  mesh.lod_distances = {10.0f};
  render::ClusteredMesh made;
  if (own_in_order) {
    made.indices = mesh.indices;
    render::Cluster one;
    one.triangles = {0, 12};
    one.coarser[0] = {12, 6};
    one.coarser_count = 1;
    one.radius = 2.0f;
    made.clusters = {one};
  } else {
    // The two quads as two clusters, the second one's triangles listed first.
    made.indices = {2, 4, 5, 2, 5, 3, 0, 2, 3, 0, 3, 1};
    render::Cluster a, b;
    a.triangles = {0, 6};
    b.triangles = {6, 6};
    made.clusters = {a, b};
  }
  made.indices.insert(made.indices.end(), {0, 4, 1, 4, 5, 1});
  mesh.made_clusters = std::make_shared<const render::ClusteredMesh>(std::move(made));
  return mesh;
}

// The baked copy of a mesh with levels made ahead keeps them: its own triangles on its corners in
// order, each coarser triangle on three vertices of its own, all at the light of the own triangle
// nearest it (the charts are one a triangle: light taken across two of them would be any texels between).
TEST(Entry, TheLitCopyKeepsLevelsMadeAhead) {
  const render::Mesh mesh = strip_with_level(true);
  UvList uvs;
  for (int i = 0; i < 12; ++i) uvs.emplace_back(static_cast<float>(i) / 12.0f, static_cast<float>(i % 3) / 3.0f);
  const render::Mesh lit = lit_mesh(mesh, uvs);
  ASSERT_TRUE(lit.made_clusters);
  const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(lit);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->indices, lit.made_clusters->indices);  // the upload takes them as they are
  ASSERT_EQ(lit.indices.size(), 12u);
  ASSERT_EQ(lit.positions.size(), 12u + 6u);
  for (std::uint32_t k = 0; k < 12; ++k) {
    EXPECT_EQ(lit.indices[k], k);
    EXPECT_EQ(lit.positions[k], mesh.positions[mesh.indices[k]]);
    EXPECT_EQ(lit.uv1[k], uvs[k]);
  }
  EXPECT_EQ(lit.normals.size(), lit.positions.size());
  EXPECT_EQ(lit.uv0.size(), lit.positions.size());
  EXPECT_EQ(lit.uv1.size(), lit.positions.size());
  const render::Cluster& one = uploaded->clusters.at(0);
  EXPECT_EQ(one.triangles.count, 12u);
  ASSERT_EQ(one.coarser_count, 1u);
  const render::IndexRange& coarse = one.coarser[0];
  ASSERT_EQ(coarse.count, 6u);
  const std::uint32_t source[6] = {0, 4, 1, 4, 5, 1};
  // The coarse triangles' middles are those of the first own triangle (corners 0 to 2) and of the last
  // (corners 9 to 11).
  const glm::vec2 light[2] = {(uvs[0] + uvs[1] + uvs[2]) / 3.0f, (uvs[9] + uvs[10] + uvs[11]) / 3.0f};
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t v = uploaded->indices[coarse.first + i];
    EXPECT_GE(v, 12u);
    EXPECT_EQ(lit.positions[v], mesh.positions[source[i]]);
    EXPECT_EQ(lit.uv0[v], mesh.uv0[source[i]]);
    EXPECT_EQ(lit.uv1[v], light[i / 3]) << i;
  }
}

// Levels that do not list the own triangles in order cannot be renumbered onto the expanded corners:
// the copy drops them (kept, they would draw the mesh's own vertex numbers from the copy's corners).
TEST(Entry, TheLitCopyDropsLevelsItCannotRenumber) {
  const render::Mesh mesh = strip_with_level(false);
  UvList uvs(12, glm::vec2(0.5f));
  const render::Mesh lit = lit_mesh(mesh, uvs);
  EXPECT_FALSE(lit.made_clusters);
  EXPECT_TRUE(lit.indices.empty());
  EXPECT_EQ(lit.positions.size(), 12u);
}

}  // namespace
}  // namespace lightmaps
