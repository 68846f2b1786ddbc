/*
 * Runs whole simulation steps and checks the rules of shots, knives, round ends and warm-up. Most
 * tests build a Shootout, overwrite the state they need, such as health, timers or scores, then
 * set the inputs, call step and read back the state and the events. Inputs persist between steps,
 * so a fire flag left at 1 acts as a held trigger. Writing a state directly stands in for the play
 * that would lead to it: setting health to 0, for example, makes the next step end the round.
 */
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "game/simulation/drones.h"
#include "game/simulation/weapon.h"

namespace simulation {
namespace {

using namespace sim_test;
constexpr float DT = STEP_SECONDS;

// Fighter 0 at z 15 and fighter 1 at z -15 on open ground, both scoped and ready, drones out of play.
struct Shootout {
  world::Arena arena = open_arena();
  Simulation sim;
  FighterInput in0;
  FighterInput in1;

  explicit Shootout(bool two_v_two = false) {
    sim = active_duel(arena, two_v_two);
    for (auto& d : sim.drones) d.active = false;
    for (auto& f : sim.fighters) f.scope = 1;
    in0 = hold_still(sim.fighters[0]);
    in1 = hold_still(sim.fighters[1]);
  }
  // Aims at a height above the other fighter's feet; shooter ^ 1 turns 0 into 1 and 1 into 0. The
  // angles come from the positions at the time of the call, so aim again after moving either
  // fighter.
  void aim(std::size_t shooter, float height) {
    FighterInput& in = shooter == 0 ? in0 : in1;
    const Fighter& me = sim.fighters[shooter];
    aim_at(in, eye_point(me), sim.fighters[shooter ^ 1].feet + glm::vec3(0.0f, height, 0.0f));
  }
  void step() { sim.step(arena, in0, in1, false, DT); }
};

TEST(RifleShot, PassThroughCoverCostsTenPercentPerSpan) {
  struct Case {
    int spans;
    std::uint16_t health_after;
  };
  // The target has 100 health. Through one span the shot still deals 104 and kills; through two it
  // deals 93 and leaves 7.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 7}}) {
    Shootout s;
    for (int i = 0; i < c.spans; ++i) {
      const float z = -5.0f + 5.0f * static_cast<float>(i);
      s.arena.boxes.push_back(box({-3.0f, 0.0f, z}, {3.0f, 3.0f, z + 0.1f}, true));
    }
    s.aim(0, 1.2f);
    s.in0.fire = 1;
    s.step();
    EXPECT_EQ(s.sim.fighters[1].health, c.health_after) << c.spans << " spans";
  }
}

TEST(RifleShot, OneSpanBodyDamageIs104AndTwoIs93) {
  Shootout s;
  s.sim.fighters[1].health = 400;  // survives to show the figure
  s.arena.boxes.push_back(box({-3.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 0.1f}, true));
  s.aim(0, 1.2f);
  s.in0.fire = 1;
  s.step();
  EXPECT_EQ(s.sim.fighters[1].health, 400 - 104);
  s.arena.boxes.push_back(box({-3.0f, 0.0f, 5.0f}, {3.0f, 3.0f, 5.1f}, true));
  // A shot leaves the bolt busy, so the bolt and the scope are put back by hand instead of
  // waiting. Fire is still held and the aim still fits, as nobody has moved.
  s.sim.fighters[0].bolt_timer = 0.0f;
  s.sim.fighters[0].scope = 1;
  s.step();
  EXPECT_EQ(s.sim.fighters[1].health, 400 - 104 - 93);
}

TEST(RifleShot, LegsHitNeedsTwo) {
  Shootout s;
  s.aim(0, 0.4f);
  s.in0.fire = 1;
  s.step();
  // A leg hit takes 85. The second one exceeds the 15 left, and health stops at 0.
  EXPECT_EQ(s.sim.fighters[1].health, 15);
  EXPECT_EQ(s.sim.phase, MatchPhase::Active);
  s.sim.fighters[0].bolt_timer = 0.0f;
  s.sim.fighters[0].scope = 1;
  s.step();
  EXPECT_EQ(s.sim.fighters[1].health, 0);
  EXPECT_EQ(s.sim.phase, MatchPhase::RoundOver);
  EXPECT_EQ(s.sim.scores[0], 1);
  EXPECT_EQ(s.sim.kills[0], 1);
  EXPECT_FLOAT_EQ(s.sim.timer, 2.5f);
}

TEST(RifleShot, MutualKillInOneStepIsADraw) {
  Shootout s;
  s.aim(0, 1.66f);
  s.aim(1, 1.66f);
  s.in0.fire = 1;
  s.in1.fire = 1;
  // Both shots must count whichever is worked out first: a fighter killed in this step still
  // kills, and neither side scores.
  s.step();
  EXPECT_EQ(s.sim.fighters[0].health, 0);
  EXPECT_EQ(s.sim.fighters[1].health, 0);
  EXPECT_TRUE(s.sim.draw);
  EXPECT_EQ(s.sim.scores, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(count_events<event::Shot>(s.sim), 2);
}

TEST(RifleShot, FireHeldUpTo125MsEarlyGoesOffWhenTheBoltOpens) {
  struct Case {
    float early;
    bool fires;
  };
  for (const Case c : {Case{0.1f, true}, Case{0.2f, false}}) {
    Shootout s;
    s.sim.fighters[1].health = 1000;
    s.aim(0, 1.2f);
    // The limit is 0.125 s: a press 0.1 s early is kept and fires later, one 0.2 s early is lost.
    s.sim.fighters[0].bolt_timer = c.early + DT;  // `early` left after this step's decay
    s.sim.fighters[0].scope_after_bolt = 1;
    s.sim.fighters[0].scope = 0;
    s.in0.fire = 1;
    s.step();
    // The trigger is down for that one step, so any shot seen in the loop comes from the
    // remembered press.
    s.in0.fire = 0;
    int shot_at = -1;
    for (int i = 1; i < 60 && shot_at < 0; ++i) {
      const float bolt_before = s.sim.fighters[0].bolt_timer;
      s.step();
      if (count_events<event::Shot>(s.sim) > 0) {
        shot_at = i;
        // The shot may fall in the same step that brings the bolt timer to zero, so up to one step
        // may be left beforehand; the extra 1% covers float rounding.
        EXPECT_LE(bolt_before, DT * 1.01f) << "fired before the bolt opened";
      }
    }
    EXPECT_EQ(shot_at >= 0, c.fires) << c.early;
  }
}

TEST(RifleShot, DuelDroneStopsTheShotWhileTwoVTwoShotHurtsBoth) {
  for (const bool two_v_two : {false, true}) {
    Shootout s(two_v_two);
    Drone& d = s.sim.drones[1];
    d.active = true;
    d.position = glm::vec3(0.0f, 1.6f, 0.0f);  // on the line from eye to eye
    s.aim(0, 1.6256f);
    s.in0.fire = 1;
    s.step();
    ASSERT_EQ(count_events<event::Shot>(s.sim), 1);
    const auto& shot = std::get<event::Shot>(s.sim.events.back());
    EXPECT_TRUE(shot.struck_drone);
    EXPECT_EQ(d.rifle_hits, 1);
    EXPECT_FLOAT_EQ(d.stagger, 0.5f);
    if (two_v_two) {
      EXPECT_LT(s.sim.fighters[1].health, 100);
    } else {
      EXPECT_EQ(s.sim.fighters[1].health, 100);
      // The drone is centred at z 0 and the shot comes from positive z, so it ends on the near
      // side of the 0.45 hit radius.
      EXPECT_NEAR(shot.to.z, 0.45f, 0.01f);
    }
  }
}

TEST(RoundEnd, TimeOutGoesToTheHealthierFighter) {
  for (const std::uint16_t h1 : {60, 100}) {
    Shootout s;
    s.sim.fighters[1].health = h1;
    // Half a step of time is left, so this step runs it out. Fighter 0 has 100 health: against 60
    // it wins the round, against 100 the round is drawn. A win on time adds no kill, and the pause
    // is 2 s instead of the 2.5 s after a kill.
    s.sim.timer = DT / 2;
    s.step();
    EXPECT_EQ(s.sim.phase, MatchPhase::RoundOver);
    EXPECT_FLOAT_EQ(s.sim.timer, 2.0f);
    EXPECT_EQ(s.sim.draw, h1 == 100);
    EXPECT_EQ(s.sim.scores[0], h1 == 100 ? 0 : 1);
    EXPECT_EQ(s.sim.kills[0], 0);
  }
}

// Runs at least the given time and less than two steps more. The inputs are rebuilt before each
// step because a new round can change a fighter's view, which old angles would turn back; this
// also clears any aim or fire set earlier.
void step_for(Shootout& s, float seconds) {
  const int steps = static_cast<int>(std::ceil(seconds / DT)) + 1;
  for (int i = 0; i < steps; ++i) {
    s.in0 = hold_still(s.sim.fighters[0]);
    s.in1 = hold_still(s.sim.fighters[1]);
    s.step();
  }
}

TEST(RoundEnd, SidesSwapOnceAtThreeWithATwoSecondNotice) {
  Shootout s;
  const glm::vec3 start_a = s.sim.fighters[0].feet;
  // The win below takes side 0 from 2 to 3, which triggers the swap.
  s.sim.scores = {2, 0};
  s.sim.fighters[1].health = 0;
  s.step();
  EXPECT_TRUE(s.sim.sides_swapped);
  EXPECT_TRUE(s.sim.swap_notice);
  step_for(s, 2.5f);
  EXPECT_EQ(s.sim.phase, MatchPhase::Active);
  EXPECT_EQ(s.sim.fighters[1].feet, start_a);
  // More than 2.5 s have passed since the kill and the notice is still up, so its two seconds do
  // not count from the kill. Two more seconds of play clear it.
  EXPECT_TRUE(s.sim.swap_notice);
  step_for(s, 2.0f);
  EXPECT_FALSE(s.sim.swap_notice);

  // Now side 1 reaches three as well. The swap has already been made, so fighter 1 must start from
  // the same place again.
  s.sim.scores = {3, 2};
  s.sim.fighters[0].health = 0;
  s.step();
  EXPECT_EQ(s.sim.scores[1], 3);
  EXPECT_TRUE(s.sim.sides_swapped);
  EXPECT_FALSE(s.sim.swap_notice);
  step_for(s, 2.5f);
  EXPECT_EQ(s.sim.fighters[1].feet, start_a) << "a second swap never happens";
}

TEST(RoundEnd, FifthWinPausesFiveSecondsThenEndsTheMatch) {
  Shootout s;
  s.sim.scores = {4, 1};
  s.sim.sides_swapped = true;
  s.sim.fighters[1].health = 0;
  s.step();
  EXPECT_FLOAT_EQ(s.sim.timer, 5.0f);
  // step_for can overrun by almost two steps, so this stays short of the 5 s pause as long as two
  // steps take less than 0.1 s.
  step_for(s, 4.9f);
  EXPECT_EQ(s.sim.phase, MatchPhase::RoundOver);
  step_for(s, 0.2f);
  EXPECT_EQ(s.sim.phase, MatchPhase::MatchOver);
  EXPECT_EQ(s.sim.scores[0], 5);
}

TEST(RoundEnd, FixedSpawnsEndOnAKillAndRestartAfterATimeOut) {
  const world::Arena arena = open_arena();
  Simulation sim = Simulation::create(arena, true, MapId::Switchyard);
  EXPECT_FLOAT_EQ(sim.timer, 1.5f);
  EXPECT_FALSE(sim.drones[0].active);
  EXPECT_FALSE(sim.drones[1].active);
  sim.phase = MatchPhase::Active;
  sim.timer = DT / 2;
  FighterInput in0 = hold_still(sim.fighters[0]);
  FighterInput in1 = hold_still(sim.fighters[1]);
  sim.step(arena, in0, in1, true, DT);
  EXPECT_EQ(sim.phase, MatchPhase::RoundOver);
  // The limit of 300 steps keeps a round that never restarts from hanging the test; the phase
  // check below then fails.
  for (int i = 0; i < 300 && sim.phase == MatchPhase::RoundOver; ++i) sim.step(arena, in0, in1, true, DT);
  EXPECT_EQ(sim.phase, MatchPhase::Warmup);
  EXPECT_NEAR(sim.timer, 0.4f, 1e-5f);

  sim.phase = MatchPhase::Active;
  sim.timer = 90.0f;
  // With fixed spawns a kill leads to the end of the match after 1.2 s, whereas the time-out above
  // led to a new warm-up of 0.4 s.
  sim.fighters[1].health = 0;
  sim.step(arena, in0, in1, true, DT);
  EXPECT_FLOAT_EQ(sim.timer, 1.2f);
  int steps = 0;
  while (sim.phase == MatchPhase::RoundOver && steps < 1000) {
    sim.step(arena, in0, in1, true, DT);
    ++steps;
  }
  EXPECT_EQ(sim.phase, MatchPhase::MatchOver);
  EXPECT_NEAR(steps * DT, 1.2f, 2 * DT);
}

TEST(Knives, NettedFighterCutsFreeInsteadOfThrowing) {
  Shootout s;
  Fighter& f = s.sim.fighters[0];
  f.netted = true;
  f.knife_out = true;
  // Fire stays held over both steps: the first cuts the net and throws nothing, the second throws
  // the knife.
  s.in0.fire = 1;
  s.step();
  EXPECT_FALSE(f.netted);
  EXPECT_EQ(count_events<event::NetCut>(s.sim), 1);
  EXPECT_TRUE(s.sim.knives.empty());
  s.step();
  EXPECT_EQ(s.sim.knives.size(), 1u);
  EXPECT_EQ(count_events<event::KnifeThrown>(s.sim), 1);
}

TEST(Knives, AFighterKilledByAKnifeStillFiresThatStep) {
  Shootout s;
  Fighter& victim = s.sim.fighters[1];
  victim.health = 50;
  const glm::vec3 head = victim.feet + glm::vec3(0.0f, 1.66f, 0.0f);
  // The knife starts half a metre in front of the head and flies at it, so it lands in the same
  // step in which the victim fires.
  s.sim.knives.push_back(Knife{0, 1, head + glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, -45.0f), 0.0f});
  s.aim(1, 1.2f);
  s.in1.fire = 1;
  s.step();
  EXPECT_EQ(victim.health, 0);
  EXPECT_TRUE(victim.last_hit_head);
  EXPECT_EQ(victim.knife_hits_taken, 1u);
  EXPECT_LT(s.sim.fighters[0].health, 100) << "the dying fighter's shot still counts";
}

TEST(Knives, DuelDroneTakesAKnifeOnlyInItsOpenWindow) {
  for (const float exposed : {0.0f, 0.5f}) {
    Shootout s;
    Drone& d = s.sim.drones[1];
    d.active = true;
    d.exposed = exposed;
    // Off to the side and above the line between the fighters, so that the knife meets nothing but
    // the drone.
    d.position = glm::vec3(5.0f, 3.0f, 0.0f);
    s.sim.knives.push_back(Knife{0, 1, d.position + glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, -45.0f), 0.0f});
    s.step();
    EXPECT_EQ(d.active, exposed == 0.0f) << exposed;
  }
}

TEST(Warmup, FightersLookAndSwapButNeitherMoveNorFire) {
  const world::Arena arena = open_arena();
  Simulation sim = Simulation::create(arena, false, MapId::Switchyard);
  const glm::vec3 feet = sim.fighters[0].feet;
  FighterInput in0 = hold_still(sim.fighters[0]);
  in0.move_forward = 1.0f;
  in0.fire = 1;
  in0.yaw = 1.0f;
  in0.swap = 1;
  FighterInput in1 = hold_still(sim.fighters[1]);
  sim.step(arena, in0, in1, false, DT);
  EXPECT_EQ(sim.fighters[0].feet, feet);
  EXPECT_FLOAT_EQ(sim.fighters[0].yaw, 1.0f);
  EXPECT_TRUE(sim.fighters[0].knife_out);
  EXPECT_EQ(count_events<event::Shot>(sim), 0);
  in0.swap = 0;
  int started = 0;
  for (int i = 0; i < 800; ++i) {
    sim.step(arena, in0, in1, false, DT);
    started += count_events<event::MatchStarted>(sim);
    // Stopping at the first active step means the round timer must still show its full 90 s.
    if (sim.phase == MatchPhase::Active) break;
  }
  EXPECT_EQ(started, 1);
  EXPECT_FLOAT_EQ(sim.timer, 90.0f);
}

}  // namespace
}  // namespace simulation
