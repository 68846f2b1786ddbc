#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "server/deathmatch_room/room.h"

namespace deathmatch_room {
namespace {

// A hash of everything a tick changes: every fighter's body, health and scores.
std::uint64_t state_hash(const DeathmatchSim& sim) {
  std::uint64_t h = 1469598103934665603ULL;
  auto add = [&](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ULL;
  };
  add(&sim.tick, sizeof sim.tick);
  for (const auto& p : sim.players) {
    if (!p) continue;
    add(&p->fighter.feet, sizeof p->fighter.feet);
    add(&p->fighter.yaw, sizeof p->fighter.yaw);
    add(&p->fighter.health, sizeof p->fighter.health);
    add(&p->kills, sizeof p->kills);
    add(&p->deaths, sizeof p->deaths);
  }
  return h;
}

TEST(DeathmatchMatch, ThirtyTwoBotsPlayToMatchOverAndRestartOnEachMap) {
  for (const MapId map : {MapId::GrandCourtyard, MapId::Breakwater}) {
    DeathmatchRoom room = make_room(map, 32);
    fill_with_bots(room);
    ASSERT_EQ(room.sim.player_count(), 32u);
    bool over = false;
    bool restarted = false;
    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < 144ull * 700 && !restarted; ++i) {
      tick(room);
      if (room.sim.phase == simulation::MatchPhase::MatchOver) over = true;
      if (over && room.sim.phase == simulation::MatchPhase::Warmup) restarted = true;
    }
    EXPECT_TRUE(over) << maps::slug(map);
    EXPECT_TRUE(restarted) << maps::slug(map);
    EXPECT_EQ(room.sim.player_count(), 32u);
    EXPECT_TRUE(room.feed.empty());
    std::printf("%s: to restart in %lld ms\n", std::string(maps::slug(map)).c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
  }
}

TEST(DeathmatchMatch, TheSameRoomPlaysTheSameMatchTickForTick) {
  DeathmatchRoom a = make_room(MapId::Breakwater, 32);
  DeathmatchRoom b = make_room(MapId::Breakwater, 32);
  fill_with_bots(a);
  fill_with_bots(b);
  std::uint64_t frags = 0;
  for (int i = 0; i < 144 * 25; ++i) {
    tick(a);
    tick(b);
    ASSERT_EQ(state_hash(a.sim), state_hash(b.sim)) << "tick " << a.sim.tick;
    frags += a.sim.frags.size();
  }
  EXPECT_GT(frags, 0u);  // the bots fight
}

}  // namespace
}  // namespace deathmatch_room
