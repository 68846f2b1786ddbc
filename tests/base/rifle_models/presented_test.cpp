/*
 * Checks how offline_rifles pairs a choice with the rival's rifle: the following id, with 12
 * wrapping to 0 and NO_RIFLE giving 0, or the same id when own is set.
 */
#include <gtest/gtest.h>

#include "base/rifle_models/presented.h"

namespace {

using namespace rifle_models;

TEST(PresentedRifles, OfflineTheRivalShowsTheNextRifleOrTheOwnInPractice) {
  struct Case {
    std::uint8_t choice;
    bool own;
    PresentedRifles pair;
  };
  const Case cases[] = {
      {12, false, {false, 12, 0}}, {12, true, {false, 12, 12}}, {6, false, {false, 6, 7}},
      {0, false, {false, 0, 1}},   {2, true, {false, 2, 2}},    {NO_RIFLE, false, {false, NO_RIFLE, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(offline_rifles(c.choice, c.own), c.pair) << int(c.choice) << c.own;
}

}  // namespace
