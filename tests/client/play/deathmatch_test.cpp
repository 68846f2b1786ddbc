#include <gtest/gtest.h>

#include "client/play/deathmatch.h"
#include "fixture.h"

namespace {

TEST(OfflineDeathmatch, SeatsTheLocalPlayerAndBotsAndRunsWithTheMenuOpen) {
  TickFixture f;
  f.settings.map = MapId::GrandCourtyard;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  f.controls.deathmatch = play::start_local_deathmatch(f.arena, MapId::GrandCourtyard, play::LOCAL_DEATHMATCH_BOTS);
  play::LocalDeathmatch& dm = *f.controls.deathmatch;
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
  if (dm.sim.player(dm.local_slot).fighter.health > 0)
    EXPECT_LT(glm::distance(glm::vec2(before.x, before.z),
                            glm::vec2(dm.sim.player(dm.local_slot).fighter.feet.x, dm.sim.player(dm.local_slot).fighter.feet.z)),
              0.05f);
}

// Offline, bots are named by seat with two digits, and each frag notes where the fatal shot came from
// and who the local player's rival is.
TEST(OfflineDeathmatch, BotNamesDeathOriginsAndRival) {
  const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  const std::unique_ptr<play::LocalDeathmatch> dm = play::start_local_deathmatch(arena, MapId::GrandCourtyard, 3);
  ASSERT_EQ(dm->local_slot, 0u);
  EXPECT_EQ(dm->names[1], "BOT 01");
  EXPECT_EQ(play::bot_name(12), "BOT 12");
  EXPECT_EQ(dm->death_origins.size(), dm->sim.players.size());
  EXPECT_FALSE(dm->rival);

  simulation::Fighter& killer = dm->sim.player(2).fighter;
  killer.last_shot_from = glm::vec3(0.0f);
  killer.feet = glm::vec3(3.0f, 0.0f, 4.0f);
  killer.crouched = true;
  dm->sim.frags = {{2, 0, false, false}};
  play::note_frags(*dm);
  EXPECT_EQ(dm->rival, 2u) << "the local player's killer";
  ASSERT_TRUE(dm->death_origins[0]);
  EXPECT_EQ(*dm->death_origins[0], simulation::eye_point(killer)) << "no shot yet: the killer's eye";

  dm->sim.player(0).fighter.last_shot_from = glm::vec3(1.0f, 2.0f, 3.0f);
  dm->sim.frags = {{0, 3, true, false}, {1, 2, false, true}};
  play::note_frags(*dm);
  EXPECT_EQ(dm->rival, 3u) << "the local player's victim";
  EXPECT_EQ(*dm->death_origins[3], glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(dm->death_origins[2]) << "frags between bots note their origin too";
}

}  // namespace
