#include <gtest/gtest.h>

#include "server/dedicated_server/room_loop.h"
#include "server/room_log/room_log.h"

namespace {

using dedicated_server::RoomLoop;
using network::SeatEvent;

RoomLoop loop_on(std::uint8_t pyramid, std::uint8_t floor, MapId map = MapId::Courtyard) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = {pyramid, floor, 1};
  plan.map = map;
  testing::internal::CaptureStdout();
  RoomLoop loop = dedicated_server::open_room(plan);
  room_log::flush();  // the room's lines are written by the log thread
  testing::internal::GetCapturedStdout();
  return loop;
}

// A seated client without the network round trip.
void seat(RoomLoop& loop, std::uint64_t seat_number) {
  network::RoomPeer peer;
  peer.addr = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(40000 + seat_number))).front();
  peer.token = network::session_token();
  peer.seat = seat_number;
  peer.confirmed = true;
  peer.account = network::Named{};
  loop.room.peers.push_back(peer);
}

SeatEvent event(SeatEvent::Kind kind, std::uint64_t seat_number) {
  SeatEvent e;
  e.kind = kind;
  e.seat = seat_number;
  return e;
}

TEST(RoomLoop, StepScheduleCatchesUpAtMostTwelveSteps) {
  RoomLoop loop = loop_on(3, 0);
  const network::Instant now = network::monotonic_now();
  loop.next_step_at = network::add_seconds(now, -0.050);
  const network::Instant due = loop.next_step_at;
  dedicated_server::turn(loop, now);
  EXPECT_EQ(loop.tick, 8u);
  EXPECT_NEAR(network::seconds_between(due, loop.next_step_at), 8 * 0.006944444, 1e-9);  // the schedule is kept
  loop.next_step_at = network::add_seconds(now, -0.100);
  dedicated_server::turn(loop, now);
  EXPECT_EQ(loop.tick, 20u);
  EXPECT_NEAR(network::seconds_between(now, loop.next_step_at), 0.006944444, 1e-9);
}

TEST(RoomLoop, InputQueueKeepsTheNewestSixteen) {
  RoomLoop loop = loop_on(3, 0);
  seat(loop, 0);
  for (std::uint64_t i = 1; i <= 20; ++i) {
    SeatEvent input = event(SeatEvent::Kind::Input, 0);
    input.input.seq = i;
    dedicated_server::apply_event(loop, input);
  }
  EXPECT_EQ(loop.seats[0].buffer.count, 16u);
  EXPECT_EQ(loop.seats[0].buffer.ring[loop.seats[0].buffer.head]->packet.seq, 5u);
  // Events of the wrong seats are dropped by the filter.
  SeatEvent stray = event(SeatEvent::Kind::Input, 2);
  dedicated_server::apply_event(loop, stray);
  EXPECT_EQ(loop.seats[0].buffer.count, 16u);
}

TEST(RoomLoop, ForfeitAndUnrankedPlay) {
  RoomLoop ranked = loop_on(0, 1);
  seat(ranked, 0);
  seat(ranked, 1);
  ranked.sim.phase = simulation::MatchPhase::Active;
  ranked.sim.scores = {2, 1};
  ranked.room.peers.erase(ranked.room.peers.begin());
  testing::internal::CaptureStdout();
  dedicated_server::apply_event(ranked, event(SeatEvent::Kind::Left, 0));
  room_log::flush();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Player 1 forfeits at 2-1"), std::string::npos) << printed;
  EXPECT_EQ(ranked.sim.phase, simulation::MatchPhase::MatchOver);
  EXPECT_TRUE(ranked.result_recorded);

  RoomLoop level = loop_on(0, 1);
  seat(level, 0);
  seat(level, 1);
  level.sim.phase = simulation::MatchPhase::Active;
  level.room.peers.erase(level.room.peers.begin());
  testing::internal::CaptureStdout();
  dedicated_server::apply_event(level, event(SeatEvent::Kind::Left, 0));
  room_log::flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("forfeits"), std::string::npos);
  EXPECT_TRUE(level.unranked);
  EXPECT_EQ(level.sim.phase, simulation::MatchPhase::Active);
}

TEST(RoomLoop, SnapshotsOnlyForConfirmedClients) {
  RoomLoop loop = loop_on(3, 0);
  for (int i = 0; i < 6; ++i) dedicated_server::step(loop);
  EXPECT_FALSE(loop.room.snapshot_tick);
  EXPECT_EQ(loop.tick, 6u);
  seat(loop, 0);
  for (int i = 0; i < 3; ++i) dedicated_server::step(loop);
  EXPECT_EQ(loop.room.snapshot_tick, 9u);
}

TEST(RoomLoop, AHumanSeatParksItsStandIn) {
  RoomLoop loop = loop_on(3, 0);
  testing::internal::CaptureStdout();
  loop.stand_in = stand_in::StandIn::from_config("http://127.0.0.1:9/decide", "room-test");
  testing::internal::GetCapturedStdout();
  seat(loop, 1);
  loop.sim.phase = simulation::MatchPhase::Active;
  dedicated_server::step(loop);  // the stand-in plays seat 0
  EXPECT_EQ(loop.stand_in.seats[0].state, stand_in::SeatState::Active);
  EXPECT_EQ(loop.stand_in.seats[1].state, stand_in::SeatState::NeverStarted);
  const std::uint64_t starts = loop.stand_in.starts;

  seat(loop, 0);
  dedicated_server::step(loop);
  EXPECT_EQ(loop.stand_in.seats[0].state, stand_in::SeatState::Parked);

  // Left again, the seat's bot starts afresh.
  std::erase_if(loop.room.peers, [](const network::RoomPeer& p) { return p.seat == 0; });
  dedicated_server::step(loop);
  EXPECT_EQ(loop.stand_in.seats[0].state, stand_in::SeatState::Active);
  EXPECT_EQ(loop.stand_in.starts, starts + 1);
}

}  // namespace
