#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "fixture.h"
#include "server/dedicated_server/process.h"

namespace {

using Clock = std::chrono::steady_clock;

network::RoomClient join(const std::string& address, bool spectator) {
  auto joined = spectator ? network::connect(address, 0, "", "", "", "", "loopback-watch-secret", true)
                          : network::connect_default(address, 2, "", "");
  if (!network::ok(joined)) ADD_FAILURE() << std::get<network::NetError>(joined).message();
  return std::move(std::get<network::RoomClient>(joined));
}

// A player and a spectator against a real room on loopback for a few seconds of real time.
TEST(OnlineTick, PlaysAgainstARealRoomAndTheSpectatorSendsNothing) {
  ::setenv("SPECTATOR_SECRET", "loopback-watch-secret", 1);
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = server.wait_for_port("listening on ", std::chrono::seconds(20));
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);

  TickFixture player;
  play::take_room(player.controls, join(address, false));
  TickFixture watcher;
  play::start_session(watcher.controls, play::SpectatorSession{});
  watcher.controls.watch()->address = address;
  watcher.controls.watch()->spectator_key = "loopback-watch-secret";

  const Clock::time_point start = Clock::now();
  const auto seconds = [&] { return std::chrono::duration<float>(Clock::now() - start).count(); };
  std::uint64_t player_steps = 0;
  std::size_t most_pending = 0;
  bool saw_active = false;
  float last_fire = 0.0f;
  // Walk and turn, fire now and then, then stand still so the room's word on the position settles.
  while (seconds() < 7.0f) {
    const float t = seconds();
    simulation::FighterInput& in = player.controls.frame_input;
    in.move_forward = t < 3.0f ? 1.0f : 0.0f;
    in.move_right = t < 3.0f ? 0.4f : 0.0f;
    if (t > 1.0f && t < 3.0f) in.yaw = play::wrap_angle(in.yaw + 0.004f);
    if (t - last_fire > 0.7f && t < 5.0f) {
      in.fire = 1;
      last_fire = t;
    }
    player.now = watcher.now = t;
    play::TickContext pc = player.context();
    play::pump_room(pc);
    play::run_tick(pc);
    ++player_steps;
    play::TickContext wc = watcher.context();
    play::pump_room(wc);
    play::run_tick(wc);
    ASSERT_TRUE(player.controls.room()) << "the player lost the room: " << player.controls.status_line;
    most_pending = std::max(most_pending, player.controls.pending_inputs.size());
    saw_active = saw_active || player.sim.phase == simulation::MatchPhase::Active;
    std::this_thread::sleep_for(std::chrono::microseconds(6944));
  }
  EXPECT_TRUE(player.controls.snapshot_applied);
  EXPECT_TRUE(saw_active) << "the stand-in never took the other seat";
  // One packet per step, and the room acknowledges them: the ring stays short of its cap.
  EXPECT_EQ(player.controls.outgoing_input.seq, player_steps);
  EXPECT_LE(most_pending, PENDING_INPUT_LIMIT);
  EXPECT_LT(player.controls.pending_inputs.size(), 144u);
  EXPECT_GT(player.controls.outgoing_input.fire, 0u);

  // The spectator watched without a seat and never sent an input.
  ASSERT_TRUE(watcher.controls.room());
  EXPECT_TRUE(watcher.controls.snapshot_applied);
  EXPECT_EQ(watcher.controls.outgoing_input.seq, 0u);
  EXPECT_TRUE(watcher.controls.pending_inputs.empty());

  // Standing still, the predicted fighter is where the room says it is (the spectator's unpredicted view).
  const std::uint64_t seat = *player.controls.room()->my_seat;
  const simulation::Fighter& mine = player.sim.fighters[seat];
  const simulation::Fighter& seen = watcher.sim.fighters[seat];
  if (mine.health > 0 && seen.health > 0 && !seen.hidden) { EXPECT_LT(glm::distance(mine.feet, seen.feet), 0.1f); }

  // Leaving says goodbye: the room is empty at once.
  play::drop_room(player.controls);
  play::drop_room(watcher.controls);
  VantorProcess status({"--status", address});
  ASSERT_EQ(status.wait_exit(std::chrono::seconds(10)), 0) << "\n" << status.ending();
  EXPECT_NE(status.out_text.find(": 0/2 players"), std::string::npos) << status.out_text;
}

}  // namespace
