/*
 * Drives step_motion, which turns a fighter's state and a frame time into the poses of the rifle,
 * its bolt and its magazine, and checks both the returned frame and the ViewmodelMotion kept
 * between frames. Kicks, landings, turns and reload endings are found by comparing the fighter
 * with what the last frame stored, so those tests run at least one frame before they change the
 * fighter. Where a spring is checked, the expected one is often stepped by the same helper and
 * compared exactly, which also fixes the order of push and step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "client/rifle/motion.h"

namespace rifle {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float FRAME = 1.0f / 60.0f;

float angle_between(const glm::quat& a, const glm::quat& b) {
  // The absolute value treats q and -q as the one rotation they are, and the cap at 1 keeps
  // rounding from pushing acos out of its range into NaN.
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b)))));
}

bool finite(const math::Transform& t) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(t.translation[i]) || !std::isfinite(t.scale[i])) return false;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(t.rotation[i])) return false;
  return true;
}

// A fighter standing still, alive, grounded, unscoped.
simulation::Fighter standing() {
  simulation::Fighter f;
  f.feet = glm::vec3(3.0f, 0.0f, -2.0f);
  f.yaw = 0.4f;
  f.grounded = true;
  return f;
}

// Runs `frames` frames of `dt` over the same fighter; returns the last frame.
MotionFrame run(ViewmodelMotion& m, const simulation::Fighter& f, int frames, float dt = FRAME,
                const ViewPin* pin = nullptr) {
  MotionFrame out;
  for (int i = 0; i < frames; ++i) out = step_motion(m, f, pin, dt);
  return out;
}

TEST(Springs, CriticallyDampedStepFollowsItsClosedForm) {
  Spring s{1.0f, 0.5f};
  damp_toward(s, 0.25f, 9.0f, 0.1f);
  // Here d is the distance from the target, 1 - 0.25, and t is 0.1 * (0.5 + 6.75) = 0.725. The
  // value becomes about 0.25 + 0.4066 * 1.475 = 0.850 and the rate about -2.45. Being the exact
  // solution, it needs no substeps however long the frame is.
  const float e = std::exp(-0.9f), d = 0.75f, t = 0.1f * (0.5f + 9.0f * d);
  EXPECT_FLOAT_EQ(s.value, 0.25f + e * (d + t));
  EXPECT_FLOAT_EQ(s.rate, e * (0.5f - 9.0f * t));
  // It settles on its target without overshooting from rest.
  Spring rest;
  for (int i = 0; i < 300; ++i) {
    damp_toward(rest, 1.0f, 16.0f, FRAME);
    ASSERT_LE(rest.value, 1.0f);
  }
  EXPECT_NEAR(rest.value, 1.0f, 1e-5f);
}

TEST(Springs, SteppedSpringSubsteps) {
  struct Row {
    float dt;
    int substeps;
  };
  // A substep lasts at most 1/240 s until the count reaches its cap of 16: 1/60 s takes 4, 1/15 s
  // takes 16, and longer frames get longer substeps. Zero and negative times still take one; NaN
  // takes none.
  const Row rows[] = {
      {0.0f, 1},          {1.0f / 480.0f, 1}, {1.0f / 240.0f, 1}, {1.0f / 120.0f, 2},  {1.0f / 60.0f, 4},
      {1.0f / 15.0f, 16}, {0.5f, 16},          {-0.1f, 1},         {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 16},
  };
  for (const Row& r : rows) EXPECT_EQ(substeps(r.dt), r.substeps) << r.dt;
  // A frame of 0.5 s: sixteen substeps of 1/32 s.
  Spring s{0.0f, 1.0f}, by_hand{0.0f, 1.0f};
  ring(s, 196.0f, 14.0f, 0.5f);
  for (int i = 0; i < 16; ++i) {
    // The rate moves first and the value then uses the new rate. The first substep gives a rate of
    // 1 - 0.03125 * 14 = 0.5625 and a value of about 0.0176; the other order would leave the value
    // at 0 and fail the exact comparison.
    by_hand.rate += 0.03125f * (-14.0f * by_hand.rate - 196.0f * by_hand.value);
    by_hand.value += 0.03125f * by_hand.rate;
  }
  EXPECT_EQ(s, by_hand);
  // A frame time that is not a number leaves a stepped spring as it was.
  Spring kept{0.3f, -0.2f};
  ring(kept, 1024.0f, 17.92f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(kept, (Spring{0.3f, -0.2f}));
}

TEST(HeldMotion, StillAtTheHipBreathes) {
  ViewmodelMotion m;
  const simulation::Fighter f = standing();
  const MotionFrame first = step_motion(m, f, nullptr, FRAME);
  EXPECT_TRUE(m.started);
  EXPECT_NEAR(glm::distance(first.pose.translation, hip_pose().translation), 0.0f, 1e-3f);
  EXPECT_LT(angle_between(first.pose.rotation, hip_pose().rotation), 1e-3f);
  EXPECT_LT(angle_between(first.held_motion.rotation, glm::quat(1, 0, 0, 0)), 1e-3f);
  EXPECT_LT(glm::length(first.held_motion.translation), 2e-3f);
  // The breathing: y moves by 0.82 * 0.0022 sin(2 pi 0.22 T) around the hip.
  for (int i = 0; i < 120; ++i) {
    const MotionFrame frame = step_motion(m, f, nullptr, FRAME);
    // Read after the step, since the pose is built from the clock already moved on by this frame.
    // Height breathes at twice the frequency of the sideways drift.
    const float T = m.clock;
    const float b1 = std::sin(2 * PI * 0.22f * T), b2 = std::sin(2 * PI * 0.11f * T);
    EXPECT_NEAR(frame.pose.translation.y, -0.247f + 0.82f * 0.0022f * b1, 1e-6f) << T;
    EXPECT_NEAR(frame.pose.translation.x, 0.169f + 0.82f * 0.0012f * b2, 1e-6f) << T;
    EXPECT_FLOAT_EQ(frame.pose.translation.z, -0.606f);
  }
}

TEST(HeldMotion, FullyScopedIsTheScopedPoseWithAQuarterOfTheBreath) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  // The pose follows the scope value directly: even the first frame must be the full scoped pose,
  // with no easing in.
  f.scope = 1;
  for (int i = 0; i < 240; ++i) {
    const MotionFrame frame = step_motion(m, f, nullptr, FRAME);
    const float b1 = 0.25f * std::sin(2 * PI * 0.22f * m.clock);
    EXPECT_NEAR(frame.pose.translation.y, -0.171f + 0.82f * 0.0022f * b1, 1e-5f);
    EXPECT_NEAR(frame.pose.translation.z, -0.395f, 1e-5f);
    // The sideways breath is at most 0.25 * 0.82 * 0.0012 = 0.000246, so the wider tolerance
    // covers it without a formula.
    EXPECT_NEAR(frame.pose.translation.x, 0.023f, 3e-4f);
    // The scoped rotation, about y by -0.05, and the motion's own turn of -0.12 about y at full scope.
    EXPECT_LT(angle_between(frame.pose.rotation, glm::angleAxis(-0.05f - 0.12f, glm::vec3(0, 1, 0))), 4e-3f);
  }
}

TEST(HeldMotion, AShotKicksAndASmallRiseDoesNot) {
  struct Row {
    float rise;
    bool kicks;
  };
  // The rise must be above 0.05 to count as a shot; a rise of exactly 0.05 does not.
  for (const Row r : {Row{0.2f, true}, Row{0.051f, true}, Row{0.05f, false}, Row{0.01f, false}}) {
    ViewmodelMotion m;
    simulation::Fighter f = standing();
    run(m, f, 10);
    f.recoil += r.rise;
    Spring before = m.recoil_kick;
    step_motion(m, f, nullptr, FRAME);
    Spring expected = before;
    // The kick is a push on the rate, given before the spring is stepped in the same frame, so the
    // rifle already moves on the frame of the shot.
    if (r.kicks) expected.rate += 1.8f;
    ring(expected, 1024.0f, 17.92f, FRAME);
    EXPECT_EQ(m.recoil_kick, expected) << r.rise;
    // A small rise is stored as well, so the next frame measures from the new value and slow rises
    // do not add up to a kick.
    EXPECT_EQ(m.last_recoil, f.recoil);
  }
  // The kick rings down.
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  run(m, f, 2);
  f.recoil = 1.0f;
  run(m, f, 1);
  EXPECT_GT(m.recoil_kick.value, 0.0f);
  // The swing fades with exp(-17.92 / 2 * t); after two seconds nothing measurable is left.
  run(m, f, 120);
  EXPECT_NEAR(m.recoil_kick.value, 0.0f, 1e-4f);
}

TEST(HeldMotion, ALandingDipsOnceThenRings) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  f.grounded = false;
  f.velocity.y = -4.0f;
  run(m, f, 20);
  EXPECT_LT(m.air_offset.value, 0.0f);
  EXPECT_EQ(m.landing_dip, Spring{});
  f.grounded = true;
  f.velocity.y = 0;
  step_motion(m, f, nullptr, FRAME);
  // The push of -0.9 comes on the frame that finds the fighter grounded again, although its
  // velocity is already zero by then.
  Spring once{0.0f, -0.9f};
  ring(once, 196.0f, 14.0f, FRAME);
  EXPECT_EQ(m.landing_dip, once);
  const Spring after_one = m.landing_dip;
  step_motion(m, f, nullptr, FRAME);
  Spring twice = after_one;
  ring(twice, 196.0f, 14.0f, FRAME);
  EXPECT_EQ(m.landing_dip, twice);  // no second push while standing
}

TEST(HeldMotion, AReloadEndingPlaysItsTail) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  f.reload_timer = 0.1f;
  step_motion(m, f, nullptr, FRAME);
  f.reload_timer = 0.0f;
  step_motion(m, f, nullptr, FRAME);
  // The ending frame sets the whole tail; it starts to run down on the frame after.
  EXPECT_FLOAT_EQ(m.reload_tail, 0.42f);
  EXPECT_EQ(m.held_for, 0.0f);
  // The tail runs down with the frames; the weights keep running from 3.7 to 4.12 s.
  const MotionFrame next = step_motion(m, f, nullptr, 0.1f);
  EXPECT_FLOAT_EQ(m.reload_tail, 0.32f);
  // The reload timer stays at 0 and so counts as held, but the 0.1 s frame is cut to the limit of
  // 0.07 s.
  EXPECT_FLOAT_EQ(m.held_for, 0.07f);
  EXPECT_EQ(next.action.hand_from, HandKey::Well);
  // Half a second outlasts the 0.32 s left, and the tail must stop at exactly 0 and not go below
  // it.
  run(m, f, 10, 0.05f);
  EXPECT_EQ(m.reload_tail, 0.0f);
  // A dead fighter, or a reload that did not just finish, has no tail.
  for (const auto& [last, health] : {std::pair{0.1f, std::uint16_t{0}}, std::pair{0.3f, std::uint16_t{100}}}) {
    ViewmodelMotion dead;
    simulation::Fighter g = standing();
    g.health = health;
    g.reload_timer = last;
    step_motion(dead, g, nullptr, FRAME);
    g.reload_timer = 0;
    step_motion(dead, g, nullptr, FRAME);
    EXPECT_EQ(dead.reload_tail, 0.0f) << last << " " << health;
  }
}

TEST(HeldMotion, TimersHeldBetweenTicksAreSmoothed) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  f.bolt_timer = 1.0f;
  // The first frame to see a timer value shows it as it is; only later frames with the same value
  // run ahead of it.
  step_motion(m, f, nullptr, 0.004f);
  EXPECT_FLOAT_EQ(m.bolt_left, 1.0f);
  step_motion(m, f, nullptr, 0.004f);
  EXPECT_FLOAT_EQ(m.bolt_left, 1.0f - 0.004f);
  // With the frame before, 41 held frames make 0.164 s, well past the limit, so the shown timer
  // waits at 1 - 0.07 = 0.93 for the next tick.
  run(m, f, 40, 0.004f);
  EXPECT_FLOAT_EQ(m.held_for, 0.07f);  // never more than 0.07 s ahead of the tick
  EXPECT_FLOAT_EQ(m.bolt_left, 0.93f);
  f.bolt_timer = 0.0001f;
  step_motion(m, f, nullptr, 0.004f);
  // A new timer value ends the hold. While the fighter's timer is above zero the shown one stays
  // at 0.0005 or more, so the bolt action does not end early.
  EXPECT_FLOAT_EQ(m.bolt_left, 0.0005f);
}

TEST(HeldMotion, RespawningFarAwayRestartsAtRest) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  f.velocity = glm::vec3(5.0f, 0.0f, 0.0f);
  for (int i = 0; i < 30; ++i) {
    // About 8 cm a frame, in step with the velocity, so this walk is not taken for a respawn.
    f.feet.x += 5.0f * FRAME;
    f.yaw += 0.05f;
    step_motion(m, f, nullptr, FRAME);
  }
  EXPECT_GT(m.move_amount.value, 0.5f);
  EXPECT_NE(m.yaw_sway.value, 0.0f);
  // A jump of some 54 m in one frame is what marks the respawn; nothing else tells step_motion of
  // it.
  f.feet = glm::vec3(40.0f, 0.0f, 40.0f);
  f.velocity = glm::vec3(0.0f);
  f.crouched = true;
  const MotionFrame after = step_motion(m, f, nullptr, FRAME);
  EXPECT_EQ(m.bob_phase, 0.0f);
  // The state is reset first and then stepped, so the clock holds exactly this one frame.
  EXPECT_FLOAT_EQ(m.clock, FRAME);
  // The crouch starts fully in and at rest; easing from standing would show the rifle sinking just
  // after the respawn.
  EXPECT_EQ(m.crouch_blend, (Spring{1.0f, 0.0f}));
  EXPECT_NEAR(m.move_amount.value, 0.0f, 1e-6f);
  EXPECT_EQ(m.yaw_sway, Spring{});
  EXPECT_EQ(m.last_position, f.feet);
  EXPECT_NEAR(glm::distance(after.pose.translation, hip_pose().translation), 0.0f, 1e-3f);
}

TEST(HeldMotion, TurningSwaysAndABobFollowsTravel) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  step_motion(m, f, nullptr, FRAME);
  // A fast turn clamps the yaw target at 0.07; the yaw change wraps across pi.
  f.yaw = m.last_yaw + 2 * PI - 0.3f;
  step_motion(m, f, nullptr, FRAME);
  Spring expected;
  damp_toward(expected, -0.07f, 14.0f, FRAME);
  EXPECT_FLOAT_EQ(m.yaw_sway.value, expected.value);
  // Travel of 3.3 m on the ground is one full bob cycle.
  ViewmodelMotion walk;
  simulation::Fighter g = standing();
  step_motion(walk, g, nullptr, FRAME);
  // Half of 3.3 m, so the phase comes to half a cycle, pi. The phase follows the distance covered
  // and not the frame time.
  g.feet.z -= 1.65f;
  step_motion(walk, g, nullptr, FRAME);
  EXPECT_NEAR(walk.bob_phase, PI, 1e-5f);
  g.feet.z -= 1.65f;
  step_motion(walk, g, nullptr, FRAME);
  // Rounding may leave the phase just above 0 or just below 2 pi, so the shorter way round the
  // circle is measured.
  EXPECT_NEAR(std::min(walk.bob_phase, 2 * PI - walk.bob_phase), 0.0f, 1e-5f);
  // No turning targets for a zero or negative frame time.
  ViewmodelMotion still;
  simulation::Fighter h = standing();
  step_motion(still, h, nullptr, FRAME);
  h.yaw += 0.5f;
  // A turn of 0.5 in no time has no rate to sway by, and dividing by the frame time would spoil
  // the spring.
  step_motion(still, h, nullptr, 0.0f);
  EXPECT_EQ(still.yaw_sway, Spring{});
}

TEST(HeldMotion, ANonFiniteFrameTimeCountsAsNone) {
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()}) {
    ViewmodelMotion m;
    simulation::Fighter f = standing();
    f.velocity = glm::vec3(2.0f, 0.0f, 0.0f);
    run(m, f, 5);
    const ViewmodelMotion before = m;
    // The turn gives the bad frame something to divide by its time, so a NaN or infinity that got
    // through would reach the sway.
    f.yaw += 0.2f;
    // The springs' own handling is not enough: an infinite time would give sixteen substeps of
    // infinite length. step_motion must therefore put the frame time right before anything uses
    // it.
    const MotionFrame poisoned = step_motion(m, f, nullptr, bad);
    EXPECT_TRUE(finite(poisoned.pose)) << bad;
    EXPECT_EQ(m.clock, before.clock) << bad;
    EXPECT_EQ(m.move_amount, before.move_amount) << bad;
    EXPECT_EQ(m.held_for, before.held_for) << bad;
    // The frames after it move as ever.
    const MotionFrame later = run(m, f, 10);
    EXPECT_TRUE(finite(later.pose) && finite(later.lowered) && finite(later.held_motion)) << bad;
    EXPECT_TRUE(std::isfinite(m.clock) && std::isfinite(m.yaw_sway.value) && std::isfinite(m.recoil_kick.value)) << bad;
    EXPECT_GT(m.clock, before.clock) << bad;
  }
}

TEST(HeldMotion, TheKnifeLowersTheRifleNoFasterThanItsTimer) {
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  run(m, f, 5);
  f.knife_out = true;
  f.swap_timer = 0.25f;
  const MotionFrame drawn = run(m, f, 120);
  EXPECT_NEAR(m.knife_blend, 1.0f, 1e-6f);
  // The shift is added in the space the pose lives in, while the turn of -0.9 is multiplied on the
  // right and so is about the rifle's own x axis.
  const glm::vec3 shift = drawn.lowered.translation - drawn.pose.translation;
  EXPECT_NEAR(glm::distance(shift, glm::vec3(0.05f, -0.42f, 0.12f)), 0.0f, 1e-5f);
  EXPECT_NEAR(angle_between(drawn.lowered.rotation, drawn.pose.rotation * glm::angleAxis(-0.9f, glm::vec3(1, 0, 0))), 0.0f,
              1e-3f);
  // Put away: the blend follows the draw timer down, never faster.
  f.knife_out = false;
  // The blend is capped at the draw timer over 0.55: 0.33 s left gives 0.6, reached in a single
  // frame from 1.
  f.swap_timer = 0.55f * 0.6f;
  step_motion(m, f, nullptr, FRAME);
  EXPECT_FLOAT_EQ(m.knife_blend, 0.6f);
  f.swap_timer = 0.55f * 0.8f;  // a rising timer does not raise it
  step_motion(m, f, nullptr, FRAME);
  EXPECT_FLOAT_EQ(m.knife_blend, 0.6f);
  f.swap_timer = 0.0f;
  const MotionFrame away = step_motion(m, f, nullptr, FRAME);
  EXPECT_EQ(m.knife_blend, 0.0f);
  EXPECT_EQ(away.lowered.translation, away.pose.translation);
}

TEST(HeldMotion, BoltAndMagazineFollowTheAction) {
  // Mid-bolt: lifted and pulled.
  ViewmodelMotion m;
  simulation::Fighter f = standing();
  // The timer counts down from 1.455, so this is 0.6 s into the bolt's cycle.
  f.bolt_timer = 1.455f - 0.6f;
  const MotionFrame mid = step_motion(m, f, nullptr, FRAME);
  EXPECT_FLOAT_EQ(mid.bolt_angle, 1.05f * mid.action.bolt_lift);
  EXPECT_FLOAT_EQ(mid.bolt_travel, 0.075f * mid.action.bolt_pull);
  EXPECT_GT(mid.bolt_travel, 0.05f);
  // A point on the axis the bolt turns about: the lift leaves it in place and only the travel
  // shows.
  const glm::vec3 p{0.102f, 0.068f, 0.0f};
  EXPECT_NEAR(glm::distance(apply(mid.bolt, p), p + glm::vec3(0, 0, mid.bolt_travel)), 0.0f, 1e-6f);
  EXPECT_EQ(mid.magazine_offset, glm::vec3(0.0f));
  // At the well the magazine stays put; at the drop point it follows the hand.
  struct Row {
    float e;
    glm::vec3 offset;
  };
  const Row rows[] = {
      {0.14f, glm::vec3(0.0f)},
      {0.32f, glm::vec3(-0.14f, -0.06f - 0.026f, -0.02f + 0.056f)},
      {1.2f, glm::vec3(-0.28f, -0.38f - 0.026f, 0.16f + 0.056f)},
      {3.6f, glm::vec3(0.0f)},  // seated again
  };
  for (const Row& r : rows) {
    // A fresh motion for each row, so the timer is taken as it stands and e is not shifted by time
    // held since an earlier row.
    ViewmodelMotion rl;
    simulation::Fighter g = standing();
    // The reload timer counts down from 3.7: e = 1.2 means 2.5 s left.
    g.reload_timer = 3.7f - r.e;
    const MotionFrame frame = step_motion(rl, g, nullptr, FRAME);
    EXPECT_NEAR(glm::distance(frame.magazine_offset, r.offset), 0.0f, 1e-5f) << r.e;
  }
}

TEST(HeldMotion, APinStagesTheActionAndTheMotion) {
  struct Row {
    ViewPin::Clock clock;
    float t;
    float bolt_left, reload_left, reload_tail, held_for;
  };
  using A = ViewPin::Clock;
  // Timers are worked out from t: Cycle at 0.5 leaves 1.455 - 0.5 = 0.955 and stops at 0.0005 past
  // the end. Reload at 3.75 is 0.05 past its 3.7 s, so the tail has 0.42 - 0.05 = 0.37 left; at
  // 5.0 the tail is over and the hold is at its limit of 0.07.
  const Row rows[] = {
      {A::Ready, 1.0f, 0, 0, 0, 0},
      {A::Cycle, 0.5f, 0.955f, 0, 0, 0},
      {A::Cycle, 3.0f, 0.0005f, 0, 0, 0},
      {A::Reload, 1.0f, 0, 2.7f, 0, 0},
      {A::Reload, 3.75f, 0, 0, 0.37f, 0.05f},
      {A::Reload, 5.0f, 0, 0, 0, 0.07f},
  };
  for (const Row& r : rows) {
    ViewmodelMotion m;
    simulation::Fighter f = standing();
    f.bolt_timer = 0.7f;  // the fighter's own timers are overridden
    ViewPin pin;
    pin.clock = r.clock;
    pin.t = r.t;
    pin.kick = 0.3f;
    pin.step = 1.0f;
    pin.breath = 2.0f;
    pin.pace = 0.5f;
    step_motion(m, f, &pin, FRAME);
    EXPECT_TRUE(m.pinned);
    EXPECT_NEAR(m.bolt_left, r.bolt_left, 1e-6f) << r.t;
    EXPECT_NEAR(m.reload_left, r.reload_left, 1e-6f) << r.t;
    EXPECT_NEAR(m.reload_tail, r.reload_tail, 1e-6f) << r.t;
    EXPECT_NEAR(m.held_for, r.held_for, 1e-6f) << r.t;
    // Pinned values are taken as given, with no frame time added: the clock reads 2.0 after the
    // step, so a staged view does not drift.
    EXPECT_EQ(m.bob_phase, 1.0f);
    EXPECT_EQ(m.clock, 2.0f);
    EXPECT_EQ(m.last_recoil, 0.3f);
  }
}

}  // namespace
}  // namespace rifle
