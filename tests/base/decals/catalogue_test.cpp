/*
 * Checks the fixed decal table and what rests on it: lookup by slug, roster names and the bit set
 * of owned decals. A decal's id is its row index, so ids, sorted slugs and set bits share one
 * order. Inserting a row shifts every id after it, including literals such as 130 and 199 used
 * here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/decals/catalogue.h"

using decals::DecalId;

TEST(DecalCatalogue, IsSortedWithUniqueLowerCaseSlugs) {
  // A strict comparison of neighbours proves the order and the uniqueness together.
  for (std::size_t i = 1; i < decals::DECAL_COUNT; ++i) EXPECT_LT(decals::DECALS[i - 1].slug, decals::DECALS[i].slug);
  for (const auto& row : decals::DECALS) {
    const auto slug_char = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    EXPECT_TRUE(std::ranges::all_of(row.slug, slug_char)) << row.slug;
    // Colours use the low 24 bits, with red in the lowest byte.
    EXPECT_EQ(row.colour >> 24, 0u);
  }
  EXPECT_EQ(decals::slug(0), "ace-spades");
  EXPECT_EQ(decals::label(130), "REAPER");
  EXPECT_EQ(decals::colour(130), 0xD12B7Au);  // violet 7A 2B D1
  EXPECT_EQ(decals::slug(199), "wrenches");
}

TEST(DecalCatalogue, EveryRowIsFoundBySlug) {
  for (std::size_t i = 0; i < decals::DECAL_COUNT; ++i) {
    EXPECT_EQ(decals::find_decal(decals::DECALS[i].slug), std::optional<DecalId>(static_cast<DecalId>(i)));
  }
}

TEST(FindDecal, Cases) {
  // The literal with \x81 is split because a hex escape would otherwise swallow the following c
  // and e. The bytes C2 A0 are a no-break space, trimmed like the tab.
  const struct {
    std::string_view text;
    std::optional<DecalId> id;
  } cases[] = {
      {" ACE-SPADES ", 0},
      {"wrenches", 199},
      {"ace", std::nullopt},
      {"", std::nullopt},
      {"wrenchesx", std::nullopt},
      {"\xC3\x81" "ce-spades", std::nullopt},  // a non-ASCII capital is not folded
      {"zzz", std::nullopt},
      {"a", std::nullopt},
      {"\tReaper\xC2\xA0", 130},
  };
  for (const auto& c : cases) EXPECT_EQ(decals::find_decal(c.text), c.id) << c.text;
}

TEST(RosterNames, LengthLimitAndNone) {
  EXPECT_EQ(decals::roster_name(std::nullopt), "");
  EXPECT_EQ(decals::roster_name(5), "bat");
  EXPECT_EQ(decals::parse_roster_name(""), std::nullopt);
  // 29 spaces and three letters make 32 bytes, the longest name accepted; the length is checked
  // before trimming, so one more space is refused.
  const std::string padded32 = std::string(29, ' ') + "bat";
  const std::string padded33 = std::string(30, ' ') + "bat";
  EXPECT_EQ(decals::parse_roster_name(padded32), std::optional<DecalId>(5));
  EXPECT_EQ(decals::parse_roster_name(padded33), std::nullopt);
}

TEST(DecalSet, GrowsOnlyAsFarAsNeeded) {
  decals::DecalSet set;
  set.insert(130);
  // Bit 130 lies in word 130 / 64 = 2, so three words are needed. Id 199 would lie in word 3,
  // which does not exist, and must read as absent.
  ASSERT_EQ(set.words.size(), 3u);
  EXPECT_EQ(set.words[0], 0u);
  EXPECT_EQ(set.words[1], 0u);
  EXPECT_TRUE(set.contains(130));
  EXPECT_FALSE(set.contains(199));
  EXPECT_FALSE(set.contains(std::nullopt));
  EXPECT_EQ(set.count(), 1u);
}

TEST(DecalSet, AllOwned) {
  const decals::DecalSet all = decals::all_owned();
  ASSERT_EQ(all.words.size(), 4u);
  EXPECT_EQ(all.words[0], ~0ull);
  // 200 decals fill three words of 64 bits and leave 8 bits for the fourth.
  EXPECT_EQ(all.words[3], 0xFFull);
  EXPECT_EQ(all.count(), 200u);
  const auto names = all.names();
  ASSERT_EQ(names.size(), 200u);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], decals::DECALS[i].slug);
}

TEST(DecalSet, FromNamesSkipsUnknownNames) {
  const decals::DecalSet set = decals::owned_from_names({"BAT", "nothing", "anchor", "bat"});
  // Names come back in id order, not input order, and BAT and bat set the same bit.
  EXPECT_EQ(set.names(), (std::vector<std::string>{"anchor", "bat"}));
  EXPECT_EQ(set.words.size(), 1u);
}
