#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/deathmatch_online/online.h"
#include "client/play/session.h"
#include "client/play/deathmatch.h"
#include "fixture.h"
#include "server/dedicated_server/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client tick set up as a `--deathmatch-connect` or `--hunt-connect` start does it.
void join(TickFixture& f, const std::string& address, bool hunt) {
  play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
  const auto failed = deathmatch_online::join_room(*f.controls.deathmatch(), address, "loopback", 1, hunt);
  ASSERT_FALSE(failed) << failed->message();
  f.view.menu_open = false;
}

// Runs the client at its real pace until `done` holds or `limit` passes; false on the limit.
template <class Done>
bool run_until(TickFixture& f, float limit, Done done) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    const float t = std::chrono::duration<float>(Clock::now() - start).count();
    if (t > limit) return false;
    if (done()) return true;
    f.now = t;
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
    std::this_thread::sleep_for(std::chrono::microseconds(6944));
  }
}

TEST(OnlineDeathmatch, PlaysInARealDeathmatchRoom) {
  VantorProcess room({"--server", ANY_LOOPBACK_PORT, "--mode", "deathmatch", "--bots", "5"});
  const std::uint16_t port = room.wait_for_port("Vantor deathmatch on ", std::chrono::seconds(20));
  ASSERT_NE(port, 0) << room.out_text << "\n" << room.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);

  TickFixture f;
  join(f, address, false);
  play::LocalDeathmatch& d = *f.controls.deathmatch();
  // Welcomed, then the first states with the others on the board.
  ASSERT_TRUE(run_until(f, 20.0f, [&] { return d.active && d.online->predicted && d.names.size() > 1; })) << f.controls.status_line;
  EXPECT_EQ(f.settings.map, d.sim.map);
  EXPECT_NE(d.names[d.local_slot], "");

  // Walk and fire for a few seconds: the room acknowledges the inputs and the others are drawn.
  const std::uint64_t seq_before = d.online->packet.seq;
  std::uint64_t steps = 0;
  std::size_t most_history = 0;
  std::size_t most_seen = 0;
  ASSERT_FALSE(run_until(f, 4.0f, [&] {
    simulation::FighterInput& in = f.controls.frame_input;
    in.move_forward = 1.0f;
    in.yaw = play::wrap_angle(in.yaw + 0.003f);
    in.fire = steps % 200 == 0 ? 1 : 0;
    ++steps;
    most_history = std::max(most_history, d.online->history.size());
    std::size_t seen = 0;
    for (std::size_t seat = 0; seat < d.sim.players.size(); ++seat)
      if (seat != d.local_slot && deathmatch_online::fighter_view(d, seat)) ++seen;
    most_seen = std::max(most_seen, seen);
    return !f.controls.deathmatch();
  })) << f.controls.status_line;
  EXPECT_EQ(d.online->packet.seq, seq_before + steps);
  EXPECT_GT(d.online->packet.fire, 0u);
  EXPECT_LT(most_history, 144u);  // acknowledged well within a second
  EXPECT_GE(most_seen, 1u);
  EXPECT_EQ(d.online->client.status, "connected");
  // The duel record shows the local fighter as predicted.
  EXPECT_EQ(f.sim.fighters[0].feet, d.online->predicted->feet);

  // Leaving says goodbye: the room frees the seat at once.
  play::start_session(f.controls, play::OfflineDuelSession{});
  room.out_text.clear();
  EXPECT_TRUE(room.wait_for_output("left", std::chrono::seconds(10))) << room.out_text << "\n" << room.ending();

  // A hunter welcomed by a deathmatch room refuses it.
  TickFixture hunter;
  join(hunter, address, true);
  ASSERT_TRUE(run_until(hunter, 20.0f, [&] { return !hunter.controls.deathmatch(); }));
  EXPECT_EQ(hunter.controls.status_line, "NOT A HUNT ROOM");
}

TEST(OnlineDeathmatch, AHuntRoomRefusesADeathmatchClientAndWelcomesAHunter) {
  VantorProcess room({"--server", ANY_LOOPBACK_PORT, "--mode", "hunt"});
  const std::uint16_t port = room.wait_for_port("Vantor Hunt on ", std::chrono::seconds(20));
  ASSERT_NE(port, 0) << room.out_text << "\n" << room.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);

  TickFixture refused;
  join(refused, address, false);
  ASSERT_TRUE(run_until(refused, 20.0f, [&] { return !refused.controls.deathmatch(); }));
  // The room turns away a Hello without the hunt before any Welcome.
  EXPECT_EQ(refused.controls.status_line, "THAT IS A HUNT ROOM");

  TickFixture hunter;
  join(hunter, address, true);
  play::LocalDeathmatch& d = *hunter.controls.deathmatch();
  ASSERT_TRUE(run_until(hunter, 20.0f, [&] { return d.active && d.online->predicted && d.hunt; })) << hunter.controls.status_line;
  EXPECT_EQ(d.sim.map, MapId::LanternWilds);
  EXPECT_EQ(d.sim.respawn_delay, deathmatch_online::HUNT_RESPAWN_SECONDS);
  EXPECT_EQ(hunter.settings.map, MapId::LanternWilds);
}

TEST(OnlineDeathmatch, ARoomThatNeverAnswersIsGivenUpWithOneLine) {
  // A bound socket that never answers stands for a room that is not there.
  auto silent = network::open_udp("127.0.0.1:0");
  ASSERT_TRUE(network::ok(silent));
  const std::uint16_t port = std::get<0>(network::local_address(std::get<0>(silent))).port();
  TickFixture f;
  join(f, "127.0.0.1:" + std::to_string(port), false);
  f.controls.deathmatch()->online->client.last_heard = network::add_seconds(network::monotonic_now(), -11.0);
  f.run();
  EXPECT_FALSE(f.controls.deathmatch());
  EXPECT_EQ(f.controls.status_line, "TIMED OUT");
}

}  // namespace

namespace {

TEST(OnlineDeathmatch, TheRoomLaunchJoinsOrSaysWhyNot) {
  TickFixture f;
  f.view.menu_open = true;
  const auto refused = play::join_room_match(f.controls, f.view, f.settings, "no-such-host.invalid:7850", false);
  EXPECT_EQ(refused, "COULD NOT REACH THE DEATHMATCH ROOM");
  EXPECT_FALSE(f.controls.deathmatch());
  EXPECT_TRUE(f.view.menu_open);

  auto silent = network::open_udp("127.0.0.1:0");
  ASSERT_TRUE(network::ok(silent));
  const std::uint16_t port = std::get<0>(network::local_address(std::get<0>(silent))).port();
  f.settings.deathmatch_autopilot = true;
  EXPECT_FALSE(play::join_room_match(f.controls, f.view, f.settings, "127.0.0.1:" + std::to_string(port), true));
  ASSERT_TRUE(f.controls.deathmatch());
  EXPECT_TRUE(f.controls.deathmatch()->online->client.hunt);
  EXPECT_TRUE(f.controls.deathmatch()->autopilot);
  EXPECT_FALSE(f.view.menu_open);
}

}  // namespace
