// The ragdoll's start: particles from the pose, starting motion, impulses, joint limits and the rifle and
// limbs pulled out of walls.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <glm/gtx/quaternion.hpp>

#include "game/actors/ragdoll.h"
#include "game/actors/ragdoll_fixture.h"

namespace actors::ragdoll {
namespace {

using fixture::shot;
using fixture::standing;

constexpr float EPS = 1e-5f;

void expect_near(glm::vec3 a, glm::vec3 b, float eps = EPS) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The body stores no velocity: it is implied by the step from the previous to the current
// position, so the set-up gives a particle motion by moving its previous position back.
// Multiplying by the step rate turns metres per step into m/s, and also enlarges rounding errors,
// hence the wider tolerance of the speed checks.
Points start_velocity(const Body& body) {
  Points v{};
  for (std::size_t k = 0; k < PARTICLES; ++k) v[k] = (body.current[k] - body.previous[k]) * STEPS_PER_SECOND;
  return v;
}

TEST(RagdollParticles, TakenFromThePoseAndTheRifleFrame) {
  FigurePose pose = standing();
  pose.rifle.rotation = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  // A different scale on each axis shows that the rifle's points are scaled in its own frame
  // before they are turned: -0.93 along z becomes -3.72.
  pose.rifle.scale = {0.5f, 2.0f, 4.0f};
  pose.chest_rot = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  const Points p = particles_from_pose(pose);
  expect_near(p[HEAD], pose.head);
  // The neck base is worked out from the chest and its rotation, not read from the pose's own
  // neck_base.
  expect_near(p[NECK_BASE], pose.chest + pose.chest_rot * glm::vec3(0.0f, 0.3f, 0.012f));
  expect_near(p[ANKLE_R], pose.ankle_r);
  expect_near(p[RIFLE_4], pose.rifle.translation + pose.rifle.rotation * glm::vec3(0.0f, 0.0f, -0.93f * 4.0f));
  expect_near(p[RIFLE_6],
              pose.rifle.translation + pose.rifle.rotation * glm::vec3(0.075f * 0.5f, 0.035f * 2.0f, 0.12f * 4.0f));
  float total = 0.0f;
  for (const float m : MASSES) total += m;
  EXPECT_NEAR(total, TOTAL_MASS, 1e-4f);
}

TEST(RagdollParticles, ToWorldTurnsByYawThenMoves) {
  Points p{};
  p[0] = {0.0f, 1.0f, -1.0f};
  const Points w = to_world(p, {10.0f, 0.0f, 5.0f}, std::numbers::pi_v<float> / 2.0f);
  // A quarter turn takes (0, 1, -1) to (-1, 1, 0), and the root then moves it to (9, 1, 5). Moving
  // before turning would swing the root about the origin too.
  expect_near(w[0], {9.0f, 1.0f, 5.0f});
}

// One row of the impulse table. A row looks at a single particle, so the effect of a cause on
// several parts of the body takes several rows.
struct ImpulseCase {
  const char* name;
  RagdollCause cause;
  std::size_t particle;
  glm::vec3 expected;  // m/s in the actor frame, from a standing figure at rest
};

TEST(RagdollSetUp, ImpulsesByCause) {
  const FigurePose pose = standing();
  const Points p = particles_from_pose(pose);
  const float chest_height = p[CHEST].y;
  const glm::vec3 back(0.0f, 0.0f, 1.0f);  // shot from the front
  const auto zone2_lift = [&](std::size_t k) {
    // The lift grows from 2.2 * 0.6 = 1.32 m/s at the ground to 2.2 at a height of 1.7 and above.
    // The standing head at 1.665 gets about 2.18, the ankles about 1.35.
    return 2.2f * (0.6f + 0.4f * std::clamp(p[k].y, 0.0f, 1.7f) / 1.7f);
  };
  // The defaults leave kind at 0, where the chest height is the reference for the push. The rows
  // that give kind 1 use the hit height instead.
  const auto cause = [](glm::vec3 d, std::uint8_t zone, std::uint8_t head, std::uint32_t kind = 0, float h = 0) {
    RagdollCause c;
    c.direction = d;
    c.zone = zone;
    c.head_hit = head;
    c.kind = kind;
    c.hit_height = h;
    return c;
  };
  // Without a zone the push is 3 m/s times height over reference, at most 3: the knee at 0.497
  // against the chest at 1.195 gets about 1.25. Zone 2 is decided before the head hit, and the
  // head hit replaces the plain push with speeds chosen for each part. In the row with the limited
  // rise, the upward share is cut to 0.35 of the level one before normalising, so the head gets
  // about 2.15 up and 6.14 back.
  const ImpulseCase cases[] = {
      {"no zone: above the chest the full push", cause(back, NO_ZONE, 0), HEAD, 3.0f * back},
      {"no zone: below the chest in proportion", cause(back, NO_ZONE, 0), KNEE_L,
       3.0f * back * (p[KNEE_L].y / chest_height)},
      {"hit height sets the reference", cause(back, NO_ZONE, 0, 1, 0.5f), HIP_L, 3.0f * back},
      {"a reference below 0.25 counts as 0.25", cause(back, NO_ZONE, 0, 1, 0.0f), ANKLE_L,
       3.0f * back * (p[ANKLE_L].y / 0.25f)},
      {"zone 0 pushes harder", cause(back, 0, 0), HEAD, 3.4f * back},
      {"zone 1 pushes less", cause(back, 1, 0), HEAD, 1.8f * back},
      {"an unknown zone counts as none", cause(back, 7, 0), HEAD, 3.0f * back},
      {"the rifle gains nothing without a head hit", cause(back, 0, 0), RIFLE_3, glm::vec3(0.0f)},
      {"zone 2 wins over the head hit", cause(back, 2, 1), HEAD, 3.6f * back + glm::vec3(0, zone2_lift(HEAD), 0)},
      {"zone 2 lifts the feet less", cause(back, 2, 0), ANKLE_R, 3.6f * back + glm::vec3(0, zone2_lift(ANKLE_R), 0)},
      {"zone 2 leaves the rifle", cause(back, 2, 0), RIFLE_0, glm::vec3(0.0f)},
      {"head hit throws the head", cause(back, NO_ZONE, 1), HEAD, 6.5f * back},
      {"head hit: hips", cause(back, NO_ZONE, 1), HIP_R, 0.7f * back},
      {"head hit: knees keep still", cause(back, NO_ZONE, 1), KNEE_L, glm::vec3(0.0f)},
      {"head hit: rifle drops", cause(back, NO_ZONE, 1), RIFLE_5, 1.4f * back + glm::vec3(0.0f, -0.6f, 0.0f)},
      {"head hit: the rise of the push is limited", cause({0.0f, 1.0f, 1.0f}, NO_ZONE, 1), HEAD,
       6.5f * glm::normalize(glm::vec3(0.0f, 0.35f, 1.0f))},
      // A vertical shot pushes forward (-z); side = (1, 0, 0) and the left shoulder lies on its negative side.
      {"vertical head hit: left elbow to the left", cause({0, -1, 0}, NO_ZONE, 1), ELBOW_L,
       glm::vec3(-1.4f, 0.0f, -2.8f)},
      {"vertical head hit: right wrist to the right", cause({0, -1, 0}, NO_ZONE, 1), WRIST_R,
       glm::vec3(2.2f, 0.0f, -2.8f)},
      {"vertical no-zone shot pushes forward", cause({0, -1, 0}, NO_ZONE, 0), HEAD, glm::vec3(0, 0, -3.0f)},
  };
  for (const ImpulseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With an empty arena and no pose pair, the impulse is the only source of motion.
    const Body body = set_up(world::Arena{}, {}, 0.0f, pose, std::nullopt, c.cause);
    expect_near(start_velocity(body)[c.particle], c.expected, 2e-3f);
  }
}

TEST(RagdollSetUp, StartingMotionFromThePosePair) {
  const FigurePose pose = standing();
  // The actor moves 3 m in 0.3 s with the pose unchanged, so every particle has the same speed
  // before the cap.
  PosePair pair{{{0.0f, 0.0f, 0.0f}, 0.0f, pose}, {{3.0f, 0.0f, 0.0f}, 0.0f, pose}, 0.3f};
  RagdollCause still = shot({0, 0, 1});
  // The shot still pushes the body, so the checks below subtract the speeds of the same set-up
  // without a pair.
  still.zone = 1;
  const Body rest = set_up(world::Arena{}, {}, 0.0f, pose, std::nullopt, still);
  const Body moving = set_up(world::Arena{}, {}, 0.0f, pose, pair, still);
  const Points v0 = start_velocity(rest), v = start_velocity(moving);
  // 10 m/s is capped at 6.
  expect_near(v[ABDOMEN] - v0[ABDOMEN], {6.0f, 0.0f, 0.0f}, 2e-3f);
  expect_near(v[RIFLE_2] - v0[RIFLE_2], {6.0f, 0.0f, 0.0f}, 2e-3f);

  // The pair's motion is turned into the actor frame of the death yaw.
  const float quarter = std::numbers::pi_v<float> / 2.0f;
  pair.older.yaw = pair.newer.yaw = quarter;
  pair.seconds = 1.0f;
  const Body turned = set_up(world::Arena{}, {}, quarter, pose, pair, still);
  // 3 m/s along world x is under the cap of 6. Undoing the quarter turn of the death yaw makes it
  // 3 m/s along z in the actor frame.
  expect_near(start_velocity(turned)[CHEST] - v0[CHEST], {0.0f, 0.0f, 3.0f}, 2e-3f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Intervals that are zero, negative, not finite or as short as 1 ms give no usable speed. The
  // pair is then dropped whole, so the previous positions match those of a body set up without one
  // exactly.
  for (const float seconds : {0.0f, 0.001f, -1.0f, inf, nan}) {
    SCOPED_TRACE(seconds);
    pair.seconds = seconds;
    const Body b = set_up(world::Arena{}, {}, 0.0f, pose, pair, still);
    EXPECT_EQ(b.previous, rest.previous);
  }
  pair.seconds = 0.1f;
  // A value that is not finite costs only the particle it belongs to its starting motion; it keeps
  // the push of the shot. The speeds in v0 were taken at yaw 0 and still apply, because the shot's
  // direction is given in the actor frame.
  pair.newer.pose.head.x = nan;
  pair.newer.pose.knee_l.y = inf;
  const Points vb = start_velocity(set_up(world::Arena{}, {}, quarter, pose, pair, still));
  expect_near(vb[HEAD], v0[HEAD], 2e-3f);
  expect_near(vb[KNEE_L], v0[KNEE_L], 2e-3f);
}

TEST(RagdollSetUp, ConstraintLists) {
  const FigurePose pose = standing();
  const Body b = set_up(world::Arena{}, {}, 0.0f, pose, std::nullopt, shot({0, 0, 1}));
  const Points p = particles_from_pose(pose);
  ASSERT_EQ(b.bones.size(), 9u);
  EXPECT_FLOAT_EQ(b.bones[0].length, glm::distance(p[NECK_BASE], p[HEAD]));
  EXPECT_EQ(b.bones[4].a, KNEE_L);
  EXPECT_FLOAT_EQ(b.bones[4].length, 0.45f);
  ASSERT_EQ(b.spacers.size(), 6u);
  // The knees stand 0.21 apart, so the spacer takes the cap of 0.14. Knees closer than that at
  // death would keep their own distance, so the spacer would not push them apart at the first
  // step.
  EXPECT_FLOAT_EQ(b.spacers[0].length, std::min(glm::distance(p[KNEE_L], p[KNEE_R]), 0.14f));
  ASSERT_EQ(b.separations.size(), SEPARATIONS);
  EXPECT_EQ(b.separations[0].particle, ELBOW_L);
  EXPECT_FLOAT_EQ(b.separations[1].minimum, 0.14f);
  EXPECT_EQ(b.separations[16].particle, RIFLE_0);
  EXPECT_EQ(b.separations[16].start, HEAD);
  // For the rifle the minimum is the sum of two thicknesses, 0.04 + 0.16 = 0.2 here and 0.02 +
  // 0.14 = 0.16 in entry 64.
  EXPECT_FLOAT_EQ(b.separations[16].minimum, 0.04f + 0.16f);
  EXPECT_FLOAT_EQ(b.separations[64].minimum, 0.02f + 0.14f);
  // The grip keeps the distance the hand had at death. The fixture puts the right wrist exactly on
  // this rifle point, so the length is 0.
  EXPECT_FLOAT_EQ(b.grips[0].length, glm::distance(p[WRIST_R], p[RIFLE_1]));
  for (std::size_t i = 0; i < CONES; ++i) EXPECT_LE(b.cones[i].a, 1.9f) << i;  // the standing pose widens none
  EXPECT_FLOAT_EQ(b.cones[0].a, 1.0f);
  EXPECT_FLOAT_EQ(b.cones[0].b, 0.7f);
}

TEST(RagdollSetUp, ApartFlagsByDistanceFromTheSegment) {
  Points x{};
  x[ABDOMEN] = {0, 1, 0};
  x[NECK_BASE] = {0, 1.4f, 0};
  // Both hips at one point make a segment of no length, where finding the nearest point must not
  // divide by zero.
  x[HIP_L] = x[HIP_R] = {0, 1, 0};
  struct Case {
    glm::vec3 at;
    std::size_t start, end;
    float minimum;
    bool apart;
  } cases[] = {
      {{0.2f, 1.2f, 0}, ABDOMEN, NECK_BASE, 0.17f, true},
      {{0.1f, 1.2f, 0}, ABDOMEN, NECK_BASE, 0.17f, false},
      {{0.0f, 1.6f, 0}, ABDOMEN, NECK_BASE, 0.17f, true},   // beyond the end: measured from the end
      {{0.0f, 1.5f, 0}, ABDOMEN, NECK_BASE, 0.17f, false},
      {{0.14f, 1.0f, 0}, HIP_L, HIP_R, 0.14f, true},       // a point segment, bound included
      {{0.13f, 1.0f, 0}, HIP_L, HIP_R, 0.14f, false},
  };
  for (const Case& c : cases) {
    x[ELBOW_L] = c.at;
    // The flag starts at 0, and init_separations sets it from the positions it is given.
    std::vector<Separation> s = {{ELBOW_L, c.start, c.end, c.minimum, 0}};
    init_separations(s, x);
    EXPECT_EQ(s[0].apart != 0, c.apart) << c.at.x << " " << c.at.y;
  }
}

// The measure is the swing away from the axis divided by the limit in that direction, so 1 lies on
// the cone and more is outside. A quarter turn against a = 1.3 gives about 1.21, and against b =
// 0.75 about 2.09. The length of the bone has no effect.
TEST(RagdollSetUp, ConeMeasure) {
  const glm::vec3 axis(0, -1, 0), ref(1, 0, 0);
  const float half = std::numbers::pi_v<float> / 2.0f;
  struct Case {
    glm::vec3 bone;
    float measure;
  } cases[] = {
      {{0, -2, 0}, 0.0f},
      {{0, 0, 0}, 0.0f},                   // no direction: along the axis
      {{0, 0, -1}, half / 1.3f},           // swing about the reference axis: limited by a
      {{1, 0, 0}, half / 0.75f},           // swing about the other axis: limited by b
      {{0, 1, 0}, std::numbers::pi_v<float> / 1.3f},  // straight back: the swing axis falls back to the reference
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(cone_measure(1.3f, 0.75f, c.bone, axis, ref).measure, c.measure, 1e-4f)
        << c.bone.x << c.bone.y << c.bone.z;
  }
}

TEST(RagdollSetUp, ABentNeckWidensItsCone) {
  FigurePose pose = standing();
  const glm::vec3 neck_base = particles_from_pose(pose)[NECK_BASE];
  // The head is bent 1.5 rad forward from upright. It starts from the neck base of the particles,
  // since that is the point the set-up measures from.
  pose.head = neck_base + 0.17f * glm::vec3(0.0f, std::cos(1.5f), -std::sin(1.5f));
  const Body b = set_up(world::Arena{}, {}, 0.0f, pose, std::nullopt, shot({0, 0, 1}));
  EXPECT_GT(b.cones[0].a, 1.0f);
  const glm::vec3 axis = glm::normalize(glm::vec3(0, 5, -1));
  const float m = cone_measure(b.cones[0].a, b.cones[0].b, pose.head - neck_base, axis, {1, 0, 0}).measure;
  // The axis leans forward by atan(1/5), about 0.197 rad, which leaves a swing of about 1.303,
  // beyond the usual 1.0. The cone is widened to 1.02 times that, about 1.329, so the starting
  // pose is just inside and the limit does not jerk the head at the first step.
  EXPECT_NEAR(m, 1.0f / 1.02f, 1e-4f);
}

// The rifle pointing straight ahead (-z), its muzzle point 0.3 m into a wall.
struct RifleWall {
  // The pose has to be complete before muzzle_z is read from it, so the constructor turns the
  // rifle first.
  FigurePose pose = standing();
  float muzzle_z = 0.0f;

  RifleWall() {
    const glm::vec3 axis = glm::normalize(glm::vec3(0.0f, 0.035f, -1.39f));
    // Turning the rifle's long line exactly onto -z means that sliding along it changes z alone,
    // which keeps the expected positions simple.
    pose.rifle.rotation = glm::rotation(axis, glm::vec3(0.0f, 0.0f, -1.0f));
    muzzle_z = particles_from_pose(pose)[RIFLE_4].z;
  }
  // The box reaches 0.5 m from the face toward -z, so the face looks back at the soldier.
  static world::ColliderBox wall(float face_z) { return {{-3.0f, 0.0f, face_z - 0.5f}, {3.0f, 3.0f, face_z}}; }
};

TEST(RagdollSetUp, RifleSlidesBackOutOfAWall) {
  RifleWall f;
  const float face = f.muzzle_z + 0.3f;
  world::Arena arena;
  arena.boxes = {RifleWall::wall(face)};
  const Body b = set_up(arena, {}, 0.0f, f.pose, std::nullopt, shot({0, 0, 1}));
  const Points p = particles_from_pose(f.pose);
  // The muzzle starts 0.3 behind the face and has to end 0.09 in front of it, a slide of 0.39.
  EXPECT_NEAR(b.current[RIFLE_4].z, face + 0.09f, 1e-4f);
  // All the rifle's points move by the same amount, since moving the muzzle alone would change the
  // rifle's shape.
  for (std::size_t k = RIFLE_0; k < PARTICLES; ++k) {
    EXPECT_NEAR(b.current[k].x, p[k].x, 1e-5f);
    EXPECT_NEAR(b.current[k].y, p[k].y, 1e-5f);
    EXPECT_NEAR(b.current[k].z - p[k].z, 0.39f, 1e-4f);
  }
  EXPECT_EQ(b.rest, p);  // the rest positions keep the pose
  EXPECT_EQ(start_record(b).frames[0].positions, p);

  // Two walls on the line: the nearer decides, in either order.
  const world::ColliderBox nearer = RifleWall::wall(face), farther = RifleWall::wall(f.muzzle_z + 0.1f);
  // The farther wall alone would need a slide of only 0.19, which would leave the muzzle inside
  // the nearer one.
  for (const auto& boxes : {std::vector{nearer, farther}, std::vector{farther, nearer}}) {
    arena.boxes = boxes;
    EXPECT_NEAR(set_up(arena, {}, 0.0f, f.pose, std::nullopt, shot({0, 0, 1})).current[RIFLE_4].z, face + 0.09f,
                1e-4f);
  }
  // The same wall out of reach leaves the rifle; one farther than 3.5 m is not in the world at all.
  arena.boxes = {RifleWall::wall(f.muzzle_z - 0.1f)};
  // The muzzle is 0.1 short of this wall, outside the clearance of 0.09, so it must not move at
  // all.
  EXPECT_EQ(set_up(arena, {}, 0.0f, f.pose, std::nullopt, shot({0, 0, 1})).current[RIFLE_4], p[RIFLE_4]);
  arena.boxes = {{{-3.0f, 0.0f, -9.0f}, {3.0f, 3.0f, -3.6f}}};
  EXPECT_TRUE(make_world(arena, {}, 0.0f).hulls.empty());
}

TEST(RagdollSetUp, AnArmThroughAThinWallFoldsBackBeforeIt) {
  FigurePose pose = standing();
  pose.elbow_l = pose.shoulder_l + glm::vec3(-0.31f, 0.0f, 0.0f);
  // The arm points straight out: the elbow is at x = -0.51, before the wall, and the wrist at
  // -0.795, beyond it. A test of the wrist point alone would find it in free space, so the forearm
  // has to be followed along its length.
  pose.wrist_l = pose.elbow_l + glm::vec3(-0.285f, 0.0f, 0.0f);
  world::Arena arena;
  arena.boxes = {{{-0.7f, 0.0f, -2.0f}, {-0.68f, 3.0f, 2.0f}}};
  const Body b = set_up(arena, {}, 0.0f, pose, std::nullopt, shot({0, 0, 1}));
  // The wall's near face grows by 0.04 to x = -0.64, so t = 0.13 / 0.285, about 0.456. Stopping
  // 0.02 of the bone earlier puts the wrist at about x = -0.634, just before the grown face.
  const float t = (pose.elbow_l.x - (-0.68f + 0.04f)) / 0.285f;  // where the forearm enters the grown wall
  expect_near(b.current[WRIST_L], pose.elbow_l + (t - 0.02f) * (pose.wrist_l - pose.elbow_l), 1e-5f);
  expect_near(b.current[ELBOW_L], pose.elbow_l);
}

TEST(RagdollWorld, HullsOfBoxesAndRamps) {
  world::Arena arena;
  arena.boxes = {{{1, 0, 1}, {2, 1, 2}}};
  arena.ramps = {{world::RAMP_WEDGE, 0.0f, -2, 2, -1, 1, 0, 1}, {world::RAMP_DECK, 0.2f, -2, 2, 3, 4, 1, 2}};
  arena.holes = {{5, 6, 5, 6}};
  const RagdollWorld w = make_world(arena, {0, 0, 0}, 0.3f);
  // Hulls come in the order boxes, then ramps, each with a bound at the same index. The hole is
  // kept in its own list and makes no hull.
  ASSERT_EQ(w.hulls.size(), 3u);
  ASSERT_EQ(w.bounds.size(), 3u);
  EXPECT_EQ(w.holes.size(), 1u);
  // The planes face outward, so a point is inside when it lies behind each of them; a point on a
  // face counts as outside.
  const auto inside = [](const RagdollHull& h, glm::vec3 p) {
    for (const Plane& pl : h.planes) {
      if (glm::dot(pl.normal, p) - pl.offset >= 0.0f) return false;
    }
    return true;
  };
  EXPECT_TRUE(inside(w.hulls[0], {1.5f, 0.5f, 1.5f}));
  EXPECT_TRUE(inside(w.hulls[1], {1.0f, 0.7f, 0.0f}));   // wedge top at x = 1 is 0.75
  EXPECT_FALSE(inside(w.hulls[1], {1.0f, 0.8f, 0.0f}));
  EXPECT_TRUE(inside(w.hulls[2], {0.0f, 1.4f, 3.5f}));   // deck top 1.5, underside 1.3
  EXPECT_FALSE(inside(w.hulls[2], {0.0f, 1.25f, 3.5f}));
  // The deck's lower end is at height 1 and it is 0.2 thick, so its bound starts at 0.8. The wedge
  // is solid down to the ground and starts at 0.
  EXPECT_FLOAT_EQ(w.bounds[2].min.y, 0.8f);                // min(h0, h1) - thickness
  EXPECT_FLOAT_EQ(w.bounds[1].min.y, 0.0f);
}

}  // namespace
}  // namespace actors::ragdoll
