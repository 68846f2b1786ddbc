/*
 * Runs sanitize_name over a table of raw names and checks the cleaned text.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/network_deathmatch/sending.h"

namespace network_deathmatch {
namespace {

TEST(SanitizeName, KeepsLettersDigitsSpaceHyphenUnderscoreUpperCasedCutAt16ThenTrimmed) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The cut counts a leading space: a space, x and twenty y's cut at 16 leave a space, X and 14
  // Y's, so trimming yields 15 characters.
  const Case cases[] = {
      {"  ab c-d_\xC3\xA9!", "AB C-D_"},
      {"\xC3\x89\xC3\x89\xC3\x89", ""},
      {std::string(20, 'a'), std::string(16, 'A')},
      {" x" + std::string(20, 'y'), "X" + std::string(14, 'Y')},
      {"   ", ""},
      {"", ""},
      {"tab\there", "TABHERE"},
      {"Zed 99", "ZED 99"},
      {"line\nbreak\x01", "LINEBREAK"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace network_deathmatch
