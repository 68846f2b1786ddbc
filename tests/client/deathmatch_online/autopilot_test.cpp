// An online autopilot never builds its navigation on the frame's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/deathmatch_online/online.h"
#include "game/maps/assembly.h"

namespace {

using namespace std::chrono_literals;

TEST(OnlineAutopilot, TheGraphIsBuiltOnAWorkerAndThePlayerDrivesUntilItIsReady) {
  const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  deathmatch_online::DeathmatchPlay play;
  play.online.emplace();  // a connection that never hears anything
  play.sim = simulation::deathmatch::DeathmatchSim::create(MapId::GrandCourtyard);
  play.local_slot = *play.sim.join(arena);
  play.active = true;
  deathmatch_online::enable_autopilot(play);

  const float player_yaw = 123.0f;  // no answer of the autopilot looks there
  simulation::FighterInput input;
  input.yaw = player_yaw;
  deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);
  deathmatch_online::prepare_autopilot(play, arena);
  EXPECT_EQ(input.yaw, player_yaw) << "the first step waited for the graph";
  EXPECT_FALSE(play.nav);

  // Once the worker is done the autopilot drives (generous bound for a loaded machine).
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (input.yaw == player_yaw && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
    input = simulation::FighterInput{};
    input.yaw = player_yaw;
    deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);
    deathmatch_online::prepare_autopilot(play, arena);
  }
  EXPECT_NE(input.yaw, player_yaw);
}

}  // namespace
