#include <gtest/gtest.h>

#include "client/lightmaps/bake_key.h"
#include "client/lightmaps/side_file.h"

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

}  // namespace
}  // namespace lightmaps
