/*
 * Checks how a spectator's watch rates rooms by floor, picks a live duel, words a result, chooses
 * whom to follow and acts on all this during a tick. The first tests call plain functions on
 * made-up values. The later ones start a spectator session in a TickFixture, hand it a RoomClient
 * with take_room and set the watch's fields by hand, then run one step on a context from the
 * fixture and read the same fields back. With next_check far in the future, browse answers come
 * from answer_browse instead of a query.
 */
#include <gtest/gtest.h>

#include "client/play/watching_step.h"
#include "client/play/session.h"
#include "client/play/tick.h"
#include "client/play/watch.h"

namespace {

// A reply that pick_live_room accepts: protocol 7 with both of the two places taken. A tier above
// 0 is the floor the room reports; 0 leaves the floor to be worked out from the room's entry.
std::optional<network::StatusReply> live(std::uint8_t tier = 0) {
  network::StatusReply r;
  r.protocol = 7;
  r.players = 2;
  r.capacity = 2;
  r.tier = tier;
  return r;
}

TEST(Watch, FloorsByStatusThenByPort) {
  // Without a status a ladder port gives the floor, so 7805 is 4. Port 9000 is off the ladder and
  // goes by the mode: 1 gives floor 2, while 255 falls back to 1. In the last case the reported
  // tier 3 beats the 1 of port 7777.
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 7777, 0}, std::nullopt), 1);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 7805, 0}, std::nullopt), 4);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 7822, 1}, std::nullopt), 5);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 7837, 2}, std::nullopt), 5);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 9000, 1}, std::nullopt), 2);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 9000, 255}, std::nullopt), 1);
  EXPECT_EQ(play::room_floor(WatchRoom{"h", 7777, 0}, live(3)), 3);
}

TEST(Watch, PicksTheHighestLiveFloorThenTheLowerPort) {
  const std::vector<WatchRoom> rooms{{"a", 7801, 0}, {"b", 7807, 0}, {"c", 7806, 0}, {"d", 7807, 1}};
  // statuses[i] answers rooms[i], and the result is an index into both, so the two lists must keep
  // the same order.
  std::vector<std::optional<network::StatusReply>> statuses{live(3), live(5), live(5), live(5)};
  statuses[3]->protocol = 8;  // a deathmatch room of two players is no live duel
  statuses[3]->mode = "deathmatch";
  EXPECT_EQ(play::pick_live_room(rooms, statuses, 255), 2u);  // two floor-5 rooms: the lower port
  // Each step removes the present winner. Without a reply c drops out and b wins at floor 5; with
  // one player of two b drops out as well, leaving a at floor 3.
  statuses[2].reset();
  EXPECT_EQ(play::pick_live_room(rooms, statuses, 255), 1u);
  statuses[1]->players = 1;
  EXPECT_EQ(play::pick_live_room(rooms, statuses, 255), 0u);
  EXPECT_EQ(play::pick_live_room(rooms, statuses, 1), std::nullopt);
  // The pyramid of an entry is its port's on the ladder, its mode elsewhere; the later of two equal entries.
  const std::vector<WatchRoom> mixed{{"a", 7808, 0}, {"b", 9100, 1}, {"c", 9100, 1}, {"d", 7790, 1}};
  const std::vector<std::optional<network::StatusReply>> all_live{live(0), live(0), live(0), live(0)};
  EXPECT_EQ(play::pick_live_room(mixed, all_live, 1), 0u);  // floor 2 by the port beats the entries of mode 1
  EXPECT_EQ(play::pick_live_room({mixed[1], mixed[2]}, {live(0), live(0)}, 1), 1u);
  EXPECT_EQ(play::pick_live_room({mixed[3]}, {live(0)}, 1), std::nullopt);  // a duel port, whatever its mode
}

TEST(Watch, ResultLineAndWhoIsFollowedFirst) {
  simulation::Simulation sim;
  sim.scores = {2, 3};
  // The winner is an index from 0, so 1 with an empty name becomes FIGHTER 2. The winner's score
  // is put first: {2, 3} reads 3 - 2.
  sim.winner = 1;
  EXPECT_EQ(play::match_result_line(sim, {"ANNA", ""}), "FIGHTER 2 WINS  3 - 2");
  // winner still holds 1 here, so a draw has to take precedence over it.
  sim.draw = true;
  sim.scores = {2, 2};
  EXPECT_EQ(play::match_result_line(sim, {"ANNA", "BO"}), "MATCH DRAW  2 - 2");
  sim.draw = false;
  sim.scores = {0, 0};
  // The last argument is the fallback. Here and in the king and score cases it names the other
  // fighter, so the right answer can't come from it. The final two calls have no scope, king or
  // lead and return the fallback itself.
  sim.fighters[1].scope = 1;
  EXPECT_EQ(play::first_followed(sim, {"a", "b"}, "", 0), 1u);  // the one scoped
  sim.fighters[1].scope = 0;
  EXPECT_EQ(play::first_followed(sim, {"Kestrel", "b"}, "KESTREL", 1), 0u);  // the king, by name
  sim.scores = {1, 0};
  EXPECT_EQ(play::first_followed(sim, {"a", "b"}, "", 1), 0u);
  sim.scores = {0, 0};
  EXPECT_EQ(play::first_followed(sim, {"a", "b"}, "", 1), 1u);
  EXPECT_EQ(play::first_followed(sim, {"a", "b"}, "", 0), 0u);
}

}  // namespace

#include "fixture.h"

namespace {

TEST(Watch, AFinishedMatchsBannerEndsAndABrowsingWatchLeaves) {
  for (const bool browsing : {true, false}) {
    TickFixture f;
    play::start_session(f.controls, play::SpectatorSession{});
    // An address makes this a watch of one given server, which keeps its room after the match;
    // without one the watch is browsing and gives the room up.
    if (!browsing) f.controls.watch()->address = "127.0.0.1:9";
    f.controls.watch()->next_check = 1e9f;  // no evaluation in this test
    play::take_room(f.controls, network::RoomClient{});
    f.controls.room()->status = "connected";
    SpectatorWatch& w = *f.controls.watch();
    f.sim.phase = simulation::MatchPhase::MatchOver;
    w.room_full = true;
    w.banner_on = true;
    w.banner_until = 8.0f;
    w.result_line = "MATCH DRAW  1 - 1";
    f.now = 8.5f;
    play::TickContext c = f.context();
    play::end_spectator_step(c);
    EXPECT_FALSE(f.controls.watch()->banner_on) << browsing;
    EXPECT_TRUE(f.controls.watch()->result_line.empty());
    EXPECT_EQ((f.controls.room() != nullptr), !browsing);
    if (browsing) {
      // next_check comes down from 1e9 to within 0.1 s of now, 8.5, so a browsing watch looks for
      // another room almost at once.
      EXPECT_LE(f.controls.watch()->next_check, 8.6f);
    }
  }
}

}  // namespace

#include <future>

#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

// A browse answer that is ready at the next evaluation.
void answer_browse(SpectatorWatch& w, std::vector<std::optional<network::StatusReply>> statuses) {
  // The value is set before the future is handed over, so it is ready without a second thread. The
  // promise can end with this function, because the future keeps the shared state alive.
  std::promise<std::vector<std::optional<network::StatusReply>>> promise;
  promise.set_value(std::move(statuses));
  w.browse = std::make_shared<std::future<std::vector<std::optional<network::StatusReply>>>>(promise.get_future());
}

TEST(Watch, ABetterRoomIsJoinedOnlyAtTheRoundsEnd) {
  TickFixture f;
  play::start_session(f.controls, play::SpectatorSession{});
  SpectatorWatch& w = *f.controls.watch();
  w.rooms = {{"127.0.0.1", 7801, 0}, {"127.0.0.1", 7810, 0}};  // floors 3 and 5 by the status
  w.following = true;
  w.room_index = 0;
  w.next_check = 1e9f;  // no new query in this test
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->status = "connected";
  f.sim.phase = simulation::MatchPhase::Active;
  answer_browse(w, {live(3), live(5)});
  play::TickContext c = f.context();
  // Room 1 rates 5 against 3, but the round is still active, so the wish to move is only noted in
  // hop_pending.
  play::evaluate_watch(c);
  EXPECT_TRUE(w.hop_pending);
  EXPECT_EQ(w.room_index, 0u) << "left the room in the middle of a round";
  f.sim.phase = simulation::MatchPhase::RoundOver;
  answer_browse(w, {live(3), live(5)});
  play::TickContext after = f.context();
  play::evaluate_watch(after);
  ASSERT_TRUE(f.controls.room());
  EXPECT_EQ(w.room_index, 1u);
  EXPECT_EQ(w.room_floor, 5);
}

// A spectator's camera follows each killer at once, even within the hold after the previous switch.
TEST(Watch, EachKillSwitchesToTheKillerWithoutWaitingForTheHold) {
  TickFixture f;
  f.until_active();
  play::start_session(f.controls, play::SpectatorSession{});
  f.controls.watch()->next_check = 1e9f;
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->status = "connected";
  std::uint64_t tick = 10;
  // Sends a simulation through its wire form and applies it as a polled snapshot. The tick is
  // raised before use, so the first is 11 and each later one is newer. A failed ASSERT leaves only
  // this lambda, not the test.
  const auto apply = [&](const simulation::Simulation& s) {
    simulation::SnapshotMemory memory;
    const simulation::SnapshotViews views = simulation::to_wire(memory, s, ++tick, {0, 0});
    wire::Value doc = wire::Value::object();
    doc.set("sim", network::sim_wire_to_document(views.complete));
    play::TickContext c = f.context();
    ASSERT_TRUE(play::apply_snapshot(c, network::PolledSnapshot{tick, std::move(doc)}));
  };
  apply(f.sim);
  SpectatorWatch& w = *f.controls.watch();
  w.followed = 0;
  const auto kill = [&](std::size_t killer) {
    simulation::Simulation next = f.sim;
    simulation::Fighter& k = next.fighters[killer];
    simulation::Fighter& v = next.fighters[1 - killer];
    k.shots += 1;
    v.hits_taken += 1;
    v.health = 0;
    apply(next);
  };
  kill(1);
  EXPECT_EQ(w.followed, 1u);
  f.now += 0.5f;  // within the 2 s hold
  // Fighter 0 died in the first kill and must be alive again before it can be the next killer.
  simulation::Simulation revived = f.sim;
  revived.fighters[0].health = 100;
  apply(revived);
  kill(0);
  EXPECT_EQ(w.followed, 0u);
}

}  // namespace
