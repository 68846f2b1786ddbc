#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "base/math/frames.h"
#include "game/actors/death.h"
#include "ragdoll_fixture.h"

namespace actors::death {
namespace {

DeathReaction with_frames(std::size_t frames, float settle, float time) {
  DeathReaction r;
  r.fall.frames.resize(frames);
  r.fall.settle_time = settle;
  r.time = time;
  return r;
}

// The rifle's action closes from 42 % of the settle time to the end of the recording; a recording that
// ends before that has closed it already.
TEST(DeathFall, TheFadeRunsFromPartOfTheSettleTimeToTheEndOfTheRecording) {
  struct Row {
    std::size_t frames;
    float settle, time, fade;
  };
  const Row rows[] = {
      {241, 1.0f, 0.0f, 0.0f},                             // T = 2 s, c = 0.42 s
      {241, 1.0f, 0.42f, 0.0f},  {241, 1.0f, 1.21f, 0.5f}, {241, 1.0f, 2.0f, 1.0f},
      {241, 1.0f, 9.0f, 1.0f},                             // past the end: held
      {121, 3.0f, 0.5f, 1.0f},                             // T = 1 s <= c = 1.26 s
      {1, 0.0f, 0.0f, 1.0f},                               // a single frame: T = 0 = c
  };
  for (const Row& r : rows) EXPECT_NEAR(fade(with_frames(r.frames, r.settle, r.time)), r.fade, 1e-5f) << r.frames << " " << r.time;
}

TEST(DeathFall, TheClockIgnoresBadStepsAndReportsTheLandingOnce) {
  DeathReaction r = with_frames(121, 0.5f, 0.0f);
  struct Row {
    float dt;
    float time;
    bool landed;
  };
  const Row rows[] = {{0.2f, 0.2f, false}, {std::nanf(""), 0.2f, false}, {-1.0f, 0.2f, false},
                      {0.3f, 0.5f, true},  {0.1f, 0.6f, false},           {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false}};
  for (const Row& row : rows) {
    EXPECT_EQ(advance(r, row.dt), row.landed) << row.dt;
    EXPECT_FLOAT_EQ(r.time, row.time);
  }
}

TEST(DeathFall, TheBlowHandedOnPrefersTheHitThenTheReactionThenTheHitVector) {
  const glm::vec3 away(0.0f, 0.0f, 3.0f);
  const FighterDeath shot = shot_death({0, 1.5f, -10}, {0, 1.7f, 0}, {0, 0.2f, 0}, true);
  const DeathHit a = handed_on(shot, away);
  EXPECT_EQ(a.kind, 1u);
  EXPECT_FLOAT_EQ(a.height, 1.5f);
  EXPECT_EQ(a.direction, glm::vec3(0, 1.7f - 1.5f, 10));
  EXPECT_EQ(a.head_hit, 1);
  EXPECT_EQ(a.zone, RIFLE_KILL);
  FighterDeath reaction_only = shot;
  reaction_only.hit = HitRecord{};
  const DeathHit b = handed_on(reaction_only, away);
  EXPECT_EQ(b.kind, 0u);
  EXPECT_EQ(b.zone, NO_SECOND);
  const DeathHit none = handed_on(FighterDeath{}, away);
  EXPECT_EQ(none.kind, 0u);
  EXPECT_EQ(none.direction, away);
  EXPECT_EQ(none.head_hit, 0);
  EXPECT_EQ(none.zone, NO_SECOND);
  const FighterDeath blast = blow_death(std::nullopt, {1, 0, 1});
  EXPECT_EQ(blast.reaction.direction, glm::vec3(0, -1, 0));
  EXPECT_EQ(blast.hit.kind, OTHER_KILL);
  EXPECT_EQ(handed_on(blast, away).zone, OTHER_KILL);
}

TEST(DeathFall, AFallStartsWhereTheFigureStoodAndLiesOnTheGroundAfterwards) {
  const world::Arena arena;
  const poses::FigurePose pose = ragdoll::fixture::standing();
  model::PartTransforms parts{};
  for (std::uint8_t k = 0; k < model::PART_KINDS; ++k)
    if (k != model::Digit) parts[model::part_key(k, 0)] = model::part_transform(k, 0, pose);
  DeathHit hit{0, 1.6f, {0.0f, 0.0f, 1.0f}, 1, 0};
  DeathReaction r = start_fall(arena, {2, 0, 3}, 0.5f, hit, std::nullopt, parts, pose);
  EXPECT_EQ(r.head_hit, 1);
  EXPECT_NEAR(glm::length(r.heading), 1.0f, 1e-5f);
  EXPECT_EQ(r.heading.y, 0.0f);
  // At death every part is where it was and the pose is the living one.
  EXPECT_EQ(fallen_pose(r, arena), pose);
  EXPECT_EQ(fallen_part_transform(r, model::Chest, 0, pose, arena), *parts[model::part_key(model::Chest, 0)]);
  EXPECT_EQ(joint_offsets(pose, r).offsets[2], glm::vec3(0.0f));
  r.time = duration(r) + 1.0f;
  const poses::FigurePose lying = fallen_pose(r, arena);
  EXPECT_LT(lying.head.y, 0.6f);
  EXPECT_EQ(lying.bolt_turn, 0.0f);
  EXPECT_NEAR(lying.rifle_shown, 0.1f, 1e-6f);  // the sling drawn tight
  for (std::uint8_t k : {model::Chest, model::Head, model::BootL, model::RifleBody}) {
    const math::Transform t = fallen_part_transform(r, k, 0, lying, arena);
    EXPECT_LT(part_ground_depth(r, arena, k, t), 1e-3f) << int(k);  // nothing is left in the floor
  }
  for (const glm::vec3& o : joint_offsets(lying, r).offsets) EXPECT_EQ(o, glm::vec3(0.0f));  // caught up
}

TEST(DeathFall, TheGroundUnderAPointIsMeasuredFromTheRoot) {
  world::Arena arena;
  arena.boxes.push_back({{-1, 0, -1}, {1, 0.3f, 1}});
  DeathReaction r;
  r.root = {0, 0.3f, 0};
  r.yaw = 1.5707964f;
  EXPECT_NEAR(ground_under(r, arena, {0, 5, 0}), 0.0f, 1e-6f);     // on the box, whatever the height asked
  EXPECT_NEAR(ground_under(r, arena, {0, 0, -2}), -0.3f, 1e-6f);   // turned by the yaw: off the box
  // A chest box (reaching its whole height either way) centred 0.1 above the box top: 0.1 + 0.008 into it.
  const math::Transform sunk{{0, 0.1f, 0}, glm::quat(1, 0, 0, 0), {0.2f, 0.2f, 0.2f}};
  EXPECT_NEAR(part_ground_depth(r, arena, model::Chest, sunk), 0.108f, 1e-5f);
  const math::Transform resting{{0, 0.3f, 0}, glm::quat(1, 0, 0, 0), {0.2f, 0.2f, 0.2f}};
  EXPECT_EQ(part_ground_depth(r, arena, model::Chest, resting), 0.0f);
  const math::Transform buried{{0, -0.5f, 0}, glm::quat(1, 0, 0, 0), {0.2f, 0.2f, 0.2f}};
  EXPECT_EQ(part_ground_depth(r, arena, model::Chest, buried), 0.0f);  // too deep: under a step, not in the floor
}

}  // namespace
}  // namespace actors::death
