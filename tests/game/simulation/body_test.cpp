#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "game/simulation/body.h"
#include "game/world/arena.h"

namespace simulation {
namespace {

const RewoundPose STANDING{{0, 0, 0}, 0.0f, false};
const RewoundPose CROUCHED{{0, 0, 0}, 0.0f, true};

TEST(HitZones, NearestZoneWithTiesToTheHead) {
  // Level shot at chest height: the body box front face at z = 0.22.
  ZoneHitResult r = ray_hit_zone({0, 1.2f, 5}, {0, 0, -1}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Body);
  EXPECT_FLOAT_EQ(r.distance, 5.0f - 0.22f);
  r = ray_hit_zone({0, 0.4f, 5}, {0, 0, -1}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Legs);
  EXPECT_FLOAT_EQ(r.distance, 4.8f);
  // Straight down onto the head.
  r = ray_hit_zone({0, 5, 0}, {0, -1, 0}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Head);
  EXPECT_NEAR(r.distance, 5.0f - 1.85f, 1e-5f);
  // Starting inside the head: hit at its exit; inside the body box: hit at 0.
  r = ray_hit_zone({0, 1.66f, 0}, {0, 0, -1}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Head);
  EXPECT_NEAR(r.distance, 0.19f, 1e-6f);
  r = ray_hit_zone({0, 1.0f, 0}, {0, 0, -1}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Body);
  EXPECT_EQ(r.distance, 0.0f);
  // The maximum distance is strict.
  const float head_top = ray_hit_zone({0, 5, 0}, {0, -1, 0}, STANDING, 100).distance;
  EXPECT_EQ(ray_hit_zone({0, 5, 0}, {0, -1, 0}, STANDING, head_top).zone, HitZone::None);
  EXPECT_EQ(ray_hit_zone({0, 5, 0}, {0, -1, 0}, STANDING, std::nextafter(head_top, 9.0f)).zone, HitZone::Head);
  EXPECT_EQ(ray_hit_zone({0, 1.2f, 5}, {0, 0, -1}, STANDING, 4.78f).zone, HitZone::None);
  // Body and legs met at the same distance (through the seam at 0.85): Body.
  r = ray_hit_zone({0, 0.85f, 5}, {0, 0, -1}, STANDING, 100);
  EXPECT_EQ(r.zone, HitZone::Body);
  // The head sphere and the body box touching at one distance: Head wins.
  const ZoneHitResult down = ray_hit_zone({0.0f, 3.0f, 0.0f}, {0, -1, 0}, RewoundPose{{0, 0, 0}, 0, false}, 100);
  EXPECT_EQ(down.zone, HitZone::Head);
  // Crouched: a level shot at 1.0 meets the body box (0.22 out) before the head sphere (0.19 out at best).
  r = ray_hit_zone({0, 1.0f, 5}, {0, 0, -1}, CROUCHED, 100);
  EXPECT_EQ(r.zone, HitZone::Body);
  EXPECT_EQ(ray_hit_zone({0, 0.5f, 5}, {0, 0, -1}, CROUCHED, 100).zone, HitZone::Body);
  EXPECT_EQ(ray_hit_zone({0, 0.45f, 5}, {0, 0, -1}, CROUCHED, 100).zone, HitZone::Legs);
  // The boxes turn with the yaw: from the side a quarter turn shows the 0.31 half width... facing the ray.
  const RewoundPose turned{{0, 0, 0}, 1.5707964f, false};
  EXPECT_NEAR(ray_hit_zone({0, 1.2f, 5}, {0, 0, -1}, turned, 100).distance, 5.0f - 0.31f, 1e-5f);
  EXPECT_EQ(ray_hit_zone({0, 1.2f, 5}, {0, 0, 1}, STANDING, 100).zone, HitZone::None);
}

TEST(Capsules, RaysAndSegments) {
  const Capsule c{{0, 0, 0}, {0, 2, 0}, 0.5f};
  CapsuleHit h = ray_capsule({5, 1, 0}, {-1, 0, 0}, 100, c);
  EXPECT_TRUE(h.hit);
  EXPECT_NEAR(h.distance, 4.5f, 1e-5f);
  EXPECT_TRUE(ray_capsule({5, 1, 0}, {-1, 0, 0}, 4.5f, c).hit);  // inclusive at the maximum
  EXPECT_FALSE(ray_capsule({5, 1, 0}, {-1, 0, 0}, 4.49f, c).hit);
  h = ray_capsule({0, 5, 0}, {0, -1, 0}, 100, c);  // the end cap
  EXPECT_NEAR(h.distance, 2.5f, 1e-5f);
  h = ray_capsule({0.2f, 1, 0}, {1, 0, 0}, 100, c);  // inside
  EXPECT_TRUE(h.hit);
  EXPECT_EQ(h.distance, 0.0f);
  const Capsule sphere{{1, 1, 1}, {1, 1, 1}, 0.5f};
  EXPECT_NEAR(ray_capsule({1, 1, 5}, {0, 0, -1}, 100, sphere).distance, 3.5f, 1e-5f);
  EXPECT_FALSE(ray_capsule({3, 1, 5}, {0, 0, -1}, 100, sphere).hit);
  const CapsuleHit seg = segment_capsule({5, 1, 0}, {-5, 1, 0}, c);
  EXPECT_TRUE(seg.hit);
  EXPECT_NEAR(seg.distance, 0.45f, 1e-5f);
  EXPECT_TRUE(segment_capsule({0.1f, 1, 0}, {0.1f, 1, 0}, c).hit);
  EXPECT_FALSE(segment_capsule({5, 1, 0}, {5, 1, 0}, c).hit);
}

TEST(Smoke, CloudsBlockWithinTheirRadius) {
  std::vector<Mark> marks{Mark{0, 0, {3.19f, 0, 0}, 5}};
  EXPECT_TRUE(line_through_smoke(marks, {0, 0, 0}, {0, 0, 0}));
  marks[0].centre = {3.2f, 0, 0};
  EXPECT_FALSE(line_through_smoke(marks, {0, 0, 0}, {0, 0, 0}));
  // A segment that starts inside a cloud is blocked; one that ends short of it is not.
  EXPECT_TRUE(line_through_smoke(marks, {3, 0, 0}, {3, 0, 10}));
  EXPECT_FALSE(line_through_smoke(marks, {-10, 0, 0}, {-0.1f, 0, 0}));
  EXPECT_TRUE(line_through_smoke(marks, {-10, 0, 0}, {0.1f, 0, 0}));
  EXPECT_FALSE(line_through_smoke({}, {-10, 0, 0}, {10, 0, 0}));
}

TEST(Sight, CrouchedFighterRetriesFromTheStandingEye) {
  world::Arena arena;
  arena.hx = arena.hz = 50;
  arena.boxes.push_back({{2, 0, -1}, {3, 1.3f, 1}, false});
  Fighter f;
  f.feet = {0, 0, 0};
  f.crouched = true;
  const glm::vec3 target(6, 1.05f, 0);
  EXPECT_TRUE(fighter_sees_point(arena, f, target));  // over the wall from 1.6256
  arena.boxes[0].max.y = 2.0f;
  EXPECT_FALSE(fighter_sees_point(arena, f, target));
  Fighter other;
  other.feet = {10, 0, 0};
  EXPECT_TRUE(either_sees_point(arena, f, &other, target));
  EXPECT_FALSE(either_sees_point(arena, f, nullptr, target));
  EXPECT_TRUE(fighter_sees_point(arena, f, eye_point(f)));
}

struct TestPlayer {
  Fighter fighter;
};

TEST(DeathmatchShot, NearestLivePlayerOtherThanTheShooter) {
  std::vector<std::optional<TestPlayer>> players(5);
  const auto place = [&](std::size_t slot, float z, std::uint16_t health) {
    TestPlayer p;
    p.fighter.feet = {0, 0, z};
    p.fighter.health = health;
    players[slot] = p;
  };
  place(0, 10, 100);  // the shooter
  place(2, -5, 0);    // dead, nearest
  place(3, -12, 100);
  place(4, -8, 100);
  const glm::vec3 origin(0, 1.2f, 20), forward(0, 0, -1);
  deathmatch::PlayerHit hit = deathmatch::first_player_hit(origin, forward, 150, std::nullopt, players, 0);
  EXPECT_EQ(hit.slot, 4u);
  EXPECT_EQ(hit.zone, HitZone::Body);
  EXPECT_NEAR(hit.distance, 28.0f - 0.22f, 1e-4f);
  // A limit at or before that distance leaves nobody struck.
  hit = deathmatch::first_player_hit(origin, forward, 150, hit.distance, players, 0);
  EXPECT_EQ(hit.zone, HitZone::None);
  // Only the shooter, empty slots and the dead: nobody.
  players[3].reset();
  players[4]->fighter.health = 0;
  EXPECT_EQ(deathmatch::first_player_hit(origin, forward, 150, std::nullopt, players, 0).zone, HitZone::None);
  // An equal distance keeps the earlier slot.
  place(3, -8, 100);
  place(4, -8, 100);
  EXPECT_EQ(deathmatch::first_player_hit(origin, forward, 150, std::nullopt, players, 0).slot, 3u);
}

}  // namespace
}  // namespace simulation
