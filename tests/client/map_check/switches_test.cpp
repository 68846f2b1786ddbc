/*
 * Checks that parse_frames falls back to 72 for null, malformed, overflowing or too small text,
 * and passes numbers such as "+100" and 4294967295 through.
 */
#include <gtest/gtest.h>

#include "client/map_check/switches.h"

namespace {

TEST(Switches, MapCheckFrames) {
  using map_check::parse_frames;
  for (const char* text : {"", "-5", "12", "many", "4294967296", " 100", "100 ", "1e3", "+"}) {
    EXPECT_EQ(parse_frames(text), 72u) << text;
  }
  EXPECT_EQ(parse_frames(nullptr), 72u);
  EXPECT_EQ(parse_frames("+100"), 100u);
  EXPECT_EQ(parse_frames("72"), 72u);
  EXPECT_EQ(parse_frames("500"), 500u);
  EXPECT_EQ(parse_frames("4294967295"), 4294967295u);
}

}  // namespace
