// The fall itself and its contacts with the arena: the sphere query, friction, the stop rules, energy,
// determinism, boxes, holes and terrain.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "game/actors/ragdoll.h"
#include "game/actors/ragdoll_fixture.h"

namespace actors::ragdoll {
namespace {

using fixture::shot;
using fixture::standing;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// How far the centre of a sphere lies inside a box (negative: outside).
float depth_in_box(const world::ColliderBox& b, glm::vec3 p) {
  const glm::vec3 d = glm::min(p - b.min, b.max - p);
  return std::min({d.x, d.y, d.z});
}

TEST(RagdollCollide, GroundAndHoles) {
  world::Arena arena;
  arena.holes = {{2.0f, 3.0f, -1.0f, 1.0f}};
  const RagdollWorld w = make_world(arena, {}, 0.0f);
  const Contact lifted = collide(w, {0.5f, -0.01f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0, 1, 0}, 0.12f);
  ASSERT_TRUE(lifted.hit);
  // On a map without terrain the ground is the plane y = 0 exactly.
  EXPECT_EQ(lifted.point, glm::vec3(0.5f, 0.12f, 0.0f));
  EXPECT_EQ(lifted.normal, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_FALSE(collide(w, {2.5f, -0.01f, 0.0f}, {2.5f, 0.0f, 0.0f}, {0, 1, 0}, 0.12f).hit);
  EXPECT_FALSE(collide(w, {3.0f, -0.01f, 1.0f}, {3.0f, 0.0f, 1.0f}, {0, 1, 0}, 0.12f).hit);  // bounds included
  EXPECT_FALSE(collide(w, {0.5f, 0.13f, 0.0f}, {0.5f, 0.2f, 0.0f}, {0, 1, 0}, 0.12f).hit);

  // The query works in the actor frame: a world turned a quarter and moved.
  const RagdollWorld turned = make_world(arena, {10.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
  const Contact t = collide(turned, {0.0f, -0.05f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0, 1, 0}, 0.1f);
  ASSERT_TRUE(t.hit);
  EXPECT_NEAR(t.point.y, 0.1f, 1e-6f);
  EXPECT_NEAR(t.normal.y, 1.0f, 1e-6f);
}

TEST(RagdollCollide, FaceChoiceInABox) {
  world::Arena arena;
  arena.boxes = {{{-1.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}};
  const RagdollWorld w = make_world(arena, {0, 0, 0}, 0.0f);
  const float r = 0.1f;
  struct Case {
    const char* name;
    glm::vec3 p, previous, centre, point, normal;
  } cases[] = {
      // Entering through the top nearer a side: out through the top (the face it was outside of).
      {"entered from above", {0.97f, 0.95f, 0.0f}, {0.97f, 1.2f, 0.0f}, {0.97f, 1.5f, 0.0f}, {0.97f, 1.1f, 0.0f},
       {0, 1, 0}},
      // Already inside a step ago: out through a face with the body centre outside, not the nearer side.
      {"inside, centre above", {0.9f, 0.8f, 0.0f}, {0.9f, 0.85f, 0.0f}, {0.0f, 1.5f, 0.0f}, {0.9f, 1.1f, 0.0f},
       {0, 1, 0}},
      // Inside, the centre inside too: out through the nearest face.
      {"inside, centre inside", {0.9f, 0.5f, 0.0f}, {0.9f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {1.1f, 0.5f, 0.0f},
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Contact hit = collide(w, c.p, c.previous, c.centre, r);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(glm::distance(hit.point, c.point), 0.0f, 1e-5f);
    EXPECT_EQ(hit.normal, c.normal);
  }
  EXPECT_FALSE(collide(w, {1.1f, 0.5f, 0.0f}, {1.2f, 0.5f, 0.0f}, {}, r).hit);  // touching counts as clear
}

// The rotation refinement builds its tiny turns without the sine and cosine of the half-angle: below 2^-12
// they round to the half-angle and to 1, which is the turn about an axis the plain form gives.
TEST(RagdollStep, TinyTurnsNeedNoSineOrCosine) {
  const glm::vec3 axis = glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f));
  for (const float half : {std::nextafter(0x1p-12f, 0.0f), 2e-4f, 3.1e-5f, 1e-6f, 6e-8f, 1e-20f}) {
    volatile float angle = 2.0f * half;  // worked out at run time, as in a fall
    const glm::quat q = glm::angleAxis(static_cast<float>(angle), axis);
    const glm::vec3 xyz = axis * half;
    EXPECT_EQ(q.w, 1.0f) << half;
    EXPECT_EQ(q.x, xyz.x) << half;
    EXPECT_EQ(q.y, xyz.y) << half;
    EXPECT_EQ(q.z, xyz.z) << half;
  }
}

TEST(RagdollCollide, ProbeReach) {
  const RagdollWorld w = make_world(world::Arena{}, {}, 0.0f);
  const float r = 0.05f;
  // A sphere hanging 0.1 m above the floor touches through the probe; at 0.13 m it does not.
  for (const auto& [gap, touches] : {std::pair{0.1f, true}, std::pair{0.13f, false}}) {
    const glm::vec3 x(0.0f, r + gap, 0.0f);
    EXPECT_EQ(collide(w, x - glm::vec3(0.0f, 0.12f, 0.0f), x, {0, 1, 0}, r).hit, touches) << gap;
  }
}

TEST(RagdollFriction, TangentialMotionCutByThePush) {
  const glm::vec3 up(0, 1, 0);
  struct Case {
    glm::vec3 v;
    float push;
    glm::vec3 expected;
  } cases[] = {
      {{0.04f, -0.01f, 0.0f}, 0.04f / 0.75f, {0.0f, -0.01f, 0.0f}},        // push enough: all of it
      {{0.04f, -0.01f, 0.0f}, 0.0f, {0.04f * 0.85f, -0.01f, 0.0f}},        // no push: 15 %
      {{0.04f, 0.0f, 0.0f}, 0.02f, {0.04f * (1 - (0.375f + 0.15f * 0.625f)), 0.0f, 0.0f}},
      {{0.002f, 0.0f, 0.0f}, 0.0f, {0.002f * 0.7f * 0.85f, 0.0f, 0.0f}},   // slow: braked first
      {{0.0f, -0.02f, 0.0f}, 0.0f, {0.0f, -0.02f, 0.0f}},                 // straight into the surface
  };
  for (const Case& c : cases) {
    const glm::vec3 v = rub(c.v, up, c.push);
    EXPECT_NEAR(glm::distance(v, c.expected), 0.0f, 1e-7f) << c.v.x << " push " << c.push;
  }
}

// The stats of one fall, stepped one frame at a time.
struct Fall {
  RagdollRecord record;
  Body end;
  bool energy_rose = false;
  float worst_rise = 0.0f;
};

Fall fall(const world::Arena& arena, glm::vec3 origin, float yaw, const FigurePose& pose, const RagdollCause& cause,
          const std::optional<PosePair>& pair = std::nullopt) {
  Fall f;
  Body b = set_up(arena, origin, yaw, pose, pair, cause);
  f.record = start_record(b);
  float lowest = total_energy(b.current, b.previous);
  for (;;) {
    const bool more = advance(b, f.record);
    const float e = total_energy(b.current, b.previous);
    float kinetic = 0.0f;
    for (std::size_t k = 0; k < PARTICLES; ++k) {
      const glm::vec3 v = (b.current[k] - b.previous[k]) / STEP;
      kinetic += 0.5f * MASSES[k] * glm::dot(v, v);
    }
    // Contacts may lift a body (potential energy alone): it is then stopped dead. Motion never gains.
    if (e > lowest + 1e-4f * std::abs(lowest) + 1e-3f && kinetic > 0.0f) {
      f.energy_rose = true;
      f.worst_rise = std::max(f.worst_rise, e - lowest);
    }
    lowest = std::min(lowest, e);
    if (!more) break;
  }
  f.record.settle_time = settle_time(b, f.record);
  f.end = std::move(b);
  return f;
}

TEST(RagdollStep, AFallOnFlatGround) {
  const Fall f = fall(world::Arena{}, {}, 0.0f, standing(), shot({0, 0, 1}));
  EXPECT_GE(f.record.frames.size(), 37u);
  EXPECT_LT(f.record.frames.size(), 480u);
  EXPECT_TRUE(f.end.landed);
  EXPECT_GT(f.record.settle_time, 0.0f);
  EXPECT_LE(f.record.settle_time, static_cast<float>(f.record.frames.size() - 1) * STEP);
  EXPECT_FALSE(f.energy_rose) << f.worst_rise;
  const RagdollFrame& last = f.record.frames.back();
  for (std::size_t k = 0; k < PARTICLES; ++k) EXPECT_GE(last.positions[k].y, RADII[k] - 0.01f) << k;
  for (std::size_t k = 0; k < BODY_PARTICLES; ++k) EXPECT_LT(last.positions[k].y, 0.6f) << k;  // lying down
  EXPECT_EQ(f.record.frames[0].positions, f.record.rest);
  EXPECT_EQ(f.record.frames[0].pelvis, glm::quat(1, 0, 0, 0));
  // The shot came from the front: the body falls backwards (+z).
  EXPECT_GT(last.positions[HEAD].z, 0.5f);

  const RagdollRecord once = step(world::Arena{}, {}, 0.0f, standing(), std::nullopt, shot({0, 0, 1}));
  EXPECT_EQ(once.frames.size(), f.record.frames.size());
  EXPECT_EQ(once.settle_time, f.record.settle_time);
}

TEST(RagdollStep, SameDeathSameFall) {
  world::Arena arena;
  arena.boxes = {{{0.3f, 0.0f, 0.2f}, {1.5f, 0.8f, 1.5f}}};
  RagdollCause cause = shot({0.3f, 0.1f, 1.0f});
  cause.head_hit = 1;
  const RagdollRecord a = step(arena, {0.2f, 0.0f, -0.1f}, 0.4f, standing(), std::nullopt, cause);
  const RagdollRecord b = step(arena, {0.2f, 0.0f, -0.1f}, 0.4f, standing(), std::nullopt, cause);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  EXPECT_EQ(std::memcmp(a.frames.data(), b.frames.data(), a.frames.size() * sizeof(RagdollFrame)), 0);
  EXPECT_EQ(a.settle_time, b.settle_time);
}

// Each step looks only at the hulls near the body and near each particle, and is done early with spheres
// that have only open sky or a hole around them; the plain scan of every hull in every query must give the
// very same fall, bodies dropping into the pit and lifted by the ground beside it included, and bodies
// falling over the edge of a hole in open ground.
TEST(RagdollStep, TheHullPrefilterFallsAsThePlainScan) {
  const world::Arena pit = fixture::crate_yard_with_a_pit();
  world::Arena hill = fixture::hillside(0.3f);
  hill.boxes = pit.boxes;
  world::Arena edge;
  edge.holes = {{-5.0f, 0.05f, -5.0f, 5.0f}};
  struct Case {
    const world::Arena* arena;
    glm::vec3 origin;
    float yaw;
    glm::vec3 direction;
    std::uint8_t head_hit;
  };
  const Case cases[] = {
      {&pit, {0.0f, 0.0f, 0.0f}, 0.3f, {0.2f, 0.0f, 1.0f}, 0},
      {&pit, {0.1f, 0.0f, -0.2f}, 2.1f, {-1.0f, 0.2f, 0.3f}, 1},
      {&pit, {0.45f, 0.0f, 0.45f}, -0.8f, {0.0f, 0.0f, -1.0f}, 0},
      {&pit, {0.9f, 0.9f, 0.45f}, 1.2f, {1.0f, -0.1f, 0.4f}, 1},
      {&hill, {0.45f, 0.135f, 0.0f}, 0.6f, {0.5f, 0.0f, 1.0f}, 0},
      {&edge, {0.0f, 0.0f, 0.0f}, 0.3f, {1.0f, 0.0f, 0.2f}, 0},
      {&edge, {-0.2f, 0.0f, 0.1f}, -1.4f, {0.0f, 0.1f, 1.0f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    RagdollCause cause = shot(c.direction);
    cause.head_hit = c.head_hit;
    const Body body = set_up(*c.arena, c.origin, c.yaw, standing(), std::nullopt, cause);
    Body plain = body;
    plain.scan = HullScan::Every;
    const RagdollRecord filtered = simulate(body);
    const RagdollRecord scanned = simulate(plain);
    ASSERT_EQ(filtered.frames.size(), scanned.frames.size());
    EXPECT_EQ(std::memcmp(filtered.frames.data(), scanned.frames.data(), filtered.frames.size() * sizeof(RagdollFrame)),
              0);
    EXPECT_EQ(filtered.settle_time, scanned.settle_time);
  }
}

TEST(RagdollStep, IntoAHoleFallsForTheWholeFourSeconds) {
  world::Arena arena;
  arena.holes = {{-5.0f, 5.0f, -5.0f, 5.0f}};
  const Fall f = fall(arena, {}, 0.0f, standing(), shot({0, 0, 1}));
  EXPECT_EQ(f.record.frames.size(), 480u);
  EXPECT_FALSE(f.end.landed);
  EXPECT_FLOAT_EQ(f.record.settle_time, 0.6f * 479.0f / 120.0f);
  EXPECT_FALSE(f.energy_rose) << f.worst_rise;
}

TEST(RagdollStep, ABodyLyingStillStopsInTheShortestRecord) {
  // The standing figure laid on its back, every joint 0.16 m above the floor.
  FigurePose pose = standing();
  const auto lay = [](glm::vec3& p) { p = glm::vec3(p.x, 0.16f, p.y); };
  for (glm::vec3* p : {&pose.shoulder_l, &pose.shoulder_r, &pose.elbow_l, &pose.elbow_r, &pose.wrist_l, &pose.wrist_r,
                       &pose.hip_l, &pose.hip_r, &pose.knee_l, &pose.knee_r, &pose.ankle_l, &pose.ankle_r,
                       &pose.pelvis, &pose.abdomen, &pose.chest, &pose.neck_base, &pose.neck, &pose.head}) {
    lay(*p);
  }
  pose.chest_rot = pose.pelvis_rot = glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(1, 0, 0));
  pose.rifle.translation = {0.5f, 0.05f, 1.0f};
  RagdollCause still;
  still.zone = 1;
  still.direction = {0.0f, 0.0f, 1e-4f};  // no push to speak of: a vertical direction pushes along -z
  const Fall f = fall(world::Arena{}, {}, 0.0f, pose, still);
  EXPECT_GE(f.record.frames.size(), 37u);
  EXPECT_LE(f.record.frames.size(), 200u);
}

TEST(RagdollStep, TheHoldAndTheGripLetGo) {
  // With a head hit the head is not held; without one it is, for the first moments.
  RagdollCause cause = shot({0, 0, 1});
  const RagdollRecord plain = step(world::Arena{}, {}, 0.0f, standing(), std::nullopt, cause);
  cause.head_hit = 1;
  const RagdollRecord head = step(world::Arena{}, {}, 0.0f, standing(), std::nullopt, cause);
  const auto moved = [](const RagdollRecord& r, std::size_t frame, std::size_t k) {
    return glm::distance(r.frames[frame].positions[k], r.rest[k]);
  };
  EXPECT_GT(moved(head, 6, HEAD), moved(plain, 6, HEAD));
  // The hands stay at the rifle while the grip holds.
  const auto grip = [](const RagdollRecord& r, std::size_t frame) {
    return glm::distance(r.frames[frame].positions[WRIST_R], r.frames[frame].positions[RIFLE_1]);
  };
  EXPECT_NEAR(grip(plain, 6), glm::distance(plain.rest[WRIST_R], plain.rest[RIFLE_1]), 0.02f);
}

// Random deaths: every frame finite, energy never gained, no sphere 1 cm into a box.
TEST(RagdollStep, RandomDeathsAmongCrates) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.15f, 0.15f), unit(-1.0f, 1.0f), angle(-3.14f, 3.14f);
  world::Arena arena;
  arena.boxes = {{{0.4f, 0.0f, -0.6f}, {1.4f, 0.9f, 0.6f}},
                 {{-1.6f, 0.0f, 0.4f}, {-0.5f, 1.2f, 1.6f}},
                 {{-0.6f, 0.0f, -2.0f}, {0.6f, 2.5f, -1.2f}}};
  arena.ramps = {{world::RAMP_DECK, 0.2f, -3.0f, -1.8f, -2.0f, 0.0f, 0.0f, 0.8f}};
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE(run);
    FigurePose pose = standing();
    for (glm::vec3* p : {&pose.elbow_l, &pose.elbow_r, &pose.wrist_l, &pose.wrist_r, &pose.knee_l, &pose.knee_r,
                         &pose.ankle_l, &pose.ankle_r, &pose.head}) {
      *p += glm::vec3(jitter(rng), jitter(rng), jitter(rng));
    }
    pose.chest_rot = glm::angleAxis(jitter(rng), glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng) + 2.0f)));
    pose.rifle.rotation = glm::angleAxis(jitter(rng), glm::vec3(0, 1, 0));
    RagdollCause cause = shot({unit(rng), unit(rng), unit(rng)});
    cause.head_hit = run % 3 == 0;
    cause.zone = static_cast<std::uint8_t>(run % 4 == 3 ? NO_ZONE : run % 4);
    cause.kind = run % 2;
    cause.hit_height = 1.2f + jitter(rng);
    const float yaw = angle(rng);
    const Fall f = fall(arena, {0.0f, 0.0f, 0.0f}, yaw, pose, cause);
    EXPECT_FALSE(f.energy_rose) << f.worst_rise;
    const Points last = to_world(f.record.frames.back().positions, {}, yaw);
    for (std::size_t i = 0; i < f.record.frames.size(); ++i) {
      const Points w = to_world(f.record.frames[i].positions, {}, yaw);
      for (std::size_t k = 0; k < PARTICLES; ++k) {
        ASSERT_TRUE(finite(w[k])) << "frame " << i << " particle " << k;
        if (i == 0) continue;
        for (const world::ColliderBox& b : arena.boxes) {
          ASSERT_LT(depth_in_box(b, w[k]), 0.01f - RADII[k]) << "frame " << i << " particle " << k;
        }
      }
    }
    for (const glm::vec3& p : last) EXPECT_GT(p.y, 0.0f);
    for (const float t : {0.0f, 0.4f, 1.0f, 5.0f}) {
      const FigurePose shown = from_pose(f.record, pose, t);
      EXPECT_TRUE(finite(shown.head) && finite(shown.wrist_l) && finite(shown.ankle_r) &&
                  finite(shown.rifle.translation));
    }
  }
}

// The bytes of a record's frames and settle time, folded (64-bit FNV-1a).
std::uint64_t record_digest(const RagdollRecord& r) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto fold = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  };
  fold(r.frames.data(), r.frames.size() * sizeof(RagdollFrame));
  fold(&r.settle_time, sizeof r.settle_time);
  return h;
}

// Maps without a height field keep the ground the plane y = 0: the terrain contacts leave their falls bit
// for bit as they were. The digests pin falls on open ground, among crates round a pit and over a hole's edge.
TEST(RagdollStep, FallsOnMapsWithoutTerrainStayBitForBit) {
  world::Arena edge;
  edge.holes = {{-5.0f, 0.05f, -5.0f, 5.0f}};
  struct Case {
    const char* name;
    world::Arena arena;
    glm::vec3 origin;
    float yaw;
    glm::vec3 shot;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"open ground", world::Arena{}, {}, 0.0f, {0, 0, 1}, 14478203294145850728ull},
      {"crates round a pit", fixture::crate_yard_with_a_pit(), {0.1f, 0.0f, 0.2f}, 0.7f, {0.4f, 0.0f, 1.0f}, 4404607689497034540ull},
      {"over a hole's edge", edge, {-0.3f, 0.0f, 0.0f}, 1.2f, {-1.0f, 0.0f, 0.2f}, 4726596096868505364ull},
  };
  for (const Case& c : cases) {
    const RagdollRecord r = step(c.arena, c.origin, c.yaw, standing(), std::nullopt, shot(c.shot));
    EXPECT_EQ(record_digest(r), c.digest) << c.name << ": " << r.frames.size() << " frames";
  }
}

TEST(RagdollStep, AHillsideFallLiesOnTheTerrain) {
  const float slope = 0.4f;
  const world::Arena arena = fixture::hillside(slope);
  const glm::vec3 origin(2.0f, arena.terrain->height_at(2.0f, 0.0f), 0.0f);
  ASSERT_NEAR(origin.y, 0.8f, 1e-5f);
  // Shot from downhill: the body falls onto the slope above it.
  RagdollCause cause = shot({1.0f, 0.0f, 0.0f});
  const Fall f = fall(arena, origin, 0.0f, standing(), cause);
  EXPECT_TRUE(f.end.landed);
  const glm::vec3 n = glm::normalize(glm::vec3(-slope, 1.0f, 0.0f));
  for (std::size_t i = 1; i < f.record.frames.size(); ++i) {
    const Points w = to_world(f.record.frames[i].positions, origin, 0.0f);
    for (std::size_t k = 0; k < PARTICLES; ++k) {
      const float above = (w[k].y - arena.terrain->height_at(w[k].x, w[k].z)) * n.y;
      ASSERT_GT(above, RADII[k] - 0.01f) << "frame " << i << " particle " << k;
    }
  }
  const Points last = to_world(f.record.frames.back().positions, origin, 0.0f);
  for (std::size_t k = 0; k < BODY_PARTICLES; ++k) {
    EXPECT_LT(last[k].y - arena.terrain->height_at(last[k].x, last[k].z), 0.7f) << k;  // lies on the hill
  }
  EXPECT_LT(f.record.frames.size(), 480u);
}

}  // namespace
}  // namespace actors::ragdoll

namespace actors::ragdoll {
namespace {

TEST(RagdollJoints, KneesBendOnlyForward) {
  const Body start = set_up(world::Arena{}, {}, 0.0f, standing(), std::nullopt, shot({0, 0, 1}));
  const auto plane_side = [](const Body& b) {
    // The knee plane's normal of the standing figure is forward (-z).
    const glm::vec3 n = glm::normalize(glm::cross(glm::vec3(1, 0, 0), b.current[ANKLE_L] - b.current[HIP_L]));
    return glm::dot(b.current[KNEE_L] - b.current[HIP_L], n) - b.knee_offsets[0];
  };
  Body behind = start;
  behind.current[KNEE_L] = 0.5f * (behind.current[HIP_L] + behind.current[ANKLE_L]) + glm::vec3(0.0f, 0.0f, 0.05f);
  const float before = plane_side(behind);
  ASSERT_LT(before, 0.0f);
  knee_planes(behind);
  EXPECT_NEAR(plane_side(behind), 0.5f * before, 1e-5f);
  Body front = start;
  knee_planes(front);
  EXPECT_EQ(front.current, start.current);
}

TEST(RagdollJoints, SpineTwistPastItsLimitIsHalvedUpperBodyTurningLess) {
  Body b = set_up(world::Arena{}, {}, 0.0f, standing(), std::nullopt, shot({0, 0, 1}));
  const glm::vec3 axis = b.spine_axis;
  const glm::quat twist = glm::angleAxis(1.0f, axis);  // 0.4 rad past the twist limit
  const glm::vec3 o = b.current[ABDOMEN];
  for (const std::size_t k : {NECK_BASE, CHEST, SHOULDER_L, SHOULDER_R}) b.current[k] = o + twist * (b.current[k] - o);
  b.torso = twist;
  const Points twisted = b.current;
  spine_joint(b);
  const float upper = 1.0f - 0.4f * 14.0f / 86.0f, hips = 0.4f * 29.0f / 86.0f;
  EXPECT_NEAR(std::abs(glm::dot(b.torso, glm::angleAxis(upper, axis))), 1.0f, 1e-6f);
  EXPECT_NEAR(std::abs(glm::dot(b.pelvis, glm::angleAxis(hips, axis))), 1.0f, 1e-6f);
  EXPECT_EQ(b.current[ABDOMEN], o);
  EXPECT_NEAR(glm::distance(b.current[CHEST], o + glm::angleAxis(upper - 1.0f, axis) * (twisted[CHEST] - o)), 0.0f,
              1e-5f);
  // Within the limits nothing moves.
  Body within = set_up(world::Arena{}, {}, 0.0f, standing(), std::nullopt, shot({0, 0, 1}));
  within.torso = glm::angleAxis(0.5f, axis);
  const Body kept = within;
  spine_joint(within);
  EXPECT_EQ(within.current, kept.current);
  EXPECT_EQ(within.torso, kept.torso);
}

// Turns close to a spine limit: those just past it are corrected, those just short of it are left alone.
TEST(RagdollJoints, SpineTurnsCloseToTheLimits) {
  const Body start = set_up(world::Arena{}, {}, 0.0f, standing(), std::nullopt, shot({0, 0, 1}));
  const glm::vec3 twist_axis = start.spine_axis;
  const glm::vec3 swing_axis = glm::normalize(glm::cross(twist_axis, glm::vec3(0.0f, 0.0f, 1.0f)));
  struct Case {
    glm::vec3 axis;
    float angle;
    bool corrected;
  };
  const Case cases[] = {
      {twist_axis, 0.6f * 1.002f, true},  {twist_axis, 0.6f * 0.998f, false},
      {twist_axis, 0.6f * 0.9995f, false}, {swing_axis, 0.85f * 1.002f, true},
      {swing_axis, 0.85f * 0.998f, false}, {swing_axis, 0.85f * 0.9995f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Body b = start;
    b.torso = glm::angleAxis(c.angle, c.axis);
    spine_joint(b);
    EXPECT_EQ(b.torso != start.torso && b.torso != glm::angleAxis(c.angle, c.axis), c.corrected);
    if (c.corrected) {
      const glm::quat q = glm::conjugate(b.pelvis) * b.torso;
      EXPECT_LT(2.0f * std::acos(std::min(std::abs(q.w), 1.0f)), c.angle);
    }
  }
}

}  // namespace
}  // namespace actors::ragdoll

namespace actors::ragdoll {
namespace {

TEST(RagdollCollide, TerrainPushesAlongTheFacetNormal) {
  world::Arena arena;
  // One cell: its lower triangle flat at 0, its upper one rising to 1 at the far corner.
  arena.terrain = fixture::field({0.0f, 0.0f, 0.0f, 1.0f}, 2, 0.0f, 1.0f);
  const RagdollWorld w = make_world(arena, {}, 0.0f);
  const float r = 0.1f;
  struct Case {
    glm::vec3 p;
    glm::vec3 normal;
  } cases[] = {
      {{0.2f, 0.05f, 0.2f}, {0.0f, 1.0f, 0.0f}},
      {{0.8f, 0.5f, 0.8f}, glm::normalize(glm::vec3(-1.0f, 1.0f, -1.0f))},
  };
  for (const Case& c : cases) {
    const Contact hit = collide(w, c.p, c.p + glm::vec3(0.0f, 0.1f, 0.0f), {0.5f, 1.0f, 0.5f}, r);
    ASSERT_TRUE(hit.hit) << c.p.x;
    EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-6f);
    const float ground = arena.terrain->height_at(hit.point.x, hit.point.z);
    EXPECT_NEAR((hit.point.y - ground) * c.normal.y, r, 1e-5f) << c.p.x;
  }
  // Clear of the surface: no contact, though below the height of the cell's high corner.
  EXPECT_FALSE(collide(w, {0.8f, 0.9f, 0.8f}, {0.8f, 0.9f, 0.8f}, {}, r).hit);
}

}  // namespace
}  // namespace actors::ragdoll
