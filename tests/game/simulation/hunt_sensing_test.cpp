/*
 * Checks what a hunting bot can sense and aim at: view angle, visible and remembered hunters,
 * quarrels between bots, lines to monsters, the nearest threat and target points. Most tests start
 * from open_hunt on bare ground, then move seats, edit sightings or add boxes so that one
 * condition at a time decides the answer. The sensing functions are called directly and the hunt
 * is never stepped, so positions and ticks stay as the test set them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "game/simulation/hunt_sensing.h"
#include "game/world/arena.h"

namespace simulation::hunt {
namespace {

world::Arena flat() {
  world::Arena arena;
  arena.hx = 300;
  arena.hz = 300;
  return arena;
}

// A hunt on open ground with `n` hunters standing at the origin, looking along -z.
HuntSim open_hunt(std::size_t n) {
  HuntSim hunt = empty_hunt({glm::vec3(0.0f)});
  const world::Arena arena = flat();
  // Seats are filled first and the poses overwritten afterwards, so where add_hunter puts a
  // fighter has no effect on the tests.
  for (std::size_t i = 0; i < n; ++i) add_hunter(hunt, arena);
  for (std::size_t i = 0; i < n; ++i) {
    Fighter& f = hunt.dm.player(i).fighter;
    f.feet = glm::vec3(0.0f);
    f.yaw = 0.0f;
    f.pitch = 0.0f;
  }
  // Tests subtract sighting ages of up to 865 from this unsigned tick. Starting near 0 would wrap
  // around to a huge value.
  hunt.dm.tick = 10000;
  return hunt;
}

// Puts seat `s` at ground distance `d` ahead of the origin, turned by `bearing` off the observer's -z.
void place_ahead(HuntSim& hunt, std::size_t s, float d, float bearing = 0.0f) {
  // A bearing of 3.0 is almost straight behind: at d = 30 the seat stands at about x = -4.2, z =
  // +29.7.
  hunt.dm.player(s).fighter.feet = glm::vec3(-std::sin(bearing) * d, 0.0f, -std::cos(bearing) * d);
}

TEST(HuntSensing, InViewIsTheYawWithinOnePointTwoRadians) {
  Fighter f;
  // A yaw other than 0 makes sure the offset is taken from the fighter's heading and not from the
  // world axis.
  f.yaw = 0.5f;
  const struct {
    float off;
    float height;
    bool seen;
  } rows[] = {{0.0f, 0.0f, true},    {1.19999f, 0.0f, true}, {-1.19999f, 0.0f, true}, {1.21f, 0.0f, false},
              {-1.21f, 0.0f, false}, {1.19f, 500.0f, true},  {1.21f, -30.0f, false},  {3.0f, 0.0f, false}};
  for (const auto& r : rows) {
    const float a = f.yaw + r.off;
    // Height moves the point without changing its bearing. That is why 500 m up is still in view
    // at 1.19 rad, while 1.21 rad fails at any height listed.
    const glm::vec3 p = eye_point(f) + glm::vec3(-std::sin(a) * 20.0f, r.height, -std::cos(a) * 20.0f);
    EXPECT_EQ(in_view(f, p), r.seen) << r.off << " at height " << r.height;
  }
}

TEST(HuntSensing, AHunterIsVisibleUpTo110Metres) {
  const world::Arena arena = flat();
  BotSeatView view;  // seat 1 is a bot: sensed when visible, the observer not early
  const float rise = EYE_HEIGHT_STANDING - CHEST_HEIGHT_STANDING;
  for (const auto& [d, sensed] : {std::pair{110.0f, true}, std::pair{110.01f, false}, std::pair{50.0f, true}}) {
    HuntSim hunt = open_hunt(2);
    // The limit applies to the slanted line from eye to chest. Taking the height difference out by
    // Pythagoras gives the ground distance that makes this line exactly d long.
    place_ahead(hunt, 1, std::sqrt(d * d - rise * rise));
    const auto got = sense_hunter(0, {}, std::nullopt, 0.1f, hunt.dm, arena, view, 1, hunt.dm.tick, false);
    EXPECT_EQ(got.has_value(), sensed) << d;
    if (got) { EXPECT_FALSE(got->remembered); }
    // Early bots do not engage other bots.
    EXPECT_FALSE(sense_hunter(0, {}, std::nullopt, 0.1f, hunt.dm, arena, view, 1, hunt.dm.tick, true));
  }
}

TEST(HuntSensing, QuarrelsArePerPairAndPerHalfMinute) {
  // A window is 30 s of 144 ticks, or 4320, so 4319 and 4320 lie on either side of a boundary.
  // Swapping the two seats must give the same answer, or one bot would fight while the other
  // ignored it.
  for (std::uint64_t tick : {0ull, 4319ull, 4320ull, 1000000ull}) {
    EXPECT_EQ(bots_quarrel(3, 0.3f, 5, tick), bots_quarrel(5, 0.3f, 3, tick));
    EXPECT_FALSE(bots_quarrel(3, 0.0f, 5, tick));
    EXPECT_TRUE(bots_quarrel(3, 1.0f, 5, tick));
  }
  std::uint32_t windows_with_a_quarrel = 0;
  for (std::uint64_t w = 0; w < 200; ++w) {
    const bool first = bots_quarrel(2, 0.5f, 6, w * QUARREL_WINDOW);
    // The first and the last tick of a window must agree, so a pair cannot change its mind within
    // it.
    EXPECT_EQ(first, bots_quarrel(2, 0.5f, 6, w * QUARREL_WINDOW + QUARREL_WINDOW - 1)) << w;
    windows_with_a_quarrel += first;
  }
  // The coin changes between windows: about half of them quarrel at p = 0.5.
  EXPECT_GT(windows_with_a_quarrel, 60u);
  // 200 fair coins give 100 on average with a deviation of about 7, so both bounds lie more than
  // five deviations out.
  EXPECT_LT(windows_with_a_quarrel, 140u);
}

TEST(HuntSensing, MixUnitIsTheTopOfTheSplitMixOutput) {
  for (std::uint64_t seed : {0ull, 1ull, 0xFFFFFFFFFFFFFFFFull, 123456789ull}) {
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // SplitMix64 ends with z ^ (z >> 31), which changes just the low 33 bits, so the top 24 bits
    // used here are the same without it. 24 bits fit a float exactly, which keeps the largest
    // result at 16777215 / 16777216, below 1.
    EXPECT_EQ(mix_unit(seed), static_cast<float>(z >> 40) / 16777216.0f);
    EXPECT_GE(mix_unit(seed), 0.0f);
    EXPECT_LT(mix_unit(seed), 1.0f);
  }
  // The use is part of the seed, so two decisions with the same numbers do not share one random
  // value.
  EXPECT_NE(use_seed(uses::THRESHOLD, {5, 7}), use_seed(uses::SKILL, {5, 7}));
}

TEST(HuntSensing, RememberedHumansNeedALockedSightingAtMostSixSecondsOld) {
  const world::Arena arena = flat();
  HuntSim hunt = open_hunt(2);
  place_ahead(hunt, 1, 30.0f, 3.0f);  // behind the observer: not visible
  BotSeatView view;
  view.human[1] = true;
  Sightings memory{};
  memory[1] = Sighting{0, 0, 2.0f, glm::vec3(0, 1, -40), false, SightState::Locked};
  const std::uint64_t now = hunt.dm.tick;
  struct Row {
    std::uint64_t seen_ago;
    std::uint8_t chasers;
    bool target;
    bool early;
    // 864 ticks are 6 s at 144 per second, and one tick more forgets the human. Two chasers are
    // enough to turn a bot away unless this human is already its target, and an early bot ignores
    // one it merely remembers.
    bool sensed;
  } rows[] = {{864, 0, false, false, true},  {865, 0, false, false, false}, {0, 2, false, false, false},
              {0, 2, true, false, true},     {0, 1, false, false, true},    {0, 0, false, true, false}};
  for (const Row& r : rows) {
    memory[1].seen = now - r.seen_ago;
    view.chasers[1] = r.chasers;
    const auto got = sense_hunter(0, memory, r.target ? std::optional<std::size_t>(1) : std::nullopt, 0.1f, hunt.dm,
                                  arena, view, 1, now, r.early);
    ASSERT_EQ(got.has_value(), r.sensed) << r.seen_ago << " " << int(r.chasers) << " " << r.target;
    if (got) {
      EXPECT_TRUE(got->remembered);
      // The distance runs to the remembered point about 40 m away, not to the 30 m where the human
      // really stands.
      EXPECT_NEAR(got->distance, glm::distance(memory[1].position, eye_point(hunt.dm.player(0).fighter)), 1e-4f);
    }
  }
  // In view and close, an early bot still answers a human it remembers; a graced human only in a quarrel.
  place_ahead(hunt, 1, 20.0f);
  memory[1].seen = now;
  view.chasers[1] = 0;
  EXPECT_TRUE(sense_hunter(0, memory, std::nullopt, 0.1f, hunt.dm, arena, view, 1, now, true));
  view.grace[1] = true;
  // The two calls differ in the quarrel chance alone, 0 and then 1, so the chance decides whether
  // grace holds.
  EXPECT_FALSE(sense_hunter(0, memory, std::nullopt, 0.0f, hunt.dm, arena, view, 1, now, false));
  EXPECT_TRUE(sense_hunter(0, memory, std::nullopt, 1.0f, hunt.dm, arena, view, 1, now, false));
}

TEST(HuntSensing, AimPointTakesTheBodyWhenTheLureIsHidden) {
  world::Arena arena = flat();
  const monster::MonsterModel& m = monster::model(MonsterKind::Strider);
  // The index is pinned here because the checks below compare with a literal 10.
  ASSERT_EQ(m.zone_index("body"), std::optional<std::size_t>(10));
  const std::size_t lure = *m.zone_index("lure");
  const Monster strider = Monster::spawn(MonsterKind::Strider, glm::vec3(0, 0, -40), 0.0f);
  const glm::vec3 eye(0, 1.6f, 0);
  const auto open = aim_point(strider, eye, arena);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->zone, lure);
  // A tree trunk just in front of the lure.
  const glm::vec3 lure_point = open->point;
  // Halfway along the line of sight, a 0.6 m cube blocks a patch about 1.2 m wide at the lure,
  // leaving the body in the open.
  const glm::vec3 near = eye + (lure_point - eye) * 0.5f;
  arena.boxes.push_back(world::ColliderBox{near - glm::vec3(0.3f), near + glm::vec3(0.3f)});
  const auto hidden = aim_point(strider, eye, arena);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->zone, 10);
  for (const auto& c : strider.capsules()) {
    if (c.zone == 10) {
      EXPECT_NEAR(glm::distance(hidden->point, (c.start + c.end) * 0.5f), 0.0f, 1e-4f);
      // Several capsules may share a zone; the aim point is the middle of the first one.
      break;
    }
  }
  // Both hidden: nothing to shoot at.
  arena.boxes.push_back(world::ColliderBox{glm::vec3(-20, -5, -3), glm::vec3(20, 50, -2)});
  EXPECT_FALSE(aim_point(strider, eye, arena));
}

TEST(HuntSensing, LineToMonsterPosesOnlyWithinRangeAndFiveMetres) {
  const world::Arena arena = flat();
  Fighter shooter;
  const glm::vec3 eye = eye_point(shooter);
  for (const float root : {110.0f, 121.0f, 124.0f, 125.5f, 126.0f}) {
    std::vector<HuntMonster> monsters(1);
    // Facing the shooter, so the lure is nearer than the root.
    monsters[0].body = Monster::spawn(MonsterKind::Strider, glm::vec3(0, 0, -root), std::numbers::pi_v<float>);
    const auto aim = aim_point(monsters[0].body, eye, arena);
    ASSERT_TRUE(aim);
    const float aim_distance = glm::distance(aim->point, eye);
    const float root_distance = glm::distance(monsters[0].body.position, eye);
    // Both limits are needed. The root may be up to 120 + 5 = 125 m away, since the lure reaches
    // forward, but the aim point itself must be within 120 m.
    const bool expected = root_distance <= FIRE_RANGE + POSE_MARGIN && aim_distance <= FIRE_RANGE;
    const auto line = line_to_monster(monsters, arena, shooter, 0, false);
    EXPECT_EQ(line.has_value(), expected) << root << " (aim point at " << aim_distance << ")";
    if (line) { EXPECT_EQ(line->zone, aim->zone); }
    if (root == 126.0f) { EXPECT_FALSE(line) << "not posed past 125 m"; }
    if (root == 124.0f) { EXPECT_TRUE(line) << "its lure is within 120 m"; }
  }
  std::vector<HuntMonster> dead(1);
  dead[0].body = Monster::spawn(MonsterKind::Strider, glm::vec3(0, 0, -20), 0.0f);
  dead[0].body.hp = 0;
  EXPECT_FALSE(line_to_monster(dead, arena, shooter, 0, true));
  // Index 3 in a list of one must give no line instead of reading past the end.
  EXPECT_FALSE(line_to_monster(dead, arena, shooter, 3, true));
}

TEST(HuntSensing, NearestThreatPrefersHuntersOnTiesAndUsesRememberedPositions) {
  const world::Arena arena = flat();
  HuntSim hunt = open_hunt(3);
  place_ahead(hunt, 1, 30.0f);
  place_ahead(hunt, 2, 10.0f, 3.0f);  // behind: only a remembered position counts
  Sightings memory{};
  // Seat 2 is nearer at 10 m but behind the observer and not remembered, so seat 1 at 30 m wins.
  EXPECT_NEAR(glm::distance(*nearest_threat(0, memory, hunt, arena), chest_point(hunt.dm.player(1).fighter)), 0, 1e-4f);
  memory[2] = Sighting{hunt.dm.tick, hunt.dm.tick, 2.0f, glm::vec3(5, 1, 5), true, SightState::Locked};
  // The remembered point is about 7 m away and is returned as stored, not as seat 2's true
  // position.
  EXPECT_NEAR(glm::distance(*nearest_threat(0, memory, hunt, arena), glm::vec3(5, 1, 5)), 0, 1e-4f);
  // A monster root nearer still wins; one past 120 m is no threat.
  hunt.monsters.push_back(HuntMonster{});
  // The observer looks along -z, so this monster is behind it: unlike a hunter, a monster counts
  // without being in view.
  hunt.monsters.back().body = Monster::spawn(MonsterKind::Strider, glm::vec3(0, 1.6f, 3), 0.0f);
  EXPECT_NEAR(glm::distance(*nearest_threat(0, memory, hunt, arena), glm::vec3(0, 1.6f, 3)), 0, 1e-4f);
  HuntSim far = open_hunt(2);
  place_ahead(far, 1, 130.0f);
  EXPECT_FALSE(nearest_threat(0, {}, far, arena));
}

TEST(HuntSensing, TargetPoints) {
  HuntSim hunt = open_hunt(2);
  place_ahead(hunt, 1, 10.0f);
  EXPECT_EQ(target_point(false, 0, hunt, false, 1), chest_point(hunt.dm.player(1).fighter));
  // Seat 5 does not exist in a hunt of two, and a dead hunter gives no point either.
  EXPECT_FALSE(target_point(false, 0, hunt, false, 5));
  hunt.dm.player(1).fighter.health = 0;
  EXPECT_FALSE(target_point(false, 0, hunt, false, 1));
  hunt.monsters.push_back(HuntMonster{});
  hunt.monsters.back().body = Monster::spawn(MonsterKind::Matriarch, glm::vec3(0, 10, -30), 0.0f);
  EXPECT_FALSE(target_point(false, 0, hunt, true, 0));  // a monster target needs its zone
  EXPECT_TRUE(target_point(true, 0, hunt, true, 0));
  EXPECT_FALSE(target_point(true, 0, hunt, true, 1));
}

}  // namespace
}  // namespace simulation::hunt
