/*
 * Builds a match with two of four slots taken and checks that the board gets one row for each, in
 * slot order, with the counters copied and the name left empty.
 */
#include <gtest/gtest.h>

#include "game/rooms/board.h"

namespace rooms {
namespace {

TEST(BoardRows, OneRowPerTakenSlotWithItsCountersAndNoName) {
  simulation::deathmatch::DeathmatchSim sim = simulation::deathmatch::DeathmatchSim::create(MapId::GrandCourtyard);
  // The new slots start empty; filling 1 and 3 leaves gaps, which shows that a seat is the slot's
  // index and not the row's.
  sim.players.resize(4);
  sim.players[1] = simulation::deathmatch::DeathmatchPlayer{};
  sim.players[3] = simulation::deathmatch::DeathmatchPlayer{};
  auto& p = *sim.players[3];
  p.kills = 7;
  p.deaths = 2;
  p.last_kill_tick = 991;
  p.shots_fired = 30;
  p.hits = 12;
  p.headshots = 4;
  p.best_streak = 5;
  const auto rows = board_rows(sim);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].seat, 1);
  EXPECT_EQ(rows[0].frags, 0);
  const auto& r = rows[1];
  EXPECT_EQ(r.seat, 3);
  EXPECT_EQ(r.frags, 7);
  EXPECT_EQ(r.deaths, 2);
  EXPECT_EQ(r.last_kill, 991u);
  EXPECT_EQ(r.shots, 30);
  EXPECT_EQ(r.hits, 12);
  EXPECT_EQ(r.headshots, 4);
  EXPECT_EQ(r.best_streak, 5);
  EXPECT_TRUE(r.name.empty());
}

}  // namespace
}  // namespace rooms
