/*
 * Checks the rules of a deathmatch room by building a small match, stepping it and reading the
 * state left behind. The Arena fixture places players by hand, and a test then changes inputs,
 * boxes or player fields before the step that reads them. Results come from player fields, from
 * the lists of frags, knives and hit notices, and from the events. The spawn tests build their own
 * match or arena and call the spawn functions directly, so no movement disturbs the chosen start.
 * The client tests run the local step alone or beside the room to show that both reach the same
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/simulation/deathmatch.h"
#include "game/simulation/helpers.h"
#include "sim_fixture.h"

namespace simulation::deathmatch {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;

// A match already in play on an open square, with the given starts.
DeathmatchSim active_match(std::vector<glm::vec3> starts) {
  // The starts that come with the map are replaced, so a test knows exactly where a join can put a
  // player. Setting the phase and the countdown by hand skips the warmup.
  DeathmatchSim sim = DeathmatchSim::create(MapId::GrandCourtyard);
  sim.starts = std::move(starts);
  sim.phase = MatchPhase::Active;
  sim.countdown = MATCH_SECONDS;
  return sim;
}

// Two or more players placed by hand, scoped (a steady rifle), unprotected, each looking along -z.
struct Arena {
  // Inputs are indexed by slot, which works because joins to a new match fill slots 0, 1, 2 and so
  // on, in the order of the given feet.
  world::Arena arena = open_arena();
  DeathmatchSim sim;
  std::vector<FighterInput> inputs;

  explicit Arena(std::vector<glm::vec3> feet) {
    // One start is enough for any number of players: when every start is occupied a join still
    // succeeds, and the feet are overwritten straight afterwards.
    sim = active_match({glm::vec3(30.0f, 0.0f, 30.0f)});
    for (const glm::vec3 at : feet) {
      const std::size_t slot = *sim.join(arena);
      DeathmatchPlayer& p = sim.player(slot);
      p.fighter.feet = at;
      p.fighter.yaw = 0.0f;
      p.fighter.scope = 1;
      // Joining an active match grants spawn protection. Without this reset the targets would take
      // no damage in the hit tests.
      p.spawn_protection = 0.0f;
    }
    // The inputs are built after the loop above has set yaw and scope, so holding still starts
    // from the placed pose and not from the pose given by the spawn.
    for (std::size_t slot = 0; slot < feet.size(); ++slot) inputs.push_back(hold_still(sim.player(slot).fighter));
  }
  Fighter& fighter(std::size_t slot) { return sim.player(slot).fighter; }
  // Height is measured up from the target's feet. The angles are worked out once from the current
  // positions, so aim again after moving either player.
  void aim(std::size_t shooter, std::size_t target, float height) {
    aim_at(inputs[shooter], eye_point(fighter(shooter)), fighter(target).feet + glm::vec3(0.0f, height, 0.0f));
  }
  void step() { sim.step(arena, inputs, DT); }
};

template <class Kind>
int count(const DeathmatchSim& sim) {
  int n = 0;
  for (const auto& e : sim.events) n += std::holds_alternative<Kind>(e) ? 1 : 0;
  return n;
}

// A join takes the lowest free slot, and the limit is the number of players, not of starts: two
// starts serve all 32 here. After slot 5 is freed, the next join gets 5 and not a new slot at the
// end.
TEST(DeathmatchSlots, TheThirtyThirdJoinIsRefusedAndFreedSlotsAreReused) {
  const world::Arena arena = open_arena();
  DeathmatchSim sim = active_match({glm::vec3(0.0f), glm::vec3(10.0f, 0.0f, 0.0f)});
  for (std::size_t i = 0; i < MAX_PLAYERS; ++i) EXPECT_EQ(sim.join(arena), i);
  EXPECT_EQ(sim.join(arena), std::nullopt);
  sim.remove(5);
  EXPECT_EQ(sim.player_count(), 31u);
  EXPECT_EQ(sim.join(arena), 5u);

  // Removing the last slot drops every empty slot before it too.
  sim.remove(29);
  // Slots 29 and 30 leave gaps below the occupied slot 31, since the others must keep their
  // indices. Once 31 goes as well, the list shrinks past all three to 29 entries.
  sim.remove(30);
  sim.remove(31);
  EXPECT_EQ(sim.players.size(), 29u);
}

TEST(DeathmatchSlots, NoStartsRefusesEveryJoin) {
  DeathmatchSim sim = DeathmatchSim::create(MapId::TheLock);
  EXPECT_TRUE(sim.starts.empty());
  EXPECT_EQ(sim.join(open_arena()), std::nullopt);
  EXPECT_EQ(DeathmatchSim::create(MapId::Breakwater).starts.size(), 32u);
  EXPECT_EQ(DeathmatchSim::create(MapId::GrandCourtyard).starts.size(), 32u);
}

// Freed slots are given out again, so an index left in killed_by or in a knife's owner would point
// at whoever joins next. Both knives carry serial 1, so only the owner can decide which one goes.
TEST(DeathmatchSlots, RemoveForgetsItsKillsAndKnives) {
  Arena a({{0, 0, 0}, {0, 0, -10}});
  a.sim.player(1).killed_by = 0;
  a.sim.knives.push_back(Knife{0, 1, {0, 1, 0}, {0, 0, -45}, 0.0f});
  a.sim.knives.push_back(Knife{1, 1, {0, 1, -10}, {0, 0, 45}, 0.0f});
  a.sim.remove(0);
  EXPECT_FALSE(a.sim.player(1).killed_by.has_value());
  ASSERT_EQ(a.sim.knives.size(), 1u);
  EXPECT_EQ(a.sim.knives[0].owner, 1u);
}

// A map without deathmatch starts would refuse every join, so such a choice falls back to
// GrandCourtyard, while the two maps with 32 starts are returned unchanged.
TEST(DeathmatchMap, OnlyMapsWithStartsAreKept) {
  EXPECT_EQ(deathmatch_map(MapId::Courtyard), MapId::GrandCourtyard);
  EXPECT_EQ(deathmatch_map(MapId::Breakwater), MapId::Breakwater);
  EXPECT_EQ(deathmatch_map(MapId::GrandCourtyard), MapId::GrandCourtyard);
  EXPECT_EQ(deathmatch_map(MapId::TheLock), MapId::GrandCourtyard);
}

TEST(DeathmatchWarmup, FireNeitherShootsNorThrowsAndNobodyMoves) {
  Arena a({{0, 0, 0}, {0, 0, -10}});
  a.sim.phase = MatchPhase::Warmup;
  a.sim.countdown = WARMUP_SECONDS;
  // Slot 0 holds the rifle and slot 1 the knife, so a single step covers both kinds of attack.
  // Turning is still let through, as the yaw of slot 0 shows.
  a.fighter(1).knife_out = true;
  for (auto& in : a.inputs) {
    in.fire = 1;
    in.move_forward = 1.0f;
  }
  a.inputs[0].yaw = 0.5f;
  a.step();
  EXPECT_EQ(count<event::Shot>(a.sim), 0);
  EXPECT_TRUE(a.sim.knives.empty());
  EXPECT_EQ(a.fighter(0).feet, glm::vec3(0, 0, 0));
  EXPECT_EQ(a.fighter(0).magazine, SPAWN_MAGAZINE);
  EXPECT_FLOAT_EQ(a.fighter(0).yaw, 0.5f);
}

TEST(DeathmatchWarmup, CountdownStartsTheMatch) {
  Arena a({{0, 0, 0}});
  a.sim.phase = MatchPhase::Warmup;
  // Half a step is left, so one step runs the warmup out. The match then gets its full time; the
  // overshoot of half a step is not taken off.
  a.sim.countdown = DT * 0.5f;
  a.step();
  EXPECT_EQ(a.sim.phase, MatchPhase::Active);
  EXPECT_FLOAT_EQ(a.sim.countdown, MATCH_SECONDS);
  EXPECT_EQ(count<event::MatchStarted>(a.sim), 1);
}

TEST(DeathmatchProtection, FiringEndsOwnProtectionAndProtectedVictimsTakeNoDamage) {
  Arena a({{0, 0, 0}, {0, 0, -10}});
  a.sim.player(0).spawn_protection = 1.0f;
  a.sim.player(1).spawn_protection = 1.0f;
  a.aim(0, 1, 1.2f);
  a.inputs[0].fire = 1;
  a.step();
  // Counting down alone would leave almost the whole second after one step, so an exact zero shows
  // that firing ended the protection.
  EXPECT_EQ(a.sim.player(0).spawn_protection, 0.0f);
  EXPECT_EQ(a.fighter(1).health, 100);
  // Stops the test when there is no single shot, because the loop below would otherwise pass
  // without checking anything. The shot counts as fired but not as a hit, since the victim was
  // protected.
  ASSERT_EQ(count<event::Shot>(a.sim), 1);
  for (const auto& e : a.sim.events) {
    if (const auto* shot = std::get_if<event::Shot>(&e)) {
      EXPECT_FALSE(shot->dealt_damage);
    }
  }
  EXPECT_EQ(a.sim.player(0).shots_fired, 1);
  EXPECT_EQ(a.sim.player(0).hits, 0);
}

TEST(DeathmatchDamage, PassThroughCoverCostsTenPercentPerBox) {
  struct Case {
    float aim_height;
    int boxes;
    std::uint16_t health_after;  // from 400, to read the figure
  };
  // Body 115 × 0.9 = 103.5 rounds to 104; legs 85 × 0.9 = 76.5 to 77; 85 × 0.81 = 68.85 to 69.
  for (const Case c : {Case{1.2f, 0, 285}, Case{1.2f, 1, 296}, Case{0.5f, 1, 323}, Case{0.5f, 2, 331}}) {
    Arena a({{0, 0, 0}, {0, 0, -12}});
    for (int i = 0; i < c.boxes; ++i) {
      // The boxes stand at z = -4 and z = -8, both between the shooter at 0 and the target at -12,
      // so the ray crosses each of them once.
      const float z = -4.0f - 4.0f * static_cast<float>(i);
      a.arena.boxes.push_back(box({-3.0f, 0.0f, z}, {3.0f, 3.0f, z + 0.1f}, true));
    }
    // A surviving target shows the whole damage, where a kill would stop at zero. Body through one
    // box: 400 - 104 = 296; legs through two: 400 - 69 = 331.
    a.fighter(1).health = 400;
    a.aim(0, 1, c.aim_height);
    a.inputs[0].fire = 1;
    a.step();
    EXPECT_EQ(a.fighter(1).health, c.health_after) << c.aim_height << " through " << c.boxes;
  }
}

TEST(DeathmatchDamage, BodyShotThroughOneBoxKillsAtFullHealth) {
  Arena a({{0, 0, 0}, {0, 0, -12}});
  a.arena.boxes.push_back(box({-3.0f, 0.0f, -6.0f}, {3.0f, 3.0f, -5.9f}, true));
  a.aim(0, 1, 1.2f);
  a.inputs[0].fire = 1;
  a.step();
  // The 104 points exceed the 100 of health, and health stops at 0 instead of going below it.
  EXPECT_EQ(a.fighter(1).health, 0);
  ASSERT_EQ(a.sim.frags.size(), 1u);
  EXPECT_EQ(a.sim.player(0).kills, 1);
}

TEST(DeathmatchDamage, TwoLegShotsKillAndCountTheFrag) {
  Arena a({{0, 0, 0}, {0, 0, -12}});
  a.aim(0, 1, 0.5f);
  a.inputs[0].fire = 1;
  a.step();
  // One leg hit costs 85, so 100 falls to 15. The attacker gets a hit notice but no frag yet.
  EXPECT_EQ(a.fighter(1).health, 15);
  EXPECT_TRUE(a.sim.frags.empty());
  ASSERT_EQ(a.sim.hit_notices.size(), 1u);
  EXPECT_EQ(a.sim.hit_notices[0].attacker, 0u);

  // The second shot needs a new press of the trigger, so fire is released for one step. Clearing
  // the bolt by hand saves simulating the wait, and restoring the scope keeps the shot as steady
  // as the first.
  a.inputs[0].fire = 0;
  a.fighter(0).bolt_timer = 0.0f;
  a.fighter(0).scope = 1;
  a.step();
  a.inputs[0].fire = 1;
  a.step();
  EXPECT_EQ(a.fighter(1).health, 0);
  ASSERT_EQ(a.sim.frags.size(), 1u);
  EXPECT_EQ(a.sim.frags[0], (Frag{0, 1, false, false}));
  EXPECT_EQ(a.sim.player(1).killed_by, 0u);
  EXPECT_EQ(a.sim.player(1).deaths, 1);
  // The timer still holds its full value, so the tick of the death does not count towards the
  // respawn delay.
  EXPECT_FLOAT_EQ(a.sim.player(1).respawn_timer, RESPAWN_SECONDS);
  EXPECT_EQ(a.sim.player(0).streak, 1);
  EXPECT_EQ(a.sim.player(0).best_streak, 1);
  EXPECT_EQ(a.sim.player(0).last_kill_tick, a.sim.tick);
}

// Both shots have to count even though each one kills the other shooter. If the first victim were
// dropped before its own shot was handled, only one frag would appear and the outcome would depend
// on slot order.
TEST(DeathmatchDamage, MutualBodyShotsInOneTickKillBoth) {
  Arena a({{0, 0, 0}, {0, 0, -12}});
  a.fighter(0).health = 50;
  a.fighter(1).health = 50;
  a.aim(0, 1, 1.2f);
  a.aim(1, 0, 1.2f);
  a.inputs[0].fire = 1;
  a.inputs[1].fire = 1;
  a.step();
  EXPECT_EQ(a.fighter(0).health, 0);
  EXPECT_EQ(a.fighter(1).health, 0);
  EXPECT_EQ(a.sim.frags.size(), 2u);
  EXPECT_EQ(a.sim.player(0).kills, 1);
  EXPECT_EQ(a.sim.player(1).kills, 1);
}

TEST(DeathmatchDamage, DownPlayersRespawnAfterTheDelayWithProtection) {
  Arena a({{0, 0, 0}, {0, 0, -12}});
  apply_hit(a.sim, 0, 1, 400, true, glm::vec3(0.0f), false);
  int ticks = 0;
  // The cap keeps a missing respawn from hanging the test. The loop ends in the very step of the
  // respawn, which is why protection can be compared with its full length below.
  while (a.fighter(1).health == 0 && ticks < 1000) {
    a.step();
    ++ticks;
  }
  EXPECT_NEAR(ticks, RESPAWN_SECONDS / DT, 1.0);
  EXPECT_EQ(a.fighter(1).health, 100);
  EXPECT_FLOAT_EQ(a.sim.player(1).spawn_protection, SPAWN_PROTECTION_SECONDS);
  EXPECT_FALSE(a.sim.player(1).killed_by.has_value());
  EXPECT_EQ(a.sim.player(1).deaths, 1);  // scores are kept
}

// The result tells whether this call brought the player down, not whether it did damage. Zero
// damage changes nothing, and 10.2 is rounded up to 11, so health goes from 100 to 89. A protected
// player, one already down and an empty slot all give false.
TEST(DeathmatchDamage, DamageWithoutAttackerHonoursProtectionAndRoundsUp) {
  Arena a({{0, 0, 0}});
  EXPECT_FALSE(a.sim.damage(0, 0.0f));
  EXPECT_FALSE(a.sim.damage(0, 10.2f));
  EXPECT_EQ(a.fighter(0).health, 89);
  a.sim.player(0).spawn_protection = 0.5f;
  EXPECT_FALSE(a.sim.damage(0, 500.0f));
  a.sim.player(0).spawn_protection = 0.0f;
  EXPECT_TRUE(a.sim.damage(0, 500.0f));
  EXPECT_EQ(a.sim.player(0).deaths, 1);
  EXPECT_FALSE(a.sim.damage(0, 5.0f));  // already down
  EXPECT_FALSE(a.sim.damage(7, 5.0f));  // no such slot
}

TEST(DeathmatchKnives, TheNinthStuckKnifeDropsTheOldest) {
  Arena a({{0, 0, 0}});
  a.arena.boxes.push_back(box({-5.0f, 0.0f, -3.0f}, {5.0f, 4.0f, -2.0f}));
  for (std::uint64_t serial = 1; serial <= 9; ++serial) {
    // Each knife starts 0.2 m in front of the wall face at z = -2 and flies at it with speed 45,
    // so it sticks within the one step that follows. With nine thrown, serials 2 to 9 remain.
    a.sim.knives.push_back(Knife{0, serial, {0.0f, 1.5f, -1.8f}, {0.0f, 0.0f, -45.0f}, 0.0f});
    a.step();
  }
  ASSERT_EQ(a.sim.knife_marks.size(), KNIFE_MARKS_KEPT);
  EXPECT_EQ(a.sim.knife_marks.front().serial, 2u);
  EXPECT_EQ(a.sim.knife_marks.back().serial, 9u);
}

TEST(DeathmatchKnives, AKnifeThatHitsNothingIsGoneAfterItsLifetime) {
  Arena a({{0, 0, 0}});
  // High above the player and almost at rest, the knife can meet nothing, so only its age can end
  // it. It goes on the first step that takes it past KNIFE_LIFE, hence the rounding down plus one.
  a.sim.knives.push_back(Knife{0, 1, {0.0f, 30.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 0.0f});
  int ticks = 0;
  while (!a.sim.knives.empty() && ticks < 1000) {
    a.step();
    ++ticks;
  }
  EXPECT_EQ(ticks, static_cast<int>(std::floor(KNIFE_LIFE / DT)) + 1);
}

TEST(DeathmatchKnives, AThrownKnifeHurtsTheFirstPlayerInItsWay) {
  Arena a({{0, 0, 0}, {0, 0, -4}});
  a.fighter(0).knife_out = true;
  a.aim(0, 1, 1.2f);
  a.inputs[0].fire = 1;
  // Fire is held for the first step only, so a single knife is thrown. The loop then lets it fly
  // and stops at the first loss of health, with 20 steps as the limit.
  for (int i = 0; i < 20 && a.sim.player(1).fighter.health == 100; ++i) {
    a.step();
    a.inputs[0].fire = 0;
  }
  EXPECT_EQ(a.fighter(1).health, 100 - KNIFE_DAMAGE[1]);
  EXPECT_TRUE(a.sim.knives.empty());
}

TEST(DeathmatchEnd, TwentyFragsEndTheMatchInThatStepUnlessTheClockIsFixed) {
  for (const bool fixed : {false, true}) {
    Arena a({{0, 0, 0}, {0, 0, -12}});
    a.sim.fixed_clock = fixed;
    // One frag short of the goal, so the single kill below decides the match. With a fixed clock
    // the count still reaches the goal, but the phase stays Active and there is no winner.
    a.sim.player(0).kills = FRAGS_TO_WIN - 1;
    a.aim(0, 1, 1.66f);
    a.inputs[0].fire = 1;
    a.step();
    EXPECT_EQ(a.sim.player(0).kills, FRAGS_TO_WIN);
    EXPECT_EQ(a.sim.phase, fixed ? MatchPhase::Active : MatchPhase::MatchOver);
    EXPECT_EQ(a.sim.winner(), fixed ? std::nullopt : std::optional<std::size_t>(0));
  }
}

// All three have 3 kills. Player 1 made its last one at tick 400 and player 0 at tick 900, so 1
// comes before 0; player 2 is placed last with its one death.
TEST(DeathmatchEnd, StandingsBreakTiesByTheEarlierLastKill) {
  Arena a({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
  a.sim.player(0).kills = 3;
  a.sim.player(0).last_kill_tick = 900;
  a.sim.player(1).kills = 3;
  a.sim.player(1).last_kill_tick = 400;
  a.sim.player(2).kills = 3;
  a.sim.player(2).deaths = 1;
  EXPECT_EQ(a.sim.standings(), (std::vector<std::size_t>{1, 0, 2}));
}

TEST(DeathmatchEnd, RestartKeepsThePlayersAndClearsTheScores) {
  Arena a({{0, 0, 0}, {0, 0, -12}});
  a.sim.player(0).kills = 7;
  a.sim.knife_marks.push_back(KnifeMark{});
  apply_hit(a.sim, 0, 1, 400, false, glm::vec3(0.0f), false);
  a.sim.restart(a.arena);
  EXPECT_EQ(a.sim.phase, MatchPhase::Warmup);
  EXPECT_EQ(a.sim.player_count(), 2u);
  EXPECT_EQ(a.sim.player(0).kills, 0);
  EXPECT_EQ(a.sim.player(1).deaths, 0);
  EXPECT_EQ(a.fighter(1).health, 100);
  EXPECT_TRUE(a.sim.knife_marks.empty());
  // The respawn happens under the Warmup phase, which gives no protection. Were the players placed
  // before the phase changed, they would keep protection from the old one.
  EXPECT_EQ(a.sim.player(1).spawn_protection, 0.0f);
}

// ----- spawn choice -----

std::size_t start_of(const DeathmatchSim& sim, std::size_t slot) {
  // The exact comparison works because a spawn copies the start into the feet; after any movement
  // nothing would match. The number of starts is returned when none fits, an index no start can
  // have.
  for (std::size_t i = 0; i < sim.starts.size(); ++i) {
    if (sim.starts[i] == sim.player(slot).fighter.feet) return i;
  }
  return sim.starts.size();
}

TEST(DeathmatchSpawn, AlonePlayersTakeTheStartAtTheirOffset) {
  const world::Arena arena = open_arena();
  std::vector<glm::vec3> starts;
  for (int i = 0; i < 7; ++i) starts.emplace_back(static_cast<float>(i) * 3.0f, 0.0f, 0.0f);
  for (const std::uint64_t tick : {0ull, 5ull, 1234ull}) {
    DeathmatchSim sim = active_match(starts);
    sim.tick = tick;
    // Slots 0 to 2 stay empty, so slot 3 has no rivals and nothing but the offset decides.
    sim.players.resize(4);
    sim.players[3] = DeathmatchPlayer{};
    pick_spawn(sim, arena, 3);
    // The product wraps at 64 bits. At tick 0 it leaves remainder 3 when divided by 7, so slot 3
    // gets start 3, at x = 9. Another tick can give another start.
    EXPECT_EQ(start_of(sim, 3), ((3 * 0x9e3779b97f4a7c15ULL) ^ tick) % 7);
  }
}

TEST(DeathmatchSpawn, OccupiedStartsAreSkippedUnlessEveryStartIsOccupied) {
  const world::Arena arena = open_arena();
  // Slot 1 at tick 0 starts its search at start (0x9e37… ^ 0) % 2 = 1.
  const std::size_t offset = (0x9e3779b97f4a7c15ULL % 2);
  std::vector<glm::vec3> starts = {{0, 0, 0}, {20, 0, 0}};
  DeathmatchSim sim = active_match(starts);
  sim.players.resize(2);
  sim.players[0] = DeathmatchPlayer{};
  // The rival stands 1.4 m from the start where the search begins, close enough to occupy it, so
  // the other start is taken.
  sim.players[0]->fighter.feet = starts[offset] + glm::vec3(1.4f, 0.0f, 0.0f);
  sim.players[1] = DeathmatchPlayer{};
  pick_spawn(sim, arena, 1);
  EXPECT_EQ(start_of(sim, 1), 1 - offset);

  sim.players[0]->fighter.feet = glm::vec3(10.0f, 0.0f, 0.0f);
  // Both starts are now 1 m from the rival and so both occupied. They are all considered again,
  // and as the distances are equal too, the first one visited wins.
  sim.starts = {{9, 0, 0}, {11, 0, 0}};
  pick_spawn(sim, arena, 1);
  EXPECT_EQ(start_of(sim, 1), offset);
}

TEST(DeathmatchSpawn, FewestWatchersThenFarthestFromTheNearestRival) {
  world::Arena arena = open_arena();
  // A wall between the watcher at the origin and the starts on the far side.
  arena.boxes.push_back(box({-30.0f, 0.0f, -5.0f}, {30.0f, 4.0f, -4.0f}));
  DeathmatchSim sim = active_match({{0, 0, -10}, {0, 0, -20}, {0, 0, 10}});
  sim.players.resize(2);
  sim.players[0] = DeathmatchPlayer{};
  sim.players[1] = DeathmatchPlayer{};
  pick_spawn(sim, arena, 1);
  EXPECT_EQ(start_of(sim, 1), 1u);  // hidden and farther than (0, 0, -10); (0, 0, 10) is seen

  // Equal distances: the start visited first wins.
  sim.starts = {{-10, 0, -10}, {10, 0, -10}};
  // Both starts lie behind the wall and about 14.1 m from the rival, so neither watchers nor
  // distance can separate them. The constant is odd, so the search begins at start 1.
  const std::size_t offset = 0x9e3779b97f4a7c15ULL % 2;
  pick_spawn(sim, arena, 1);
  EXPECT_EQ(start_of(sim, 1), offset);
}

TEST(DeathmatchSpawn, AStartSeenOnlyAtKneeHeightCountsAsSeen) {
  world::Arena arena = open_arena();
  // A beam that blocks the head-height line to (0, 0, -10) but not the knee-height one; a full wall
  // hides the nearer start (0, 0, 5). Were the knee line ignored, the farther start would win.
  arena.boxes.push_back(box({-30.0f, 1.4f, -5.0f}, {30.0f, 4.0f, -4.0f}));
  arena.boxes.push_back(box({-30.0f, 0.0f, 2.0f}, {30.0f, 4.0f, 3.0f}));
  DeathmatchSim sim = active_match({{0, 0, -10}, {0, 0, 5}});
  sim.players.resize(2);
  sim.players[0] = DeathmatchPlayer{};
  sim.players[1] = DeathmatchPlayer{};
  pick_spawn(sim, arena, 1);
  EXPECT_EQ(start_of(sim, 1), 1u);
}

TEST(DeathmatchSpawn, FacingTurnsInFiveDegreeStepsLeftFirst) {
  world::Arena arena = open_arena();
  const glm::vec3 start{0.0f, 0.0f, 20.0f};
  const float centre = std::atan2(start.x, start.z);  // looks toward -z
  EXPECT_FLOAT_EQ(spawn_facing(arena, start), centre);

  // A narrow post 3 m ahead: the first clear 5-degree step, +k before -k.
  arena.boxes.push_back(box({-0.05f, 0.0f, 16.9f}, {0.05f, 3.0f, 17.0f}));
  const float turned = spawn_facing(arena, start);
  // Five degrees at 3 m moves the line of sight about 0.26 m sideways, well clear of the post's
  // half width of 0.05, so the first step is enough. A positive angle turns left.
  EXPECT_NEAR(turned, fan_angles({1.0f, -1.0f}, centre, 1.0f).first, 1e-6f);

  // Boxed in on every side: the centre-facing yaw.
  arena.boxes.push_back(box({-3.0f, 0.0f, 16.0f}, {3.0f, 3.0f, 17.0f}));
  arena.boxes.push_back(box({-3.0f, 0.0f, 23.0f}, {3.0f, 3.0f, 24.0f}));
  arena.boxes.push_back(box({-3.0f, 0.0f, 16.0f}, {-2.0f, 3.0f, 24.0f}));
  arena.boxes.push_back(box({2.0f, 0.0f, 16.0f}, {3.0f, 3.0f, 24.0f}));
  EXPECT_FLOAT_EQ(spawn_facing(arena, start), centre);
}

TEST(DeathmatchSpawn, ProtectionOnlyInThePlayingPhase) {
  const world::Arena arena = open_arena();
  DeathmatchSim sim = active_match({{0, 0, 0}});
  sim.phase = MatchPhase::Warmup;
  const std::size_t slot = *sim.join(arena);
  EXPECT_EQ(sim.player(slot).spawn_protection, 0.0f);
  sim.phase = MatchPhase::Active;
  // The same player is placed again once the phase is Active, which shows that protection depends
  // on the phase at the moment of the spawn.
  pick_spawn(sim, arena, slot);
  EXPECT_EQ(sim.player(slot).spawn_protection, 1.0f);
}

// ----- the client's local step -----

TEST(DeathmatchLocal, TheLocalRayEqualsTheRoomsRay) {
  Arena a({{0, 0, 0}, {30, 0, -30}});
  a.fighter(0).scope = 0;  // a wide spread shows any difference of seed
  a.inputs[0].yaw = 0.3f;
  a.inputs[0].fire = 1;
  // The copy is made before the room steps, so both sides start from the same state. The local
  // call gets tick + 1 because the room advances its tick before it handles the shot, and the
  // spread depends on that tick.
  Fighter local = a.fighter(0);
  std::vector<Knife> knives;
  std::vector<SimEvent> events;
  const auto ray =
      step_local_player(local, 0, a.inputs[0], a.arena, MatchPhase::Active, a.sim.tick + 1, DT, knives, events);
  a.step();
  ASSERT_TRUE(ray.has_value());
  EXPECT_EQ(ray->origin, a.fighter(0).last_shot_from);
  const glm::vec3 along = a.fighter(0).last_shot_to - a.fighter(0).last_shot_from;
  EXPECT_NEAR(glm::dot(glm::normalize(along), ray->direction), 1.0f, 1e-6f);
  local.last_shot_from = a.fighter(0).last_shot_from;  // the room records the traced shot
  local.last_shot_to = a.fighter(0).last_shot_to;
  EXPECT_EQ(local, a.fighter(0));
}

TEST(DeathmatchLocal, NoTriggerQueueAndNoShotInTheWarmup) {
  world::Arena arena = open_arena();
  Fighter f;
  f.bolt_timer = 0.1f;
  FighterInput in = hold_still(f);
  in.fire = 1;
  std::vector<Knife> knives;
  std::vector<SimEvent> events;
  EXPECT_FALSE(step_local_player(f, 0, in, arena, MatchPhase::Active, 10, DT, knives, events));
  in.fire = 0;
  // The press came while the bolt was still moving. It must be forgotten and not saved up, so no
  // shot may follow once the bolt is ready and the trigger released.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(step_local_player(f, 0, in, arena, MatchPhase::Active, 11, DT, knives, events));

  // During the warmup the local step lets turning and swapping through but drops movement and
  // fire, the same split as in the room. Otherwise the client would show moves the room refuses.
  Fighter waiting;
  FighterInput turn = hold_still(waiting);
  turn.yaw = 1.0f;
  turn.fire = 1;
  turn.swap = 1;
  turn.move_forward = 1.0f;
  EXPECT_FALSE(step_local_player(waiting, 0, turn, arena, MatchPhase::Warmup, 3, DT, knives, events));
  EXPECT_FLOAT_EQ(waiting.yaw, 1.0f);
  EXPECT_TRUE(waiting.knife_out);
  EXPECT_EQ(waiting.feet, glm::vec3(0.0f));
  EXPECT_EQ(waiting.magazine, SPAWN_MAGAZINE);
}

TEST(DeathmatchLocal, AKnifeIntoANearWallIsNeverKeptButIsThrown) {
  world::Arena arena = open_arena();
  arena.boxes.push_back(box({-3.0f, 0.0f, -0.6f}, {3.0f, 3.0f, -0.5f}));
  Fighter f;
  f.knife_out = true;
  FighterInput in = hold_still(f);
  in.fire = 1;
  std::vector<Knife> knives;
  std::vector<SimEvent> events;
  step_local_player(f, 0, in, arena, MatchPhase::Active, 10, DT, knives, events);
  // The knife meets the wall in the step that throws it, so it never enters the list. The throw
  // event is still sent, and callers must not take an empty list to mean that nothing was thrown.
  EXPECT_TRUE(knives.empty());
  EXPECT_EQ(std::ranges::count_if(events, [](const SimEvent& e) { return std::holds_alternative<event::KnifeThrown>(e); }),
            1);
}

TEST(DeathmatchLocal, KnivesLeaveTheListWhenOldLowOrOutside) {
  world::Arena arena = open_arena(40.0f);
  struct Case {
    Knife knife;
    bool kept;
  };
  // The limits are crossed during the step: at speed 10, going from -0.99 to below -1 takes 0.001
  // s, and so does passing 45, which is 5 beyond the arena's edge at 40. At z = -44 the knife is
  // still inside and is kept.
  for (const Case& c : {Case{Knife{0, 1, {0, 5, 0}, {1, 0, 0}, 1.0f}, true}, Case{Knife{0, 1, {0, 5, 0}, {1, 0, 0}, 1.1f}, false},
                        Case{Knife{0, 1, {0, -0.99f, 0}, {0, -10, 0}, 0.0f}, false},
                        Case{Knife{0, 1, {44.99f, 5, 0}, {10, 0, 0}, 0.0f}, false},
                        Case{Knife{0, 1, {0, 5, -44.0f}, {0, 0, -10}, 0.0f}, true}}) {
    Knife k = c.knife;
    EXPECT_EQ(advance_throw(k, arena, DT), c.kept) << c.knife.position.x << " " << c.knife.position.y;
  }
}

}  // namespace
}  // namespace simulation::deathmatch
