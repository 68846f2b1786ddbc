/*
 * Checks the nets and rockets that are flown for show in a duel, apart from those the simulation
 * holds. step_duel_flights compares each drone's action counter with its memory in last_shot,
 * starts a flight for a fresh use, and moves the flights on. advance_net_flight and
 * advance_rocket_flight take one step and return whether to keep the flight. The Duel fixture
 * gives each test a fresh match, and its use method must come before the step that should notice
 * it.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/effects/flights.h"

namespace effects {
namespace {

using simulation::DroneAction;

// A duel in play: drone 0 hovers over the origin, the rival fighter stands 12 m away along -z.
struct Duel {
  simulation::Simulation sim;
  world::Arena arena;
  Duel() {
    sim.phase = simulation::MatchPhase::Active;
    sim.drones[0].position = {0, 3, 0};
    sim.drones[1].position = {0, 3, -14};
    sim.fighters[0].feet = {0, 0, 2};
    sim.fighters[1].feet = {0, 0, -12};
  }
  // The drone of `side` uses `gear` now (its counter moves on, the gear's cooldown is fresh).
  void use(std::size_t side, DroneAction gear, float cooldown) {
    // The counter going up is what marks a new use; the gear and its cooldown alone would not be
    // noticed.
    simulation::Drone& d = sim.drones[side];
    ++d.action_serial;
    d.last_action = gear;
    // The net's cooldown is in slot 0; any other gear writes slot 2, which is the rocket's. Fresh
    // values in these tests are 14 for the net and 11 for the rocket.
    d.cooldowns[gear == DroneAction::Net ? 0 : 2] = cooldown;
  }
  FlightContext context(float dt = 0.02f) const { return FlightContext{sim, dt, arena, simulation::DUEL_DRONE}; }
};

TEST(NetFlight, StepRulesDropOrKeep) {
  struct Row {
    const char* what;
    Flight flight;
    bool netted;
    std::uint16_t health;
    bool keep;
  };
  const Row rows[] = {
      {"free flight", {0, 1, {0, 3, 0}, {0, 0, -22}, 1.0f}, false, 100, true},
      {"target netted", {0, 1, {0, 3, 0}, {0, 0, -22}, 1.0f}, true, 100, false},
      {"target down", {0, 1, {0, 3, 0}, {0, 0, -22}, 1.0f}, false, 0, false},
      {"clock runs out", {0, 1, {0, 3, 0}, {0, 0, -22}, 0.01f}, false, 100, false},
      {"below the floor", {0, 1, {0, -2, 0}, {0, 0, -22}, 1.0f}, false, 100, false},
      {"into the ground", {0, 1, {0, 0.1f, 0}, {0, -40, 0}, 1.0f}, false, 100, false},
      {"at the body line", {0, 1, {0.5f, 1.0f, -11.5f}, {0, 0, -1}, 1.0f}, false, 100, false},
  };
  for (const Row& r : rows) {
    // A new match for each row, so that one row's netted or downed rival does not reach the next.
    Duel duel;
    duel.sim.fighters[1].netted = r.netted;
    duel.sim.fighters[1].health = r.health;
    Flight f = r.flight;
    EXPECT_EQ(advance_net_flight(duel.context(), f), r.keep) << r.what;
  }
  Duel duel;
  Flight f{0, 1, {0, 3, 0}, {0, 0, -22}, 1.0f};
  ASSERT_TRUE(advance_net_flight(duel.context(0.02f), f));
  EXPECT_NEAR(f.clock, 0.98f, 1e-6f);
  // Gravity acts on the velocity first, 3 * 0.02 = 0.06, and the new velocity moves the net: 0.06
  // * 0.02 = 0.0012 down and 22 * 0.02 = 0.44 forward. The other order would leave the height at
  // 3.
  EXPECT_NEAR(f.velocity.y, -0.06f, 1e-6f);
  EXPECT_NEAR(glm::distance(f.position, glm::vec3(0, 3 - 0.0012f, -0.44f)), 0.0f, 1e-5f);
}

// A rocket's clock counts up, unlike a net's: 2.99 + 0.02 = 3.01 is past its life. A downed rival
// no longer stops a rocket, and one aimed at the drone ignores the fighter.
TEST(RocketFlight, StepRulesDropOrKeep) {
  struct Row {
    const char* what;
    Flight flight;
    std::uint16_t health;
    bool blast;
    bool keep;
  };
  const Row rows[] = {
      {"free flight", {0, 7, {0, 3, 0}, {0, 0, -26}, 0.0f}, 100, false, true},
      {"burst in the simulation", {0, 0x10007, {0, 3, 0}, {0, 0, -26}, 0.0f}, 100, true, false},
      {"life over", {0, 7, {0, 3, 0}, {0, 0, -26}, 2.99f}, 100, false, false},
      {"at the rival's centre", {0, 7, {0, 1.25f, -11.5f}, {0, 0, -1}, 0.0f}, 100, false, false},
      {"at a downed rival", {0, 7, {0, 1.25f, -11.5f}, {0, 0, -1}, 0.0f}, 0, false, true},
      {"aimed at the drone", {0, 7, {0, 1.25f, -11.5f}, {0, 0, -1}, 0.0f, true}, 100, false, true},
  };
  for (const Row& r : rows) {
    Duel duel;
    duel.sim.fighters[1].health = r.health;
    // The blast has number 7 and the flight 0x10007: they agree in the low 16 bits only, and that
    // must be enough to end the flight.
    if (r.blast) duel.sim.blasts.push_back(simulation::Blast{0, 7, {0, 0, 0}});
    Flight f = r.flight;
    EXPECT_EQ(advance_rocket_flight(duel.context(), f), r.keep) << r.what;
  }
}

TEST(DuelFlights, ADuelDronesNetAndRocketFly) {
  Duel duel;
  DuelFlights flights;
  duel.use(0, DroneAction::Net, 14.0f);
  step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
  ASSERT_EQ(flights.nets.size(), 1u);
  EXPECT_EQ(flights.last_shot[0], 1u);
  // The tolerance leaves room for gravity, as a new net may already have been moved in the frame
  // that made it.
  EXPECT_NEAR(glm::length(flights.nets[0].velocity), 22.0f, 0.1f);
  const glm::vec3 start = flights.nets[0].position;
  // The counter has not moved since, so this step flies the net on and must not make a second one.
  step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
  ASSERT_EQ(flights.nets.size(), 1u);
  EXPECT_LT(flights.nets[0].position.z, start.z);  // towards the rival

  duel.use(1, DroneAction::Rocket, 11.0f);
  step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
  ASSERT_EQ(flights.rockets.size(), 1u);
  EXPECT_EQ(flights.rockets[0].owner, 1u);
  EXPECT_FALSE(flights.rockets[0].direct);
  // Both end on their own: the net within its 28 / 22 s, the rocket at the rival or a surface.
  for (int frame = 0; frame < 200 && !(flights.nets.empty() && flights.rockets.empty()); ++frame)
    step_duel_flights(flights, duel.sim, duel.arena, false, 0.05f);
  EXPECT_TRUE(flights.nets.empty());
  EXPECT_TRUE(flights.rockets.empty());
}

TEST(DuelFlights, UsesThatMakeNoFlight) {
  struct Row {
    const char* what;
    DroneAction gear;
    // A fresh net has 14 s to go, so 13 means the use is a second old and too late to show. The
    // rocket's 10 out of 11 is the same.
    float cooldown;
    void (*prepare)(Duel&);
  };
  const Row rows[] = {
      {"noticed over a second late", DroneAction::Net, 13.0f, [](Duel&) {}},
      {"rocket noticed late", DroneAction::Rocket, 10.0f, [](Duel&) {}},
      {"rival already netted", DroneAction::Net, 14.0f, [](Duel& d) { d.sim.fighters[1].netted = true; }},
      {"the simulation flies it", DroneAction::Net, 14.0f, [](Duel& d) { d.sim.nets.push_back(simulation::Net{0, 1}); }},
      {"the simulation's rocket", DroneAction::Rocket, 11.0f, [](Duel& d) { d.sim.rockets.push_back(simulation::Rocket{0, 1}); }},
      {"a hidden drone", DroneAction::Net, 14.0f, [](Duel& d) { d.sim.drones[0].hidden = true; }},
      {"rockets with the option flag", DroneAction::Rocket, 11.0f, [](Duel& d) { d.sim.two_v_two = true; }},
      {"smoke", DroneAction::SmokeOwner, 16.0f, [](Duel&) {}},
  };
  for (const Row& r : rows) {
    Duel duel;
    r.prepare(duel);
    DuelFlights flights;
    duel.use(0, r.gear, r.cooldown);
    step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
    EXPECT_TRUE(flights.nets.empty() && flights.rockets.empty()) << r.what;
    // The memory moves on even when no flight is made; otherwise the same use would be looked at
    // again in the next frame.
    EXPECT_EQ(flights.last_shot[0], 1u) << r.what;
  }
}

TEST(DuelFlights, ACounterGoingBackOnlyMovesTheMemory) {
  Duel duel;
  DuelFlights flights;
  // A counter below the memory is no new use, yet the memory must follow it down. If it stayed at
  // 5, the uses numbered 2 to 5 would go unseen.
  flights.last_shot[0] = 5;
  duel.use(0, DroneAction::Net, 14.0f);  // counter 1: below 5
  step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
  EXPECT_TRUE(flights.nets.empty());
  EXPECT_EQ(flights.last_shot[0], 1u);
}

TEST(DuelFlights, ANetAtADownedRivalIsMadeAndDroppedTheSameFrame) {
  Duel duel;
  duel.sim.fighters[1].health = 0;
  DuelFlights flights;
  duel.use(0, DroneAction::Net, 14.0f);
  step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
  // The list is read after the step, so a net that is made and then dropped leaves just the moved
  // counter behind.
  EXPECT_TRUE(flights.nets.empty());
  EXPECT_EQ(flights.last_shot[0], 1u);
}

TEST(DuelFlights, AMenuOrAnotherPhaseClearsAllAndRereadsTheCounters) {
  // Runs once with the menu open in an active match, and once without a menu but with the round
  // over.
  for (const bool menu : {true, false}) {
    Duel duel;
    DuelFlights flights;
    duel.use(0, DroneAction::Net, 14.0f);
    step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
    duel.use(1, DroneAction::Rocket, 11.0f);
    step_duel_flights(flights, duel.sim, duel.arena, false, 0.016f);
    ASSERT_FALSE(flights.nets.empty() || flights.rockets.empty());
    // A use in the very frame that clears: the memory must read 2, so this net does not fly once
    // play goes on.
    duel.use(0, DroneAction::Net, 14.0f);
    if (!menu) duel.sim.phase = simulation::MatchPhase::RoundOver;
    step_duel_flights(flights, duel.sim, duel.arena, menu, 0.016f);
    EXPECT_TRUE(flights.nets.empty() && flights.rockets.empty());
    EXPECT_EQ(flights.last_shot[0], 2u);
    EXPECT_EQ(flights.last_shot[1], 1u);
  }
}

TEST(DuelFlights, ARocketAtTheRivalsDronePassesTheFighter) {
  Duel duel;
  // The last field marks the rocket as aimed at the drone. It moves 0.26 a step from z = -10, so
  // it goes by the fighter at -12 and is beyond -12.5 after ten steps; without the mark it would
  // end at the fighter.
  Flight f{0, 3, {0, 1.25f, -10.0f}, {0, 0, -26}, 0.0f, true};
  // Through the rival's centre at -12 and on: only the clock or a surface ends it.
  int frames = 0;
  while (advance_rocket_flight(duel.context(0.01f), f) && frames < 1000) ++frames;
  EXPECT_LT(f.position.z, -12.5f);
}

}  // namespace
}  // namespace effects
