/*
 * Runs an offline deathmatch through the shared tick fixture and checks what a hit on the local
 * fighter leaves behind. The first test starts a session, puts the duel record returned by
 * start_local_deathmatch in place of the fixture's own, and steps whole ticks, reading results
 * from that record and from the simulation held by the session. The second calls local_death_fall
 * directly on a bare fighter, with no session and no ticks.
 */
#include <gtest/gtest.h>

#include "client/play/deathmatch.h"
#include "client/play/session.h"
#include "fixture.h"

namespace {

TEST(OfflineDeathmatch, SeatsTheLocalPlayerAndBotsAndRunsWithTheMenuOpen) {
  TickFixture f;
  f.settings.map = MapId::GrandCourtyard;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  // The session has to be started first, because the lines below reach the match through
  // controls.deathmatch().
  play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
  f.sim = deathmatch_play::start_local_deathmatch(*f.controls.deathmatch(), f.arena, MapId::GrandCourtyard,
                                                 play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
  play::LocalDeathmatch& dm = *f.controls.deathmatch();
  ASSERT_GE(dm.sim.player_count(), 2u);
  EXPECT_LE(dm.sim.player_count(), 32u);
  EXPECT_EQ(dm.names[dm.local_slot], "YOU");
  f.run(144 * 6);  // past the warm-up
  EXPECT_EQ(dm.sim.phase, simulation::MatchPhase::Active);
  // The duel record shows the local player as fighter 0.
  EXPECT_EQ(f.sim.fighters[0].feet, dm.sim.player(dm.local_slot).fighter.feet);
  // With the menu open the match goes on and the local fighter stands still.
  f.view.menu_open = true;
  const std::uint64_t tick = dm.sim.tick;
  f.controls.frame_input.move_forward = 1.0f;
  const glm::vec3 before = dm.sim.player(dm.local_slot).fighter.feet;
  f.run(144);
  EXPECT_EQ(dm.sim.tick, tick + 144);
  // The bots play on during these ticks, so the local fighter may be dead by now; standing still
  // is only checked while it has health left. The distance uses x and z alone, so a change in
  // height does not count.
  if (dm.sim.player(dm.local_slot).fighter.health > 0) {
    EXPECT_LT(glm::distance(glm::vec2(before.x, before.z),
                            glm::vec2(dm.sim.player(dm.local_slot).fighter.feet.x, dm.sim.player(dm.local_slot).fighter.feet.z)),
              0.05f);
  }
}

// A deathmatch hit on the local fighter: only a fatal one makes it fall, away from where the hit came from.
TEST(DeathmatchFall, AFatalHitOnTheLocalFighterMakesItFallAwayFromTheOrigin) {
  struct Case {
    const char* name;
    std::uint16_t health;
    bool head;
    bool falls;
  };
  const Case cases[] = {
      {"survived", 40, false, false},
      {"killed in the body", 0, false, true},
      {"killed by a headshot", 0, true, true},
  };
  const glm::vec3 origin(10.0f, 2.0f, -4.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    simulation::Fighter local;
    local.feet = glm::vec3(1.0f, 0.5f, 3.0f);
    local.health = k.health;
    actors::death::FighterDeath reaction;
    play::local_death_fall(reaction, local, origin, k.head);
    EXPECT_EQ(reaction.pending(), k.falls);
    if (!k.falls) {
      // A survivor's reaction must still equal a new one, so not even part of the hit may be
      // written.
      EXPECT_EQ(reaction, actors::death::FighterDeath{});
      continue;
    }
    // The expected point lies 1.2 above the feet: 0.5 + 1.2 = 1.7. The direction is then (1, 1.7,
    // 3) - (10, 2, -4) = (-9, -0.3, 7), which is not normalised.
    const glm::vec3 chest(1.0f, 1.7f, 3.0f);
    EXPECT_EQ(reaction.reaction.head_hit, k.head ? 1 : 0);
    EXPECT_EQ(reaction.hit.state, k.head ? 1 : 0);
    EXPECT_EQ(reaction.hit.origin, origin);
    EXPECT_EQ(reaction.hit.point, chest);
    EXPECT_EQ(reaction.hit.victim, local.feet);
    EXPECT_EQ(reaction.reaction.direction, chest - origin);
  }
}

}  // namespace
