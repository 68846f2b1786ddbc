#include <gtest/gtest.h>

#include "base/text/fold.h"

TEST(LooseKey, TrimsUnicodeSpaceAndFoldsOnlyAsciiCapitals) {
  const struct {
    std::string_view input;
    std::string_view key;
  } cases[] = {
      {"  Canopy\t", "canopy"},
      {"\xC2\xA0" "DITHER" "\xE3\x80\x80", "dither"},  // no-break space, ideographic space
      {"\xE2\x80\xA8x\xE2\x80\xAF", "x"},                // line separator, narrow no-break space
      {"night fall", "night fall"},                     // inner space stays
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},        // É is not folded
      {"\xC2", "\xC2"},                                  // a broken sequence is not space
      {"", ""},
      {" \n\r\x0B\x0C", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::loose_key(c.input), c.key) << c.input;
}

TEST(IsBlank, OnlyWhiteSpace) {
  EXPECT_TRUE(text::is_blank(""));
  EXPECT_TRUE(text::is_blank("\t "));
  EXPECT_FALSE(text::is_blank(" a "));
}
