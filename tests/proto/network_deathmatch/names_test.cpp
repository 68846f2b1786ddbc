/*
 * Checks that sanitize_name drops unwanted bytes, upper-cases the letters, stops after 16 kept
 * characters and trims leading spaces.
 */
#include <gtest/gtest.h>

#include "proto/network_deathmatch/names.h"

namespace {

TEST(SanitizeName, KeepsLettersDigitsSpaceHyphenUnderscoreUpperCased) {
  struct Case {
    std::string in;
    std::string out;
  };
  // In the fourth case a space, X and 14 Y fill the 16 places; trimming then leaves 15 characters.
  const Case cases[] = {
      {"  ab c-d_\xC3\xA9!", "AB C-D_"},
      {"\xC3\x89\xC3\x80\xC3\x9C", ""},                                 // accented capitals only
      {std::string(20, 'a'), std::string(16, 'A')},
      {" x" + std::string(20, 'y'), "X" + std::string(14, 'Y')},        // the leading space used a place
      {"   ", ""},
      {"a\tb\nc", "ABC"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(network_deathmatch::sanitize_name(c.in), c.out) << c.in;
}

TEST(SanitizeName, DroppedCharactersDoNotCount) {
  EXPECT_EQ(network_deathmatch::sanitize_name(std::string(30, '!') + "name"), "NAME");
}

}  // namespace
