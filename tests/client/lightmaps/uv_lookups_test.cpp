/*
 * Builds side-file bytes by hand, so the reader is held to the byte layout and not to the
 * program's own writer. Pairs are read from a cursor that already stands past an entry's key and
 * count. The key search carries one iterator from call to call.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "client/lightmaps/uv_lookups.h"

namespace {

// A side-file entry: key, count, then the pairs, little-endian.
std::vector<std::uint8_t> entry(std::uint64_t key, const std::vector<glm::vec2>& pairs) {
  std::vector<std::uint8_t> out;
  // Shifts out the low byte first whatever the host's order: a count of 3 becomes 03 00 00 00.
  // Floats are passed in as bit patterns, since only integers can be shifted.
  auto put = [&out](auto value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  };
  put(key, 8);
  put(static_cast<std::uint32_t>(pairs.size()), 4);
  for (const glm::vec2 p : pairs) {
    put(std::bit_cast<std::uint32_t>(p.x), 4);
    put(std::bit_cast<std::uint32_t>(p.y), 4);
  }
  return out;
}

TEST(LightmapUvs, ReadsThePairsBehindAnEntrysKeyAndCount) {
  const std::vector<glm::vec2> pairs = {{0.25f, 0.5f}, {1.0f, 0.0f}, {0.125f, 0.75f}};
  std::vector<std::uint8_t> bytes = entry(7, {});
  const std::vector<std::uint8_t> second = entry(9, pairs);
  bytes.insert(bytes.end(), second.begin(), second.end());
  const std::size_t cursor = 12 + 12;  // after the empty entry and the second's key and count
  EXPECT_EQ(lightmaps::read_uvs(bytes, cursor, 0, 3), pairs);
  // The last argument is where reading ends, not how many pairs to take: 1 to 3 gives two pairs.
  EXPECT_EQ(lightmaps::read_uvs(bytes, cursor, 1, 3), std::vector<glm::vec2>(pairs.begin() + 1, pairs.end()));
  EXPECT_TRUE(lightmaps::read_uvs(bytes, cursor, 0, 0).empty());  // a count of 0 reads nothing
  EXPECT_TRUE(lightmaps::read_uvs(bytes, cursor, 3, 1).empty());
  lightmaps::UvList list = {{9, 9}};
  lightmaps::append_uvs(list, bytes, cursor, 2, 3);
  EXPECT_EQ(list, (lightmaps::UvList{{9, 9}, {0.125f, 0.75f}}));
}

TEST(LightmapUvsDeathTest, APairPastTheEndIsABrokenBuild) {
  const std::vector<std::uint8_t> bytes = entry(1, {{0.5f, 0.5f}});
  // The entry is 20 bytes, 12 of key and count and 8 of one pair, so a second pair would start
  // right at the end.
  EXPECT_EXIT(lightmaps::read_uvs(bytes, 12, 0, 2), ::testing::ExitedWithCode(101), "the lightmap UV side file is cut short");
  EXPECT_EXIT(lightmaps::read_uvs(bytes, bytes.size() + 4, 0, 1), ::testing::ExitedWithCode(101), "cut short");
}

TEST(LightmapUvs, FirstKnownKeyWinsAndTheSequenceMovesOn) {
  const lightmaps::UvTable table = {{3, {{0.1f, 0.2f}}}, {5, {{0.3f, 0.4f}}}};
  const std::vector<std::uint64_t> candidates = {1, 5, 3, 8};
  auto at = candidates.begin();
  const auto found = lightmaps::first_known(at, candidates.end(), table);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, 5u);  // both 5 and 3 are known: the earlier one
  EXPECT_EQ(*found->second, (lightmaps::UvList{{0.3f, 0.4f}}));
  // Left one past the hit at index 1; resting on it, the next call would find key 5 again.
  EXPECT_EQ(at, candidates.begin() + 2);
  const auto next = lightmaps::first_known(at, candidates.end(), table);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->first, 3u);
  EXPECT_FALSE(lightmaps::first_known(at, candidates.end(), table));
  EXPECT_EQ(at, candidates.end());

  auto again = candidates.begin();
  EXPECT_FALSE(lightmaps::first_known(again, candidates.end(), lightmaps::UvTable{}));
  EXPECT_EQ(again, candidates.end());  // an empty table exhausts the sequence at once
}

}  // namespace
