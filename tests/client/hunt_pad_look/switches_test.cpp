/*
 * Checks how the pad progress is read from the argument list: a finite number is held to 0 to 1,
 * and anything else gives no value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/hunt_pad_look/switches.h"

namespace {

TEST(Switches, PadLookProgress) {
  using hunt_pad_look::parse_pad_look_progress;
  using Args = std::vector<std::string>;
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor"}), std::nullopt);
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress"}), std::nullopt);
  // The whole word must be a number, so trailing letters, a decimal comma, infinities and NaN are
  // all refused.
  for (const char* word : {"soon", "inf", "-inf", "NaN", "", "0.5x", "1,5"}) {
    EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress", word}), std::nullopt) << word;
  }
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress", "1.7"}), 1.0f);
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress", "-3"}), 0.0f);
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress", "+0.25"}), 0.25f);
  // The first use of a repeated switch wins.
  EXPECT_EQ(parse_pad_look_progress(Args{"vantor", "--pad-look-progress", "0.3", "--pad-look-progress", "0.9"}), 0.3f);
}

}  // namespace
