#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/actors/body.h"

namespace actors::body {
namespace {

constexpr float EPS = 1e-5f;

// A body lying on its back along -Z with everything 0.1 above the ground.
std::array<glm::vec3, JOINT_COUNT> lying_points() {
  std::array<glm::vec3, JOINT_COUNT> p{};
  const float h = 0.1f;
  p[0] = {-0.19f, h, -0.45f}, p[1] = {0.19f, h, -0.45f};   // shoulders
  p[2] = {-0.24f, h, -0.16f}, p[3] = {0.24f, h, -0.16f};   // elbows
  p[4] = {-0.26f, h, 0.1f}, p[5] = {0.26f, h, 0.1f};       // wrists
  p[6] = {-0.1f, h, 0.05f}, p[7] = {0.1f, h, 0.05f};       // hips
  p[8] = {-0.1f, h, 0.5f}, p[9] = {0.1f, h, 0.5f};         // knees
  p[10] = {-0.1f, h, 0.92f}, p[11] = {0.1f, h, 0.92f};     // ankles
  p[12] = {0, h, 0}, p[13] = {0, h, -0.15f}, p[14] = {0, h, -0.32f}, p[15] = {0, h, -0.5f}, p[16] = {0, h, -0.7f};
  return p;
}

// The same body standing, as its model rests.
std::array<glm::vec3, JOINT_COUNT> standing_points() {
  return {{{-0.19f, 1.45f, 0.0f}, {0.19f, 1.45f, 0.0f}, {-0.24f, 1.16f, 0.0f}, {0.24f, 1.16f, 0.0f},
           {-0.26f, 0.9f, 0.0f},  {0.26f, 0.9f, 0.0f},  {-0.1f, 0.95f, 0.0f},  {0.1f, 0.95f, 0.0f},
           {-0.1f, 0.5f, 0.0f},   {0.1f, 0.5f, 0.0f},   {-0.1f, 0.08f, 0.0f},  {0.1f, 0.08f, 0.0f},
           {0.0f, 1.0f, 0.0f},    {0.0f, 1.15f, 0.0f},  {0.0f, 1.32f, 0.0f},   {0.0f, 1.5f, 0.0f},
           {0.0f, 1.7f, 0.0f}}};
}

// A skin measured from a vertex at each joint's rest point and one 5 cm behind it (the back of the body).
SkinMeasure measured(const BodyPoseRecord& rest) {
  SkinMeshRecord m;
  for (const JointId j : JOINTS) m.skin_joints.push_back(j);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    for (const glm::vec3 off : {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 0.05f)}) {
      m.positions.push_back(rest.points[JOINT_POINT[j]] + off);
      m.joints.push_back({std::uint16_t(j), 0, 0, 0});
      m.weights.push_back({1, 0, 0, 0});
    }
  }
  auto measure = measure_skin(rest, std::vector<SkinMeshRecord>{m});
  EXPECT_TRUE(measure.has_value());
  return *measure;
}

const std::array<glm::vec3, JOINT_COUNT> NO_OFFSETS{};

TEST(BodyPoseRecord, KeepsTheModelsShoulderWidthAndTheNeckOverTheChest) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  poses::FigurePose pose;
  pose.chest = {0.0f, 1.2f, 0.0f};
  pose.chest_rot = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
  pose.head = {0.0f, 1.6f, 0.0f};
  const BodyPoseRecord r = body_pose_record(pose, rest);
  EXPECT_NEAR(glm::distance(r.points[0], r.points[1]), 0.38f, EPS);
  EXPECT_NEAR(r.points[0].z, 0.19f, EPS);  // a quarter turn about +Y takes the left shoulder to +Z
  EXPECT_NEAR(r.points[15].y, 1.5f, EPS);
  EXPECT_EQ(r.points[16], pose.head);
}

TEST(BodyPoseCache, Reuse) {
  PoseCache cache;
  PoseInput input;
  input.tag = PointsTag::Posed;
  EXPECT_FALSE(cache_holds(cache, input));  // never filled
  cache.tag = 0;
  cache.input = input;
  EXPECT_TRUE(cache_holds(cache, input));
  PoseInput moved = input;
  moved.pose.head.x = 0.01f;
  EXPECT_FALSE(cache_holds(cache, moved));
  PoseInput nan = input;
  nan.pose.head.x = std::numeric_limits<float>::quiet_NaN();
  cache.input = nan;
  EXPECT_FALSE(cache_holds(cache, nan));  // a NaN pose is posed afresh every frame
  PoseInput fallen = input;
  fallen.tag = PointsTag::Ragdoll;
  cache.input = fallen;
  cache.tag = 1;
  EXPECT_TRUE(cache_holds(cache, fallen));
  fallen.ragdoll[3].y = 0.2f;
  EXPECT_FALSE(cache_holds(cache, fallen));
}

TEST(BodySettle, NoLiftsLeaveThePoseButTheShoulderClamp) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const BodyPoseRecord lying = rest_pose(lying_points());
  const FloorQuery deep = [](glm::vec3) { return -10.0f; };
  const auto plain = joint_transforms(lying, rest);
  const auto t = settle_pose(lying, rest, NO_OFFSETS, deep, Lifts{}, plain);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) EXPECT_NEAR(glm::distance(t[j].translation, plain[j].translation), 0.0f, EPS) << j;
  // A floor at the shoulders' height lifts only the shoulders, to 0.1 above it.
  const FloorQuery high = [](glm::vec3) { return 0.1f; };
  const auto clamped = settle_pose(lying, rest, NO_OFFSETS, high, Lifts{}, plain);
  EXPECT_NEAR(clamped[5].translation.y, 0.2f, EPS);
  EXPECT_NEAR(clamped[0].translation.y, 0.1f, EPS);
}

TEST(BodySettle, AFallenLegWithItsKneeOnTheHipKeepsItsKnee) {
  // A fallen pose can fold a knee onto its hip: a leg of no thigh cannot be solved, and a knee lift
  // leaves that knee where the pose put it (raised by the lift) instead of ending the program.
  const BodyPoseRecord rest = rest_pose(standing_points());
  BodyPoseRecord lying = rest_pose(lying_points());
  lying.points[8] = lying.points[6];  // the left knee on the left hip
  Lifts lifts{};
  lifts[5] = 0.05f;  // the left knee's lift
  lifts[0] = 0.02f;  // the torso's at the pelvis
  const auto t = settle_pose(lying, rest, NO_OFFSETS, [](glm::vec3) { return -10.0f; }, lifts, joint_transforms(lying, rest));
  for (const math::Transform& joint : t) EXPECT_TRUE(std::isfinite(joint.translation.y));
  EXPECT_FALSE(two_bone_solvable(0.0f, 0.45f));
  EXPECT_FALSE(two_bone_solvable(std::numeric_limits<float>::quiet_NaN(), 0.45f));
  EXPECT_TRUE(two_bone_solvable(0.45f, 0.45f));
}

// The same body lying on its back up a slope of `angle` radians (head uphill), its knees fallen out to
// the sides by `bend` off the hip-ankle lines.
BodyPoseRecord lying_on_slope(float angle, float bend) {
  std::array<glm::vec3, JOINT_COUNT> p = lying_points();
  p[8].x -= bend, p[9].x += bend;
  const glm::quat tilt = glm::angleAxis(angle, glm::vec3(1, 0, 0));  // -Z (the head's way) rises
  for (glm::vec3& q : p) q = tilt * q;
  return rest_pose(p);
}

// Hip, knee and ankle of one side off a refit with no offsets.
struct Leg {
  glm::vec3 hip, knee, ankle;
};
Leg leg_of(const std::array<math::Transform, JOINT_COUNT>& t, std::size_t side) {
  return {t[11 + side].translation, t[13 + side].translation, t[15 + side].translation};
}

// The knee lift turns the knee up about the hip-ankle line, then raises it straight by what the turn
// could not give, never stretching a leg segment past 1.15 times its length; the knee is solved again only
// on an ankle or torso lift, never on its own lift.
TEST(BodySettle, KneeLifts) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const FloorQuery deep = [](glm::vec3) { return -10.0f; };
  const struct {
    const char* what;
    float angle, bend;
    std::size_t slot;  // the lift slot raised
    float lift;
    float rise;     // of the knee; negative: as far as the stretch cap lets it
    float stretch;  // the most a leg segment grows, times its length (0: not checked)
  } cases[] = {
      {"a small lift on a bent knee is all turn", 0.0f, 0.08f, 5, 0.05f, 0.05f, 1.0f},
      {"a small lift on a bent knee up a slope", 0.35f, 0.08f, 5, 0.05f, 0.05f, 1.0f},
      {"a straight knee cannot turn and rises straight", 0.0f, 0.0f, 5, 0.1f, 0.1f, 0.0f},
      {"a lift past the bent leg's reach is cut at 1.15", 0.35f, 0.08f, 5, 0.5f, -1.0f, 1.15f},
      {"a lift past the straight leg's reach is cut at 1.15", 0.35f, 0.0f, 5, 0.5f, -1.0f, 1.15f},
      {"an ankle lift solves the knee again", 0.35f, 0.08f, 7, 0.1f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const BodyPoseRecord lying = lying_on_slope(c.angle, c.bend);
    Lifts lifts{};
    lifts[c.slot] = c.lift;
    const auto before = joint_transforms(lying, rest);
    const auto after = settle_pose(lying, rest, NO_OFFSETS, deep, lifts, before);
    const Leg was = leg_of(before, 0), now = leg_of(after, 0);
    const float thigh = glm::distance(was.hip, was.knee), shin = glm::distance(was.knee, was.ankle);
    const float thigh_now = glm::distance(now.hip, now.knee), shin_now = glm::distance(now.knee, now.ankle);
    EXPECT_LE(thigh_now, 1.15f * thigh + 1e-4f) << c.what;
    EXPECT_LE(shin_now, 1.15f * shin + 1e-4f) << c.what;
    if (c.stretch > 0.0f) {
      EXPECT_NEAR(std::max(thigh_now / thigh, shin_now / shin), c.stretch, 1e-3f) << c.what;
    }
    if (c.slot == 5) {
      if (c.rise >= 0.0f) {
        EXPECT_NEAR(now.knee.y - was.knee.y, c.rise, 1e-4f) << c.what;
      } else {
        EXPECT_LT(now.knee.y - was.knee.y, c.lift - 0.05f) << c.what;
      }
      EXPECT_EQ(now.ankle, was.ankle) << c.what;
    } else {
      EXPECT_NEAR(now.ankle.y - was.ankle.y, c.lift, EPS) << c.what;
      EXPECT_GT(glm::distance(now.knee, was.knee), 0.01f) << c.what;
    }
    EXPECT_EQ(leg_of(after, 1).knee, leg_of(before, 1).knee) << c.what;  // the other leg stays as it lay
  }
}

// The torso turns about the pelvis with the shoulders; the hips only rise; the elbows and wrists rise by
// their lift, and the forearms keep the fallen pose's transforms, raised with their elbows.
TEST(BodySettle, TorsoAndArmLifts) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const BodyPoseRecord lying = rest_pose(lying_points());
  Lifts lifts{};
  lifts[0] = 0.02f;  // the torso at the pelvis
  lifts[1] = 0.12f;  // at the shoulders
  lifts[3] = 0.05f;  // the left elbow
  const FloorQuery deep = [](glm::vec3) { return -10.0f; };
  auto before = joint_transforms(lying, rest);
  before[7].rotation = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));  // a forearm frame of its own
  const auto t = settle_pose(lying, rest, NO_OFFSETS, deep, lifts, before);
  EXPECT_NEAR(t[0].translation.y, 0.12f, EPS);  // the pelvis rose by the pelvis end's lift
  // The shoulders turned up about the pelvis, 0.45 m behind them, toward a rise of 0.1 more there.
  EXPECT_NEAR(t[5].translation.y, 0.12f + 0.45f * std::sin(std::atan2(0.1f, 0.45f)), EPS);
  EXPECT_NEAR(t[5].translation.x, -0.19f, EPS);
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_NEAR(t[11 + s].translation.y, 0.12f, EPS) << s;  // the hips only rise
    EXPECT_NEAR(t[11 + s].translation.z, 0.05f, EPS) << s;
  }
  EXPECT_EQ(t[7].rotation, before[7].rotation);
  EXPECT_NEAR(t[7].translation.y, before[7].translation.y + 0.05f, EPS);
  EXPECT_EQ(t[7].translation.x, before[7].translation.x);
  EXPECT_EQ(t[8], before[8]);  // the right elbow needed no lift
  EXPECT_NEAR(t[9].translation.y, 0.15f, EPS);  // the left wrist rose with its elbow
}

TEST(BodySettle, LiftsTheSunkBodyClearOfTheFloor) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SkinMeasure measure = measured(rest);
  BodyPoseRecord lying = rest_pose(lying_points());
  lying.rotations[4] = lying.rotations[5] = lying.rotations[6] = lying.rotations[7] =
      glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0));  // the trunk on its back
  const FloorQuery floor = [](glm::vec3) { return 0.12f; };  // the body lies 2 cm into the floor
  const auto t = settle(lying, rest, NO_OFFSETS, measure, floor);
  EXPECT_GT(t[0].translation.y, lying.points[12].y + 0.01f);  // the pelvis rose
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) EXPECT_LE(t[j].translation.y, lying.points[JOINT_POINT[j]].y + 0.5f + 0.2f) << j;
}

TEST(BodySettle, ProbesDeepUnderALedgeAreIgnoredAndLiftsStayUnderTheirCap) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SkinMeasure measure = measured(rest);
  const BodyPoseRecord lying = rest_pose(lying_points());
  const auto plain = settle_pose(lying, rest, NO_OFFSETS, [](glm::vec3) { return -1.0f; }, Lifts{}, joint_transforms(lying, rest));
  // A floor 0.6 above the body: every probe lies past a ledge, nothing is lifted.
  const FloorQuery ledge = [](glm::vec3 p) { return p.y > 0.5f ? -1.0f : 0.7f; };
  const auto t = settle(lying, rest, NO_OFFSETS, measure, ledge);
  EXPECT_NEAR(t[0].translation.y, plain[0].translation.y, EPS);
  EXPECT_NEAR(t[15].translation.y, plain[15].translation.y, EPS);
}

}  // namespace
}  // namespace actors::body

namespace actors::body {
namespace {

TEST(BodyFloorBelow, FlatFloorsTurnedFramesAndRamps) {
  world::Arena arena;
  arena.boxes.push_back({glm::vec3(-5, -1, -5), glm::vec3(5, 0.2f, 5)});
  death::DeathReaction fall;
  fall.root = {1.0f, 0.2f, 0.0f};
  fall.yaw = glm::half_pi<float>();
  EXPECT_NEAR(floor_below(fall, arena, {0, 0.3f, 0}), 0.0f, EPS);
  // Turned a quarter, the point 7 m along the fall's +X lies 7 m along -Z, past the box: the ground below.
  EXPECT_NEAR(floor_below(fall, arena, {7.0f, 0, 0}), -0.2f, EPS);
  EXPECT_NEAR(floor_below(fall, arena, {0, 0, 3.0f}), 0.0f, EPS);
  // A wedge rising along +x from 0.2 to 1.2 over 2 m under a body lying on it.
  world::Arena slope;
  slope.boxes = arena.boxes;
  world::Ramp r;
  r.x0 = 0, r.x1 = 2, r.z0 = -1, r.z1 = 1, r.y0 = 0.2f, r.y1 = 1.2f;
  slope.ramps.push_back(r);
  death::DeathReaction on_ramp;
  on_ramp.root = {1.0f, 0.7f, 0.0f};
  const float up_slope = floor_below(on_ramp, slope, {0.8f, 0, 0});
  EXPECT_GT(up_slope, 0.3f);  // the ramp's surface 0.4 above the fall's origin there
}

}  // namespace
}  // namespace actors::body
