/*
 * Checks the drones of a duel and of a two-versus-two match: flight, damage, piloting, actions,
 * projectiles and the policy that picks orders. The DroneField fixture holds two fighters still
 * and steps the whole simulation, while tests place drones, rockets or nets by hand just before a
 * step. Orders and pilot commands are written into the simulation before the step that uses them.
 * Where the two modes differ, one test runs both and derives the expected result from the mode.
 * Damage, readiness and policy checks call their functions directly, so no time passes between the
 * setup and the answer.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "game/simulation/drones.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;

struct DroneField {
  world::Arena arena = open_arena();
  Simulation sim;
  FighterInput in0;
  FighterInput in1;

  explicit DroneField(bool two_v_two = false) {
    sim = active_duel(arena, two_v_two);
    in0 = hold_still(sim.fighters[0]);
    in1 = hold_still(sim.fighters[1]);
  }
  void step() { sim.step(arena, in0, in1, false, DT); }
  void run(float seconds) {
    // The number of steps is rounded down, so a run can end slightly before the given time. Tests
    // that wait for a timer leave a margin for this.
    for (int i = 0; i < static_cast<int>(seconds / DT); ++i) step();
  }
};

TEST(DroneFlight, GuardDroneKeepsItsFormationSlotOnEachSide) {
  DroneField f;
  f.sim.drones[0].position += glm::vec3(3.0f, 1.0f, -2.0f);
  f.sim.drones[1].position += glm::vec3(-2.0f, 0.5f, 3.0f);
  f.run(6.0f);
  for (std::size_t s = 0; s < 2; ++s) {
    const glm::vec3 slot = formation_slot(f.sim.fighters[s], s);
    EXPECT_LT(glm::length(f.sim.drones[s].position - slot), 0.05f) << s;
  }
  // Side 0's slot is on its fighter's right, side 1's on its left.
  const Fighter& f0 = f.sim.fighters[0];
  const glm::vec3 right0{std::cos(f0.yaw), 0.0f, -std::sin(f0.yaw)};
  // The same fighter is used for both sides, so only the side index can flip the sign: 0.9 to the
  // right for side 0 and 0.9 to the left for side 1.
  EXPECT_NEAR(glm::dot(formation_slot(f0, 0) - f0.feet, right0), 0.9f, 1e-4f);
  EXPECT_NEAR(glm::dot(formation_slot(f0, 1) - f0.feet, right0), -0.9f, 1e-4f);
  EXPECT_NEAR(formation_slot(f0, 0).y - f0.feet.y, 2.6f, 1e-5f);
}

TEST(DroneFlight, ScoutStopsTwelveShortAndAtMostEighteenAhead) {
  struct Case {
    float enemy_distance;
    float expected_ahead;
  };
  // The distance ahead is the enemy's distance minus 12, kept between 0 and 18: 10 gives 0, 20
  // gives 8, and 50 would give 38 but is held at 18.
  for (const Case c : {Case{10.0f, 0.0f}, Case{20.0f, 8.0f}, Case{50.0f, 18.0f}}) {
    DroneField f;
    f.sim.fighters[1].feet = f.sim.fighters[0].feet + glm::vec3(0.0f, 0.0f, -c.enemy_distance);
    f.sim.drone_modes = {0, 1};
    f.in0.drone_mode = 0;
    for (int i = 0; i < 144 * 10; ++i) {
      // The order is written again before each step so that it holds for the whole run, and the
      // other drone is kept out so that it cannot interfere.
      f.sim.drone_orders[0] = DroneCommand{DroneOrder::Scout, DroneAction::None};
      f.sim.drones[1].active = false;
      f.step();
    }
    const glm::vec3 d = f.sim.drones[0].position - f.sim.fighters[0].feet;
    EXPECT_NEAR(-d.z, c.expected_ahead, 0.1f) << c.enemy_distance;
    EXPECT_NEAR(d.y, 3.2f, 0.05f);
  }
}

TEST(DroneFlight, AWallAheadMakesTheDroneClimbToTheCeiling) {
  DroneField f;
  // The wall is 20 high and the flight ceiling is 7.5, so the drone can never get over it. It has
  // to stay on its own side, at z above 1, and wait at the ceiling.
  f.arena.boxes.push_back(box({-10.0f, 0.0f, 0.0f}, {10.0f, 20.0f, 1.0f}));
  f.sim.fighters[1].feet = glm::vec3(0.0f, 0.0f, -15.0f);
  Drone& d = f.sim.drones[0];
  d.position = glm::vec3(0.0f, 3.0f, 2.0f);
  for (int i = 0; i < 144 * 4; ++i) {
    f.sim.drone_orders[0] = DroneCommand{DroneOrder::Scout, DroneAction::None};
    f.step();
    ASSERT_GT(d.position.z, 1.0f);
    ASSERT_LE(d.position.y, 7.5f + 1e-4f);
  }
  EXPECT_NEAR(d.position.y, 7.5f, 0.01f);
}

TEST(DroneFlight, StunnedDroneSinksSlowlyWithFrozenCooldowns) {
  DroneField f;
  Drone& d = f.sim.drones[0];
  d.position.y = 6.0f;
  // The stun outlasts the 5 s of the run, so the drone never recovers during the test. Sinking
  // from 6.0 to 0.7 at no more than 2 per second takes at least 2.65 s, which leaves time to
  // settle.
  d.stun = 6.0f;
  d.cooldowns = {5.0f, 5.0f, 5.0f, 5.0f};
  float last_y = d.position.y;
  for (int i = 0; i < 144 * 5; ++i) {
    f.step();
    EXPECT_GE(d.position.y, last_y - 2.0f * DT - 1e-4f);
    last_y = d.position.y;
  }
  // It aims for 0.7 above the floor; the eased velocity may carry it down to the 0.6 floor clearance.
  EXPECT_GE(d.position.y, 0.6f - 1e-5f);
  EXPECT_LE(d.position.y, 0.72f);
  // An exact comparison, because a stunned drone's cooldowns must not move at all.
  EXPECT_EQ(d.cooldowns[0], 5.0f);
}

TEST(DroneFlight, NeverLeavesTheArenaLessOneMetre) {
  DroneField f;
  // Both fighters are put beyond the drones' limit of 39, so goals taken from their positions lie
  // outside it. The limit is checked on each step, as a brief overshoot would not show at the end.
  f.sim.fighters[1].feet = glm::vec3(0.0f, 0.0f, -39.9f);
  f.sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, -60.0f);
  for (int i = 0; i < 144 * 8; ++i) {
    f.sim.drone_orders[0] = DroneCommand{DroneOrder::Retreat, DroneAction::None};
    f.step();
    for (const Drone& d : f.sim.drones) {
      ASSERT_LE(std::fabs(d.position.x), 39.0f + 1e-4f);
      ASSERT_LE(std::fabs(d.position.z), 39.0f + 1e-4f);
    }
  }
}

TEST(DroneDamage, ExactHitPointsDestroyAndProtectionIgnoresDamage) {
  DroneField f(true);
  Drone& d = f.sim.drones[1];
  d.hit_points = 34;
  // 34 - 33 leaves 1 point, so the drone survives and is only staggered. The next single point
  // brings it to exactly 0, which already destroys it and starts the 8 s wait.
  damage_drone(f.sim, f.arena, 1, 33, DAMAGE_BY_KNIFE);
  EXPECT_TRUE(d.active);
  EXPECT_EQ(d.hit_points, 1);
  EXPECT_FLOAT_EQ(d.stagger, 0.5f);
  damage_drone(f.sim, f.arena, 1, 1, DAMAGE_BY_RIFLE);
  EXPECT_FALSE(d.active);
  EXPECT_FLOAT_EQ(f.sim.drone_respawn[1], 8.0f);
  EXPECT_EQ(count_events<event::DroneDown>(f.sim), 1);

  Drone& protected_drone = f.sim.drones[0];
  protected_drone.spawn_protection = 0.5f;
  // The event of the drone destroyed above has to go first, or the check for an empty list would
  // fail. Protection suppresses the events as well as the damage.
  f.sim.events.clear();
  damage_drone(f.sim, f.arena, 0, 50, DAMAGE_BY_RIFLE);
  EXPECT_EQ(protected_drone.hit_points, 100);
  EXPECT_TRUE(f.sim.events.empty());
}

TEST(DroneDamage, TwoVTwoDroneReturnsAfterEightSecondsWithProtectionButADuelDroneStaysDown) {
  for (const bool two_v_two : {false, true}) {
    DroneField f(two_v_two);
    destroy_drone(f.sim, f.arena, 1);
    // The two runs stop at about 7.9 s and 8.1 s, one on each side of the 8 s delay. By the second
    // stop some protection has already run out, hence a lower bound and not an exact value.
    f.run(7.9f);
    EXPECT_FALSE(f.sim.drones[1].active);
    f.run(0.2f);
    EXPECT_EQ(f.sim.drones[1].active, two_v_two);
    if (two_v_two) {
      EXPECT_GT(f.sim.drones[1].spawn_protection, 0.8f);
      EXPECT_EQ(f.sim.drones[1].hit_points, 100);
    }
  }
}

TEST(HumanPilot, SpotNeedsASurfaceWithinSixtyAndRocketsFlyAlongTheView) {
  DroneField f(true);
  f.arena.boxes.push_back(box({-20.0f, 0.0f, -50.0f}, {20.0f, 10.0f, -49.0f}));
  Drone& d = f.sim.drones[0];
  d.piloted = true;
  d.position = glm::vec3(0.0f, 3.0f, 10.0f);
  PilotCommand look_at_nothing;
  look_at_nothing.yaw = 3.14159265f;  // toward +z: open sky for 30 m, then the arena's edge has no wall
  look_at_nothing.pressed = true;
  look_at_nothing.spot = 1;
  f.sim.pilot_commands[0] = look_at_nothing;
  f.step();
  EXPECT_EQ(f.sim.spot_marks[0].active, 0u);
  // A spot that finds no surface must not start the cooldown, or the next command could not place
  // its mark.
  EXPECT_EQ(f.sim.spot_cooldown[0], 0.0f);

  // The copy keeps the spot request and adds a weapon, so one step has to handle both. From z = 10
  // to the face at z = -49 is 59 m, just inside the range of 60.
  PilotCommand look_at_wall = look_at_nothing;
  look_at_wall.yaw = 0.0f;  // toward the wall 59 m away
  look_at_wall.weapon = 0;
  f.sim.pilot_commands[0] = look_at_wall;
  f.step();
  EXPECT_EQ(f.sim.spot_marks[0].active, 1u);
  EXPECT_NEAR(f.sim.spot_marks[0].point.z, -49.0f, 0.01f);
  EXPECT_EQ(f.sim.spot_serials[0], 1);
  EXPECT_EQ(count_events<event::Spotted>(f.sim), 1);
  ASSERT_EQ(f.sim.rockets.size(), 1u);
  EXPECT_EQ(f.sim.rockets[0].from_pilot, 1);
  EXPECT_NEAR(f.sim.rockets[0].velocity.z, -30.0f, 0.01f);
  // The rocket is weapon 0 in a pilot command but uses cooldown 2, so the two numberings must not
  // be mixed. The value is still the full 10, as the step that fires does not reduce it.
  EXPECT_EQ(d.cooldowns[2], 10.0f);
}

TEST(HumanPilot, AnEnforcedLandingRemovesTheDroneForFourSeconds) {
  DroneField f(true);
  f.sim.landing[1] = 0.5f;
  f.run(0.52f);
  EXPECT_FALSE(f.sim.drones[1].active);
  // A landing is not a loss: it sends no DroneDown event, and the drone waits 4 s instead of the 8
  // s that follow its destruction.
  EXPECT_EQ(count_events<event::DroneDown>(f.sim), 0);
  EXPECT_NEAR(f.sim.drone_respawn[1], 4.0f, 0.05f);
  f.run(4.1f);
  EXPECT_TRUE(f.sim.drones[1].active);
}

TEST(DroneActions, CooldownMustBeExactlyZero) {
  DroneField f;
  Drone& d = f.sim.drones[0];
  // Cooldown 1 belongs to smoke. Even a thousandth of a second left blocks the action, so
  // readiness has no tolerance.
  d.cooldowns[1] = 0.001f;
  EXPECT_FALSE(drone_action_ready(f.sim, f.arena, 0, DroneAction::SmokeOwner));
  d.cooldowns[1] = 0.0f;
  EXPECT_TRUE(drone_action_ready(f.sim, f.arena, 0, DroneAction::SmokeOwner));
}

TEST(DroneActions, DuelEmpNeedsOnlyRangeWhileTwoVTwoNeedsSightAndNoProtection) {
  for (const bool two_v_two : {false, true}) {
    DroneField f(two_v_two);
    // The drones are 15 apart, within the range of 16, with a wall between them. A duel ignores
    // the wall, while the other mode needs a clear line. At 16.5 apart the action fails in both
    // modes.
    f.sim.drones[0].position = glm::vec3(0.0f, 3.0f, 5.0f);
    f.sim.drones[1].position = glm::vec3(0.0f, 3.0f, -10.0f);
    f.arena.boxes.push_back(box({-5.0f, 0.0f, -3.0f}, {5.0f, 10.0f, -2.0f}));
    EXPECT_EQ(drone_action_ready(f.sim, f.arena, 0, DroneAction::Emp), !two_v_two);
    f.sim.drones[1].position.z = -11.5f;
    EXPECT_FALSE(drone_action_ready(f.sim, f.arena, 0, DroneAction::Emp)) << "beyond 16";
  }
}

TEST(DroneActions, EmpStunsAPilotedDroneBrieflyAndStopsAnUnpilotedOne) {
  for (const bool piloted : {false, true}) {
    DroneField f(true);
    f.sim.drones[0].position = glm::vec3(0.0f, 3.0f, 5.0f);
    Drone& target = f.sim.drones[1];
    target.position = glm::vec3(0.0f, 3.0f, -5.0f);
    target.velocity = glm::vec3(1.0f, 0.0f, 0.0f);
    target.piloted = piloted;
    f.sim.exposure = {0.0f, 0.0f};
    f.sim.drone_orders[0] = DroneCommand{DroneOrder::Guard, DroneAction::Emp};
    // Only drone 0 may act in this step, since a second action would break the count of one below.
    f.sim.hold_actions[1] = true;
    f.step();
    ASSERT_EQ(count_events<event::DroneActed>(f.sim), 1);
    // The tolerance of 0.01 allows for one step of countdown after the stun is set.
    EXPECT_NEAR(target.stun, piloted ? 3.5f : 6.0f, 0.01f);
    EXPECT_EQ(f.sim.drones[0].cooldowns[3], 20.0f);
  }
}

TEST(Rockets, SplashFallsWithDistanceAndAWallStopsItOnlyInTwoVTwo) {
  struct Case {
    bool two_v_two;
    float wall_x;
    bool cover;
    std::uint16_t damage;
  };
  // The blast is at x = wall_x, level with the chest of fighter 1 standing at x = 0.
  for (const Case c : {Case{false, 1.4f, false, 24}, Case{true, 1.4f, false, 20}, Case{false, 2.8f, false, 0},
                       Case{false, 1.4f, true, 24}, Case{true, 1.4f, true, 0}}) {
    DroneField f(c.two_v_two);
    for (auto& d : f.sim.drones) d.active = false;
    Fighter& v = f.sim.fighters[1];
    v.feet = glm::vec3(0.0f, 0.0f, -15.0f);
    f.arena.boxes.push_back(box({c.wall_x, 0.0f, -20.0f}, {c.wall_x + 1.0f, 5.0f, -10.0f}));
    // The thin box at x = 0.6 to 0.7 stands between the blast and the chest. The rocket starts
    // beyond it at x = 1.35, so it meets the wall and not the cover. A duel still deals 24 through
    // the box, while the other mode deals nothing.
    if (c.cover) f.arena.boxes.push_back(box({0.6f, 0.0f, -20.0f}, {0.7f, 5.0f, -10.0f}));
    // Only 0.05 separates the rocket from the wall, which speed 26 covers in about 0.002 s, so it
    // bursts within the single step.
    const glm::vec3 start{c.wall_x - 0.05f, 1.25f, -15.0f};
    f.sim.rockets.push_back(Rocket{0, 1, start, glm::vec3(26.0f, 0.0f, 0.0f), 0.0f, true, 0});
    f.step();
    EXPECT_EQ(f.sim.rockets.size(), 0u);
    EXPECT_EQ(100 - v.health, c.damage) << c.two_v_two << " " << c.wall_x << " " << c.cover;
    EXPECT_EQ(count_events<event::Exploded>(f.sim), 1);
  }
}

TEST(Rockets, AtTheChestTheSplashIs35Or30) {
  for (const bool two_v_two : {false, true}) {
    DroneField f(two_v_two);
    for (auto& d : f.sim.drones) d.active = false;
    Fighter& v = f.sim.fighters[1];
    // A rocket inside the body bursts where it is: at the chest point itself.
    f.sim.rockets.push_back(Rocket{0, 1, chest_point(v), glm::vec3(0.0f, 0.0f, 26.0f), 0.0f, false, 0});
    f.step();
    EXPECT_EQ(100 - v.health, two_v_two ? 30 : 35);
    // The blast counts as one hit and never as a head hit, however close it is.
    EXPECT_EQ(v.blast_hits_taken, 1u);
    EXPECT_FALSE(v.last_hit_head);
  }
}

TEST(Rockets, BurstNearADuelDroneDestroysItWithinOnePointFive) {
  for (const float gap : {1.4f, 1.6f}) {
    DroneField f;
    Drone& d = f.sim.drones[1];
    f.arena.boxes.push_back(box({10.0f, 0.0f, -5.0f}, {11.0f, 8.0f, 5.0f}));
    d.position = glm::vec3(10.0f - gap, 4.0f, 0.0f);
    f.sim.rockets.push_back(Rocket{0, 1, glm::vec3(9.9f, 4.0f, 3.0f), glm::vec3(0.0f, 0.0f, -26.0f), 0.0f, false, 0});
    // These values replace the ones given above: the rocket now flies straight into the wall face
    // at x = 10, so the gap is the drone's distance from the blast. At 1.4 it is destroyed and at
    // 1.6 it survives.
    f.sim.rockets.back().position = glm::vec3(9.95f, 4.0f, 0.0f);
    f.sim.rockets.back().velocity = glm::vec3(26.0f, 0.0f, 0.0f);
    f.step();
    EXPECT_EQ(count_events<event::Exploded>(f.sim), 1);
    EXPECT_EQ(d.active, gap > 1.5f) << gap;
  }
}

TEST(Rockets, ARocketAtTheEndOfItsLifeVanishesWithoutABlast) {
  DroneField f;
  // With an age of 2.999 the next step uses up the rocket's life in open air, which must leave
  // neither an explosion event nor a blast.
  f.sim.rockets.push_back(Rocket{0, 1, glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0.0f, 26.0f, 0.0f), 2.999f, false, 0});
  f.step();
  EXPECT_TRUE(f.sim.rockets.empty());
  EXPECT_EQ(count_events<event::Exploded>(f.sim), 0);
  EXPECT_TRUE(f.sim.blasts.empty());
}

TEST(Nets, ANetStopsTheFighterAcrossTheGroundButNotItsFall) {
  DroneField f;
  Fighter& v = f.sim.fighters[1];
  f.sim.nets.push_back(Net{0, 1, chest_point(v) + glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, -22.0f), 1.0f});
  f.step();
  EXPECT_TRUE(v.netted);
  EXPECT_TRUE(f.sim.nets.empty());
  // The netted fighter is lifted off the ground and told to walk forward. Its speed across the
  // ground has to be exactly zero, while gravity still pulls it down.
  v.feet.y = 3.0f;
  v.grounded = false;
  f.in1.move_forward = 1.0f;
  f.step();
  EXPECT_EQ(v.velocity.x, 0.0f);
  EXPECT_EQ(v.velocity.z, 0.0f);
  EXPECT_LT(v.velocity.y, 0.0f);
}

TEST(Nets, LeadPointFollowsHorizontalSpeedOnly) {
  DroneField f;
  Fighter& v = f.sim.fighters[1];
  f.sim.drones[0].position = v.feet + glm::vec3(0.0f, 3.0f, 20.0f);
  const glm::vec3 still = net_lead_point(f.sim, 0);
  // Sideways speed 4 must shift the aim by more than 1, a lead of over a quarter of a second. The
  // fall of 6 per second must leave the height almost unchanged.
  v.velocity = glm::vec3(4.0f, -6.0f, 0.0f);
  const glm::vec3 led = net_lead_point(f.sim, 0);
  EXPECT_GT(led.x - still.x, 1.0f);
  EXPECT_NEAR(led.y, still.y, 0.05f);
}

TEST(Smoke, CloudsBeyondTheSixthReplaceTheOldest) {
  DroneField f;
  for (int i = 0; i < 7; ++i) {
    // Without this reset the first cloud's cooldown would block the other six. Seven clouds in
    // seven steps leave serials 2 to 7, oldest first.
    f.sim.drones[0].cooldowns = {};
    f.sim.drone_orders[0] = DroneCommand{DroneOrder::Guard, DroneAction::SmokeOwner};
    f.step();
  }
  ASSERT_EQ(f.sim.marks.size(), 6u);
  EXPECT_EQ(f.sim.marks.front().serial, 2u);
  EXPECT_EQ(f.sim.marks.back().serial, 7u);
}

TEST(Policy, LowHealthRetreatsAndAFullEmpGoesFirst) {
  DroneField f;
  f.sim.fighters[0].health = 45;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).order, DroneOrder::Retreat);
  // Each cause is undone before the next is tried, so a single one explains each order. For the
  // unseen time the limit itself counts: 2.9 still guards and 3.0 scouts.
  f.sim.fighters[0].health = 100;
  f.sim.drones[0].rifle_hits = 2;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).order, DroneOrder::Retreat);
  f.sim.drones[0].rifle_hits = 0;
  f.sim.unseen[0] = 2.9f;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).order, DroneOrder::Guard);
  f.sim.unseen[0] = 3.0f;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).order, DroneOrder::Scout);

  f.sim.drones[0].position = glm::vec3(0.0f, 3.0f, 5.0f);
  f.sim.drones[1].position = glm::vec3(0.0f, 3.0f, -10.0f);
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).action, DroneAction::Emp);
}

TEST(Policy, SmokeOnTheEnemyOnlyWhenItIsScopedStillAndOurBoltCycles) {
  DroneField f;
  f.sim.drones[1].active = false;
  f.sim.unseen[0] = 0.0f;
  // Cooldown 1 is the only one at zero, so an answer other than None can only be smoke. The three
  // checks then add one condition at a time: scoped alone gives nothing, our cycling bolt brings
  // the smoke, and an enemy moving at 0.6 cancels it.
  f.sim.drones[0].cooldowns = {1.0f, 0.0f, 1.0f, 1.0f};  // only smoke is ready
  Fighter& enemy = f.sim.fighters[1];
  enemy.scope = 1;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).action, DroneAction::None);
  f.sim.fighters[0].bolt_timer = 1.0f;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).action, DroneAction::SmokeEnemy);
  enemy.velocity.x = 0.6f;
  EXPECT_EQ(drone_decision(f.sim, f.arena, 0).action, DroneAction::None);
}

}  // namespace
}  // namespace simulation
