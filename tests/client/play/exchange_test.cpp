/*
 * Checks the client's side of the exchange with a room. send_step_input adds a numbered input to
 * the pending list and fills outgoing_input; apply_snapshot trims that list by the acknowledged
 * number and takes over the room's state. Snapshots are made from the fixture's own simulation, so
 * a test brings sim into the state the room should report, takes the snapshot, and then puts sim
 * back to what the client has before it arrives.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

// A room client without a socket: sends fail quietly, which these tests do not look at.
struct ExchangeFixture : TickFixture {
  ExchangeFixture() {
    until_active();  // offline, so the round is live; then the room is attached
    play::take_room(controls, network::RoomClient{});
    controls.room()->my_seat = 0;
    controls.room()->status = "connected";
  }
  // A snapshot message of the current simulation with the given acknowledgements.
  network::PolledSnapshot snapshot(std::uint64_t tick, wire::Value ack) {
    simulation::SnapshotMemory memory;
    const simulation::SnapshotViews views = simulation::to_wire(memory, sim, tick, {0, 0});
    wire::Value doc = wire::Value::object();
    doc.set("sim", network::sim_wire_to_document(views.complete));
    doc.set("ack", std::move(ack));
    doc.set("players", wire::Value::unsigned_integer(2));
    return network::PolledSnapshot{tick, std::move(doc)};
  }
  void send() {
    play::TickContext c = context();
    play::send_step_input(c);
  }
};

// The array is indexed by seat. The client sits in seat 0, so its own number comes first and the
// other seat's stays 0.
wire::Value acks(std::uint64_t a) {
  wire::Value v = wire::Value::array();
  v.as_array().push_back(wire::Value::unsigned_integer(a));
  v.as_array().push_back(wire::Value::unsigned_integer(0));
  return v;
}

TEST(InputExchange, AcknowledgementsTrimThePendingRing) {
  struct Case {
    wire::Value ack;
    std::size_t left;
  };
  wire::Value bad = wire::Value::array();
  bad.as_array().push_back(wire::Value::string("7"));
  // The ten inputs are numbered 1 to 10. Acknowledging 4 leaves 5 to 10, which is six entries, and
  // 1000 lies past the last one and empties the list. An array holding a string, or a value that
  // is no array, trims nothing, yet the snapshot is still applied.
  const Case cases[] = {{acks(0), 10}, {acks(4), 6}, {acks(1000), 0}, {std::move(bad), 10}, {wire::Value(), 10}};
  for (const Case& c : cases) {
    ExchangeFixture f;
    for (int i = 0; i < 10; ++i) f.send();
    ASSERT_EQ(f.controls.pending_inputs.size(), 10u);
    play::TickContext ctx = f.context();
    ASSERT_TRUE(play::apply_snapshot(ctx, f.snapshot(500, c.ack)));
    EXPECT_EQ(f.controls.pending_inputs.size(), c.left);
  }
}

TEST(InputExchange, The301stInputPushesOutTheOldest) {
  ExchangeFixture f;
  for (int i = 0; i < 301; ++i) f.send();
  EXPECT_EQ(f.controls.pending_inputs.size(), 300u);
  // Numbers start at 1, so 301 sends with room for 300 leave 2 to 301.
  EXPECT_EQ(f.controls.pending_inputs.front().packet.seq, 2u);
}

TEST(InputExchange, ViewTickFallsBackTwelveTicksAndNeverWraps) {
  ExchangeFixture f;
  // Twelve ticks before 5 would lie below zero, so the result stops at 0; from 400 it is 400 - 12
  // = 388.
  f.controls.last_snapshot_tick = 5;
  f.send();
  EXPECT_EQ(f.controls.outgoing_input.view_tick, 0u);
  f.controls.last_snapshot_tick = 400;
  f.send();
  EXPECT_EQ(f.controls.outgoing_input.view_tick, 388u);
}

TEST(InputExchange, RoundOverCountsNoFireAndNoLateSwap) {
  ExchangeFixture f;
  f.sim.phase = simulation::MatchPhase::RoundOver;
  f.sim.timer = 0.3f;
  f.controls.last_snapshot_time = f.now;
  f.controls.frame_input.fire = 1;
  f.controls.frame_input.swap = 1;
  f.send();
  EXPECT_EQ(f.controls.outgoing_input.fire, 0u);
  EXPECT_EQ(f.controls.outgoing_input.swap, 0u);
  EXPECT_EQ(f.controls.predicted_shot.state, 0);
  // Sending leaves the press in frame_input, so the swap held back at 0.3 is still there and
  // counts now that 2.0 is left.
  f.sim.timer = 2.0f;
  f.send();
  EXPECT_EQ(f.controls.outgoing_input.swap, 1u);
}

TEST(InputExchange, TwoFiresWithinHalfASecondAreBothSentOnlyOneShownEarly) {
  ExchangeFixture f;
  f.controls.frame_input.fire = 1;
  f.send();
  const std::size_t shown = f.controls.predicted_shot.times.size();
  f.sim.fighters[0].bolt_timer = 0.0f;  // as if the bolt were back already
  f.now += 0.2f;
  // frame_input.fire is still 1, so this send counts another shot: outgoing_input.fire is a
  // running total and not a flag. The shot comes 0.2 s after the first, so it is sent but not
  // shown, and the magazine loses only one round.
  f.send();
  EXPECT_EQ(f.controls.outgoing_input.fire, 2u);
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(f.controls.predicted_shot.times.size(), 1u);
  EXPECT_EQ(f.sim.fighters[0].magazine, simulation::SPAWN_MAGAZINE - 1);
}

TEST(InputExchange, ASnapshotThatDoesNotReadIsSkipped) {
  ExchangeFixture f;
  const std::uint64_t tick = f.sim.tick;
  wire::Value doc = wire::Value::object();
  // A string where the simulation's document belongs cannot be read, and the refusal must come
  // before anything in sim is touched.
  doc.set("sim", wire::Value::string("nonsense"));
  play::TickContext ctx = f.context();
  EXPECT_FALSE(play::apply_snapshot(ctx, network::PolledSnapshot{9, doc}));
  EXPECT_EQ(f.sim.tick, tick);
}

TEST(InputExchange, ASnapshotOnAnotherMapRebuildsTheArenaFirst) {
  ExchangeFixture f;
  for (int i = 0; i < 5; ++i) f.send();
  world::Arena valley = maps::build_arena(MapId::Valley);
  simulation::Simulation other = simulation::Simulation::create(valley, true, MapId::Valley);
  // snapshot() reads the fixture's sim, so the Valley simulation is swapped in for that one call
  // and out again. The client is therefore still on its old map when the snapshot arrives.
  std::swap(f.sim, other);
  network::PolledSnapshot s = f.snapshot(50, acks(0));
  std::swap(f.sim, other);
  play::TickContext ctx = f.context();
  ASSERT_TRUE(play::apply_snapshot(ctx, s));
  EXPECT_EQ(f.settings.map, MapId::Valley);
  EXPECT_TRUE(f.controls.arena_rebuilt);
  EXPECT_EQ(f.arena.boxes, valley.boxes);
  // With an acknowledgement of 0 all five inputs would stay on the same map; it is the change of
  // map that drops them.
  EXPECT_TRUE(f.controls.pending_inputs.empty());
}

TEST(InputExchange, LeavingMatchOverHandsBackAHeldRoomsMapAndDropsTheStanding) {
  struct Case {
    const char* outcome;
    simulation::MatchPhase before;
    bool dropped;
  };
  const Case cases[] = {
      {"holds", simulation::MatchPhase::MatchOver, true},
      {"king", simulation::MatchPhase::MatchOver, true},
      {"parked", simulation::MatchPhase::MatchOver, false},  // not a held room
      {"holds", simulation::MatchPhase::Active, false},      // no match ended
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.outcome);
    ExchangeFixture f;
    f.controls.snapshot_applied = true;
    play::LadderStanding standing;
    standing.outcome = k.outcome;
    standing.hold = true;
    f.controls.ladder.standing = standing;
    const simulation::MatchPhase next = simulation::MatchPhase::Warmup;
    // The snapshot is taken in the next phase and the old phase is put back afterwards, so that
    // applying it is the step from k.before to Warmup.
    f.sim.phase = next;
    network::PolledSnapshot s = f.snapshot(f.sim.tick + 3, acks(0));
    f.sim.phase = k.before;
    play::TickContext ctx = f.context();
    ASSERT_TRUE(play::apply_snapshot(ctx, s));
    EXPECT_EQ(f.sim.phase, next);
    // The hold flag is set in all four cases, so it does not decide alone: the outcome must be
    // holds or king, and the phase left behind must be MatchOver.
    EXPECT_EQ(!f.controls.ladder.standing, k.dropped);
  }
}

}  // namespace
