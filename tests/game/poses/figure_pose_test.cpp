// Scripted runs of the pose builder: every record finite, limbs keep their lengths, planted feet
// stay where they were put; and the builder's edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/poses/figure_pose.h"
#include "game/poses/rig.h"
#include "game/poses/stance.h"

namespace poses {
namespace {

using actors::motion::FootState;
using actors::motion::Motion;

constexpr float DT = 1.0f / 60.0f;

float flat(glm::vec3) { return 0.0f; }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// The ASSERT checks leave only this helper when they fail, so a caller that loops must look for a
// fatal failure itself, as run does. Rotations have to be unit length within 1e-4, and both
// segments of each limb must match the rig's lengths to the same tolerance, which catches a solver
// that stretches a limb to reach its target.
void expect_sound(const FigurePose& p, int frame) {
  for (const glm::quat q : {p.hand_rot_l, p.hand_rot_r, p.foot_rot_l, p.foot_rot_r, p.pelvis_rot, p.abdomen_rot,
                            p.chest_rot, p.head_rot, p.rifle.rotation, p.magazine.rotation}) {
    ASSERT_TRUE(finite(q)) << frame;
    ASSERT_NEAR(glm::length(q), 1.0f, 1e-4f) << frame;
  }
  for (const glm::vec3 v : {p.shoulder_l, p.shoulder_r, p.elbow_l, p.elbow_r, p.wrist_l, p.wrist_r, p.hip_l, p.hip_r,
                            p.knee_l, p.knee_r, p.ankle_l, p.ankle_r, p.pelvis, p.abdomen, p.chest, p.neck_base, p.neck,
                            p.head, p.rifle.translation, p.magazine.translation}) {
    ASSERT_TRUE(finite(v)) << frame;
  }
  for (const auto& curls : {p.curls_l, p.curls_r}) {
    for (const glm::vec2 c : curls) ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << frame;
  }
  constexpr float LEN = 1e-4f;
  EXPECT_NEAR(glm::length(p.elbow_l - p.shoulder_l), UPPER_ARM, LEN) << frame;
  EXPECT_NEAR(glm::length(p.elbow_r - p.shoulder_r), UPPER_ARM, LEN) << frame;
  EXPECT_NEAR(glm::length(p.wrist_l - p.elbow_l), FOREARM, LEN) << frame;
  EXPECT_NEAR(glm::length(p.wrist_r - p.elbow_r), FOREARM, LEN) << frame;
  EXPECT_NEAR(glm::length(p.knee_l - p.hip_l), THIGH, LEN) << frame;
  EXPECT_NEAR(glm::length(p.knee_r - p.hip_r), THIGH, LEN) << frame;
  EXPECT_NEAR(glm::length(p.ankle_l - p.knee_l), SHIN, LEN) << frame;
  EXPECT_NEAR(glm::length(p.ankle_r - p.knee_r), SHIN, LEN) << frame;
  EXPECT_EQ(p.rifle_shown, 1.0f);
}

// Frame-by-frame input from a script; the run checks every frame.
using Script = std::function<FigureInput(int frame, float time)>;

struct RunResult {
  Motion motion;
  FigurePose last;
  int strides = 0;  // feet that left the ground while walking
};

// One Motion is carried through all the frames, because figure_pose reads the state it left on the
// previous call and updates it in place. The copy taken before each call is what lets the loop
// compare a foot with itself one frame earlier.
RunResult run(const Script& script, int frames, float (*ground)(glm::vec3) = flat) {
  RunResult r;
  for (int f = 0; f < frames; ++f) {
    const FigureInput in = script(f, static_cast<float>(f) * DT);
    const Motion before = r.motion;
    r.last = figure_pose(r.motion, in, ground);
    expect_sound(r.last, f);
    for (std::size_t i = 0; i < 2; ++i) {
      // A foot counts as kept only if it was planted both before and after the call, the figure is
      // not mostly airborne, and it moved at most 2.5 in this frame. Outside these conditions the
      // builder may place the foot anew, so the exact comparison below would not be fair.
      const bool kept = before.started && before.feet[i].state == FootState::Planted &&
                        r.motion.feet[i].state == FootState::Planted && r.motion.air_weight <= 0.5f &&
                        glm::length(in.position - before.last_position) <= 2.5f;
      if (kept) {
        EXPECT_EQ(r.motion.feet[i].planted, before.feet[i].planted) << "frame " << f << " foot " << i;
      }
      // Counts the change from Planted to Striding, not the frames spent striding, so one step
      // adds one however long the foot stays up.
      if (before.feet[i].state == FootState::Planted && r.motion.feet[i].state == FootState::Striding) ++r.strides;
    }
    // A failed ASSERT inside expect_sound returns from that function alone; without this check a
    // broken pose would repeat its failure on every remaining frame.
    if (testing::Test::HasFatalFailure()) return r;
  }
  return r;
}

FigureInput standing() {
  FigureInput in;
  in.health = 100;
  in.grounded = 1;
  in.dt = DT;
  return in;
}

// Walking along -z (forward at yaw 0) at `speed`.
Script walking(float speed, std::uint8_t crouched = 0) {
  // Captures by value because the returned script outlives this call. The position comes from the
  // time and is not summed up, so the speed stays constant: at 1.4 each frame moves the figure
  // about 0.023.
  return [=](int, float t) {
    FigureInput in = standing();
    in.position = {0.0f, 0.0f, -speed * t};
    in.crouched = crouched;
    return in;
  };
}

TEST(FigurePoseRuns, Walk) {
  const RunResult r = run(walking(1.4f), 300);
  EXPECT_TRUE(r.motion.walking);
  // 300 frames are 5 s, so the figure covers about 7 units at this speed, and the two feet
  // together must lift at least six times.
  EXPECT_GE(r.strides, 6);
}

TEST(FigurePoseRuns, Run) {
  const RunResult r = run(walking(5.0f), 300);
  EXPECT_TRUE(r.motion.walking);
  EXPECT_GT(r.motion.carry_weight, 0.9f);  // running fast carries the rifle low
  EXPECT_GE(r.strides, 10);
}

TEST(FigurePoseRuns, CrouchWalkAndStrafe) {
  run(walking(1.0f, 1), 240);
  run([](int, float t) {
        FigureInput in = standing();
        in.position = {2.0f * t, 0.0f, 0.0f};  // sideways to the view
        in.yaw = 0.3f * std::sin(t);
        return in;
      },
      240);
}

TEST(FigurePoseRuns, JumpAndLand) {
  const RunResult r = run(
      [](int, float t) {
        FigureInput in = standing();
        const float air = t - 1.0f;  // a jump at 1 s lasting 0.6 s
        const bool up = air > 0.0f && air < 0.6f;
        // The height 3a - 5a² is 0 at a = 0 and again at a = 0.6, with its peak of 0.45 at a =
        // 0.3, so the figure leaves and meets the ground without a jump in height.
        in.position = {0.0f, up ? 3.0f * air - 5.0f * air * air : 0.0f, -2.0f * t};
        in.grounded = up ? 0 : 1;
        return in;
      },
      200);
  EXPECT_LE(r.motion.bounce, 0.3f + 1.0f);  // the spring settles back
}

TEST(FigurePoseRuns, TeleportResetsTheFeetAtTheNewPlace) {
  Motion motion;
  FigureInput in = standing();
  for (int f = 0; f < 30; ++f) figure_pose(motion, in, flat);
  // A move of 10 in a single frame is far past the 2.5 that run still accepts as continuous
  // movement, so the feet must be planted afresh near the new position instead of being dragged or
  // stepped there.
  in.position = {10.0f, 0.0f, 0.0f};
  const FigurePose pose = figure_pose(motion, in, flat);
  expect_sound(pose, 0);
  for (const auto& foot : motion.feet) {
    EXPECT_EQ(foot.state, FootState::Planted);
    EXPECT_LT(glm::length(foot.planted - in.position), 0.5f);
  }
  EXPECT_FALSE(motion.walking);
}

TEST(FigurePoseRuns, ReloadBoltAndMagazineInHand) {
  bool carried = false;
  run(
      [&](int, float t) {
        FigureInput in = standing();
        // The timers count down to zero as the game's would: the reload runs from 0 to 3.7 s, the
        // bolt cycle from 4.5 s to about 5.96 s, and the scope goes up at 5 s, in the middle of
        // the bolt cycle. The 420 frames last 7 s and so cover the return to rest too.
        in.reload_time = std::max(3.7f - t, 0.0f);
        in.bolt_time = t > 4.5f ? std::max(1.455f - (t - 4.5f), 0.0f) : 0.0f;
        in.scoped = t > 5.0f ? 1 : 0;
        return in;
      },
      420);
  // The magazine travels with the left hand in the middle of the change.
  Motion motion;
  FigureInput in = standing();
  for (int f = 0; f < 60; ++f) {
    // Keeps the change between 0.5 s and 0.559 s after its start, while the frames still advance
    // by DT, so that the pose has a full second to settle around nearly one moment of the reload.
    in.reload_time = 3.7f - 0.5f - static_cast<float>(f) * 0.001f;
    const FigurePose pose = figure_pose(motion, in, flat);
    carried = glm::length(pose.magazine.translation - pose.rifle.translation) > 0.2f;
  }
  EXPECT_TRUE(carried);
}

TEST(FigurePoseRuns, GestureWithTheHandsOff) {
  run(
      [](int, float t) {
        FigureInput in = standing();
        in.hands_off = 1;
        // The gesture starts at 0.5 s with 0.55 s on its timer and ends at 1.05 s. The hit counter
        // rises at 0.7 s, so the flinch falls inside the gesture and both act on the pose
        // together.
        in.hand_time = t > 0.5f ? std::max(0.55f - (t - 0.5f), 0.0f) : 0.0f;
        in.hits = t > 0.7f ? 1 : 0;
        in.aim_back = {1.0f, 0.0f, 0.0f};
        return in;
      },
      120);
}

TEST(FigurePoseRuns, SlopeAndStairsGround) {
  // The first ground climbs steadily by 0.3 per unit walked along -z. The second climbs in steps
  // of 0.18 every 0.3, so at z = -0.45 it gives floor(1.5) * 0.18 = 0.18 and the ground height
  // jumps between footfalls.
  run(walking(2.0f), 240, [](glm::vec3 p) { return -0.3f * p.z; });
  run(walking(2.0f), 240, [](glm::vec3 p) { return std::floor(-p.z / 0.3f) * 0.18f; });
}

TEST(FigurePose, FirstCallStandsOnTheResetOffsets) {
  for (const std::uint8_t crouched : {0, 1}) {
    Motion motion;
    FigureInput in = standing();
    in.crouched = crouched;
    in.position = {1.0f, 2.0f, 3.0f};
    in.yaw = 0.4f;
    const FigurePose pose = figure_pose(motion, in, [](glm::vec3) { return 2.05f; });
    // The figure stands at height 2, yet the pelvis is expected at 0.955 or 0.54: the pose is
    // measured from the figure's position, while the planted feet checked below are in world
    // space.
    EXPECT_NEAR(pose.pelvis.y, crouched ? 0.54f : 0.955f, 1e-5f);
    const glm::vec3 left = crouched ? glm::vec3(-0.15f, 0.0f, -0.31f) : glm::vec3(-0.13f, 0.0f, -0.11f);
    // The reset offsets are turned by the pelvis heading and not by the view: with yaw 0.4 and the
    // offset of -0.62 the rotation is -0.22.
    const glm::vec3 expected = in.position + glm::angleAxis(in.yaw - 0.62f, glm::vec3(0, 1, 0)) * left;
    EXPECT_NEAR(motion.feet[0].planted.x, expected.x, 1e-5f);
    EXPECT_NEAR(motion.feet[0].planted.z, expected.z, 1e-5f);
    // The foot takes its height from the ground function, 2.05, and not from the figure's own
    // height of 2.
    EXPECT_FLOAT_EQ(motion.feet[0].planted.y, 2.05f);
    EXPECT_FLOAT_EQ(motion.yaw_offset, -0.62f);
  }
}

TEST(FigurePose, WalkingStartsAbove05AndRunsDownTo023) {
  struct Case {
    float speed;
    bool walks;
  };
  for (const Case c : {Case{0.4f, false}, Case{0.6f, true}}) {
    const RunResult r = run(walking(c.speed), 120);
    EXPECT_EQ(r.motion.walking, c.walks) << c.speed;
  }
  Motion motion;
  FigureInput in = standing();
  float z = 0.0f;
  for (int f = 0; f < 240; ++f) {
    // Two seconds at 0.6 start the walk, then two seconds at 0.23 must not end it, although 0.4
    // from rest was too slow to start one. Summing the steps keeps the position continuous when
    // the speed changes; speed times time would jump back at frame 120.
    z -= (f < 120 ? 0.6f : 0.23f) * DT;
    in.position.z = z;
    figure_pose(motion, in, flat);
  }
  EXPECT_TRUE(motion.walking);
}

TEST(FigurePose, TheFootFurtherBackLiftsFirstWhenTheWalkStarts) {
  for (const float direction : {-1.0f, 1.0f}) {  // forward: the right foot is behind; backward: the left
    Motion motion;
    FigureInput in = standing();
    figure_pose(motion, in, flat);
    const std::size_t back = direction < 0.0f ? 1 : 0;
    int frame = 0;
    // Stops on the very frame the walk begins, since the feet change roles as it goes on and a
    // later frame could show the other one striding.
    for (; frame < 30 && !motion.walking; ++frame) {
      in.position.z += direction * 1.5f * DT;
      figure_pose(motion, in, flat);
    }
    ASSERT_TRUE(motion.walking);
    EXPECT_EQ(motion.feet[back].state, FootState::Striding) << direction;
    EXPECT_NE(motion.feet[1 - back].state, FootState::Striding) << direction;  // it may finish a step in place
  }
}

TEST(FigurePose, HitFlinchKicksAwayAndStaysBounded) {
  Motion motion;
  FigureInput in = standing();
  figure_pose(motion, in, flat);
  in.aim_back = {0.0f, 0.0f, 3.0f};
  in.hits = 1;
  figure_pose(motion, in, flat);
  // The counter went from 0 to 1, and that rise is what fires the kick. It pushes along aim_back,
  // here +z.
  EXPECT_GT(motion.flinch_rate.z, 4.0f);
  for (int f = 0; f < 30; ++f) {
    // Five more hits on every frame keep adding kicks before the earlier ones fade, so the limit
    // of 0.5 on the flinch is really put under load.
    in.hits += 5;
    figure_pose(motion, in, flat);
    EXPECT_LE(glm::length(motion.flinch), 0.5f + 1e-5f);
  }
  // A counter that drops fires nothing.
  Motion calm;
  // The first call on a fresh Motion only takes over the count of 10; had it been read as ten new
  // hits, the rate compared with exact zero below would not hold.
  in.hits = 10;
  figure_pose(calm, in, flat);
  in.hits = 3;
  figure_pose(calm, in, flat);
  EXPECT_EQ(calm.flinch_rate, glm::vec3(0.0f));
}

TEST(FigurePose, ReloadTailOnlyWhileAlive) {
  for (const std::uint16_t health : {100, 0}) {
    Motion motion;
    FigureInput in = standing();
    in.health = health;
    in.reload_time = 0.2f;
    figure_pose(motion, in, flat);
    // The tail begins on the frame where the reload timer falls from above zero to zero, so the
    // call with 0.2 has to come first. The full 0.42 is expected because that frame does not yet
    // run the tail down.
    in.reload_time = 0.0f;
    figure_pose(motion, in, flat);
    EXPECT_FLOAT_EQ(motion.timers.tail, health != 0 ? 0.42f : 0.0f) << health;
  }
}

TEST(FigurePose, NonFiniteFrameTimesCountAsZero) {
  Motion motion;
  FigureInput in = standing();
  for (int f = 0; f < 20; ++f) figure_pose(motion, in, flat);
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
    in.dt = bad;
    const Motion before = motion;
    expect_sound(figure_pose(motion, in, flat), 0);
    // An unchanged clock shows that the bad frame time was taken as 0; a NaN added once would stay
    // in the clock for good. The normal frames after the loop check that nothing else in the
    // motion was spoiled.
    EXPECT_EQ(motion.clock, before.clock);
  }
  in.dt = DT;
  for (int f = 0; f < 5; ++f) expect_sound(figure_pose(motion, in, flat), f);
}

TEST(FigurePose, NonFiniteStoredPositionRebuildsTheMotion) {
  Motion motion;
  FigureInput in = standing();
  figure_pose(motion, in, flat);
  motion.last_position.x = std::numeric_limits<float>::quiet_NaN();
  expect_sound(figure_pose(motion, in, flat), 0);
  EXPECT_TRUE(std::isfinite(motion.last_position.x));
}

TEST(FigurePose, ANonFiniteViewForOneFramePoisonsNothingAfter) {
  for (const bool yaw : {true, false}) {
    Motion motion;
    FigureInput in = standing();
    for (int f = 0; f < 10; ++f) figure_pose(motion, in, flat);
    (yaw ? in.yaw : in.pitch) = std::numeric_limits<float>::quiet_NaN();
    // The pose of the bad frame itself is not checked. What matters is that the NaN does not enter
    // the stored motion, from where it would reach the later frames.
    figure_pose(motion, in, flat);
    in.yaw = 0.2f;
    in.pitch = 0.1f;
    for (int f = 0; f < 5; ++f) expect_sound(figure_pose(motion, in, flat), f);
  }
}

TEST(FigurePose, TurningOnTheSpotLeavesThePelvisBehindThenStepsRound) {
  Motion motion;
  FigureInput in = standing();
  figure_pose(motion, in, flat);
  in.yaw = 0.5f;
  for (int f = 0; f < 60; ++f) {  // standing for under 1.1 s: the pelvis keeps its world heading
    figure_pose(motion, in, flat);
    // The offset is relative to the view, so a pelvis that stays put while the view turns by 0.5
    // shows as -0.62 - 0.5 = -1.12.
    EXPECT_NEAR(motion.yaw_offset, -1.12f, 1e-4f) << f;
  }
  bool stepped = false;
  for (int f = 0; f < 180; ++f) {
    figure_pose(motion, in, flat);
    // While the figure steps round at least one foot must stay planted on every frame.
    EXPECT_FALSE(motion.feet[0].state != FootState::Planted && motion.feet[1].state != FootState::Planted) << f;
    stepped = stepped || motion.feet[0].state != FootState::Planted || motion.feet[1].state != FootState::Planted;
  }
  EXPECT_TRUE(stepped);
  EXPECT_NEAR(motion.yaw_offset, -0.62f, 0.06f);
}

TEST(FigurePose, LandingKicksTheBounceByTheClampedSinkSpeed) {
  Motion motion;
  FigureInput in = standing();
  in.grounded = 0;
  in.position.y = 2.0f;
  for (int f = 0; f < 10; ++f) figure_pose(motion, in, flat);
  // The climb speed and bounce rate are overwritten just before touchdown so that the kick has a
  // known size: the sink speed of 12 is clamped to 9, and 0.85 * 9 gives a rate of -7.65.
  motion.climb = -12.0f;
  motion.bounce_rate = 0.0f;
  in.grounded = 1;
  in.dt = 0.0f;  // no time passes: the kick alone
  figure_pose(motion, in, flat);
  EXPECT_FLOAT_EQ(motion.bounce_rate, -0.85f * 9.0f);
  in.dt = DT;
  for (int f = 0; f < 120; ++f) {
    const FigurePose pose = figure_pose(motion, in, flat);
    expect_sound(pose, f);
  }
}

TEST(FigurePose, CrouchingKneelsOnTheRightToes) {
  Motion motion;
  FigureInput in = standing();
  figure_pose(motion, in, flat);
  in.crouched = 1;
  FigurePose pose;
  for (int f = 0; f < 180; ++f) pose = figure_pose(motion, in, flat);
  EXPECT_NEAR(motion.feet[1].roll, -0.95f, 0.01f);
  EXPECT_NEAR(motion.feet[0].roll, 0.0f, 0.01f);
  // 0.955 - 0.415 = 0.54, the pelvis height that a figure crouched from its first call starts
  // with, so both ways into the crouch end at the same place.
  EXPECT_NEAR(pose.pelvis.y, 0.955f - 0.415f, 0.01f);
}

TEST(FigurePose, HandsFullyOffRestAtTheChest) {
  Motion motion;
  FigureInput in = standing();
  in.hands_off = 1;
  FigurePose pose;
  for (int f = 0; f < 300; ++f) pose = figure_pose(motion, in, flat);
  // The palm centre in the hand's own frame. The chest targets are for the palms, so the wrist has
  // to be carried forward by the hand's rotation before the two can be compared.
  const glm::vec3 palm(0.0f, 0.055f, 0.008f);
  const glm::vec3 left = pose.wrist_l + pose.hand_rot_l * palm;
  const glm::vec3 right = pose.wrist_r + pose.hand_rot_r * palm;
  const glm::vec3 want_l = pose.chest + pose.chest_rot * glm::vec3(-0.16f, -0.28f, -0.02f);
  const glm::vec3 want_r = pose.chest + pose.chest_rot * glm::vec3(0.18f, 0.02f, -0.3f);
  EXPECT_LT(glm::length(left - want_l), 1e-3f);
  EXPECT_LT(glm::length(right - want_r), 1e-3f);
  EXPECT_FLOAT_EQ(pose.hands_released, 1.0f);
  // The left digits open 70 % from the fore-end curls; the right ones keep the grip's.
  const Curls fore = stance_blend({}, Hand::Left), grip = stance_blend({}, Hand::Right), open = open_curls();
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(pose.curls_l[k].x, fore[k].x + 0.7f * (open[k].x - fore[k].x), 1e-4f);
    EXPECT_NEAR(pose.curls_r[k].y, grip[k].y, 1e-6f);
  }
}

TEST(FigurePose, AGestureWithTheHandsOnMovesNoHand) {
  // Both motions get the same 30 frames and so hold the same state; a difference in the last pair
  // of poses can come only from the gesture timer.
  Motion plain, gesturing;
  FigureInput in = standing();
  for (int f = 0; f < 30; ++f) {
    figure_pose(plain, in, flat);
    figure_pose(gesturing, in, flat);
  }
  FigureInput g = in;
  g.hand_time = 0.55f * 0.7f;  // u = 0.3: in the window
  const FigurePose a = figure_pose(plain, in, flat);
  const FigurePose b = figure_pose(gesturing, g, flat);
  EXPECT_EQ(a.wrist_r, b.wrist_r);
  EXPECT_EQ(a.curls_r, b.curls_r);
  EXPECT_EQ(a.grip_hand_on, 1.0f);
  // The flag drops during the gesture even though the wrist and the curls stay exactly where they
  // were, so it can't be used to tell whether the hand has moved.
  EXPECT_EQ(b.grip_hand_on, 0.0f);
}

}  // namespace
}  // namespace poses
