/*
 * Checks the body model from joint names up to skin probes, on one hand-written standing figure
 * whose numbers can be worked out on paper. The points go through rest_pose into a pose record,
 * and segment frames, joint transforms, lengths and skin measures are derived from that. Two
 * numberings meet here: points follow the order in standing_points, while joints follow the JOINTS
 * table, and JOINT_POINT leads from a joint to its point. The figure faces -Z with +Y up. The lift
 * line at the end is independent of the pose and is tested on bare samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/actors/body.h"

namespace actors::body {
namespace {

// Small enough to catch a wrong formula, wide enough for float rounding on values around 1.
constexpr float EPS = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps = EPS) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A standing body about 1.86 m tall, pelvis at 1.0, its left side at -X.
std::array<glm::vec3, JOINT_COUNT> standing_points() {
  // Left and right alternate up to index 11, left on the even index; the five centre points
  // follow. Tests below change single points by number, such as 10 for the left ankle or 16 for
  // the head, so this order must stay.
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
  // Names must match exactly, including case. Joints that come in pairs need ".L" or ".R", which
  // gives side 0 or 1; centre joints refuse a side, so "hand" and "head.L" both fail.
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
  // Fixed numbers besides the round trip, because tests below index transforms and anchors
  // directly: 9 is the left hand, 13 the left shin, 15 the left foot.
  EXPECT_EQ(joint_index({Hand, 1}), 10u);
  EXPECT_EQ(joint_index({Foot, 0}), 15u);
}

TEST(BodySegmentFrame, LimbsRunAlongPlusYWithTheirLength) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SegmentFrame thigh = segment_frame(rest, {Thigh, 1});
  EXPECT_TRUE(thigh.has_length);
  // The right hip is at y 0.95 and the knee at 0.5, so the length is 0.45. Local +Y runs from hip
  // to knee, which is straight down in the world.
  EXPECT_NEAR(thigh.length, 0.45f, EPS);
  expect_near(thigh.origin, {0.1f, 0.95f, 0.0f});
  expect_near(thigh.rotation * glm::vec3(0, 1, 0), {0, -1, 0});
  const SegmentFrame hand = segment_frame(rest, {Hand, 0});
  // No point lies beyond the wrist, so a hand has an origin but no length.
  EXPECT_FALSE(hand.has_length);
  expect_near(hand.origin, {-0.24f, 0.9f, 0.0f});
}

// Which way a limb segment faces about its own length: toward the side its middle joint bends to, or on a
// straight limb the chest's back (arms) or the foot's front (legs).
TEST(BodySegmentFrame, LimbsFaceTheirBend) {
  const struct {
    const char* what;
    // A plain function pointer, so the cases' lambdas cannot capture; each one edits the pose it
    // is given.
    void (*shape)(BodyPoseRecord&);
    JointId joint;
    glm::vec3 axis;  // local
    glm::vec3 toward;
  } cases[] = {
      {"a straight arm faces the chest's back", [](BodyPoseRecord& p) {
         // The standing arm bends very slightly outward. Putting elbow and wrist straight below
         // the shoulder at x -0.19 removes that bend, so the chest decides the facing.
         p.points[2] = {-0.19f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
       }, {UpperArm, 0}, {0, 0, 1}, {0, 0, 1}},
      {"the chest's back turns with the chest", [](BodyPoseRecord& p) {
         p.points[2] = {-0.19f, 1.2f, 0.0f}, p.points[4] = {-0.19f, 0.95f, 0.0f};
         // Rotation 6 is the chest's. A quarter turn about +Y takes its back from +Z to +X, the
         // direction expected here.
         p.rotations[6] = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
       }, {Forearm, 0}, {0, 0, 1}, {1, 0, 0}},
      {"a bent arm faces its elbow's side", [](BodyPoseRecord& p) {
         // The elbow at x -0.4 lies outside the line from shoulder to wrist at x -0.19, so the
         // bend points to -X.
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
         // Rotation 7 is the head's. The quarter turn takes its front from -Z to -X.
         p.rotations[7] = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
       }, {Neck, 0}, {0, 0, -1}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    BodyPoseRecord pose = rest_pose(standing_points());
    c.shape(pose);
    const SegmentFrame f = segment_frame(pose, c.joint);
    const glm::vec3 along = f.rotation * glm::vec3(0, 1, 0);
    const glm::vec3 side = f.rotation * c.axis;
    // The facing axis is perpendicular to the segment, so the part of the wanted direction along
    // the segment is removed first. For the bent upper arm, running along about (-0.64, -0.77, 0),
    // the wanted (-1, 0, 0) becomes about (-0.77, 0.64, 0).
    const glm::vec3 want = glm::normalize(c.toward - along * glm::dot(along, c.toward));
    // A dot product of 0.99 allows about 8 degrees of difference.
    EXPECT_GT(glm::dot(side, want), 0.99f) << c.what;
    EXPECT_NEAR(glm::length(f.rotation), 1.0f, EPS) << c.what;
  }
}

TEST(BodySegmentFrame, ANeckOfNoLengthPointsUp) {
  BodyPoseRecord pose = rest_pose(standing_points());
  // The neck runs from point 15 to point 16, so making them equal leaves no direction to derive.
  // The tilted head below shows that the fallback is the world's up and not the head's.
  pose.points[15] = pose.points[16];
  pose.rotations[7] = glm::angleAxis(0.7f, glm::vec3(1, 0, 0));
  const SegmentFrame neck = segment_frame(pose, {Neck, 0});
  // A neck of length 0 still counts as a segment with a length, unlike a hand, which has none to
  // measure.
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
  // 0.504 / 0.42 = 1.2 on joint 13, the left shin. The stretch acts along the segment's own Y, and
  // its width stays exactly 1.
  EXPECT_NEAR(t[13].scale.y, 1.2f, 1e-4f);
  EXPECT_EQ(t[13].scale.x, 1.0f);
  // Each rest transform undone by its inverse rest frame is the identity.
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    const glm::mat4 m = math::to_matrix(joint_transforms(rest, rest)[j]) * inverse_rest_frame(rest, j);
    // Each column is compared without its fourth component.
    for (int c = 0; c < 4; ++c) expect_near(glm::vec3(m[c]), glm::vec3(glm::mat4(1.0f)[c]), 1e-5f);
  }
}

TEST(BodyPosedBounds, GrowsEachBoxAndSkipsAbsentOnes) {
  std::array<JointBox, JOINT_COUNT> boxes{};
  std::array<math::Transform, JOINT_COUNT> joints{};
  // With no box present the result is the default box, not one around the origin of the joints.
  EXPECT_EQ(posed_bounds(boxes, joints), Box{});
  boxes[0] = {true, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
  joints[0].translation = {0.0f, 1.0f, 0.0f};
  joints[0].scale = {1.0f, 2.0f, 1.0f};
  joints[0].rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));  // the stretched y lies along x
  const Box b = posed_bounds(boxes, joints);
  expect_near(b.centre, {0.0f, 1.0f, 0.0f});
  // The half height of 0.1 is doubled to 0.2 and lies along x after the turn; a margin of 0.01 on
  // each side makes it 0.21, and 0.11 on the other axes. The margin is added after scaling, since
  // scaling it as well would give 0.22.
  expect_near(b.half, {0.21f, 0.11f, 0.11f});
}

TEST(BodyHandCorrections, TakeTheHandFromBeforeToAfter) {
  std::array<math::Transform, JOINT_COUNT> before{}, after{};
  // Joints 9 and 10 are the hands, and their corrections come out as entries 0 and 1.
  before[9] = {{0.3f, 1.0f, 0.0f}, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)), glm::vec3(1)};
  after[9] = {{0.3f, 1.2f, 0.1f}, glm::angleAxis(1.0f, glm::vec3(1, 0, 0)), glm::vec3(1)};
  const auto c = hand_corrections(before, after);
  // A correction is applied to positions in the body's space: rotate first, then move. It has to
  // carry the old hand position exactly onto the new one.
  const glm::vec3 moved = c[0].translation + c[0].rotation * before[9].translation;
  expect_near(moved, after[9].translation);
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // ignored.
  EXPECT_NEAR(std::abs(glm::dot(c[0].rotation * before[9].rotation, after[9].rotation)), 1.0f, EPS);
  EXPECT_EQ(c[1], math::Transform{});  // the untouched right hand
}

TEST(BodyLengths, ArmsAndLegs) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const auto arms = upper_arm_lengths(rest);
  // Shoulder to elbow differs by 0.03 in x and 0.29 in y, which gives about 0.2915.
  EXPECT_NEAR(arms[0], std::sqrt(0.03f * 0.03f + 0.29f * 0.29f), EPS);
  const auto legs = leg_lengths(rest);
  EXPECT_NEAR(legs[1].thigh, 0.45f, EPS);
  EXPECT_NEAR(legs[1].shin, 0.42f, EPS);
  // A vector from hip to knee, so it points down for a standing leg.
  expect_near(legs[0].hip_to_knee, {0.0f, -0.45f, 0.0f});
}

// One mesh over every body joint: a vertex at each joint's point and one half-way down each limb.
SkinMeshRecord body_mesh(const std::array<glm::vec3, JOINT_COUNT>& points) {
  SkinMeshRecord m;
  // The skin's joint list copies the JOINTS order, so in this mesh a skin joint index equals the
  // body joint index.
  for (const JointId j : JOINTS) m.skin_joints.push_back(j);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    const glm::vec3 p = points[JOINT_POINT[j]];
    // Three vertices for each joint, at its point and 4 cm off along x and z, each with full
    // weight on that joint: 51 vertices for 17 joints. The offsets keep the positions distinct.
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
  // The copy has the same position, joint and weight as vertex 0 and must not yield a second
  // probe.
  mesh.positions.push_back(mesh.positions[0]);  // a repeated vertex
  mesh.joints.push_back(mesh.joints[0]);
  mesh.weights.push_back(mesh.weights[0]);
  const auto measure = measure_skin(rest_pose(points), std::vector<SkinMeshRecord>{mesh});
  ASSERT_TRUE(measure.has_value());
  std::array<int, 6> classes{};  // line, head, upper arm, knee, foot, other
  for (const ContactProbe& p : measure->probes) {
    // The anchor is a joint index, used to look up that joint later, so it must stay inside the
    // table.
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
      // Comparing addresses skips the probe itself; any other probe with the same rest position is
      // a repeat.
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
    // Most cases change vertex 2, one of the pelvis vertices, so a single bad vertex is enough to
    // refuse the mesh.
    void (*spoil)(SkinMeshRecord&);
    bool kept;
  } cases[] = {
      {"lists of different lengths", [](SkinMeshRecord& m) { m.weights.pop_back(); }, false},
      {"a vertex without weight", [](SkinMeshRecord& m) { m.weights[2] = glm::vec4(0.0f); }, false},
      {"an influence past the skin", [](SkinMeshRecord& m) { m.joints[2][0] = 17; }, false},
      {"a negative weight", [](SkinMeshRecord& m) { m.weights[2] = {1.5f, -0.5f, 0.0f, 0.0f}; }, false},
      {"weights summing to 1.000002", [](SkinMeshRecord& m) { m.weights[2] = {0.5f, 0.500002f, 0.0f, 0.0f}; }, false},
      {"weights summing to 0.999998", [](SkinMeshRecord& m) { m.weights[2] = {0.5f, 0.499998f, 0.0f, 0.0f}; }, false},
      {"weights summing to 1.0000005", [](SkinMeshRecord& m) { m.weights[2] = {0.5f, 0.5000005f, 0.0f, 0.0f}; }, true},
      {"a NaN weight", [](SkinMeshRecord& m) { m.weights[2].y = std::nanf(""); }, false},
      {"a weighted skin joint that names no body joint",
       [](SkinMeshRecord& m) {
         m.skin_joints.push_back(std::nullopt);
         // Skin joint 17 exists now but names no body joint. The weights still sum to 1, so the
         // refusal can come from the unnamed joint alone.
         m.joints[2] = {0, 17, 0, 0};
         m.weights[2] = {0.75f, 0.25f, 0.0f, 0.0f};
       },
       false},
      {"an unweighted skin joint that names no body joint",
       [](SkinMeshRecord& m) {
         m.skin_joints.push_back(std::nullopt);
         m.joints[2] = {0, 17, 0, 0};
         // The same influence with weight 0 plays no part, so the mesh is kept.
         m.weights[2] = {1.0f, 0.0f, 0.0f, 0.0f};
       },
       true},
  };
  for (const auto& c : cases) {
    // A fresh mesh for each case, so the damage does not add up.
    SkinMeshRecord mesh = body_mesh(points);
    c.spoil(mesh);
    // One broken mesh spoils the whole body, whichever comes first.
    EXPECT_EQ(measure_skin(rest, std::vector<SkinMeshRecord>{body_mesh(points), mesh}).has_value(), c.kept) << c.what;
    EXPECT_EQ(measure_skin(rest, std::vector<SkinMeshRecord>{mesh, body_mesh(points)}).has_value(), c.kept) << c.what;
  }
  // No mesh list at all gives no measure. An empty list, or a mesh without vertices, is valid and
  // gives a measure without probes.
  EXPECT_FALSE(measure_skin(rest, std::nullopt).has_value());
  EXPECT_TRUE(measure_skin(rest, std::vector<SkinMeshRecord>{}).has_value());
  EXPECT_TRUE(measure_skin(rest, std::vector<SkinMeshRecord>{SkinMeshRecord{{JointId{Pelvis, 0}}, {}, {}, {}}})->probes.empty());
}

TEST(SkinMeasure, TheDirectionsRunDownTheSphere) {
  const auto state = SkinMeasure::begin(rest_pose(standing_points()));
  // The heights go down in even steps: y = 1 - (2i + 1) / 24, which is 23/24 for index 0, 21/24
  // for index 1 and -23/24 for index 23. Each direction has length 1, so the first has a
  // horizontal radius of about 0.2857. The second is turned from it by about 137.5 degrees.
  expect_near(state.directions[0], {0.2856524f, 0.9583333f, 0.0f});
  expect_near(state.directions[1], {-0.3569772f, 0.875f, 0.3270204f});
  EXPECT_NEAR(state.directions[23].y, -0.9583333f, EPS);
}

// A vertex is probed under every joint it weighs at least 0.25 on. Three spine vertices in one grid cell
// on a line: the middle one is neither an extreme nor the farthest in its cell under the spine, so only
// its weight on the chest can make it a probe.
TEST(SkinMeasure, VerticesAreProbedUnderEveryJointTheyWeighEnoughOn) {
  const auto points = standing_points();
  const glm::vec3 middle(0.01f, 1.15f, 0.0f);
  const struct {
    float chest;
    // The bound of 0.25 is inclusive: exactly that weight on the chest still makes the vertex a
    // probe.
    bool probed;
  } cases[] = {{0.3f, true}, {0.25f, true}, {0.2f, false}, {0.0f, false}};
  for (const auto& c : cases) {
    SkinMeshRecord m;
    m.skin_joints = {JointId{Spine, 0}, JointId{Chest, 0}};
    m.positions = {{0.0f, 1.15f, 0.0f}, middle, {0.02f, 1.15f, 0.0f}};
    m.joints = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
    m.weights = {{1, 0, 0, 0}, {1.0f - c.chest, c.chest, 0, 0}, {1, 0, 0, 0}};
    const auto measure = measure_skin(rest_pose(points), std::vector<SkinMeshRecord>{m});
    ASSERT_TRUE(measure.has_value());
    const auto found = std::find_if(measure->probes.begin(), measure->probes.end(),
                                    [&](const ContactProbe& p) { return p.rest == middle; });
    EXPECT_EQ(found != measure->probes.end(), c.probed) << c.chest;
    if (found != measure->probes.end()) {
      // The weight on the chest earns the probe its place, but the largest weight, at least 0.7
      // here, decides the anchor: the spine, joint 1.
      EXPECT_EQ(found->anchor, 1u);  // still the spine's probe
    }
    // The two outer vertices are probes in every case, so the middle one makes the difference
    // between 2 and 3.
    EXPECT_EQ(measure->probes.size(), c.probed ? 3u : 2u) << c.chest;
  }
}

TEST(SkinMeasure, EqualLargestWeightsTakeTheFirstJoint) {
  const auto points = standing_points();
  SkinMeshRecord m;
  m.skin_joints = {JointId{Thigh, 0}, JointId{Foot, 0}};
  // The vertex lies 0.35 down a thigh of 0.45, about 78 percent of the way, so under the thigh it
  // is classed with the knee.
  m.positions = {{-0.1f, 0.6f, 0.0f}};  // near the knee end of the left thigh
  m.joints = {{0, 1, 0, 0}};
  m.weights = {{0.5f, 0.5f, 0.0f, 0.0f}};
  const auto measure = measure_skin(rest_pose(points), std::vector<SkinMeshRecord>{m});
  ASSERT_TRUE(measure.has_value());
  // Both joints weigh enough to choose this vertex, yet it must appear once.
  ASSERT_EQ(measure->probes.size(), 1u);
  EXPECT_EQ(measure->probes[0].cls, KneeProbe);
  EXPECT_EQ(measure->probes[0].anchor, 11u);
  // The same weights with the joint slots swapped. The tie goes to the vertex's first slot and not
  // to the lower joint number, so the foot, joint 15, now takes it.
  m.joints = {{1, 0, 0, 0}};
  const auto swapped = measure_skin(rest_pose(points), std::vector<SkinMeshRecord>{m});
  ASSERT_TRUE(swapped.has_value());
  EXPECT_EQ(swapped->probes[0].cls, FootProbe);
  EXPECT_EQ(swapped->probes[0].anchor, 15u);
}

TEST(LiftLine, Fits) {
  const struct {
    const char* what;
    std::vector<LiftSample> samples;
    // The line's height is `a` at t = 0 and `b` at t = 1. A sample asks for a height of at least
    // its need at its t, and needs of zero or less ask for nothing. One sample half-way gives a
    // level line, one at t = 0 leaves the other end at 0, and one at each end is met exactly.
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
  // The samples include a negative need and a t beyond 1, where the line is extended past its
  // second end.
  const std::vector<LiftSample> samples = {{0.1f, 0.05f}, {0.4f, 0.2f}, {0.45f, 0.1f}, {0.9f, 0.12f}, {1.3f, -0.2f}};
  const LiftLine l = fit_lift_line(samples);
  for (const LiftSample& s : samples) EXPECT_GE(l.a + (l.b - l.a) * s.t, s.need - 1e-5f) << s.t;
  const auto hull = upper_hull(samples);
  // The first sample is at t = 0.1, so the hull adds a start of its own at 0. Its end is the
  // farthest sample.
  EXPECT_EQ(hull.front().t, 0.0f);
  EXPECT_EQ(hull.back().t, 1.3f);
}

}  // namespace
}  // namespace actors::body
