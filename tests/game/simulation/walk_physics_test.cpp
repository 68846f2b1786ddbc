/*
 * Runs walk_physics on small hand-built arenas and checks the state it leaves in the fighter:
 * position, velocity, stance, grounded flag and sway. The function changes the fighter in place,
 * so a test sets a start state, feeds one input per fixed step and reads the same object back.
 * Single calls pin the size of one change, while longer loops let a motion settle or finish. The
 * last test walks equal fighters through an arena and its plain-scan copy and demands identical
 * states.
 */
#include <gtest/gtest.h>

#include <random>

#include "game/simulation/walk_physics.h"
#include "game/world/arena.h"

namespace simulation {
namespace {

constexpr float DT = STEP_SECONDS;

world::Arena flat(std::vector<world::ColliderBox> boxes = {}, std::vector<world::Ramp> ramps = {}) {
  world::Arena a;
  a.hx = a.hz = 50;
  a.boxes = std::move(boxes);
  a.ramps = std::move(ramps);
  return a;
}

Fighter standing_at(glm::vec3 feet) {
  Fighter f;
  f.feet = feet;
  return f;
}

FighterInput forward(float amount = 1.0f) {
  FighterInput in;
  in.move_forward = amount;
  return in;
}

TEST(WalkPhysics, StandingStillStaysPut) {
  const world::Arena a = flat();
  Fighter f = standing_at({1, 0, 2});
  for (int i = 0; i < 50; ++i) walk_physics(f, FighterInput{}, a, DT);
  EXPECT_EQ(f.feet, glm::vec3(1, 0, 2));
  EXPECT_EQ(f.velocity, glm::vec3(0));
  EXPECT_TRUE(f.grounded);
  EXPECT_FALSE(f.crouched);
}

// From rest, one step adds acceleration times DT. For the plain, knife and scoped rows the
// acceleration is 5.5 times the settled speed; 2.54 * 5.5 = 13.97, so the scope overrides the
// knife. Crouching differs: 5.08 * 0.34 * 5.5 is about 9.50, yet 11.8745 is expected.
TEST(WalkPhysics, AccelerationBySpeedClass) {
  const world::Arena a = flat();
  struct Case {
    const char* name;
    bool knife, crouch, walk;
    std::uint8_t scope;
    float first_step_speed;
  };
  const Case cases[] = {
      {"plain", false, false, false, 0, 5.08f * 5.5f * DT},
      {"knife", true, false, false, 0, 5.334f * 5.5f * DT},
      {"scoped", true, false, false, 1, 13.97f * DT},
      {"crouched", false, true, true, 0, 11.8745f * DT},
  };
  for (const Case& c : cases) {
    Fighter f = standing_at({0, 0, 0});
    f.knife_out = c.knife;
    f.scope = c.scope;
    FighterInput in = forward();
    in.crouch = c.crouch;
    in.walk = c.walk;
    walk_physics(f, in, a, DT);
    EXPECT_NEAR(-f.velocity.z, c.first_step_speed, 1e-5f) << c.name;
    EXPECT_NEAR(f.velocity.x, 0.0f, 1e-6f) << c.name;
  }
  // Settled speeds: the target speed of each class.
  struct Settle {
    bool knife, crouch, walk;
    std::uint8_t scope;
    float speed;
  };
  // Crouch wins when walk is held too: the factor is 0.34, neither 0.52 nor their product.
  const Settle settles[] = {{false, false, false, 0, 5.08f}, {true, false, false, 0, 5.334f},
                            {true, false, false, 2, 2.54f},  {false, true, true, 0, 5.08f * 0.34f},
                            {false, false, true, 0, 5.08f * 0.52f}};
  for (const Settle& s : settles) {
    // Forward is -z at yaw 0, so starting at z = 40 leaves 90 m before the far bound at -50.
    Fighter f = standing_at({0, 0, 40});
    f.knife_out = s.knife;
    f.scope = s.scope;
    FighterInput in = forward();
    in.crouch = s.crouch;
    in.walk = s.walk;
    for (int i = 0; i < 600; ++i) walk_physics(f, in, a, DT);
    EXPECT_LE(-f.velocity.z, s.speed + 1e-4f);
    EXPECT_GT(-f.velocity.z, s.speed * 0.9f);
  }
}

// Gravity already acts in the take-off step, so the speed read back is 6.815 less 20.32 * DT.
TEST(WalkPhysics, JumpAndLandingSway) {
  const world::Arena a = flat();
  Fighter f = standing_at({0, 0, 0});
  FighterInput jump;
  jump.jump = 1;
  walk_physics(f, jump, a, DT);
  EXPECT_FALSE(f.grounded);
  EXPECT_NEAR(f.velocity.y, 6.815f - 20.32f * DT, 1e-5f);
  EXPECT_NEAR(f.sway, 0.173f, 1e-6f);

  for (std::uint8_t scope : {0, 1}) {
    // The 0.01 gap is less than one step's fall at 5.08 m/s, so the landing happens inside the
    // single call and the sway belongs to that impact speed.
    Fighter falling = standing_at({0, 0.01f, 0});
    falling.grounded = false;
    falling.scope = scope;
    falling.velocity.y = -5.08f + 20.32f * DT;  // reaches -5.08 in this step
    walk_physics(falling, FighterInput{}, a, DT);
    EXPECT_TRUE(falling.grounded);
    EXPECT_EQ(falling.feet.y, 0.0f);
    EXPECT_NEAR(falling.sway, scope ? 0.02f : 0.0614f, 1e-5f);
  }
}

TEST(WalkPhysics, ForcedCrouchUnderLowBoxes) {
  // The limit is strict: a bottom at exactly 1.78 leaves the fighter upright, while 1.5 forces a
  // crouch the input did not ask for.
  for (float bottom : {1.5f, 1.78f}) {
    const world::Arena a = flat({{{-2, bottom, -2}, {2, bottom + 0.5f, 2}, false}});
    Fighter f = standing_at({0, 0, 0});
    walk_physics(f, FighterInput{}, a, DT);
    EXPECT_EQ(f.crouched, bottom < 1.78f) << bottom;
  }
  // Under a deck whose underside is lower than the standing height.
  const world::Arena deck = flat({}, {world::Ramp{world::RAMP_DECK, 0.16f, -2, 2, -2, 2, 1.7f, 1.7f}});
  // A deck's thickness hangs below its top, so this underside is at 1.7 - 0.16 = 1.54.
  Fighter f = standing_at({0, 0, 0});
  walk_physics(f, FighterInput{}, deck, DT);
  EXPECT_TRUE(f.crouched);
}

TEST(WalkPhysics, NettedFighterOnlyFalls) {
  const world::Arena a = flat();
  Fighter f = standing_at({0, 2, 0});
  f.grounded = false;
  f.netted = true;
  // This sideways speed must be dropped before the position changes; a single step of 3 * DT would
  // break the exact feet.x check.
  f.velocity = {3, 0, -3};
  FighterInput in = forward();
  in.move_right = 1;
  in.jump = 1;
  for (int i = 0; i < 200; ++i) walk_physics(f, in, a, DT);
  EXPECT_EQ(f.velocity.x, 0.0f);
  EXPECT_EQ(f.velocity.z, 0.0f);
  EXPECT_EQ(f.feet.x, 0.0f);
  EXPECT_TRUE(f.grounded);
  EXPECT_EQ(f.feet.y, 0.0f);
}

TEST(WalkPhysics, LedgesAndSteps) {
  // Once the body is clear of the edge, a 0.3 drop keeps the feet on the lower floor; from 1 m it falls.
  for (float height : {0.3f, 1.0f}) {
    const world::Arena a = flat({{{-5, 0, -5}, {5, height, 0}, false}});
    // The edge is at z = 0 and the body radius is 0.38, so feet at 0.4 are already just clear of
    // the box.
    Fighter f = standing_at({0, height, 0.4f});
    f.velocity = {0, 0, 4};
    walk_physics(f, FighterInput{}, a, DT);
    if (height < 0.32f) {
      EXPECT_TRUE(f.grounded);
      EXPECT_EQ(f.feet.y, 0.0f);
    } else {
      EXPECT_FALSE(f.grounded);
      EXPECT_GT(f.feet.y, 0.5f);
    }
  }
  // A box top 0.30 above the feet within the body radius is stepped onto; 0.33 and 0.03 are not.
  struct StepCase {
    float top;
    float expected_y;
  };
  for (const StepCase c : {StepCase{0.30f, 0.30f}, StepCase{0.33f, 0.0f}, StepCase{0.03f, 0.0f}}) {
    const world::Arena a = flat({{{0.2f, 0, -2}, {3, c.top, 2}, false}});
    // The box face at x = 0.2 is 0.3 from the feet, inside the 0.38 radius. When the top is too
    // high to step on, the body must end at x = -0.18 or less.
    Fighter f = standing_at({-0.1f, 0, 0});
    walk_physics(f, FighterInput{}, a, DT);
    EXPECT_FLOAT_EQ(f.feet.y, c.expected_y) << c.top;
    if (c.top == 0.33f) {
      EXPECT_LE(f.feet.x, 0.2f - 0.38f + 1e-5f);  // pushed back out of the box
    }
  }
}

TEST(WalkPhysics, RampsClimbFromTheLowEndNotFromTheSide) {
  // Wedge rising along +x from 0 at x = 0 to 3 at x = 6, over z -1..1.
  const world::Arena a = flat({}, {world::Ramp{world::RAMP_WEDGE, 0, 0, 6, -1, 1, 0, 3}});
  Fighter up = standing_at({-0.5f, 0, 0});
  // Forward is (-sin yaw, -cos yaw) on x and z, so -pi/2 gives +x. The wedge rises 3 over 6, hence
  // the expected height of half of x.
  up.yaw = -1.5707964f;  // facing +x
  for (int i = 0; i < 144; ++i) walk_physics(up, forward(), a, DT);
  EXPECT_GT(up.feet.x, 1.0f);
  EXPECT_NEAR(up.feet.y, std::min(up.feet.x, 6.0f) * 0.5f, 0.05f);
  EXPECT_TRUE(up.grounded);

  // From the side where the top is 2 m up: the feet end outside the footprint, the push removes the
  // velocity into the ramp.
  Fighter side = standing_at({4, 0, 2});
  for (int i = 0; i < 144; ++i) walk_physics(side, forward(), a, DT);  // facing -z, into the ramp's side
  EXPECT_GE(side.feet.z, 1.0f + 0.38f - 1e-3f);
  EXPECT_EQ(side.feet.y, 0.0f);
  EXPECT_GE(side.velocity.z, 0.0f);
}

TEST(WalkPhysics, HeadBumpsOnACeiling) {
  // A free jump would rise about 6.815 * 6.815 / (2 * 20.32) = 1.14 m, so the 0.5 m bound below
  // can hold only if the ceiling stops it.
  const world::Arena a = flat({{{-2, 2.3f, -2}, {2, 3, 2}, false}});
  Fighter f = standing_at({0, 0, 0});
  FighterInput jump;
  jump.jump = 1;
  float highest = 0;
  for (int i = 0; i < 100; ++i) {
    walk_physics(f, i == 0 ? jump : FighterInput{}, a, DT);
    highest = std::max(highest, f.feet.y);
  }
  EXPECT_LE(highest, 2.3f - 1.8f + 1e-5f);
  EXPECT_TRUE(f.grounded);
}

}  // namespace
}  // namespace simulation

namespace simulation {
namespace {

TEST(WalkPhysics, GridAndPlainScanWalkAlike) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-20, 20), size(0.2f, 3.0f), lift(0.0f, 2.5f), unit(-1, 1);
  world::Arena arena = flat();
  for (int i = 0; i < 300; ++i) {
    const glm::vec3 c(pos(rng), 0, pos(rng));
    // h.y is half the height, so boxes are 0.1 to 1.5 m tall, on both sides of the step limit.
    const glm::vec3 h(size(rng) / 2, size(rng) / 4, size(rng) / 2);
    const float bottom = i % 3 == 0 ? lift(rng) : 0.0f;
    arena.boxes.push_back({{c.x - h.x, bottom, c.z - h.z}, {c.x + h.x, bottom + 2 * h.y, c.z + h.z}, i % 11 == 0});
  }
  arena.ramps.push_back({world::RAMP_WEDGE, 0, -5, 5, 10, 14, 0, 2.5f});
  arena.ramps.push_back({world::RAMP_DECK, 0.16f, -5, 5, -14, -10, 1.9f, 1.9f});
  const world::Arena plain = world::plain_scan_copy(arena);
  // Without a grid here, the test could compare two plain scans. The copy is taken after the last
  // ramp, because later additions would make the arenas differ.
  ASSERT_NE(arena.valid_box_grid(), nullptr);
  for (int walker = 0; walker < 20; ++walker) {
    Fighter a = standing_at({pos(rng), 0, pos(rng)});
    Fighter b = a;
    for (int step = 0; step < 600; ++step) {
      FighterInput in;
      in.move_forward = unit(rng);
      in.move_right = unit(rng);
      in.jump = step % 97 == 0;
      in.crouch = step % 300 > 250;
      a.yaw = b.yaw = static_cast<float>(step) * 0.01f + static_cast<float>(walker);
      walk_physics(a, in, arena, DT);
      walk_physics(b, in, plain, DT);
      ASSERT_EQ(a, b) << walker << " " << step;
    }
  }
}

}  // namespace
}  // namespace simulation
