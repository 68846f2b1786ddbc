#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/actors/body.h"

namespace actors::body {
namespace {

constexpr float EPS = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps = EPS) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A standing body about 1.86 m tall, pelvis at 1.0, its left side at -X.
std::array<glm::vec3, JOINT_COUNT> standing_points() {
  return {{
      {-0.19f, 1.45f, 0.0f}, {0.19f, 1.45f, 0.0f},   // shoulders
      {-0.22f, 1.16f, 0.0f}, {0.22f, 1.16f, 0.0f},   // elbows
      {-0.24f, 0.9f, 0.0f},  {0.24f, 0.9f, 0.0f},    // wrists
      {-0.1f, 0.95f, 0.0f},  {0.1f, 0.95f, 0.0f},    // hips
      {-0.1f, 0.5f, 0.0f},   {0.1f, 0.5f, 0.0f},     // knees
      {-0.1f, 0.08f, 0.0f},  {0.1f, 0.08f, 0.0f},    // ankles
      {0.0f, 1.0f, 0.0f},    {0.0f, 1.15f, 0.0f},    // pelvis, abdomen
      {0.0f, 1.32f, 0.0f},   {0.0f, 1.5f, 0.0f},     // chest, neck base
      {0.0f, 1.7f, 0.0f},                            // head
  }};
}

TEST(BodyJointName, Cases) {
  const struct {
    std::string_view name;
    std::optional<JointId> joint;
  } cases[] = {
      {"pelvis", JointId{Pelvis, 0}},   {"spine", JointId{Spine, 0}},      {"chest", JointId{Chest, 0}},
      {"neck", JointId{Neck, 0}},       {"head", JointId{Head, 0}},        {"upper_arm.L", JointId{UpperArm, 0}},
      {"upper_arm.R", JointId{UpperArm, 1}}, {"forearm.R", JointId{Forearm, 1}}, {"hand.L", JointId{Hand, 0}},
      {"thigh.R", JointId{Thigh, 1}},   {"shin.L", JointId{Shin, 0}},      {"foot.R", JointId{Foot, 1}},
      {"hand", std::nullopt},           {"head.L", std::nullopt},          {"hand.X", std::nullopt},
      {"hand.LL", std::nullopt},        {"hand.l", std::nullopt},          {"Hand.L", std::nullopt},
      {"hands", std::nullopt},          {"", std::nullopt},                {".L", std::nullopt},
      {"pelvis ", std::nullopt},        {"upper.arm.L", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_joint_name(c.name), c.joint) << c.name;
}

TEST(BodyJointName, IndicesFollowTheJointTable) {
  for (std::size_t i = 0; i < JOINT_COUNT; ++i) EXPECT_EQ(joint_index(JOINTS[i]), i);
  EXPECT_EQ(joint_index({Hand, 1}), 10u);
  EXPECT_EQ(joint_index({Foot, 0}), 15u);
}

TEST(BodySegmentFrame, LimbsRunAlongPlusYWithTheirLength) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SegmentFrame thigh = segment_frame(rest, {Thigh, 1});
  EXPECT_TRUE(thigh.has_length);
  EXPECT_NEAR(thigh.length, 0.45f, EPS);
  expect_near(thigh.origin, {0.1f, 0.95f, 0.0f});
  expect_near(thigh.rotation * glm::vec3(0, 1, 0), {0, -1, 0});
  const SegmentFrame hand = segment_frame(rest, {Hand, 0});
  EXPECT_FALSE(hand.has_length);
  expect_near(hand.origin, {-0.24f, 0.9f, 0.0f});
}

// Which way a limb segment faces about its own length: toward the side its middle joint bends to, or on a
// straight limb the chest's back (arms) or the foot's front (legs).
TEST(BodySegmentFrame, LimbsFaceTheirBend) {
  const struct {
    const char* what;
    void (*shape)(BodyPoseRecord&);
    JointId joint;
    glm::vec3 axis;  // local
    glm::vec3 toward;
  } cases[] = {
      {"a straight arm faces the chest's back", [](BodyPoseRecord& p) {
         p.points[2] = {-0.19f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
       }, {UpperArm, 0}, {0, 0, 1}, {0, 0, 1}},
      {"the chest's back turns with the chest", [](BodyPoseRecord& p) {
         p.points[2] = {-0.19f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
         p.rotations[6] = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
       }, {Forearm, 0}, {0, 0, 1}, {1, 0, 0}},
      {"a bent arm faces its elbow's side", [](BodyPoseRecord& p) {
         p.points[2] = {-0.4f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
       }, {UpperArm, 0}, {0, 0, 1}, {-1, 0, 0}},
      {"the forearm of a bent arm too", [](BodyPoseRecord& p) {
         p.points[2] = {-0.4f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
       }, {Forearm, 0}, {0, 0, 1}, {-1, 0, 0}},
      {"a straight leg faces the foot's front", [](BodyPoseRecord&) {}, {Thigh, 1}, {0, 0, -1}, {0, 0, -1}},
      {"a knee bent out to the side", [](BodyPoseRecord& p) { p.points[9] = {0.35f, 0.5f, 0.0f}; }, {Shin, 1},
       {0, 0, -1}, {1, 0, 0}},
      {"a knee bent forward", [](BodyPoseRecord& p) { p.points[8] = {-0.1f, 0.5f, -0.2f}; }, {Thigh, 0}, {0, 0, -1},
       {0, 0, -1}},
      {"the neck faces the head's front", [](BodyPoseRecord& p) {
         p.rotations[7] = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
       }, {Neck, 0}, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    BodyPoseRecord pose = rest_pose(standing_points());
    c.shape(pose);
    const SegmentFrame f = segment_frame(pose, c.joint);
    const glm::vec3 along = f.rotation * glm::vec3(0, 1, 0);
    const glm::vec3 side = f.rotation * c.axis;
    const glm::vec3 want = glm::normalize(c.toward - along * glm::dot(along, c.toward));
    EXPECT_GT(glm::dot(side, want), 0.99f) << c.what;
    EXPECT_NEAR(glm::length(f.rotation), 1.0f, EPS) << c.what;
  }
}

TEST(BodySegmentFrame, ANeckOfNoLengthPointsUp) {
  BodyPoseRecord pose = rest_pose(standing_points());
  pose.points[15] = pose.points[16];
  pose.rotations[7] = glm::angleAxis(0.7f, glm::vec3(1, 0, 0));
  const SegmentFrame neck = segment_frame(pose, {Neck, 0});
  EXPECT_TRUE(neck.has_length);
  EXPECT_EQ(neck.length, 0.0f);
  expect_near(neck.rotation * glm::vec3(0, 1, 0), {0, 1, 0});
}

TEST(BodyJointTransforms, RestIsUnstretchedAndALongerLimbStretches) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  for (const math::Transform& t : joint_transforms(rest, rest)) expect_near(t.scale, glm::vec3(1.0f));
  BodyPoseRecord long_shin = rest;
  long_shin.points[10].y -= 0.084f;  // left ankle: the shin grows from 0.42 to 0.504
  const auto t = joint_transforms(long_shin, rest);
  EXPECT_NEAR(t[13].scale.y, 1.2f, 1e-4f);
  EXPECT_EQ(t[13].scale.x, 1.0f);
  // Each rest transform undone by its inverse rest frame is the identity.
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    const glm::mat4 m = math::to_matrix(joint_transforms(rest, rest)[j]) * inverse_rest_frame(rest, j);
    for (int c = 0; c < 4; ++c) expect_near(glm::vec3(m[c]), glm::vec3(glm::mat4(1.0f)[c]), 1e-5f);
  }
}

TEST(BodyPosedBounds, GrowsEachBoxAndSkipsAbsentOnes) {
  std::array<JointBox, JOINT_COUNT> boxes{};
  std::array<math::Transform, JOINT_COUNT> joints{};
  EXPECT_EQ(posed_bounds(boxes, joints), Box{});
  boxes[0] = {true, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
  joints[0].translation = {0.0f, 1.0f, 0.0f};
  joints[0].scale = {1.0f, 2.0f, 1.0f};
  joints[0].rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));  // the stretched y lies along x
  const Box b = posed_bounds(boxes, joints);
  expect_near(b.centre, {0.0f, 1.0f, 0.0f});
  expect_near(b.half, {0.21f, 0.11f, 0.11f});
}

TEST(BodyHandCorrections, TakeTheHandFromBeforeToAfter) {
  std::array<math::Transform, JOINT_COUNT> before{}, after{};
  before[9] = {{0.3f, 1.0f, 0.0f}, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)), glm::vec3(1)};
  after[9] = {{0.3f, 1.2f, 0.1f}, glm::angleAxis(1.0f, glm::vec3(1, 0, 0)), glm::vec3(1)};
  const auto c = hand_corrections(before, after);
  const glm::vec3 moved = c[0].translation + c[0].rotation * before[9].translation;
  expect_near(moved, after[9].translation);
  EXPECT_NEAR(std::abs(glm::dot(c[0].rotation * before[9].rotation, after[9].rotation)), 1.0f, EPS);
  EXPECT_EQ(c[1], math::Transform{});  // the untouched right hand
}

TEST(BodyLengths, ArmsAndLegs) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const auto arms = upper_arm_lengths(rest);
  EXPECT_NEAR(arms[0], std::sqrt(0.03f * 0.03f + 0.29f * 0.29f), EPS);
  const auto legs = leg_lengths(rest);
  EXPECT_NEAR(legs[1].thigh, 0.45f, EPS);
  EXPECT_NEAR(legs[1].shin, 0.42f, EPS);
  expect_near(legs[0].hip_to_knee, {0.0f, -0.45f, 0.0f});
}

// One mesh over every body joint: a vertex at each joint's point and one half-way down each limb.
SkinMeshRecord body_mesh(const std::array<glm::vec3, JOINT_COUNT>& points) {
  SkinMeshRecord m;
  for (const JointId j : JOINTS) m.skin_joints.push_back(j);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    const glm::vec3 p = points[JOINT_POINT[j]];
    for (const glm::vec3 off : {glm::vec3(0.0f), glm::vec3(0.04f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 0.04f)}) {
      m.positions.push_back(p + off);
      m.joints.push_back({std::uint16_t(j), 0, 0, 0});
      m.weights.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    }
  }
  return m;
}

TEST(SkinMeasure, ClassifiesTheBodyAndDropsRepeatedRestPositions) {
  const auto points = standing_points();
  SkinMeshRecord mesh = body_mesh(points);
  mesh.positions.push_back(mesh.positions[0]);  // a repeated vertex
  mesh.joints.push_back(mesh.joints[0]);
  mesh.weights.push_back(mesh.weights[0]);
  const auto measure = measure_skin(rest_pose(points), std::vector<SkinMeshRecord>{mesh});
  ASSERT_TRUE(measure.has_value());
  std::array<int, 6> classes{};  // line, head, upper arm, knee, foot, other
  for (const ContactProbe& p : measure->probes) {
    EXPECT_LT(p.anchor, JOINT_COUNT);
    EXPECT_GT(p.divisor, 0.0f);
    switch (p.cls) {
      case LineProbe: ++classes[0]; break;
      case HeadProbe: ++classes[1]; break;
      case UpperArmProbe: ++classes[2]; break;
      case KneeProbe: ++classes[3]; break;
      case FootProbe: ++classes[4]; break;
      default: ++classes[5];
    }
    for (const ContactProbe& q : measure->probes) {
      if (&p != &q) {
        EXPECT_NE(p.rest, q.rest);
      }
    }
  }
  EXPECT_GT(classes[0], 0);
  EXPECT_GT(classes[1], 0);
  EXPECT_GT(classes[3], 0);
  EXPECT_GT(classes[4], 0);
  EXPECT_EQ(classes[5], 0);
  // No probe follows a forearm or a hand.
  for (const ContactProbe& p : measure->probes) EXPECT_TRUE(p.anchor < 7 || p.anchor > 10) << p.anchor;
}

TEST(SkinMeasure, RejectedMeshes) {
  const auto points = standing_points();
  const BodyPoseRecord rest = rest_pose(points);
  const struct {
    const char* what;
    void (*spoil)(SkinMeshRecord&);
  } cases[] = {
      {"lists of different lengths", [](SkinMeshRecord& m) { m.weights.pop_back(); }},
      {"a vertex without weight", [](SkinMeshRecord& m) { m.weights[2] = glm::vec4(0.0f); }},
      {"an influence past the skin", [](SkinMeshRecord& m) { m.joints[2][0] = 17; }},
  };
  for (const auto& c : cases) {
    SkinMeshRecord mesh = body_mesh(points);
    c.spoil(mesh);
    EXPECT_FALSE(measure_skin(rest, std::vector<SkinMeshRecord>{body_mesh(points), mesh}).has_value()) << c.what;
  }
  EXPECT_FALSE(measure_skin(rest, std::nullopt).has_value());
  EXPECT_TRUE(measure_skin(rest, std::vector<SkinMeshRecord>{}).has_value());
}

TEST(LiftLine, Fits) {
  const struct {
    const char* what;
    std::vector<LiftSample> samples;
    LiftLine line;
  } cases[] = {
      {"no sample", {}, {0, 0}},
      {"every sample clear of the floor", {{0.2f, -0.1f}, {0.8f, 0.0f}}, {0, 0}},
      {"one sample half-way", {{0.5f, 0.1f}}, {0.1f, 0.1f}},
      {"one sample at the pelvis end", {{0.0f, 0.2f}}, {0.2f, 0.0f}},
      {"two at the ends", {{0.0f, 0.1f}, {1.0f, 0.3f}}, {0.1f, 0.3f}},
  };
  for (const auto& c : cases) {
    const LiftLine l = fit_lift_line(c.samples);
    EXPECT_NEAR(l.a, c.line.a, 1e-5f) << c.what;
    EXPECT_NEAR(l.b, c.line.b, 1e-5f) << c.what;
  }
}

TEST(LiftLine, StaysOverEveryHullPoint) {
  const std::vector<LiftSample> samples = {{0.1f, 0.05f}, {0.4f, 0.2f}, {0.45f, 0.1f}, {0.9f, 0.12f}, {1.3f, -0.2f}};
  const LiftLine l = fit_lift_line(samples);
  for (const LiftSample& s : samples) EXPECT_GE(l.a + (l.b - l.a) * s.t, s.need - 1e-5f) << s.t;
  const auto hull = upper_hull(samples);
  EXPECT_EQ(hull.front().t, 0.0f);
  EXPECT_EQ(hull.back().t, 1.3f);
}

}  // namespace
}  // namespace actors::body
