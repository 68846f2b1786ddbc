/*
 * Checks how a client folds the room's states into its own copy of a match and predicts between
 * them. apply_dm_wire takes in seats, frags and the scoreboard; apply_room_state also compares the
 * state with what was known before to derive shots, footsteps, hurts and respawns, then replays
 * the inputs the room has not acknowledged. fighter_view and view_tick smooth what is drawn
 * between two states, and step_online counts and stores the local inputs. Because events come from
 * differences, the order of the applied states matters within a test.
 */
#include <gtest/gtest.h>

#include "client/deathmatch_online/online.h"
#include "game/maps/assembly.h"
#include "game/simulation/snapshot.h"

namespace {

namespace ndm = network_deathmatch;
namespace dm = simulation::deathmatch;
using deathmatch_online::DeathmatchPlay;
using simulation::Fighter;

Fighter standing_at(glm::vec3 feet) {
  Fighter f;
  f.feet = feet;
  return f;
}

// The fighter goes through the wire's quantization, as a real state's would, so values read back
// may differ slightly from those put in. Whole metres are compared exactly below; other values get
// a tolerance or the same round trip.
ndm::SeatWire seat_of(std::uint8_t seat, const Fighter& f) {
  ndm::SeatWire s;
  s.seat = seat;
  s.fighter = simulation::quantize_fighter(f);
  return s;
}

// The board stays unset unless a test fills it in, and that decides the scoring: without a board
// the frags themselves are counted.
ndm::DmWire wire_at(std::uint64_t tick, std::vector<ndm::SeatWire> seats = {}, std::vector<ndm::FragWire> feed = {}) {
  ndm::DmWire w;
  w.map = MapId::GrandCourtyard;
  w.phase = wire::Phase::Active;
  w.tick = tick;
  w.seats = std::move(seats);
  w.feed = std::move(feed);
  return w;
}

// A joined online record on grand_courtyard with the local fighter in `local` (no socket: nothing is sent).
DeathmatchPlay joined(std::size_t local) {
  DeathmatchPlay play;
  play.online.emplace();
  play.sim = dm::DeathmatchSim::create(MapId::GrandCourtyard);
  play.local_slot = local;
  play.active = true;
  return play;
}

std::size_t count_kind(const std::vector<simulation::SimEvent>& events, simulation::SimEventKind kind) {
  std::size_t n = 0;
  for (const auto& e : events) n += simulation::kind_of(e) == kind ? 1 : 0;
  return n;
}

// GoogleTest builds a new fixture for each test, but play carries over between the apply calls
// inside one. Tests that loop over cases therefore assign joined(0) again to drop the earlier
// state.
struct ApplyFixture : ::testing::Test {
  world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  DeathmatchPlay play = joined(0);

  // Input sequence numbers start at 1, so the default ack of 0 acknowledges nothing. The returned
  // frame starts empty on each call and holds only what this one state caused.
  deathmatch_online::DeathmatchFrame apply(ndm::DmWire w, std::uint64_t ack = 0) {
    deathmatch_online::DeathmatchFrame frame;
    deathmatch_online::apply_room_state(play, ndm::RoomState{ack, std::move(w), std::nullopt}, arena, frame);
    return frame;
  }
};

TEST(ApplyDmWire, AFragCountsOnceUntilItIsOlderThan576Ticks) {
  dm::DeathmatchSim sim = dm::DeathmatchSim::create(MapId::GrandCourtyard);
  std::vector<ndm::FragWire> remembered;
  // The fields are tick, killer seat, victim seat and two flags. At tick 677 this frag is 577
  // ticks old, one past the limit, so that state still recognizes it and then forgets it. At 680
  // the same frag counts as new again.
  const ndm::FragWire frag{100, 1, 2, true, false};
  const std::vector<Fighter> none;
  struct Step {
    std::uint64_t wire_tick;
    std::size_t fresh;
  };
  // Still remembered when 677 arrives (the memory is trimmed after the check), forgotten after it.
  for (const Step s : {Step{100, 1}, Step{200, 0}, Step{677, 0}, Step{680, 1}}) {
    SCOPED_TRACE(s.wire_tick);
    EXPECT_EQ(deathmatch_online::apply_dm_wire(wire_at(s.wire_tick, {seat_of(1, Fighter{}), seat_of(2, Fighter{})}, {frag}), sim, remembered).size(),
              s.fresh);
  }
  // Two frags in one state differing only by a flag are both new.
  const ndm::FragWire knife{900, 1, 2, true, true};
  const ndm::FragWire rifle{900, 1, 2, true, false};
  // The flags are part of a frag's identity. Comparing tick and seats alone would merge these two
  // and lose one.
  EXPECT_EQ(deathmatch_online::apply_dm_wire(wire_at(900, {}, {knife, rifle}), sim, remembered).size(), 2u);
}

TEST(ApplyDmWire, WithoutABoardFragsScoreAndWithOneTheBoardRules) {
  dm::DeathmatchSim sim = dm::DeathmatchSim::create(MapId::GrandCourtyard);
  std::vector<ndm::FragWire> remembered;
  deathmatch_online::apply_dm_wire(wire_at(10, {seat_of(0, Fighter{}), seat_of(3, Fighter{})}), sim, remembered);
  // This is the largest 16-bit value, so one more kill would wrap to 0 if the count did not
  // saturate. The frag at tick 16 gives seat 3 that kill.
  sim.player(3).kills = 65535;
  // A frag whose victim seat is empty still scores for the killer; one whose killer is empty is skipped.
  deathmatch_online::apply_dm_wire(
      wire_at(20, {seat_of(0, Fighter{}), seat_of(3, Fighter{})}, {{15, 0, 3, false, false}, {16, 3, 0, false, false}, {17, 0, 2, false, false}}),
      sim, remembered);
  // Seat 0 scores at ticks 15 and 17, which makes 2 kills with the last at 17, and it dies once at
  // tick 16. The kill at 17 counts although victim seat 2 is empty, and it must not create a
  // player there.
  EXPECT_EQ(sim.player(0).kills, 2);
  EXPECT_EQ(sim.player(0).last_kill_tick, 17u);
  EXPECT_EQ(sim.player(0).deaths, 1);
  EXPECT_EQ(sim.player(3).kills, 65535);  // saturated
  EXPECT_EQ(sim.player(3).deaths, 1);
  EXPECT_FALSE(sim.taken(2));

  // With a board: rows set the scores; a seat without a row is emptied even with a record in "pl".
  ndm::DmWire w = wire_at(30, {seat_of(0, Fighter{}), seat_of(3, Fighter{})});
  ndm::BoardRow row;
  row.seat = 0;
  row.frags = 7;
  row.deaths = 2;
  row.last_kill = 29;
  row.name = "ACE";
  w.board = std::vector<ndm::BoardRow>{row};
  deathmatch_online::apply_dm_wire(std::move(w), sim, remembered);
  // The row replaces the totals instead of adding to them: the 2 kills and 1 death counted from
  // frags give way to 7 and 2.
  EXPECT_EQ(sim.player(0).kills, 7);
  EXPECT_EQ(sim.player(0).deaths, 2);
  EXPECT_EQ(sim.player(0).last_kill_tick, 29u);
  EXPECT_FALSE(sim.taken(3));
}

TEST(ApplyDmWire, SeatsGrowTo32AtMostAndUnlistedSeatsStayHidden) {
  dm::DeathmatchSim sim = dm::DeathmatchSim::create(MapId::GrandCourtyard);
  std::vector<ndm::FragWire> remembered;
  // Seat 31 is the highest that fits and grows the list to 32 entries. Seat 40 lies beyond it,
  // both as a seat and as the frag's killer, and must be ignored rather than used as an index.
  deathmatch_online::apply_dm_wire(wire_at(5, {seat_of(1, standing_at({3, 0, 4})), seat_of(31, Fighter{}), seat_of(40, Fighter{})},
                                           {{5, 40, 1, false, false}}),
                                   sim, remembered);
  EXPECT_EQ(sim.players.size(), 32u);
  EXPECT_TRUE(sim.taken(31));
  EXPECT_FALSE(sim.player(1).fighter.hidden);
  deathmatch_online::apply_dm_wire(wire_at(8, {seat_of(31, Fighter{})}), sim, remembered);
  ASSERT_TRUE(sim.taken(1));
  // Without a board, a seat missing from the state is hidden but stays taken and keeps its last
  // position. Only a board that lacks its row empties a seat.
  EXPECT_TRUE(sim.player(1).fighter.hidden);
  EXPECT_EQ(sim.player(1).fighter.feet, glm::vec3(3, 0, 4));
}

TEST_F(ApplyFixture, TheFirstStateReportsNeitherStuckKnivesNorTheLocalShots) {
  Fighter me = standing_at({0, 0, 0});
  // The counters are running totals, so a client that joins late sees large ones at once. With no
  // earlier state to subtract from, 40 shots must not turn into events.
  me.shots = 40;
  Fighter other = standing_at({10, 0, 0});
  other.shots = 12;
  other.knives_thrown = 3;
  ndm::DmWire first = wire_at(30, {seat_of(0, me), seat_of(1, other)});
  first.knife_marks.push_back(network::KnifeMarkWire{1, 1, {1, 1, 1}, {0, 0, 1}});
  const auto a = apply(first);
  EXPECT_TRUE(a.events.empty());
  EXPECT_TRUE(a.local_events.empty());

  // Each counter now rises by one, giving one event apiece. The local shot goes to local_events
  // and the other fighter's to events, so a caller can treat them differently.
  me.shots = 41;
  other.shots = 13;
  other.knives_thrown = 4;
  ndm::DmWire second = wire_at(33, {seat_of(0, me), seat_of(1, other)});
  // The state repeats the old knife mark beside the new one. Only the mark not seen before may be
  // reported, hence a single KnifeStuck.
  second.knife_marks = first.knife_marks;
  second.knife_marks.push_back(network::KnifeMarkWire{1, 2, {2, 1, 1}, {0, 0, 1}});
  const auto b = apply(second);
  EXPECT_EQ(count_kind(b.local_events, simulation::SimEventKind::Shot), 1u);
  EXPECT_EQ(count_kind(b.events, simulation::SimEventKind::Shot), 1u);
  EXPECT_EQ(count_kind(b.events, simulation::SimEventKind::KnifeThrown), 1u);
  ASSERT_EQ(count_kind(b.events, simulation::SimEventKind::KnifeStuck), 1u);
}

TEST_F(ApplyFixture, AFighterOutOfSightLosesItsMarksSoItsReturnShowsNoShot) {
  Fighter other = standing_at({10, 0, 0});
  other.shots = 5;
  apply(wire_at(3, {seat_of(0, Fighter{}), seat_of(1, other)}));
  apply(wire_at(6, {seat_of(0, Fighter{})}));  // seat 1 out of sight
  // Compared with the 5 seen before it vanished, the total is 4 higher. Those shots were fired out
  // of sight, so the comparison must start afresh when the seat returns.
  other.shots = 9;
  const auto back = apply(wire_at(9, {seat_of(0, Fighter{}), seat_of(1, other)}));
  EXPECT_EQ(count_kind(back.events, simulation::SimEventKind::Shot), 0u);
}

TEST_F(ApplyFixture, FootstepsOfRunningFightersBetweenStates) {
  struct Case {
    const char* name;
    float moved;
    float speed;
    bool crouched;
    bool scoped;
    std::size_t steps;
  };
  // A step needs movement below 4 m between the states, no crouch and enough speed. The speed
  // needed lies above 3.8 and at most 4.0 unscoped, while 2.0 is enough when scoped. The 4 m row
  // has the speed but counts as a jump, such as a respawn elsewhere.
  const Case cases[] = {
      {"ran 3.9 m", 3.9f, 4.0f, false, false, 1},
      {"ran 4 m: a jump, not a walk", 4.0f, 4.0f, false, false, 0},
      {"crouched", 3.9f, 4.0f, true, false, 0},
      {"walking below the run speed", 3.9f, 3.8f, false, false, 0},
      {"scoped runs slower", 3.9f, 2.0f, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play = joined(0);
    Fighter other = standing_at({10, 0, 0});
    apply(wire_at(3, {seat_of(0, Fighter{}), seat_of(1, other)}));
    other.feet.x += c.moved;
    other.velocity = {c.speed, 0, 0};
    other.crouched = c.crouched;
    other.scope = c.scoped ? 1 : 0;
    const auto frame = apply(wire_at(6, {seat_of(0, Fighter{}), seat_of(1, other)}));
    EXPECT_EQ(count_kind(frame.events, simulation::SimEventKind::Footstep), c.steps);
  }
}

TEST_F(ApplyFixture, AFragComesFromTheKillersShotOrElseItsEyeAndNamesTheRival) {
  struct Case {
    bool crouched;
    glm::vec3 shot_from;
    glm::vec3 origin;
  };
  // A shot_from of zero stands for no shot, and the origin is then the eye above the killer's
  // feet: 1.6256 m standing, 1.05 m crouched. In the last row the shot's own position wins over
  // the feet at (5, 0, 5).
  const Case cases[] = {
      {false, {0, 0, 0}, {5, 1.6256f, 5}},
      {true, {0, 0, 0}, {5, 1.05f, 5}},
      {false, {4, 2, 4}, {4, 2, 4}},
  };
  for (const Case& c : cases) {
    play = joined(0);
    Fighter killer = standing_at({5, 0, 5});
    killer.crouched = c.crouched;
    killer.last_shot_from = c.shot_from;
    Fighter me;
    me.health = 0;
    const auto frame = apply(wire_at(40, {seat_of(0, me), seat_of(2, killer)}, {{39, 2, 0, true, false}}));
    ASSERT_EQ(frame.frags.size(), 1u);
    EXPECT_NEAR(glm::distance(frame.frags[0].origin, c.origin), 0.0f, 1e-3f);
    // The origin is stored under the victim's seat, here the local seat 0. The rival is the other
    // side of the frag, so it is killer seat 2.
    ASSERT_TRUE(play.death_origins.size() > 0 && play.death_origins[0]);
    EXPECT_EQ(play.rival, 2u);
  }
  // A killer seat the client does not have yields the feed line only.
  play = joined(0);
  const auto frame = apply(wire_at(40, {seat_of(0, Fighter{})}, {{39, 0, 5, false, false}}));
  EXPECT_EQ(frame.feed.size(), 1u);
  EXPECT_EQ(frame.frags.size(), 1u);  // the local killer is seated
  // Here the local fighter made the kill, so the victim becomes the rival, even though the state
  // lists seat 0 only.
  EXPECT_EQ(play.rival, 5u);
}

TEST_F(ApplyFixture, TheLocalFighterIsHurtAgainstThePredictionAndRespawnsInPlay) {
  Fighter me = standing_at({0, 0, 0});
  me.health = 0;
  apply(wire_at(3, {seat_of(0, me)}));
  me.health = 100;
  // A respawn is the change from health 0 in the last state to a living fighter. The next state,
  // 100 to 60, is alive on both sides, so it counts as a hurt and not as a respawn.
  EXPECT_TRUE(apply(wire_at(6, {seat_of(0, me)})).respawned);
  me.health = 60;
  const auto hurt = apply(wire_at(9, {seat_of(0, me)}));
  EXPECT_FALSE(hurt.respawned);
  EXPECT_EQ(count_kind(hurt.local_events, simulation::SimEventKind::Hurt), 1u);
}

TEST_F(ApplyFixture, TheReplayStartsFromTheRoomsFighterAndRunsTheUnacknowledgedInputs) {
  // Starting at one of the map's own spawn points gives the replay a valid place to walk from. A
  // default fighter is only the fallback when the map lists none.
  Fighter me = play.sim.starts.empty() ? Fighter{} : standing_at(play.sim.starts[0]);
  me.hidden = false;
  simulation::FighterInput forward;
  forward.move_forward = 1.0f;
  forward.drone_mode = 1;
  for (std::uint64_t seq = 1; seq <= 300; ++seq) {
    play.online->history.push_back({seq, forward});
    while (play.online->history.size() > deathmatch_online::HISTORY_LIMIT) play.online->history.pop_front();
  }
  EXPECT_EQ(play.online->history.size(), deathmatch_online::HISTORY_LIMIT);
  // Everything acknowledged: the prediction is the room's fighter.
  Fighter hidden = me;
  hidden.hidden = true;
  // Ack 300 covers the newest input, so the history empties and nothing is replayed. The wire
  // marks the fighter hidden, yet the prediction must be visible, since it is the local player's
  // own.
  apply(wire_at(3, {seat_of(0, hidden)}), 300);
  ASSERT_TRUE(play.online->predicted);
  EXPECT_TRUE(play.online->history.empty());
  // The expected feet take the same quantize and read-back path. Comparing with me.feet directly
  // could fail on wire rounding alone.
  EXPECT_EQ(play.online->predicted->feet, simulation::fighter_from_wire(simulation::quantize_fighter(me)).feet);
  EXPECT_FALSE(play.online->predicted->hidden);

  // Nothing acknowledged: every input is replayed and the fighter walks on.
  for (std::uint64_t seq = 301; seq <= 372; ++seq) play.online->history.push_back({seq, forward});
  // Ack 0 drops none of inputs 301 to 372. All 72 stay in the history after the replay, because
  // the next state must run them again from its own fighter.
  apply(wire_at(6, {seat_of(0, me)}), 0);
  EXPECT_EQ(play.online->history.size(), 72u);
  EXPECT_GT(glm::distance(play.online->predicted->feet, me.feet), 0.5f);
}

TEST(FighterView, RemoteFightersBlendOverThreeStepsAfterAState) {
  DeathmatchPlay play = joined(0);
  play.sim.players.resize(3);
  play.sim.players[1] = dm::DeathmatchPlayer{};
  play.sim.players[1]->fighter = standing_at({3, 0, 0});
  play.sim.players[2] = dm::DeathmatchPlayer{};
  play.sim.players[2]->fighter = standing_at({5, 0, 0});
  // The earlier views are indexed by seat, like players. Seat 1 moved 3 m and is blended, while
  // seat 2 moved 5 m, over the 4 m limit, and is shown at its new place at once.
  play.online->prev_views = {std::nullopt, standing_at({0, 0, 0}), standing_at({0, 0, 0})};
  for (std::uint32_t frames : {0u, 1u, 2u, 3u, 7u}) {
    play.online->frames_since_snapshot = frames;
    // The share grows by a third per step and stops at 1, so x goes 0, 1, 2, 3 and is still 3
    // after seven steps. Without the cap the fighter would run on past its known position.
    const float c = std::min(frames / 3.0f, 1.0f);
    EXPECT_NEAR(deathmatch_online::fighter_view(play, 1)->feet.x, 3.0f * c, 1e-5f) << frames;
    EXPECT_EQ(deathmatch_online::fighter_view(play, 2)->feet.x, 5.0f) << frames;  // over 4 m: jumps
  }
  EXPECT_FALSE(deathmatch_online::fighter_view(play, 0));  // empty seat
  EXPECT_FALSE(deathmatch_online::fighter_view(play, 9));

  // The short way round: 6.2 rad to 0.1 rad passes through 2π, not back through π.
  play.sim.players[1]->fighter.yaw = 0.1f;
  Fighter before = standing_at({0, 0, 0});
  before.yaw = 6.2f;
  play.online->prev_views[1] = before;
  play.online->frames_since_snapshot = 1;
  const float yaw = deathmatch_online::fighter_view(play, 1)->yaw;
  EXPECT_GT(yaw, 6.2f);
  // The turn is 0.1 + 6.2832 - 6.2, about 0.183 rad, and a third of it gives about 6.261. The
  // result goes on above 6.2 instead of turning back through nearly a full circle.
  EXPECT_NEAR(yaw, 6.2f + (0.1f + 6.2831855f - 6.2f) / 3.0f, 1e-4f);
}

TEST(ViewTick, StepsFromThePreviousTickToTheStatesTickOverThreeSteps) {
  deathmatch_online::DmOnline o;
  EXPECT_EQ(deathmatch_online::view_tick(o, 90), 90u);  // before any previous state
  o.prev_tick = 90;
  // Three ticks separate the states, so each step advances the view by one, and it then holds at
  // 93 however late the next state is.
  const std::pair<std::uint32_t, std::uint64_t> rows[] = {{0, 90}, {1, 91}, {2, 92}, {3, 93}, {9, 93}};
  for (const auto& [frames, tick] : rows) {
    o.frames_since_snapshot = frames;
    EXPECT_EQ(deathmatch_online::view_tick(o, 93), tick) << frames;
  }
  o.frames_since_snapshot = 1;
  // Subtracting 90 from 80 in unsigned ticks would wrap to a huge number. The view stays on the
  // previous tick instead.
  EXPECT_EQ(deathmatch_online::view_tick(o, 80), 90u);  // a state older than the previous one
}

TEST(StepOnline, BeforeTheWelcomeNothingIsSentOrKept) {
  const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  DeathmatchPlay play;
  play.online.emplace();
  simulation::FighterInput input;
  input.fire = 1;
  for (int i = 0; i < 10; ++i) deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);
  // The sequence must not move before the Welcome, so the first input afterwards is number 1. Fire
  // was held through all ten steps and left no trace in the history.
  EXPECT_EQ(play.online->packet.seq, 0u);
  EXPECT_TRUE(play.online->history.empty());
  EXPECT_FALSE(play.online->predicted);
}

TEST(StepOnline, EachStepCountsThePressesAndKeepsTheNewest288Inputs) {
  const world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  DeathmatchPlay play = joined(0);
  simulation::FighterInput input;
  input.crouch = 1;
  input.fire = 1;
  input.swap = 1;
  for (int i = 0; i < 300; ++i) deathmatch_online::step_online(play, arena, input, simulation::STEP_SECONDS);
  const network::InputPacket& p = play.online->packet;
  // Presses are sent as running totals, one for each step that had the input set, so a later
  // packet still tells of a press whose own packet was lost. Crouch is a held state and travels as
  // a button bit instead.
  EXPECT_EQ(p.seq, 300u);
  EXPECT_EQ(p.fire, 300u);
  EXPECT_EQ(p.swap, 300u);
  EXPECT_EQ(p.zoom, 0u);
  EXPECT_EQ(p.buttons, network::BUTTON_CROUCH);
  EXPECT_EQ(p.stance, wire::DroneStance::Objective);
  ASSERT_EQ(play.online->history.size(), deathmatch_online::HISTORY_LIMIT);
  // Sequences 1 to 300 were pushed and 288 are kept, so the oldest left is 300 - 288 + 1 = 13.
  EXPECT_EQ(play.online->history.front().seq, 13u);
}

}  // namespace
