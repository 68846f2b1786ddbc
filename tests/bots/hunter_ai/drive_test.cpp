/*
 * Drives hunt bots tick by tick on open ground and checks whom they target, when they fire, where
 * they walk and how they recover when stuck or downed. Field builds the hunt and offers two ways
 * to run it: drive returns the controls for the present tick, while turn also applies view and
 * weapon toggle and advances the tick. Neither moves the fighter; only the banking test runs the
 * full simulation step. Many tests write the bot's internal state first, so that one rule decides
 * the result. Times are in ticks, 144 to the second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "bots/hunter_ai/drive.h"
#include "game/world/arena.h"

namespace hunter_ai {
namespace {

using simulation::Fighter;
using simulation::FighterInput;
using simulation::hunt::HuntSim;

constexpr std::uint64_t START = 10000;

// hx and hz are measured from the centre, so the ground reaches 300 m each way and no edge comes
// into play at the distances used with it.
world::Arena flat() {
  world::Arena arena;
  arena.hx = 300;
  arena.hz = 300;
  return arena;
}

// A hunt on open ground: the bot in seat 0 at the origin looking along -z, seat 1 ahead of it.
struct Field {
  world::Arena arena = flat();
  HuntSim hunt = simulation::hunt::empty_hunt({glm::vec3(0.0f)});
  HuntBot bot = new_bot(0);
  BotSeatView view;

  explicit Field(std::size_t hunters = 2, float ahead = 50.0f) {
    for (std::size_t i = 0; i < hunters; ++i) simulation::hunt::add_hunter(hunt, arena);
    // Positions and views are overwritten after all hunters were added, so the places add_hunter
    // chose have no influence on the tests.
    for (std::size_t i = 0; i < hunters; ++i) {
      me(i).feet = glm::vec3(0.0f);
      me(i).yaw = 0.0f;
    }
    if (hunters > 1) me(1).feet = glm::vec3(0, 0, -ahead);
    hunt.dm.tick = START;
    bot.started = true;  // long past its first four seconds
    bot.start_tick = 0;
    // The counters are copied so that the first drive sees no new shots or hits; a test that wants
    // a hit raises hits_taken afterwards.
    bot.last_shots = me(0).shots;
    bot.last_hits = me(0).hits_taken;
  }
  Fighter& me(std::size_t seat = 0) { return hunt.dm.player(seat).fighter; }
  FighterInput drive() { return drive_bot(bot, hunt, arena, view); }
  // One tick with the fighter's view and weapon toggle following the bot's controls (nothing else moves).
  FighterInput turn() {
    const FighterInput in = drive();
    me().yaw = in.yaw;
    me().pitch = in.pitch;
    // With no simulation step to carry out the swap, the toggle is applied here at once.
    if (in.swap && me().swap_timer == 0.0f) me().knife_out = !me().knife_out;
    // The tick advances after the controls were computed, so what the bot stamped during this call
    // carries hunt.dm.tick - 1 when the caller looks.
    ++hunt.dm.tick;
    return in;
  }
};

TEST(HuntBotDriving, AHumanInViewIsTargetedOnlyOnceTheBotIsAwareOfIt) {
  Field f(2, 50.0f);
  f.view.human[1] = true;
  std::uint64_t targeted_after = 0;
  for (std::uint64_t i = 0; i < 600 && targeted_after == 0; ++i) {
    f.drive();
    if (f.bot.target.kind == TargetKind::Hunter) targeted_after = i;
    ++f.hunt.dm.tick;
  }
  // Two seconds of sight at the six-tick update rate, counted from the second look.
  EXPECT_GE(targeted_after, 288u);
  EXPECT_LE(targeted_after, 300u);
  EXPECT_EQ(f.bot.sightings[1].state, simulation::hunt::SightState::Locked);
  EXPECT_EQ(f.bot.target.index, 1u);
  EXPECT_FALSE(f.bot.target.threat);
}

TEST(HuntBotDriving, ThreatsComeFirst) {
  // The human has only just come into view, so awareness alone cannot make it a target in a single
  // tick. It takes a recent hit from within range, or closeness while the bot stands near the pad
  // with tags to bank: 4.9 m counts, 5.5 m does not.
  struct Row {
    const char* name;
    float distance;
    bool hit_by_it;
    std::uint16_t carried;
    bool threat;
  } rows[] = {
      {"an attacker at 140 m", 140.0f, true, 0, true},
      {"an attacker out of range", 151.0f, true, 0, false},
      {"a stranger at 140 m", 140.0f, false, 0, false},
      {"4.9 m away while banking", 4.9f, false, 2, true},
      {"5.5 m away while banking", 5.5f, false, 2, false},
  };
  for (const Row& r : rows) {
    Field f(2, r.distance);
    f.view.human[1] = true;
    f.hunt.hunters[0].carried = r.carried;
    f.hunt.pad = glm::vec3(0, 0, 5);
    if (r.hit_by_it) {
      f.hunt.dm.hit_notices.push_back({.attacker = 1, .victim = 0});
      // The notice names the attacker and the raised counter shows that a hit took place; the test
      // sets both, as a real hit would.
      f.me().hits_taken += 1;
    }
    f.drive();
    EXPECT_EQ(f.bot.target.kind == TargetKind::Hunter && f.bot.target.threat, r.threat) << r.name;
    // The attacker is remembered in the 151 m row too; distance decides only whether it becomes a
    // target.
    if (r.hit_by_it) { EXPECT_EQ(f.bot.attacker, (Attacker{1, START})) << r.name; }
  }
}

TEST(HuntBotDriving, BotsFeudOnlyOnTheirPairCoinButAlwaysAnswerAtCloseRange) {
  for (std::uint64_t window = 0; window < 40; ++window) {
    const std::uint64_t now = START + window * simulation::hunt::QUARREL_WINDOW;
    // The expected value comes from one call, made as seat 0 against seat 1, and is then demanded
    // of both seats. A coin that came out differently for the two would leave one bot fighting
    // another that ignores it.
    const bool quarrel = simulation::hunt::bots_quarrel(0, 0.1f, 1, now);
    for (const std::size_t seat : {0u, 1u}) {
      Field f(2, 30.0f);
      f.hunt.dm.tick = now;
      f.me(1).yaw = 3.14159f;  // the two face each other
      f.bot = new_bot(seat);
      f.bot.started = true;
      f.drive();
      EXPECT_EQ(f.bot.target.kind == TargetKind::Hunter, quarrel) << "window " << window << " seat " << seat;
    }
  }
  // At 4 m the coin no longer matters: the other bot is a threat whatever the window says.
  Field close(2, 4.0f);
  close.drive();
  EXPECT_EQ(close.bot.target.kind, TargetKind::Hunter);
  EXPECT_TRUE(close.bot.target.threat);
}

TEST(HuntBotDriving, OneTagFarFromThePadIsNotWorthBanking) {
  // With one tag the limit lies between 85 m and 95 m. The run lasts 7200 ticks, 50 s, enough to
  // walk there and finish banking.
  for (const auto& [distance, banks] : {std::pair{95.0f, false}, std::pair{85.0f, true}}) {
    Field f(1);
    f.hunt.pad = glm::vec3(distance, 0, 0);
    f.hunt.hunters[0].carried = 1;
    std::vector<FighterInput> inputs(1);
    float nearest = 1e9f;
    for (int i = 0; i < 144 * 50; ++i) {
      inputs[0] = f.drive();
      simulation::hunt::step(f.hunt, f.arena, inputs);
      nearest = std::min(nearest, std::hypot(f.me().feet.x - distance, f.me().feet.z));
    }
    if (banks) {
      EXPECT_EQ(f.hunt.hunters[0].banked, 1u);
      EXPECT_EQ(f.bot.route.kind, RouteKind::Pad);
      EXPECT_FALSE(f.bot.walking);
      EXPECT_LE(std::hypot(f.me().feet.x - distance, f.me().feet.z), 2.5f);
    } else {
      EXPECT_EQ(f.hunt.hunters[0].banked, 0u);
      // Checking the closest approach over the whole run shows that the bot never came to the pad,
      // rather than that it came and failed to bank.
      EXPECT_GT(nearest, 3.5f);
    }
  }
}

TEST(HuntBotDriving, WithoutAmmunitionTheKnifeComesOutForACloseHunter) {
  Field f(2, 7.0f);
  f.bot.aggression = 1.0f;  // the two bots feud
  // Both must be zero: with rounds in reserve the bot could still reload.
  f.me().magazine = 0;
  f.me().reserve = 0;
  FighterInput in = f.turn();
  ASSERT_EQ(f.bot.target.kind, TargetKind::Hunter);
  EXPECT_EQ(in.swap, 1);
  EXPECT_TRUE(f.me().knife_out);
  bool stabbed = false;
  for (int i = 0; i < 144 * 3 && !stabbed; ++i) {
    in = f.turn();
    ASSERT_EQ(f.bot.target.kind, TargetKind::Hunter) << i;
    // swap is a toggle, so asking for it again would put the knife away; it may be requested only
    // on the first tick.
    ASSERT_EQ(in.swap, 0);
    stabbed = in.fire == 1;
  }
  EXPECT_TRUE(stabbed);

  // A monster is no target without rounds; with rounds it is.
  for (const bool armed : {false, true}) {
    Field m(1);
    m.hunt.monsters.push_back(simulation::hunt::HuntMonster{});
    m.hunt.monsters.back().body =
        simulation::monster::Monster::spawn(MonsterKind::Strider, glm::vec3(0, 0, -40), 3.14159f);
    if (!armed) {
      m.me().magazine = 0;
      m.me().reserve = 0;
    }
    m.drive();
    EXPECT_EQ(m.bot.target.kind, armed ? TargetKind::Monster : TargetKind::None) << armed;
  }
}

TEST(HuntBotDriving, AimStartsAgainFromAThirdOfASecondAfterTheTargetWasLost) {
  Field f(2, 30.0f);
  f.bot.target = BotTarget{TargetKind::Hunter, 1, std::nullopt, false, false};
  f.bot.lost = 2.0f;
  f.bot.aim = 1.0f;
  f.bot.steadiness = 1.4f;
  // Both timers lie ahead, so the target written by hand survives this tick and only the aiming
  // code acts on it.
  f.bot.next_update = START + 3;  // neither a look nor a selection this tick
  f.bot.next_selection = START + 50;
  f.me().yaw = 2.0f;  // far off: steadiness does not grow this tick
  f.drive();
  // Aim and steadiness both fall back to 0.35 when the target was lost for long, here 2 s. Aim
  // then gains one STEP_DT in the same tick, while steadiness stays because the view is far from
  // the target.
  EXPECT_NEAR(f.bot.steadiness, 0.35f, 1e-6f);
  EXPECT_NEAR(f.bot.aim, 0.35f + STEP_DT, 1e-6f);
  EXPECT_EQ(f.bot.lost, 0.0f);
}

TEST(HuntBotDriving, AnOrdersTriggerModeHoldsOrFires) {
  for (const Trigger trigger : {Trigger::Hold, Trigger::Fire}) {
    Field f(2, 8.0f);
    f.bot.order = Order{.choice = OrderTarget::Hunter, .index = 1, .expires = START + 144 * 10, .trigger = trigger};
    f.bot.threshold = Threshold{true, 1.5f};  // the script alone would wait for full steadiness
    std::uint64_t fired_at = 0;
    for (std::uint64_t i = 0; i < 144 * 4 && fired_at == 0; ++i) {
      const FighterInput in = f.turn();
      // Hold has to win even when the aim is fully steady, the moment at which the script would
      // shoot.
      if (f.bot.steadiness >= 1.5f && trigger == Trigger::Hold) { ASSERT_EQ(in.fire, 0); }
      if (in.fire) fired_at = i;
    }
    ASSERT_EQ(f.bot.target.kind, TargetKind::Hunter);
    if (trigger == Trigger::Hold) {
      EXPECT_EQ(fired_at, 0u);
      EXPECT_GE(f.bot.steadiness, 1.5f);
    } else {
      // As soon as the aim reaches the seat's skill (at most 1.05 s) and the view has settled.
      EXPECT_GT(fired_at, 0u);
      // 1.05 s is about 151 ticks, which leaves some 9 for the view to settle.
      EXPECT_LE(fired_at, 160u);
      EXPECT_LT(f.bot.steadiness, 1.5f);
    }
  }
}

TEST(HuntBotDriving, AStuckBotUnderAnOrderJumpsDetoursAndFinallyDropsItsRoute) {
  Field f(1);
  f.bot.order = Order{.choice = OrderTarget::Nobody, .expires = START + 144 * 60, .plan = Plan::Wander};
  std::uint32_t checks = 0, jumps = 0;
  std::uint8_t last_count = 0;
  for (int i = 0; i < 144 * 5 && checks < 4; ++i) {
    const FighterInput in = f.turn();  // it turns but never gets anywhere
    jumps += in.jump;
    // The count goes 1, 2, 3 and then back to 0 at the fourth check, so a change of any kind marks
    // one check. Only the first three set a detour.
    if (f.bot.stuck_count != last_count) {
      ++checks;
      if (checks < 4) {
        EXPECT_EQ(f.bot.stuck_count, checks);
        ASSERT_TRUE(f.bot.detour.has_value());
        EXPECT_EQ(f.bot.detour->until, f.hunt.dm.tick - 1 + DETOUR_TICKS);
      }
      last_count = f.bot.stuck_count;
    }
  }
  EXPECT_EQ(checks, 4u);
  EXPECT_EQ(f.bot.stuck_count, 0u);
  // Dropped at the fourth check, so a new route starts that very tick.
  EXPECT_EQ(f.bot.route.start, f.hunt.dm.tick - 1);
  EXPECT_FALSE(f.bot.detour.has_value());
  EXPECT_GE(jumps, 3u);
}

TEST(HuntBotDriving, FleeGoals) {
  world::Arena arena = flat();
  arena.hx = 100;
  arena.hz = 100;
  struct Row {
    const char* name;
    glm::vec2 at;
    std::optional<glm::vec3> threat;
    glm::vec2 goal;
  } rows[] = {
      {"no threat: the pad", {10, 10}, std::nullopt, {20, -30}},
      {"straight away", {0, 0}, glm::vec3(0, 0, 10), {0, -40}},
      {"against the edge: to a side", {0, -95}, glm::vec3(0, 0, -60), {40, -95}},
      {"on the threat: straight along +z", {0, 0}, glm::vec3(0, 0, 0), {0, 40}},
  };
  for (const Row& r : rows) {
    const glm::vec3 g = flee_goal(20, -30, arena, r.at.x, r.at.y, r.threat);
    if (r.threat && std::string(r.name).starts_with("against")) {
      EXPECT_NEAR(std::fabs(g.x), 40.0f, 1e-3f) << r.name;
      EXPECT_NEAR(g.z, -95.0f, 1e-3f) << r.name;
    } else {
      EXPECT_NEAR(g.x, r.goal.x, 1e-3f) << r.name;
      EXPECT_NEAR(g.z, r.goal.y, 1e-3f) << r.name;
    }
  }
  // A pad outside the arena is pulled back to 1 m inside the edge: 500 becomes 99.
  EXPECT_NEAR(flee_goal(500, -500, arena, 0, 0, std::nullopt).x, 99.0f, 1e-4f);

  // A flee order with nothing in sight heads for the pad.
  Field f(1);
  f.hunt.pad = glm::vec3(30, 0, 40);
  f.bot.order = Order{.choice = OrderTarget::Nobody, .expires = START + 1000, .plan = Plan::Flee};
  f.drive();
  EXPECT_EQ(f.bot.route.kind, RouteKind::Point);
  EXPECT_NEAR(f.bot.route.goal.x, 30.0f, 1e-4f);
  EXPECT_NEAR(f.bot.route.goal.z, 40.0f, 1e-4f);
  EXPECT_TRUE(f.bot.walking);
}

TEST(HuntBotDriving, ADownedBotForgetsAndAnOrderStillSetsCrouchAndReload) {
  Field f(2, 4.0f);
  f.drive();
  ASSERT_EQ(f.bot.target.kind, TargetKind::Hunter);
  f.bot.route = Route{RouteKind::Point, 0, START, glm::vec3(5, 0, 5)};
  f.me().health = 0;
  f.me().yaw = 1.0f;
  ++f.hunt.dm.tick;
  const FighterInput down = f.drive();
  // Target and route belong to the life that ended. start_tick is set anew, so the opening period
  // counts from here, and the yaw is handed back unchanged so the view does not jump.
  EXPECT_EQ(f.bot.target, BotTarget{});
  EXPECT_EQ(f.bot.route.kind, RouteKind::None);
  EXPECT_EQ(f.bot.start_tick, f.hunt.dm.tick);
  EXPECT_EQ(down.yaw, 1.0f);
  EXPECT_EQ(down.move_forward, 0.0f);

  Field o(1);
  o.bot.order = Order{.choice = OrderTarget::Nobody, .expires = START + 10, .crouch = true, .reload = true,
                      .plan = Plan::Stay};
  const FighterInput in = o.drive();
  EXPECT_EQ(in.crouch, 1);
  EXPECT_EQ(in.reload, 1);
  EXPECT_FALSE(o.bot.walking);
  // The expiry tick itself is already too late: an order with expires START + 10 last acts at
  // START + 9, and is then cleared.
  o.hunt.dm.tick = START + 10;  // expired
  const FighterInput after = o.drive();
  EXPECT_EQ(after.crouch, 0);
  EXPECT_EQ(o.bot.order.choice, OrderTarget::None);
}

}  // namespace
}  // namespace hunter_ai
