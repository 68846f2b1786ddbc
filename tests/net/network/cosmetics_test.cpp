/*
 * Checks that drone skin and outfit names turn into numbers of two separate series, with
 * surrounding blanks ignored and 0 for empty, overlong or unlisted text.
 */
#include "net/network/cosmetics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HelloCosmetics, NamedByShortTextsOnly) {
  const std::string padded_wraith = std::string(14, ' ') + "wraith" + std::string(14, ' ');
  EXPECT_EQ(network::drone_skin_from_text("wraith"), 3);
  EXPECT_EQ(network::drone_skin_from_text(""), 0);
  // Eight bytes with the blanks, short enough to be trimmed and looked up.
  EXPECT_EQ(network::drone_skin_from_text(" wraith "), 3);
  EXPECT_EQ(network::drone_skin_from_text(padded_wraith), 0);  // 34 bytes: not parsed at all
  EXPECT_EQ(network::outfit_from_text(padded_wraith), 0);
  EXPECT_EQ(network::outfit_from_text("wraith"), 6);
  EXPECT_EQ(network::outfit_from_text("razor"), 0);  // a drone skin, no outfit
}

}  // namespace
