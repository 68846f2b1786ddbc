/*
 * Checks what a ladder room does with its players once a match ends: promote, drop, hold, rematch,
 * release or park them, and what it reports to the registry. Rooms are opened for real, but peers,
 * scores and phases are written straight into the loop; finish then records the result and steps
 * once so that it takes effect. Waits are tested by counting steps at 144 a second, or by passing
 * computed instants. Registry exchanges run beside the loop, so tests that need an answer keep
 * stepping until it arrives or a deadline passes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "net/registry/fake_registry.h"
#include "server/dedicated_server/ladder_room.h"
#include "server/room_log/room_log.h"
#include "server/dedicated_server/room_loop.h"

namespace {

using namespace std::chrono_literals;
using dedicated_server::RoomLoop;
using network::SeatEvent;
using simulation::MatchPhase;

// Registry settings for the rooms a test opens; cleared again when it ends.
struct RegistryEnv {
  explicit RegistryEnv(std::uint16_t port) {
    ::setenv("REGISTRY_URL", ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1);
    ::setenv("REGISTRY_KEY", "test-key", 1);
  }
  ~RegistryEnv() {
    ::unsetenv("REGISTRY_URL");
    ::unsetenv("REGISTRY_KEY");
  }
};

// Opens a room on a free port and discards its start-up output. The test framework allows one
// stdout capture at a time, so this helper, finish and steps must not be called while a test is
// capturing.
RoomLoop loop_on(std::uint8_t pyramid, std::uint8_t floor, MapId map = MapId::Courtyard) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = {pyramid, floor, 1};
  plan.four_seat_room = pyramid == 2;
  plan.map = map;
  testing::internal::CaptureStdout();
  RoomLoop loop = dedicated_server::open_room(plan);
  room_log::flush();
  testing::internal::GetCapturedStdout();
  return loop;
}

// The watcher's count, as if it had polled the floor.
void full_siblings(RoomLoop& loop, std::uint32_t full) {
  // Asks the watch made by open_room to stop before it is replaced. Whoever still shares the old
  // object then ends, and the count stored below stays as the test set it.
  if (loop.ladder.watch) loop.ladder.watch->stop.store(true);
  loop.ladder.watch = std::make_shared<dedicated_server::SiblingWatch>();
  loop.ladder.watch->full.store(full);
}

// Adds a confirmed peer without any network handshake. Each seat gets its own address, 41000 plus
// the seat number, and a named account, because registry reports and the king's name are taken
// from it.
void seat(RoomLoop& loop, std::uint64_t seat_number, const std::string& name) {
  network::RoomPeer peer;
  peer.addr = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(41000 + seat_number))).front();
  peer.token = network::session_token();
  peer.seat = seat_number;
  peer.confirmed = true;
  network::Named account;
  account.identity.name = name;
  peer.account = account;
  loop.room.peers.push_back(peer);
}

bool seated(const RoomLoop& loop, std::uint64_t seat_number) {
  for (const auto& peer : loop.room.peers) {
    // A spectator may carry the same seat number as a player, as in the draw test below, so the
    // number alone does not prove that the seat is taken.
    if (peer.seat == seat_number && !peer.spectator) return true;
  }
  return false;
}

// The match ends at the given score; the next step applies the result.
void finish(RoomLoop& loop, std::uint8_t a, std::uint8_t b) {
  loop.sim.scores = {a, b};
  loop.sim.phase = MatchPhase::MatchOver;
  // The phase is forced here and not reached by play, so the result is recorded by hand before the
  // step that acts on it. Waits start with that step, which is why the tests count their ticks
  // from after this call.
  dedicated_server::record_result(loop);
  testing::internal::CaptureStdout();
  dedicated_server::step(loop);
  room_log::flush();
  testing::internal::GetCapturedStdout();
}

void steps(RoomLoop& loop, int count) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < count; ++i) dedicated_server::step(loop);
  room_log::flush();
  testing::internal::GetCapturedStdout();
}

std::string outcome(const RoomLoop& loop, std::size_t seat_number) {
  const auto& advance = loop.room.seat_advance[seat_number];
  // "-" stands for a seat that has been told nothing yet, so tests can compare it without reading
  // an empty optional.
  return advance ? advance->outcome : "-";
}

TEST(LadderRoom, BottomFloorPromotesOrCrownsByFullSiblings) {
  RoomLoop promoted = loop_on(0, 1);
  // Fifteen full siblings and this room itself make 16, the promotion threshold, so the winner
  // moves up to tier 2. With 14 below the sum is 15, and the winner holds the floor as king.
  full_siblings(promoted, 15);
  seat(promoted, 0, "ann");
  seat(promoted, 1, "bob");
  finish(promoted, 3, 1);
  EXPECT_EQ(outcome(promoted, 0), "promoted");
  EXPECT_EQ(promoted.room.seat_advance[0]->tier, 2);
  // No registry is set up in this test, so the room makes the 32-character ticket itself.
  EXPECT_EQ(promoted.room.seat_advance[0]->ticket.size(), 32u);
  EXPECT_EQ(outcome(promoted, 1), "dropped");
  EXPECT_FALSE(promoted.ladder.king_present);
  // After a promotion both players have to go, hence leave_wait. When the winner holds, just the
  // loser goes, hence loser_wait with a seat number.
  EXPECT_TRUE(promoted.ladder.leave_wait);

  RoomLoop holds = loop_on(0, 1);
  full_siblings(holds, 14);
  seat(holds, 0, "ann");
  seat(holds, 1, "bob");
  finish(holds, 3, 1);
  EXPECT_EQ(outcome(holds, 0), "holds");
  EXPECT_EQ(holds.room.seat_advance[0]->tier, 1);
  EXPECT_EQ(holds.room.king_name, "ann");
  EXPECT_EQ(holds.ladder.streak, 1u);
  EXPECT_TRUE(holds.ladder.loser_wait);
  EXPECT_EQ(holds.ladder.loser_seat, 1);
  // The same seat wins again: the streak grows; another winner starts over.
  dedicated_server::restart_match(holds);
  // Restarting keeps both the seats and the streak. Seat 0 wins again and goes from 1 to 2; then
  // seat 1 wins 3-0 and begins at 1 with its own name.
  finish(holds, 3, 2);
  EXPECT_EQ(holds.ladder.streak, 2u);
  EXPECT_EQ(holds.room.king_streak, 2u);
  dedicated_server::restart_match(holds);
  finish(holds, 0, 3);
  EXPECT_EQ(holds.ladder.streak, 1u);
  EXPECT_EQ(holds.room.king_name, "bob");
}

TEST(LadderRoom, RazevozudDrawReleasesEveryone) {
  RoomLoop loop = loop_on(0, 5);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  // The spectator is a copy of bob's peer and has the same seat number, so the release must go by
  // the spectator flag to leave exactly one peer.
  loop.room.peers.push_back(loop.room.peers.back());
  loop.room.peers.back().spectator = true;
  finish(loop, 2, 2);
  EXPECT_FALSE(seated(loop, 0));
  EXPECT_FALSE(seated(loop, 1));
  EXPECT_EQ(loop.room.peers.size(), 1u);  // the spectator stays
  EXPECT_EQ(loop.sim.phase, MatchPhase::Warmup);
  EXPECT_EQ(loop.sim.scores[0] + loop.sim.scores[1], 0);
  EXPECT_FALSE(loop.ladder.king_present);
}

TEST(LadderRoom, LoserWaitEndsWhenTheLoserLeavesOrAfterEightSeconds) {
  for (const bool leaves_early : {true, false}) {
    RoomLoop loop = loop_on(0, 1);
    // No full siblings keeps the room below the threshold, so the winner holds and the loser has
    // to wait.
    full_siblings(loop, 0);
    seat(loop, 0, "ann");
    seat(loop, 1, "bob");
    finish(loop, 1, 3);  // bob holds, ann waits to be removed
    ASSERT_TRUE(loop.ladder.loser_wait);
    // Read after finish has taken its step, so it marks the tick from which the wait is counted.
    const std::uint64_t ended = loop.tick;
    if (leaves_early) {
      // The peer vanishes without a Left event; the next step must see the empty seat and end the
      // wait.
      std::erase_if(loop.room.peers, [](const network::RoomPeer& p) { return p.seat == 0; });
      steps(loop, 1);
      EXPECT_FALSE(loop.ladder.loser_wait);
      EXPECT_EQ(loop.tick, ended + 1);
    } else {
      // Eight seconds are 1152 ticks: after 1150 the loser is still seated, and two more steps
      // remove him.
      steps(loop, 1150);
      EXPECT_TRUE(seated(loop, 0));
      steps(loop, 2);
      EXPECT_FALSE(seated(loop, 0));
      EXPECT_FALSE(loop.ladder.loser_wait);
    }
    EXPECT_TRUE(seated(loop, 1));  // the king stays for a challenger
    EXPECT_NE(loop.sim.phase, MatchPhase::MatchOver);
    EXPECT_TRUE(loop.ladder.king_present);
  }
}

TEST(LadderRoom, MiddleFloorReleasesAfterFifteenSeconds) {
  RoomLoop loop = loop_on(0, 3);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  finish(loop, 3, 1);
  EXPECT_EQ(outcome(loop, 0), "promoted");
  EXPECT_EQ(loop.room.seat_advance[0]->tier, 4);
  // Fifteen seconds are 2160 ticks, so at 2158 both are still there and two more steps empty the
  // room.
  steps(loop, 2158);
  EXPECT_EQ(loop.room.peers.size(), 2u);
  steps(loop, 2);
  EXPECT_TRUE(loop.room.peers.empty());
  EXPECT_FALSE(loop.ladder.leave_wait);
}

TEST(LadderRoom, PayloadBottomFloorRematchWhenBothAreReady) {
  RoomLoop loop = loop_on(1, 2, MapId::Valley);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  finish(loop, 3, 1);
  EXPECT_EQ(outcome(loop, 0), "holds");
  // Two ready players outrank the loser's wait: one step restarts the match, keeps both seats and
  // replaces both outcomes, with the tier still at 2.
  loop.seats[0].ready = true;
  loop.seats[1].ready = true;
  steps(loop, 1);
  EXPECT_EQ(outcome(loop, 0), "rematch");
  EXPECT_EQ(outcome(loop, 1), "rematch");
  EXPECT_EQ(loop.room.seat_advance[1]->tier, 2);
  EXPECT_NE(loop.sim.phase, MatchPhase::MatchOver);
  EXPECT_TRUE(seated(loop, 0));
  EXPECT_TRUE(seated(loop, 1));
  EXPECT_FALSE(loop.ladder.loser_wait);
}

TEST(LadderRoom, ForfeitIsReportedWithItsBytes) {
  FakeRegistry fake({{FakeRegistry::reply(200, "{}")}});
  const RegistryEnv env(fake.port);
  RoomLoop loop = loop_on(0, 2);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  loop.sim.phase = MatchPhase::Active;
  loop.sim.scores = {2, 1};
  loop.sim.kills = {2, 1};
  // The id and start time are read before the forfeit, because a new match gets a new id and the
  // report must describe the one that was abandoned.
  const std::string id = dedicated_server::match_id(loop);
  const std::uint64_t started = loop.match_started;
  // Ann leaves the way the pump reports it: her peer is gone, her name kept as departed.
  loop.room.departed_names[0] = "ann";
  // Once the peer is gone the report can still name "ann" as player a, thanks to the departed name
  // stored above.
  std::erase_if(loop.room.peers, [](const network::RoomPeer& p) { return p.seat == 0; });
  testing::internal::CaptureStdout();
  SeatEvent left;
  left.kind = SeatEvent::Kind::Left;
  left.seat = 0;
  dedicated_server::apply_event(loop, left);
  dedicated_server::step(loop);
  room_log::flush();
  const std::string printed = testing::internal::GetCapturedStdout();
  // Ann leads 2-1 when she leaves, yet bob wins: a forfeit decides the match whatever the score,
  // and the report keeps the score as it stood.
  EXPECT_NE(printed.find("Player 1 forfeits at 2-1"), std::string::npos);
  EXPECT_EQ(outcome(loop, 1), "promoted");
  // The ticket promised to the winner must be the very one sent to the registry, so it is kept for
  // comparison with the body.
  const std::string ticket = loop.room.seat_advance[1]->ticket;
  const auto requests = fake.taken(1, 10s);
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  EXPECT_EQ(request.rfind("POST /match HTTP/1.1\r\n", 0), 0u) << request;
  // The four characters skipped are the blank line that separates the HTTP headers from the body.
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  // The test cannot know the end time, so it lifts the ten characters after the 8-character key
  // out of the body and puts them into the expected text.
  const auto ended = body.substr(body.find("\"ended\":") + 8, 10);
  // The whole body is compared as text, so a change in key order, which is alphabetical here, or
  // in spacing fails as surely as a wrong value.
  EXPECT_EQ(body, R"({"a":"ann","b":"bob","ended":)" + ended + R"(,"forfeit":true,"id":")" + id +
                      R"(","kills_a":2,"kills_b":1,"mode":"duel","room":")" + loop.room_name +
                      R"(","score_a":2,"score_b":1,"started":)" + std::to_string(started) + R"(,"ticket":")" +
                      ticket + R"(","tier":2,"winner":"bob"})");
}

TEST(LadderRoom, SilentRegistryCostsTheWorkerNotTheLoop) {
  FakeRegistry fake({{FakeRegistry::reply(200, "{}"), 1500ms},
                     {FakeRegistry::reply(200, "{}"), 1500ms},
                     {FakeRegistry::reply(200, "{}"), 1500ms}});
  const RegistryEnv env(fake.port);
  RoomLoop loop = loop_on(3, 0);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  finish(loop, 3, 2);
  // The loop keeps its pace while the worker waits out three attempts.
  const auto start = std::chrono::steady_clock::now();
  double worst = 0.0;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 300; ++i) {
    const auto before = std::chrono::steady_clock::now();
    // Calls step directly, not through steps, so that each one can be timed and the capture above
    // stays the single one.
    dedicated_server::step(loop);
    worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
  }
  room_log::flush();
  testing::internal::GetCapturedStdout();
  // The registry holds each answer back for 1.5 s. A step that waited for it would far exceed 50
  // ms, so the slowest step proves that the exchange runs elsewhere.
  EXPECT_LT(worst, 0.05);
  const auto requests = fake.taken(3, 20s);
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_GT(std::chrono::steady_clock::now() - start, 2s);  // the attempts' time-outs and pauses
  // The repeated attempts must carry the same result, not that of a later match.
  for (const auto& request : requests) EXPECT_NE(request.find("\"winner\":\"ann\""), std::string::npos);
}

TEST(LadderRoom, TwoVsTwoAnswerReachesOnlyFlaggedSeatsThatStillMatch) {
  FakeRegistry fake({{FakeRegistry::reply(
      200, R"({"winner_sniper_ticket":"w1","winner_pilot_ticket":"w2","loser_sniper_ticket":"l1","loser_pilot_ticket":"l2"})")}});
  const RegistryEnv env(fake.port);
  RoomLoop loop = loop_on(2, 3);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  seat(loop, 2, "amy");
  seat(loop, 3, "ben");
  // Seats 0 and 2 form one side and 1 and 3 the other, so 3-1 makes ann and amy the winners.
  finish(loop, 3, 1);
  // Named winners wait for the registry; the losers are told at once.
  EXPECT_EQ(outcome(loop, 0), "-");
  EXPECT_EQ(outcome(loop, 2), "-");
  EXPECT_EQ(outcome(loop, 1), "dropped");
  EXPECT_EQ(outcome(loop, 3), "dropped");
  ASSERT_TRUE(loop.ladder.key);
  // The flags mark the seats that still await a ticket: the two winners, as the losers already
  // have their outcome.
  EXPECT_EQ(loop.ladder.key->flagged, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
  // Seat 2 changed hands before the answer came.
  std::get<network::Named>(loop.room.peers[2].account).identity.name = "zed";
  // The answer comes from a worker in real time and is applied by a step, so the loop alternates
  // single steps with short sleeps.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (outcome(loop, 0) == "-" && std::chrono::steady_clock::now() < end) {
    steps(loop, 1);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(outcome(loop, 0), "promoted");
  EXPECT_EQ(loop.room.seat_advance[0]->ticket, "w1");
  EXPECT_EQ(loop.room.seat_advance[0]->tier, 4);
  // The seat was flagged for amy but now belongs to zed, so the ticket is withheld; a seat number
  // alone is not enough to receive one.
  EXPECT_EQ(outcome(loop, 2), "-");
  EXPECT_EQ(outcome(loop, 1), "dropped");
  // The answer settles the match even though one seat was passed over, so the room stops waiting.
  EXPECT_FALSE(loop.ladder.key);
  const auto requests = fake.taken(1, 1s);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /match2v2 ", 0), 0u);
  EXPECT_NE(requests[0].find(R"("winner":"ann")"), std::string::npos);
}

}  // namespace

namespace {

// A payload room on floor 3 parks its lone player once the park time has passed, with the registry's
// fresh ticket; a failed park is tried again 5 s later.
TEST(LadderRoom, LonePayloadPlayerIsParked) {
  FakeRegistry fake({{FakeRegistry::reply(500, "{}")}, {FakeRegistry::reply(200, R"({"ticket":"fresh-ticket"})")}});
  const RegistryEnv env(fake.port);
  ::setenv("LADDER_PARK_SECONDS", "1", 1);
  RoomLoop loop = loop_on(1, 3, MapId::Valley);
  ::unsetenv("LADDER_PARK_SECONDS");
  // The setting was read when the room opened, so clearing the variable straight afterwards does
  // no harm.
  EXPECT_EQ(loop.ladder.park_seconds, 1u);
  seat(loop, 1, "ann");
  loop.room.peers[0].ticket = "old-ticket";
  auto client = std::get<0>(network::open_udp("127.0.0.1:0"));
  // The peer is given the address of a real socket, so what the room sends to the parked player
  // can be read back below.
  loop.room.peers[0].addr = std::get<0>(network::local_address(client));
  const network::Instant start = network::monotonic_now();
  // Time is passed in, so the waits of 1 s and 5 s take no real time; just the registry exchange
  // does.
  auto turn_at = [&](double seconds) {
    dedicated_server::park_turn(loop, network::add_seconds(start, seconds));
  };
  // The first turn sees the lone player and starts the clock: 0.9 is too early and 1.0 is exactly
  // due.
  turn_at(0.0);
  turn_at(0.9);
  EXPECT_FALSE(loop.ladder.park_in_flight);
  turn_at(1.0);
  EXPECT_TRUE(loop.ladder.park_in_flight);
  // The first exchange fails: the next attempt waits 5 s.
  auto wait_for_outcome = [&](double at) {
    // Real time passes for the worker while park_turn is given the same instant over and over, so
    // a failure is dated exactly at that instant.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (loop.ladder.park_in_flight && std::chrono::steady_clock::now() < end) {
      turn_at(at);
      std::this_thread::sleep_for(5ms);
    }
  };
  wait_for_outcome(1.5);
  EXPECT_FALSE(loop.ladder.parked);
  // The failure was noticed at 1.5, so the next attempt is due at 6.5: nothing happens at 6.4, and
  // 6.6 sends it.
  turn_at(6.4);
  EXPECT_FALSE(loop.ladder.park_in_flight);
  turn_at(6.6);
  EXPECT_TRUE(loop.ladder.park_in_flight);
  testing::internal::CaptureStdout();
  wait_for_outcome(7.0);
  testing::internal::GetCapturedStdout();
  // The only player was given the fresh ticket and left the room, which is empty again.
  EXPECT_FALSE(loop.ladder.park_in_flight);
  // Parking removes the player, and an empty room must also clear its parked mark so that the next
  // lone player can be handled.
  EXPECT_TRUE(loop.room.peers.empty());
  EXPECT_FALSE(loop.ladder.parked);
  // Collects all waiting datagrams into one text, so other messages sent to the player do not
  // disturb the search.
  std::string received;
  std::array<char, 4096> buffer{};
  while (const auto got = network::receive(client, buffer)) received.append(buffer.data(), got->length);
  EXPECT_NE(received.find(R"("outcome":"parked")"), std::string::npos) << received;
  EXPECT_NE(received.find(R"("ticket":"fresh-ticket")"), std::string::npos) << received;
  const auto requests = fake.taken(2, 1s);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].rfind("POST /park ", 0), 0u);
  // The failed attempt did not use up the ticket, so the second request offers the old one again.
  EXPECT_NE(requests[1].find(R"("ticket":"old-ticket")"), std::string::npos);
  EXPECT_NE(requests[1].find(R"("mode":"crossload")"), std::string::npos);
  EXPECT_NE(requests[1].find(R"("tier":3)"), std::string::npos);
}

}  // namespace

namespace {

// An answer for another match leaves the seats and the key alone; the four-seat room's pilot hands its
// drone to the commander with control mode 2.
TEST(LadderRoom, StrayAnswersAndPilotControlModes) {
  RoomLoop loop = loop_on(2, 3);
  seat(loop, 0, "ann");
  seat(loop, 1, "bob");
  finish(loop, 3, 1);
  // No registry is configured here, so the key stays open until the stray answer is put in.
  ASSERT_TRUE(loop.ladder.key);
  dedicated_server::Reply2v2 stray;
  stray.match_id = "7831-1-1";
  stray.tickets[0] = "t";
  // Placed straight into the queue that a step reads, with an id that differs from the key's; its
  // ticket must not reach seat 0.
  loop.ladder.replies->send(stray);
  steps(loop, 1);
  EXPECT_EQ(outcome(loop, 0), "-");
  EXPECT_TRUE(loop.ladder.key);

  RoomLoop four = loop_on(5, 0);
  // loop_on sets this just for pyramid 2, and without it seat 3 would not be a pilot's.
  four.four_seat_room = true;
  SeatEvent joined;
  joined.kind = SeatEvent::Kind::Joined;
  joined.seat = 3;
  testing::internal::CaptureStdout();
  dedicated_server::apply_event(four, joined);
  EXPECT_NE((room_log::flush(), testing::internal::GetCapturedStdout()).find("Pilot 4 joined"), std::string::npos);
  SeatEvent input;
  input.kind = SeatEvent::Kind::PilotInput;
  input.seat = 3;
  input.pilot.movement = {0.0f, 1.0f, 0.0f};
  dedicated_server::apply_event(four, input);
  // Seat 3 is the second pilot seat, so its commands are kept at index 1.
  EXPECT_TRUE(four.sim.pilot_commands[1]);
  input.pilot.control_mode = 2;
  // The same event is sent again with nothing but the mode changed, so the emptied command can be
  // due to the mode alone.
  dedicated_server::apply_event(four, input);
  EXPECT_FALSE(four.sim.pilot_commands[1]);
  // An Input event of a pilot seat is not a sniper's.
  SeatEvent stray_input;
  stray_input.kind = SeatEvent::Kind::Input;
  stray_input.seat = 3;
  dedicated_server::apply_event(four, stray_input);
  // The pilot shares index 1 with a sniper's buffer, which must still be empty: the seat number
  // has to be checked before the input is stored.
  EXPECT_EQ(four.seats[1].buffer.count, 0u);
}

}  // namespace
