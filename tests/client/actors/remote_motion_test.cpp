/*
 * Tests RemoteMotion, a short history of timed fighter records that is read slightly in the past.
 * Records enter through push, which also drops old ones; sample picks the two around the delayed
 * time with a blend between them, and view_tick applies that blend to their ticks.
 */
#include <gtest/gtest.h>

#include "client/actors/remote_motion.h"

namespace {

simulation::Fighter at_x(float x) {
  simulation::Fighter f;
  f.feet = glm::vec3(x, 0.0f, 0.0f);
  return f;
}

TEST(RemoteMotion, KeepsAtMost24EntriesAndHalfASecond) {
  actors::RemoteMotion m;
  // The pushes span 0.024 s, so only the count limit can act: of ticks 1 to 25, the first goes.
  for (int i = 0; i < 25; ++i) m.push(1.0f + 0.001f * static_cast<float>(i), static_cast<std::uint64_t>(i + 1), at_x(float(i)));
  EXPECT_EQ(m.entries.size(), 24u);
  EXPECT_EQ(m.entries.front().tick, 2u);
  actors::RemoteMotion age;
  age.push(1.0f, 1, at_x(0));
  age.push(1.5f, 2, at_x(1));
  EXPECT_EQ(age.entries.size(), 2u);  // exactly 0.5 s older is kept
  // The first record is now 0.5002 s old and goes; the second stays.
  age.push(1.5002f, 3, at_x(2));
  EXPECT_EQ(age.entries.front().tick, 2u);
}

TEST(RemoteMotion, SamplesEightyMillisecondsBehind) {
  actors::RemoteMotion m;
  EXPECT_FALSE(m.sample(1.0f));
  EXPECT_FALSE(m.view_tick(1.0f));
  m.push(1.0f, 100, at_x(0));
  auto one = m.sample(1.0f);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->earlier.tick, 100u);
  EXPECT_EQ(one->later.tick, 100u);
  EXPECT_EQ(one->blend, 0.0f);
  m.push(1.1f, 110, at_x(10));
  const auto s = m.sample(1.13f);  // t = 1.05: halfway
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->blend, 0.5f, 1e-4f);
  EXPECT_NEAR(actors::sampled_position(*s).x, 5.0f, 1e-3f);
  // Halfway between ticks 100 and 110.
  EXPECT_EQ(m.view_tick(1.13f), 105u);
  // Same times never divide by zero.
  actors::RemoteMotion same;
  same.push(2.0f, 5, at_x(0));
  same.push(2.0f, 6, at_x(1));
  // The delayed time is 1.92, before both records, so the blend is 0; the next call reads 2.12,
  // past both, and gives 1.
  EXPECT_EQ(same.sample(2.0f)->blend, 0.0f);
  EXPECT_EQ(same.sample(2.2f)->blend, 1.0f);
}

TEST(RemoteMotion, TicksRunningBackwardsOrZeroGiveNoViewTick) {
  actors::RemoteMotion back;
  back.push(1.0f, 50, at_x(0));
  back.push(1.1f, 40, at_x(1));
  // Sampled at 1.07, between the records, so the ticks alone rule out an answer.
  EXPECT_FALSE(back.view_tick(1.15f));
  actors::RemoteMotion zero;
  zero.push(1.0f, 0, at_x(0));
  zero.push(1.1f, 4, at_x(1));
  EXPECT_FALSE(zero.view_tick(1.15f));
}

}  // namespace
