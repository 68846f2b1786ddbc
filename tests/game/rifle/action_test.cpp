/*
 * Checks how the bolt, reload and settle timers become the weights that pose the rifle and hands.
 * The timers hold the time left, so the tests write a moment as the full length minus the time
 * elapsed, with 1.455 for the bolt cycle and 3.7 for the magazine change. The hand key tests then
 * check how a pair of keys and a blend turn into weights, a scalar and an offset.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/rifle/action.h"

namespace rifle {
namespace {

// Smoothstep from a to b, written out here so that the expected values do not depend on the code
// under test.
float S(float a, float b, float x) {
  const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

TEST(ActionPose, RestsWithNoTimerRunning) {
  const ActionPose p = action_pose({});
  EXPECT_EQ(p.hold, 1.0f);
  EXPECT_EQ(p.bolt_hand + p.bolt_lift + p.bolt_pull + p.hand_blend + p.reload_weight + p.kick + p.seat, 0.0f);
  EXPECT_EQ(p.hand_from, HandKey::Fore);
  EXPECT_FALSE(p.mag_in_hand);
}

TEST(ActionPose, BoltCycle) {
  const ActionPose shot = action_pose({.bolt = 1.455f});  // the shot's own frame
  EXPECT_EQ(shot.kick, 0.0f);
  EXPECT_EQ(shot.bolt_hand, 0.0f);
  EXPECT_EQ(shot.hold, 1.0f);
  EXPECT_NEAR(action_pose({.bolt = 1.455f - 0.025f}).kick, 1.0f, 1e-4f);
  const ActionPose late = action_pose({.bolt = 0.3f});
  EXPECT_EQ(late.kick, 0.0f);
  EXPECT_EQ(late.bolt_pull, 0.0f);
  EXPECT_EQ(late.bolt_lift, 0.0f);
  // With 0.3 left, 1.155 has elapsed; that is about 0.82 of the way from 0.86 to 1.22, so the
  // hand's weight is down to roughly 0.09.
  EXPECT_NEAR(late.bolt_hand, 1.0f - S(0.86f, 1.22f, 1.455f - 0.3f), 1e-5f);
  // A running bolt cycle hides a magazine change.
  const ActionPose both = action_pose({.bolt = 1.0f, .reload = 2.0f});
  EXPECT_EQ(both.hand_from, HandKey::Fore);
  EXPECT_EQ(both.hand_to, HandKey::Fore);
  EXPECT_EQ(both.reload_weight, 0.0f);
}

TEST(ActionPose, MagazineChangeKeys) {
  const ActionPose at_well = action_pose({.reload = 3.7f - 0.1001f});  // just into the segment from 0.1
  EXPECT_EQ(at_well.hand_from, HandKey::Well);
  EXPECT_EQ(at_well.hand_to, HandKey::Well);
  EXPECT_NEAR(at_well.hand_blend, 0.0f, 1e-3f);
  const ActionPose seated = action_pose({.reload = 3.7f - 3.58f});
  EXPECT_NEAR(seated.seat, 1.0f, 1e-3f);
  EXPECT_TRUE(action_pose({.reload = 3.7f - 3.57f}).mag_in_hand);
  // The settle carries on where the change left off, and ends on the fore-end.
  const ActionPose settle = action_pose({.settle = 0.42f});
  EXPECT_TRUE(settle.reload_weight > 0.9f);
  const ActionPose fore = action_pose({.settle = 0.1f});
  EXPECT_EQ(fore.hand_from, HandKey::Fore);
  EXPECT_EQ(fore.hand_to, HandKey::Fore);
  // A reload longer than the change: before its start, all weights 0.
  const ActionPose early = action_pose({.reload = 4.0f});
  EXPECT_EQ(early.reload_weight, 0.0f);
  EXPECT_EQ(early.hand_blend, 0.0f);
  EXPECT_EQ(early.hand_from, HandKey::Fore);
}

TEST(ActionPose, HandKeyBlends) {
  ActionPose p;
  p.hand_from = HandKey::Drop;
  p.hand_to = HandKey::Pouch;
  p.hand_blend = 0.25f;
  const float weights[] = {hand_key_weight(p, HandKey::Fore), hand_key_weight(p, HandKey::Well),
                           hand_key_weight(p, HandKey::Drop), hand_key_weight(p, HandKey::Pouch)};
  EXPECT_FLOAT_EQ(weights[0], 0.0f);
  EXPECT_FLOAT_EQ(weights[1], 0.0f);
  EXPECT_FLOAT_EQ(weights[2], 0.75f);
  EXPECT_FLOAT_EQ(weights[3], 0.25f);
  // 0.75 + 0.4 = 1.15. Only the two keys being blended contribute, and the same holds for the
  // offset below, -0.175, where the two vectors passed in have no weight.
  EXPECT_FLOAT_EQ(hand_key_scalar(p), 0.75f * 1.0f + 0.25f * 1.6f);
  const glm::vec3 offset = blended_hand_offset(p, {1, 1, 1}, {2, 2, 2});
  EXPECT_FLOAT_EQ(offset.x, 0.75f * -0.14f + 0.25f * -0.28f);
  // Over a whole magazine change the four weights always add up to 1.
  for (float e = 0.0f; e < 4.12f; e += 0.01f) {
    // Past 3.7 the timer goes negative, so the sum is also checked for a reload that has already
    // run out.
    const ActionPose q = action_pose({.reload = 3.7f - e});
    float sum = 0.0f;
    for (const HandKey k : {HandKey::Fore, HandKey::Well, HandKey::Drop, HandKey::Pouch}) sum += hand_key_weight(q, k);
    EXPECT_NEAR(sum, 1.0f, 1e-6f) << e;
  }
}

}  // namespace
}  // namespace rifle
