/*
 * Checks the path from a simulation to its wire form and back. quantize_fighter rounds the fields
 * to fixed point, to_wire builds one complete snapshot and one view per side, and from_wire
 * rebuilds a simulation from any of them. What a view shows of the opponent depends on the
 * SnapshotMemory passed to each to_wire call, so the order of calls and the clock value given to
 * them decide the outcome. Several tests put their own arena into that memory and add walls there,
 * which changes sight without touching the simulation.
 */
#include <gtest/gtest.h>

#include "game/maps/assembly.h"
#include "proto/network/snapshot_wire.h"
#include "sim_fixture.h"
#include "game/simulation/drones.h"
#include "game/simulation/snapshot.h"
#include "proto/wire/value.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;

// Goes through the written text and the parser instead of handing the struct across, so a field
// lost or altered by the writer or the reader shows up in the comparisons.
network::SimWire through_text(const network::SimWire& w) {
  const std::string text = network::write_sim_wire(w);
  auto document = wire::parse_text(text);
  EXPECT_TRUE(document.has_value());
  auto back = network::read_sim_wire(*document);
  EXPECT_TRUE(back.has_value());
  return *back;
}

TEST(Quantize, RoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    float value;
    float feet_x;  // scale 1000, as the receiver reads it
    float yaw;     // scale 10000
  };
  Fighter f;
  // Scaled by 1000, 0.0005 is half a unit and rounds to 1, read back as 0.001; the negative half
  // goes to -1. 0.00049 is 0.49 of a unit and drops to 0.
  f.feet.x = 0.0005f;
  EXPECT_FLOAT_EQ(quantize_fighter(f).feet[0], 0.001f);
  f.feet.x = -0.0005f;
  EXPECT_FLOAT_EQ(quantize_fighter(f).feet[0], -0.001f);
  f.feet.x = 0.00049f;
  EXPECT_FLOAT_EQ(quantize_fighter(f).feet[0], 0.0f);
  f.yaw = 3.14159265f;
  EXPECT_FLOAT_EQ(quantize_fighter(f).yaw, 3.1416f);
  // 3000000 times 1000 does not fit a signed 32-bit integer, so each sign stops at its own limit,
  // 2147483647 or -2147483648. A value that is not a number becomes 0.
  f.feet.x = 3000000.0f;
  f.feet.y = -3000000.0f;
  f.feet.z = std::nanf("");
  const auto w = quantize_fighter(f);
  EXPECT_FLOAT_EQ(w.feet[0], 2147483.647f);
  EXPECT_FLOAT_EQ(w.feet[1], -2147483.648f);
  EXPECT_EQ(w.feet[2], 0.0f);
  // Needs more than 32 bits, which shows that the shot counter is not clamped as the coordinates
  // are.
  f.shots = 1ull << 40;
  f.health = 77;
  f.netted = true;
  const Fighter back = fighter_from_wire(quantize_fighter(f));
  EXPECT_EQ(back.shots, 1ull << 40);
  EXPECT_EQ(back.health, 77);
  EXPECT_TRUE(back.netted);
}

TEST(Quantize, SaturatedAndNonNumberFieldsOnTheWireText) {
  network::SimWire w;
  Fighter f;
  // Floats of this size are 0.25 apart, so the first value is held as 2147483.75. Times 1000 that
  // is just past the 32-bit limit, and the text must carry the limit itself.
  f.feet = glm::vec3(2147483.7f, std::nanf(""), -3000000.0f);
  w.fighters[0] = quantize_fighter(f);
  const std::string text = network::write_sim_wire(w);
  EXPECT_NE(text.find("[2147483647,0,-2147483648]"), std::string::npos) << text;
}

TEST(Quantize, RocketsFromTheWireAreReadAsFreshPilotRockets) {
  network::RocketWire r;
  r.side = 1;
  r.serial = 7;
  r.position = {1.5f, -0.25f, 32.0f};
  r.velocity = {-12.0f, 0.5f, 0.0f};
  const auto rockets = rockets_from_wire({r});
  ASSERT_EQ(rockets.size(), 1u);
  // The wire entry holds the side, serial, position and velocity; the last three values are filled
  // in by the reader.
  EXPECT_EQ(rockets[0], (Rocket{1, 7, glm::vec3(1.5f, -0.25f, 32.0f), glm::vec3(-12.0f, 0.5f, 0.0f), 0.0f, false, 1}));
  EXPECT_TRUE(rockets_from_wire({}).empty());
}

// The simulation a receiver rebuilds when nothing is hidden: the original through the fixed-point form.
void expect_quantised_equal(const Simulation& original, const Simulation& received) {
  for (std::size_t i = 0; i < 2; ++i) {
    // Both sides of this comparison went through the same rounding, so it can be exact. Drone
    // positions and the timer are compared with the unrounded original, where rounding to a
    // thousandth may be off by 0.0005, hence the 0.0006.
    EXPECT_EQ(received.fighters[i], fighter_from_wire(quantize_fighter(original.fighters[i]))) << i;
    EXPECT_EQ(received.drones[i].active, original.drones[i].active);
    EXPECT_NEAR(received.drones[i].position.x, original.drones[i].position.x, 0.0006f);
  }
  EXPECT_EQ(received.phase, original.phase);
  EXPECT_EQ(received.scores, original.scores);
  EXPECT_EQ(received.tick, original.tick);
  EXPECT_EQ(received.map, original.map);
  EXPECT_EQ(received.two_v_two, original.two_v_two);
  EXPECT_NEAR(received.timer, original.timer, 0.0006f);
}

TEST(Snapshot, EachViewReadBackEqualsTheQuantisedOriginalWhenBothSee) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  Simulation sim = Simulation::create(arena, false, MapId::Courtyard, true);
  FighterInput in0 = hold_still(sim.fighters[0]);
  FighterInput in1 = hold_still(sim.fighters[1]);
  // Stepping first makes the comparison cover a state reached by play, not just the values that
  // create sets.
  for (int i = 0; i < 900; ++i) sim.step(arena, in0, in1, false, DT);
  // Face to face in the open middle.
  sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, 4.0f);
  sim.fighters[1].feet = glm::vec3(0.0f, 0.0f, -4.0f);
  SnapshotMemory memory;
  memory.reset();
  const auto out = to_wire(memory, sim, 1000, {0, 0});
  EXPECT_FALSE(out.complete.mark.has_value());
  for (const auto& view : {out.complete, out.views[0], out.views[1]}) {
    EXPECT_FALSE(view.fighters[0].hidden);
    EXPECT_FALSE(view.fighters[1].hidden);
    expect_quantised_equal(sim, from_wire(through_text(view)));
  }
}

TEST(Snapshot, AHiddenOpponentStaysFrozenWhereItWasLastShown) {
  world::Arena arena = open_arena();
  Simulation sim = Simulation::create(arena, false, MapId::Switchyard);
  sim.phase = MatchPhase::Active;
  SnapshotMemory memory;
  memory.reset();
  // to_wire takes no arena: sight is judged against the one in the memory. The test sets it along
  // with the matching map, so that walls can be added to it later.
  memory.map = MapId::Switchyard;
  memory.arena = arena;
  memory.clearance = world::build_clearance_grid(arena);
  auto out = to_wire(memory, sim, 100, {0, 0});
  ASSERT_FALSE(out.views[0].fighters[1].hidden);

  // A wall between them, and fighter 1 walks (not audibly) behind it.
  memory.arena->boxes.push_back(box({-20.0f, 0.0f, -1.0f}, {20.0f, 6.0f, 1.0f}));
  // This move happens before the snapshot at 143, where the fighter is still shown, so the
  // remembered place moves along with it. The next move, before 144, must stay unseen.
  sim.fighters[1].feet += glm::vec3(3.0f, 0.0f, -2.0f);
  sim.fighters[1].velocity = glm::vec3(1.0f, 0.0f, 0.0f);
  sim.fighters[1].health = 60;
  sim.tick += 1;
  out = to_wire(memory, sim, 143, {0, 0});
  EXPECT_FALSE(out.views[0].fighters[1].hidden) << "remembered for 44 ticks";
  const glm::vec3 shown_at = sim.fighters[1].feet;
  sim.fighters[1].feet += glm::vec3(1.0f, 0.0f, 0.0f);
  sim.tick += 1;
  // The last clear sight was at 100. At 143 the gap is 43 and the fighter is still shown; at 144
  // it reaches 44 and the view freezes.
  out = to_wire(memory, sim, 144, {0, 0});
  const auto& frozen = out.views[0].fighters[1];
  EXPECT_TRUE(frozen.hidden);
  EXPECT_FLOAT_EQ(frozen.feet[0], shown_at.x);
  EXPECT_FLOAT_EQ(frozen.feet[2], shown_at.z);
  EXPECT_EQ(frozen.velocity, (network::Point{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(frozen.health, 60) << "health is current";
  EXPECT_FALSE(out.complete.fighters[1].hidden);
  const Simulation client = from_wire(through_text(out.views[0]));
  EXPECT_TRUE(client.fighters[1].hidden);
  EXPECT_EQ(client.fighters[1].feet, glm::vec3(shown_at.x, shown_at.y, shown_at.z));

  // A sprinting opponent within 14 m is heard; at 14.5 m it is not.
  for (const float gap : {13.0f, 14.5f}) {
    // Fighter 0 stands at z 15, so the gaps put the opponent at z 2 and z 0.5. The old wall around
    // z 0 would no longer stand between them, so it is replaced by one at z 13 to 14.
    sim.fighters[1].feet = sim.fighters[0].feet + glm::vec3(0.0f, 0.0f, -gap);
    sim.fighters[1].velocity = glm::vec3(4.1f, 0.0f, 0.0f);
    memory.arena->boxes.back() = box({-20.0f, 0.0f, sim.fighters[0].feet.z - 2.0f}, {20.0f, 6.0f, sim.fighters[0].feet.z - 1.0f});
    sim.tick += 1;
    // The clock is far past the last sight, so hearing alone can show the opponent. The 14.5 m
    // case comes one tick after the heard one and must be hidden, so being heard does not renew
    // the 44 ticks.
    out = to_wire(memory, sim, 300 + sim.tick, {0, 0});
    EXPECT_EQ(out.views[0].fighters[1].hidden, gap > 14.0f) << gap;
  }

  // After a restart (a lower tick) nothing stale is sent.
  sim.tick = 1;
  // The wall and the 14.5 m gap are still there; the fighter is shown because the lower tick
  // discards what was remembered.
  out = to_wire(memory, sim, 500, {0, 0});
  EXPECT_FALSE(out.views[0].fighters[1].hidden);
}

// Fighter 1 hides behind a wall from fighter 0, after one view that showed it.
struct HiddenOpponent {
  world::Arena arena = open_arena();
  Simulation sim;
  SnapshotMemory memory;

  HiddenOpponent() {
    sim = Simulation::create(arena, false, MapId::Switchyard);
    sim.phase = MatchPhase::Active;
    memory.reset();
    memory.map = MapId::Switchyard;
    memory.arena = arena;
    memory.clearance = world::build_clearance_grid(arena);
    // Taken before the walls go up, this records fighter 1 as seen at 100. The tests take their
    // snapshot at 200, well past the 44 ticks, so the opponent is then hidden.
    to_wire(memory, sim, 100, {0, 0});
    // A wall across the middle with a window at x 8..10 over its whole height.
    memory.arena->boxes.push_back(box({-30.0f, 0.0f, -1.0f}, {8.0f, 8.0f, 1.0f}));
    memory.arena->boxes.push_back(box({10.0f, 0.0f, -1.0f}, {30.0f, 8.0f, 1.0f}));
    sim.tick += 1;
  }
};

TEST(Snapshot, AHiddenShotsTracerStartsWhereItComesIntoView) {
  HiddenOpponent h;
  Fighter& shooter = h.sim.fighters[1];
  // A shot from behind the wall through the window, ending in the open near fighter 0.
  shooter.last_shot_from = glm::vec3(0.0f, 1.6f, -15.0f);
  // The shot shifts 18 m in x over 30 m in z, so it is at x 8.4 on entering the wall's depth and
  // at 9.6 on leaving it, within the window throughout.
  shooter.last_shot_to = glm::vec3(18.0f, 1.6f, 15.0f);
  const auto out = to_wire(h.memory, h.sim, 200, {0, 0});
  const auto& entry = out.views[0].fighters[1];
  ASSERT_TRUE(entry.hidden);
  EXPECT_FLOAT_EQ(entry.shot_to[2], 15.0f);
  // The line crosses the wall's back face (z = -1) at x = 8.4, inside the window; the tracer starts
  // between that point and the end, not at the hidden muzzle.
  EXPECT_GT(entry.shot_from[2], -2.0f);
  EXPECT_LT(entry.shot_from[2], 15.0f);
  EXPECT_GT(entry.shot_from[0], 7.0f);
}

TEST(Snapshot, OwnScoutDroneIsShownAtItsSlotWhileTheOpponentIsHidden) {
  HiddenOpponent h;
  Drone& own = h.sim.drones[0];
  own.order = DroneOrder::Scout;
  // The drone really is 10 m away from its owner along z. The owner's view must carry the
  // formation slot instead, while the complete snapshot keeps the true place.
  own.position = h.sim.fighters[0].feet + glm::vec3(0.0f, 3.2f, -10.0f);
  const auto out = to_wire(h.memory, h.sim, 200, {0, 0});
  ASSERT_TRUE(out.views[0].fighters[1].hidden);
  const glm::vec3 slot = formation_slot(h.sim.fighters[0], 0);
  EXPECT_NEAR(out.views[0].drones[0].position[0], slot.x, 0.001f);
  EXPECT_NEAR(out.views[0].drones[0].position[2], slot.z, 0.001f);
  EXPECT_NEAR(out.complete.drones[0].position[2], own.position.z, 0.001f);
}

TEST(Snapshot, KnivesAndRocketsOfNoSideAreDroppedSoTheClientStepSurvives) {
  network::SimWire w;
  w.two_vs_two = true;
  w.phase = wire::Phase::Active;
  w.clock = 60.0f;
  // Living fighters and time on the clock keep the step below in ordinary play instead of ending
  // the round.
  w.fighters[0].health = w.fighters[1].health = 100;
  // Sides are 0 and 1, so the knife of side 7 and the rocket of side 9 are dropped, and the rocket
  // of side 1 stays.
  w.knives.push_back(network::KnifeWire{7, 1, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.1f});
  w.rockets.push_back(network::RocketWire{9, 1, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 20.0f}});
  w.rockets.push_back(network::RocketWire{1, 2, {0.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 20.0f}});
  Simulation sim = from_wire(std::move(w));
  EXPECT_TRUE(sim.knives.empty());
  ASSERT_EQ(sim.rockets.size(), 1u);
  const world::Arena arena = open_arena();
  FighterInput in0 = hold_still(sim.fighters[0]);
  FighterInput in1 = hold_still(sim.fighters[1]);
  // Nothing is expected after this call: the check is that the step completes with the remaining
  // rocket in play.
  sim.step(arena, in0, in1, false, DT);
}

TEST(Snapshot, TheCaseAtRestSendsNoCargoAndReturnsThere) {
  const world::Arena arena = open_arena();
  Simulation sim = Simulation::create(arena, false, MapId::Valley);
  SnapshotMemory memory;
  memory.reset();
  const auto out = to_wire(memory, sim, 1, {0, 0});
  EXPECT_FALSE(out.complete.cargo.has_value());
  const Simulation back = from_wire(network::SimWire(out.complete));
  // The payload flag is set although no cargo was sent, so absent cargo means that the case lies
  // at its start, not that the match has none.
  EXPECT_TRUE(back.payload);
  EXPECT_EQ(back.cargo.position, CARGO_START);
}

}  // namespace
}  // namespace simulation
