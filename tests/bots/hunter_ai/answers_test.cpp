/*
 * Pins how single answers from the decision service are read: yes_no turns a value into yes, no or
 * undecided, and sticky_choice picks an offered option while resisting small changes of mind.
 */
#include <gtest/gtest.h>

#include "bots/hunter_ai/answers.h"

namespace hunter_ai {
namespace {

using dask::Json;

// 1 is yes from 0.6 up, 0 is no below 0.4, and 2 covers the band between as well as anything
// missing or of the wrong type.
TEST(YesNo, ThresholdsAndMissingAnswers) {
  struct Case {
    Json answers;
    std::uint8_t value;
  };
  const Case cases[] = {
      {Json{{"q", {{"noul", 0.6}}}}, 1},  {Json{{"q", {{"noul", 0.4}}}}, 2}, {Json{{"q", {{"noul", 0.39}}}}, 0},
      {Json{{"q", {{"noul", 1}}}}, 1},    {Json{{"q", {{"noul", "yes"}}}}, 2}, {Json{{"q", 0.9}}, 2},
      {Json{{"other", {{"noul", 0.9}}}}, 2}, {Json(nullptr), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(yes_no(c.answers, "q"), c.value) << c.answers.dump();
}

TEST(StickyChoice, AcceptsOfferedChoicesAndKeepsTheCurrentOneWithinTheMargin) {
  const std::vector<std::string> plans = {"hunt", "roam", "hold"};
  EXPECT_EQ(sticky_choice(Json{{"choice", "hunt"}}, plans, std::nullopt), "hunt");
  EXPECT_EQ(sticky_choice(Json{{"choice", "retreat"}}, plans, std::nullopt), std::nullopt);
  EXPECT_EQ(sticky_choice(Json{{"choice", 3}}, plans, std::nullopt), std::nullopt);
  const Json close{{"choice", "hunt"}, {"probabilities", {{"hunt", 0.50}, {"roam", 0.40}}}};
  // Hunt leads by only 0.10, so roam stays; below, a lead of 0.20 is enough to switch.
  EXPECT_EQ(sticky_choice(close, plans, std::string("roam")), "roam");
  const Json clear{{"choice", "hunt"}, {"probabilities", {{"hunt", 0.50}, {"roam", 0.30}}}};
  EXPECT_EQ(sticky_choice(clear, plans, std::string("roam")), "hunt");
  EXPECT_EQ(sticky_choice(close, plans, std::string("retreat")), "hunt");  // a current value not offered
  // Without a probability for the current plan there is no margin to measure, and the new choice
  // wins.
  EXPECT_EQ(sticky_choice(Json{{"choice", "hunt"}, {"probabilities", {{"hunt", 0.5}}}}, plans, std::string("roam")),
            "hunt");
}

}  // namespace
}  // namespace hunter_ai
