#include <gtest/gtest.h>

#include "game/simulation/drones.h"
#include "server/dedicated_server/room_loop.h"
#include "server/room_log/room_log.h"

namespace {

using dedicated_server::RoomLoop;
using network::SeatEvent;

// Opens a real room on a free loopback port and swallows its opening lines. The room is returned
// with nobody seated and its tick at 0, which the exact tick numbers in the tests below rely on.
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
  // The peer goes into the list without a Joined event, so whatever the room does on that event
  // has not happened for this seat.
  network::RoomPeer peer;
  // Each seat gets its own port, 40000 plus its number, so no two peers share an address. std::get
  // throws if the address does not resolve, which ends the test at once.
  peer.addr = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(40000 + seat_number))).front();
  peer.token = network::session_token();
  peer.seat = seat_number;
  // Without this flag the seat would not count as a confirmed client, and the snapshot test below
  // would see no snapshot.
  peer.confirmed = true;
  peer.account = network::Named{};
  loop.room.peers.push_back(peer);
}

// Builds an event with its kind and seat only; the input and pilot parts keep their defaults
// unless a test fills them in, so a plain PilotInput stands for an untouched stick.
SeatEvent event(SeatEvent::Kind kind, std::uint64_t seat_number) {
  SeatEvent e;
  e.kind = kind;
  e.seat = seat_number;
  return e;
}

TEST(RoomLoop, StepScheduleCatchesUpAtMostTwelveSteps) {
  RoomLoop loop = loop_on(3, 0);
  const network::Instant now = network::monotonic_now();
  // At 6.944444 ms a step, 50 ms of delay is 7.2 steps. With the one due at the very start that
  // makes eight, below the limit, so all of them run.
  loop.next_step_at = network::add_seconds(now, -0.050);
  const network::Instant due = loop.next_step_at;
  dedicated_server::turn(loop, now);
  EXPECT_EQ(loop.tick, 8u);
  // The tolerance is tight on purpose: eight steps of exactly 1/144 s would already be off by
  // about 3.6 ns and fail here.
  EXPECT_NEAR(network::seconds_between(due, loop.next_step_at), 8 * 0.006944444, 1e-9);  // the schedule is kept
  // 100 ms late means 15 steps are due, but one turn runs twelve, taking the tick from 8 to 20.
  // The rest are dropped and the schedule restarts one step after now instead of staying behind.
  loop.next_step_at = network::add_seconds(now, -0.100);
  dedicated_server::turn(loop, now);
  EXPECT_EQ(loop.tick, 20u);
  EXPECT_NEAR(network::seconds_between(now, loop.next_step_at), 0.006944444, 1e-9);
}

// Twenty inputs go into a buffer of sixteen: 1 to 4 are pushed out and 5 is the oldest left, which
// is what the head points at.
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
  // The phase is set by hand because a leave is judged against a live match.
  ranked.sim.phase = simulation::MatchPhase::Active;
  // The leaver is ahead, which shows that leading does not save him from the forfeit: what counts
  // is that the score is no longer level.
  ranked.sim.scores = {2, 1};
  // The peer is removed before the event is applied, so the room sees the seat already empty when
  // it handles the leave. The first entry is seat 0, as it was seated first.
  ranked.room.peers.erase(ranked.room.peers.begin());
  testing::internal::CaptureStdout();
  dedicated_server::apply_event(ranked, event(SeatEvent::Kind::Left, 0));
  room_log::flush();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Player 1 forfeits at 2-1"), std::string::npos) << printed;
  EXPECT_EQ(ranked.sim.phase, simulation::MatchPhase::MatchOver);
  EXPECT_TRUE(ranked.result_recorded);

  // The same leave at 0-0 costs nobody the match: play goes on, but the room marks it unranked.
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
  // Six steps with nobody seated still advance the tick, yet no snapshot is made.
  for (int i = 0; i < 6; ++i) dedicated_server::step(loop);
  EXPECT_FALSE(loop.room.snapshot_tick);
  EXPECT_EQ(loop.tick, 6u);
  seat(loop, 0);
  for (int i = 0; i < 3; ++i) dedicated_server::step(loop);
  // The snapshot carries the tick just reached, 6 + 3 = 9; the steps taken before anyone sat are
  // counted too.
  EXPECT_EQ(loop.room.snapshot_tick, 9u);
}

TEST(RoomLoop, AHumanSeatParksItsStandIn) {
  RoomLoop loop = loop_on(3, 0);
  testing::internal::CaptureStdout();
  // The test looks only at the seat states and the start counter, so it does not matter whether
  // anything answers at this address.
  loop.stand_in = stand_in::StandIn::from_config("http://127.0.0.1:9/decide", "room-test");
  testing::internal::GetCapturedStdout();
  seat(loop, 1);
  loop.sim.phase = simulation::MatchPhase::Active;
  dedicated_server::step(loop);  // the stand-in plays seat 0
  EXPECT_EQ(loop.stand_in.seats[0].state, stand_in::SeatState::Active);
  EXPECT_EQ(loop.stand_in.seats[1].state, stand_in::SeatState::NeverStarted);
  // Kept to tell a fresh start from a resumed one: after the human has come and gone the counter
  // must be exactly one higher.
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

// A two-against-two ladder room on a flat open arena, both snipers seated (no stand-in shoots), the
// match live, pilot 3 (side A) flying with a still stick. `roofed` puts a roof over side A's drone.
RoomLoop pilot_room(bool roofed) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = {2, 0, 1};
  plan.four_seat_room = true;
  testing::internal::CaptureStdout();
  RoomLoop loop = dedicated_server::open_room(plan);
  // The arena is swapped after the room has opened, so the simulation has to be created again from
  // the new one; otherwise it would still stand on the map's own arena.
  loop.arena = world::Arena{};
  loop.arena.hx = loop.arena.hz = 40.0f;
  loop.arena.starts = {{{glm::vec3(0.0f, 0.0f, 15.0f)}, {glm::vec3(0.0f, 0.0f, -15.0f)}}};
  loop.arena.side_spawns = {glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(0.0f, 0.0f, -15.0f)};
  loop.sim = simulation::Simulation::create(loop.arena, false, loop.map, true);
  loop.sim.phase = simulation::MatchPhase::Active;
  loop.sim.timer = 90.0f;
  loop.sim.hold_actions = {true, true};  // no drone fire ends the round meanwhile
  if (roofed) {
    // The roof is placed from the drone's position, so this must come after the simulation is
    // created. It reaches 2 units to each side and its underside is 1 unit above the drone.
    const glm::vec3 at = loop.sim.drones[0].position;
    loop.arena.boxes.push_back({at + glm::vec3(-2.0f, 1.0f, -2.0f), at + glm::vec3(2.0f, 1.5f, 2.0f), false});
  }
  seat(loop, 0);
  seat(loop, 1);
  // Seat 2 is pilot 3 and flies drone 0. The join comes first, then one default input, so that the
  // pilot is in command when the room is handed to the test.
  dedicated_server::apply_event(loop, event(SeatEvent::Kind::Joined, 2));
  dedicated_server::apply_event(loop, event(SeatEvent::Kind::PilotInput, 2));
  room_log::flush();
  testing::internal::GetCapturedStdout();
  return loop;
}

// A landing starts only when both conditions hold: the drone is under a roof and the pilot was
// still flying it. Each case but the first breaks one of them.
TEST(RoomLoop, APilotLeavingADroneUnderShelterLandsIt) {
  struct Case {
    const char* name;
    bool roofed;
    std::uint8_t last_control_mode;  // 2: the pilot had handed the drone to the commander himself
    float landing;
  };
  const Case cases[] = {
      {"flying under a roof", true, 0, 1.5f},
      {"flying in the open", false, 0, 0.0f},
      {"handed over first", true, 2, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomLoop loop = pilot_room(c.roofed);
    SeatEvent input = event(SeatEvent::Kind::PilotInput, 2);
    // This is the pilot's last word before he leaves, and it decides whether the drone counts as
    // his at that moment.
    input.pilot.control_mode = c.last_control_mode;
    dedicated_server::apply_event(loop, input);
    testing::internal::CaptureStdout();
    dedicated_server::apply_event(loop, event(SeatEvent::Kind::Left, 2));
    room_log::flush();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Pilot 3 left"), std::string::npos);
    EXPECT_FLOAT_EQ(loop.sim.landing[0], c.landing);
    EXPECT_FALSE(loop.sim.pilot_commands[0]);
    // Side B's drone has no part in this and must stay as it was.
    EXPECT_EQ(loop.sim.landing[1], 0.0f);
  }

  // The landing runs its course in the match: the drone leaves play and comes back 4 s later.
  RoomLoop loop = pilot_room(true);
  testing::internal::CaptureStdout();
  dedicated_server::apply_event(loop, event(SeatEvent::Kind::Left, 2));
  // 1.5 s is 216 steps, and one more leaves room for float rounding. The loop stops as soon as the
  // drone is down, so the respawn time is read before it has run noticeably below 4 s.
  for (int i = 0; i < 217 && loop.sim.drones[0].active; ++i) dedicated_server::step(loop);
  room_log::flush();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loop.sim.drones[0].active);
  EXPECT_NEAR(loop.sim.drone_respawn[0], 4.0f, 0.01f);
}

TEST(RoomLoop, AnIdlePilotsDroneLandsAtItsTwoHundredSeventeenthStepAndAPilotSavesIt) {
  RoomLoop loop = pilot_room(true);
  testing::internal::CaptureStdout();
  for (int i = 1; i <= 216; ++i) {
    // The landing set here must be gone after the very next step, since the pilot still holds the
    // drone.
    if (i == 100) loop.sim.landing[0] = 1.0f;  // a landing an idle pilot holds is called off
    dedicated_server::step(loop);
    ASSERT_EQ(loop.sim.landing[0], 0.0f) << "step " << i;
    ASSERT_TRUE(loop.sim.pilot_commands[0]) << "step " << i;
  }
  // 216 steps make 1.5 s without input; this one goes past it, so the commander takes the drone
  // and, because of the roof, starts to land it.
  dedicated_server::step(loop);
  EXPECT_TRUE(loop.pilots[0].commander_takes);
  EXPECT_FALSE(loop.sim.pilot_commands[0]);
  EXPECT_NEAR(loop.sim.landing[0], 1.5f - simulation::STEP_SECONDS, 1e-5f);  // set, then one match step
  dedicated_server::step(loop);
  EXPECT_NEAR(loop.sim.landing[0], 1.5f - 2 * simulation::STEP_SECONDS, 1e-5f);

  // The pilot's next input takes the drone back before it is down; so does a pilot joining the seat.
  dedicated_server::apply_event(loop, event(SeatEvent::Kind::PilotInput, 2));
  EXPECT_EQ(loop.sim.landing[0], 0.0f);
  EXPECT_TRUE(loop.sim.pilot_commands[0]);
  // Set by hand again, since the input above has already cleared the landing and the join needs
  // one to call off.
  loop.sim.landing[0] = 1.0f;
  dedicated_server::apply_event(loop, event(SeatEvent::Kind::Joined, 2));
  EXPECT_EQ(loop.sim.landing[0], 0.0f);
  room_log::flush();
  testing::internal::GetCapturedStdout();

  // In the open the commander simply takes over.
  RoomLoop open = pilot_room(false);
  testing::internal::CaptureStdout();
  // The same idle time without a roof: command changes hands, but no landing begins.
  for (int i = 0; i < 217; ++i) dedicated_server::step(open);
  room_log::flush();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(open.sim.pilot_commands[0]);
  EXPECT_EQ(open.sim.landing[0], 0.0f);
}

}  // namespace
