/*
 * Checks the rules of the four-seat room directly on its state, without clients. Events go in
 * through apply_event, play_tick advances the match, and the human flags decide which seats are
 * left to bots; several tests set those flags, the phase and the scores by hand to reach a
 * situation at once. Only the last test opens a whole server, to check its banner and how a late
 * pass catches up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "server/human_drone/room.h"
#include "server/room_log/room_log.h"

namespace {

using human_drone::Room;
using network::SeatEvent;
using simulation::MatchPhase;

SeatEvent event(SeatEvent::Kind kind, std::uint64_t seat) {
  SeatEvent e;
  e.kind = kind;
  e.seat = seat;
  return e;
}

// A newcomer's view is forced to what the seat's fighter already sees, rounded to four decimals
// (1.234567 becomes 1.2346), so taking over does not swing the aim.
TEST(HumanDroneRoom, JoiningSeatsTakeTheFightersView) {
  Room room = Room::create(MapId::Courtyard);
  room.tick = 500;
  room.sim.fighters[1].yaw = 1.234567f;
  room.sim.fighters[1].pitch = -0.0312345f;
  human_drone::apply_event(room, event(SeatEvent::Kind::Joined, 1), 1);
  ASSERT_TRUE(room.inputs[1].forced_view);
  EXPECT_FLOAT_EQ(room.inputs[1].forced_view->yaw, 1.2346f);
  EXPECT_FLOAT_EQ(room.inputs[1].forced_view->pitch, -0.0312f);
  // The forced view is stamped with the tick after the current one: 500 + 1.
  EXPECT_EQ(room.inputs[1].forced_view->tick, 501u);
  // The last input is given the same look, so it agrees with the forced view before the first
  // packet arrives.
  EXPECT_FLOAT_EQ(room.inputs[1].last.look[0], 1.2346f);
  EXPECT_TRUE(room.human[1]);
  // 13 is binary 1101: the clear bit is seat 1, where the human now sits.
  EXPECT_EQ(human_drone::ai_mask(room), 13);
  // A pilot seat looks where its side's drone looks, level.
  room.sim.drones[1].yaw = 0.5f;
  // Seat 3 belongs to drone 1, so its yaw comes from that drone and not from a fighter.
  human_drone::apply_event(room, event(SeatEvent::Kind::PilotJoined, 3), 2);
  EXPECT_FLOAT_EQ(room.inputs[3].forced_view->yaw, 0.5f);
  EXPECT_FLOAT_EQ(room.inputs[3].forced_view->pitch, 0.0f);
  // The 17th queued input drops the oldest.
  for (std::uint64_t i = 1; i <= 17; ++i) {
    SeatEvent input = event(SeatEvent::Kind::Input, 1);
    input.input.seq = i;
    human_drone::apply_event(room, input, 2);
  }
  EXPECT_EQ(room.inputs[1].count, 16u);
  // Inputs 1 to 17 went in, so 2 is now the oldest.
  EXPECT_EQ(room.inputs[1].ring[room.inputs[1].head]->packet.seq, 2u);
  // Map picks and pilot inputs change nothing here.
  const InputBuffer before = room.inputs[3];
  human_drone::apply_event(room, event(SeatEvent::Kind::PilotInput, 3), 2);
  EXPECT_EQ(room.inputs[3].count, before.count);
}

TEST(HumanDroneRoom, AiMaskFollowsTheHumans) {
  Room room = Room::create(MapId::Courtyard);
  // With no human at all the mask is 0, not 15: bots are reported only once somebody plays.
  EXPECT_EQ(human_drone::ai_mask(room), 0);
  room.human[0] = true;
  EXPECT_EQ(human_drone::ai_mask(room), 14);
  room.human[2] = true;
  EXPECT_EQ(human_drone::ai_mask(room), 10);
}

TEST(HumanDroneRoom, LastLeaveRebuildsKeepingTickAndBots) {
  Room room = Room::create(MapId::Switchyard);
  testing::internal::CaptureStdout();
  room.stand_in = stand_in::StandIn::from_config("http://127.0.0.1:9/decide", "room-test");
  testing::internal::GetCapturedStdout();
  room.tick = 777;
  room.human[0] = true;
  room.sim.scores = {2, 1};
  room.sim.phase = MatchPhase::Active;
  // A pilot leaving last rebuilds nothing; a player leaving last does.
  human_drone::apply_event(room, event(SeatEvent::Kind::PilotLeft, 2), 0);
  EXPECT_EQ(room.sim.scores[0], 2);
  human_drone::apply_event(room, event(SeatEvent::Kind::Left, 0), 0);
  EXPECT_EQ(room.tick, 777u);
  EXPECT_EQ(room.sim.scores[0] + room.sim.scores[1], 0);
  EXPECT_EQ(room.sim.map, MapId::Switchyard);
  EXPECT_FALSE(room.human[0]);
  EXPECT_TRUE(room.stand_in.endpoint);
  // A leave while others stay rebuilds nothing.
  room.sim.scores = {1, 0};
  human_drone::apply_event(room, event(SeatEvent::Kind::Left, 1), 1);
  EXPECT_EQ(room.sim.scores[0], 1);
}

TEST(HumanDroneRoom, MatchOverWaitsForEveryHumanOrEightSeconds) {
  for (const bool both_ready : {true, false}) {
    Room room = Room::create(MapId::Courtyard);
    // One human plays as a sniper and one as a pilot, so the wait has to count both kinds of seat.
    room.human[0] = room.human[2] = true;
    room.sim.phase = MatchPhase::MatchOver;
    room.sim.timer = 0.0f;
    room.sim.scores = {3, 1};
    if (both_ready) {
      room.ready[0] = true;
      human_drone::play_tick(room);
      // One of two humans being ready is not enough; the match must still be over after this tick.
      EXPECT_EQ(room.sim.phase, MatchPhase::MatchOver);
      room.ready[2] = true;
      human_drone::play_tick(room);
      EXPECT_NE(room.sim.phase, MatchPhase::MatchOver);
    } else {
      int ticks = 0;
      // The limit ends the loop if the phase never changes, so that the test fails on the count
      // and does not hang.
      while (room.sim.phase == MatchPhase::MatchOver && ticks < 2000) {
        human_drone::play_tick(room);
        ++ticks;
      }
      // 8 s at 144 ticks a second is 1152; adding float steps can move the crossing by one tick.
      EXPECT_NEAR(ticks, 1152, 1);  // the first tick after the timer passes 8 s (float steps)
    }
    // Both ways out lead to a fresh match: scores back to zero and nobody marked ready, so an old
    // ready cannot end the next wait.
    EXPECT_EQ(room.sim.scores[0] + room.sim.scores[1], 0);
    EXPECT_EQ(room.ready, (std::array<bool, 4>{}));
  }
}

TEST(HumanDroneRoom, PilotSeatSteersItsDroneWithoutJumping) {
  // The jump press never reaches the pilot slot; the held jump (bit 2) is its third held flag and climbs.
  struct Case {
    const char* name;
    std::uint8_t buttons;
    std::uint64_t jump_presses;
    std::uint8_t ascend;
  };
  const Case cases[] = {
      {"jump pressed, not held", 0, 3, 0},
      {"jump held", network::BUTTON_JUMP, 0, 1},
      {"crouch and jump held", network::BUTTON_JUMP | network::BUTTON_CROUCH, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Room room = Room::create(MapId::Courtyard);
    room.human[2] = true;
    room.sim.phase = MatchPhase::Active;
    room.sim.timer = 90.0f;
    // Taken before any tick, as the climb is measured against it.
    const float height = room.sim.drones[0].position.y;
    network::InputPacket packet;
    packet.seq = 1;
    packet.movement = {0.5f, 1.0f};
    packet.jump = c.jump_presses;
    packet.buttons = c.buttons;
    input_buffer::push(room.inputs[2], packet, 0);
    human_drone::play_tick(room);
    ASSERT_TRUE(room.sim.pilot_moves[0]);
    // Seat 3 has no human, so side B's drone gets no pilot move.
    EXPECT_FALSE(room.sim.pilot_moves[1]);
    EXPECT_FLOAT_EQ(room.sim.pilot_moves[0]->move_forward, 1.0f);
    EXPECT_EQ(room.sim.pilot_moves[0]->jump, 0);
    EXPECT_EQ(room.sim.pilot_moves[0]->ascend, c.ascend);
    EXPECT_EQ(room.sim.pilot_moves[0]->crouch, (c.buttons & network::BUTTON_CROUCH) != 0 ? 1 : 0);
    EXPECT_EQ(room.history.count, 1u);
    // The held flags stay with the link's held input while no new packet comes.
    for (int i = 0; i < 40; ++i) {
      // The test moves the tick on itself, so that each call plays a new one.
      ++room.tick;
      human_drone::play_tick(room);
    }
    // Crouch cancels the climb: in the third case both flags reach the pilot move, yet the drone
    // must not rise.
    const bool climbs = c.ascend != 0 && (c.buttons & network::BUTTON_CROUCH) == 0;
    if (climbs) {
      EXPECT_GT(room.sim.drones[0].position.y, height + 0.1f);
    } else {
      // The drone may sink but not rise; the small margin is for float error.
      EXPECT_LE(room.sim.drones[0].position.y, height + 1e-4f);
    }
  }
}

TEST(HumanDroneRoom, EmptyRoomHoldsWarmupAndAPassCatchesUpTwelveTicks) {
  testing::internal::CaptureStdout();
  human_drone::Server server = human_drone::open_server("127.0.0.1:0", MapId::Courtyard);
  room_log::flush();
  const std::string banner = testing::internal::GetCapturedStdout();
  EXPECT_NE(banner.find("/ COURTYARD / open seats are AI until a human sits"), std::string::npos) << banner;
  // This line depends on the environment: neither of the two variables may be set where the test
  // runs.
  EXPECT_NE(banner.find("Drone commander: scripted policy (DASK_BROKER_URL / DASK_BROKER_SECRET not set)"),
            std::string::npos);
  // An active match is forced on an empty room, and the pass must put it back to warmup.
  server.state.sim.phase = MatchPhase::Active;
  const std::uint64_t map_clock = server.state.sim.tick;
  const network::Instant now = network::monotonic_now();
  // 100 ms is 14.4 ticks, so 15 are due; the pass plays twelve, drops the rest and sets the next
  // tick one step after now.
  server.next_tick = network::add_seconds(now, -0.100);
  human_drone::pass(server, now);
  EXPECT_EQ(server.state.tick, 12u);
  // The simulation's own clock advances with the room's, even though nobody plays.
  EXPECT_EQ(server.state.sim.tick, map_clock + 12);
  EXPECT_EQ(server.state.sim.phase, MatchPhase::Warmup);
  EXPECT_NEAR(network::seconds_between(now, server.next_tick), 0.006944444, 1e-9);
}

}  // namespace
