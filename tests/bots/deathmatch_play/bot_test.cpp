/*
 * Checks the scripted deathmatch bot: whom it sees, when it aims and fires, and how it walks. Most
 * tests set up a match by hand, place the fighters, ask for one tick's controls and look at the
 * input and the bot's memory. No simulation step runs in between, so the tests advance the tick
 * and copy the view angles back into the fighter themselves. The tick matters because targets
 * change only on every 18th one. The steering functions are also called directly, without a match.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bots/bot_nav/graph.h"
#include "bots/deathmatch_play/bot.h"
#include "game/world/arena.h"

namespace deathmatch_play {
namespace {

using simulation::Fighter;
using simulation::MatchPhase;
constexpr float DT = simulation::STEP_SECONDS;

// The bot in seat 0 at the origin looking along -z; other seats placed by the tests. No start points, so
// a bot without a target stands still.
struct Match {
  world::Arena arena;
  bot_nav::NavGraph nav;
  DeathmatchSim sim;
  DmBotMemory bot = fresh_memory(0);

  explicit Match(std::size_t players) {
    arena.hx = arena.hz = 200.0f;
    // The graph covers just this tiny arena, not the large one the fighters stand in.
    world::Arena tiny;
    tiny.hx = tiny.hz = 2.0f;
    nav = bot_nav::NavGraph::build(tiny, false);
    sim = DeathmatchSim::create(MapId::GrandCourtyard);
    // A start point is there while the players join and is removed afterwards, so that a bot
    // without a target has nowhere to roam.
    sim.starts = {glm::vec3(0.0f)};
    for (std::size_t i = 0; i < players; ++i) *sim.join(arena);
    sim.starts.clear();
    sim.phase = MatchPhase::Active;
    // 1800 is a multiple of 18; from another tick the first controls call would not look for a
    // target.
    sim.tick = 18 * 100;  // a looking tick for seat 0
    for (std::size_t i = 0; i < players; ++i) {
      Fighter& f = sim.player(i).fighter;
      f.feet = glm::vec3(1000.0f + 10.0f * static_cast<float>(i), 0.0f, 1000.0f);  // far off until placed
      f.yaw = 0.0f;
      f.pitch = 0.0f;
    }
    // Has to come after the loop, which sends seat 0 far off along with the others.
    me().feet = glm::vec3(0.0f);
  }
  Fighter& me() { return sim.player(0).fighter; }
  Fighter& seat(std::size_t s) { return sim.player(s).fighter; }
  FighterInput controls() { return bot_controls(bot, sim, arena, nav, DT); }
};

TEST(DeathmatchBotSight, RangeAndTheFrontRule) {
  struct Case {
    glm::vec3 at;
    bool found;
  };
  // The sight point is 1.25 m up, the eye 1.6256 m: place rivals so that the line is level.
  const float up = simulation::EYE_HEIGHT_STANDING - 1.25f;
  // The range ends just short of 110: 109.9 is seen, 110.0 is not. Positive z is behind the bot,
  // where a rival is noticed at 7.9 but not at 8.1.
  for (const Case& c : {Case{{0, up, -109.9f}, true}, Case{{0, up, -110.0f}, false}, Case{{0, up, 7.9f}, true},
                        Case{{0, up, 8.1f}, false}}) {
    Match m(2);
    m.seat(1).feet = c.at;
    m.controls();
    EXPECT_EQ(m.bot.has_target, c.found) << c.at.z;
  }
}

TEST(DeathmatchBotSight, ARelevantAttackerBehindIsFoundAndTiesGoToTheLowerSeat) {
  Match m(3);
  // 20 m behind is beyond what the bot notices at its back, so only the hit reported below can
  // reveal this rival.
  m.seat(1).feet = glm::vec3(0.0f, 0.0f, 20.0f);  // behind
  m.me().hits_taken = 1;
  m.sim.hit_notices.push_back({1, 0, glm::vec3(0.0f), false, false});
  m.controls();
  ASSERT_TRUE(m.bot.has_target);
  EXPECT_EQ(m.bot.target, 1u);

  Match tie(3);
  // Mirrored positions give equal distances, leaving the seat number to decide.
  tie.seat(1).feet = glm::vec3(5.0f, 0.0f, -20.0f);
  tie.seat(2).feet = glm::vec3(-5.0f, 0.0f, -20.0f);
  tie.controls();
  EXPECT_EQ(tie.bot.target, 1u);
}

TEST(DeathmatchBotSight, TheTargetChangesOnlyOnLookingTicks) {
  Match m(3);
  m.seat(1).feet = glm::vec3(0.0f, 0.0f, -40.0f);
  m.controls();
  ASSERT_EQ(m.bot.target, 1u);
  m.seat(2).feet = glm::vec3(0.0f, 0.0f, -10.0f);
  // Covers ticks 1801 to 1817. The nearer rival is ignored until 1818, the next multiple of 18.
  for (int i = 1; i < 18; ++i) {
    m.sim.tick += 1;
    m.controls();
    EXPECT_EQ(m.bot.target, 1u);
  }
  m.sim.tick += 1;
  m.controls();
  EXPECT_EQ(m.bot.target, 2u);
}

TEST(DeathmatchBotSight, DecisionsChooseTheTargetOnlyWhenTheSightTestAgrees) {
  Match m(3);
  // A wall 4 m high between the bot and seat 1, leaving seat 2 in view.
  m.arena.boxes.push_back(world::ColliderBox{{-3, 0, -12}, {3, 4, -11}, false});
  m.seat(1).feet = glm::vec3(0.0f, 0.0f, -20.0f);  // behind the wall
  m.seat(2).feet = glm::vec3(10.0f, 0.0f, -20.0f);  // in the open
  DmBotDecision aimed{1, 1};
  aimed.until = m.sim.tick + 100;
  m.bot.decision = aimed;
  m.controls();
  // The bot does not fall back on seat 2, though it stands in the open: a decision that names a
  // target rules out the others.
  EXPECT_FALSE(m.bot.has_target);
  // Kind 0 means no target at all, so even the visible seat 2 is left alone.
  DmBotDecision nobody{0, 0};
  nobody.until = m.sim.tick + 100;
  m.bot.decision = nobody;
  // A full 18 ticks on, so the new decision meets a looking tick.
  m.sim.tick += 18;
  m.controls();
  EXPECT_FALSE(m.bot.has_target);

  // Without rounds only knife range counts.
  Match dry(2);
  // With magazine and reserve both empty, the chosen rival is refused at 20 m and taken at 6 m.
  dry.me().magazine = 0;
  dry.me().reserve = 0;
  DmBotDecision at_one{1, 1};
  at_one.until = dry.sim.tick + 100;
  dry.bot.decision = at_one;
  dry.seat(1).feet = glm::vec3(0.0f, 0.0f, -20.0f);
  dry.controls();
  EXPECT_FALSE(dry.bot.has_target);
  dry.seat(1).feet = glm::vec3(0.0f, 0.0f, -6.0f);
  dry.sim.tick += 18;
  dry.controls();
  EXPECT_TRUE(dry.bot.has_target);
}

TEST(DeathmatchBotSight, DownBotsAndTheWarmupGiveTheStartingInputAndForgetTheDecision) {
  for (const bool down : {true, false}) {
    Match m(2);
    m.seat(1).feet = glm::vec3(0.0f, 0.0f, -10.0f);
    m.me().yaw = 0.7f;
    if (down) {
      m.me().health = 0;
    } else {
      m.sim.phase = MatchPhase::Warmup;
    }
    m.bot.decision = DmBotDecision{1, 1};
    const FighterInput in = m.controls();
    // The input keeps the fighter's present yaw; a zero there would turn the view as soon as the
    // bot is down or waiting.
    EXPECT_FLOAT_EQ(in.yaw, 0.7f);
    EXPECT_EQ(in.fire, 0);
    EXPECT_EQ(in.move_forward, 0.0f);
    EXPECT_FALSE(m.bot.decision.has_value());
    EXPECT_FALSE(m.bot.has_target);
  }
}

// Holds a still rival in sight for `seconds` and reports whether the bot fired on the way.
bool fires_within(Match& m, float seconds) {
  const int ticks = static_cast<int>(seconds / DT);
  for (int i = 0; i < ticks; ++i) {
    const FighterInput in = m.controls();
    // The angles must be fed back, or the aim would start from the same view every tick and never
    // settle.
    m.me().yaw = in.yaw;
    m.me().pitch = in.pitch;
    m.sim.tick += 1;
    if (in.fire == 1) return true;
  }
  return false;
}

TEST(DeathmatchBotAim, FiresOnlyOnceSettled) {
  Match late(2);
  late.seat(1).feet = glm::vec3(0.0f, 0.0f, -8.5f);
  // The second call continues the same match, so the aim already built up counts: no shot in the
  // first 0.3 s, then one within a further 1.2 s.
  EXPECT_FALSE(fires_within(late, 0.3f));
  EXPECT_TRUE(fires_within(late, 1.2f));
}

TEST(DeathmatchBotAim, FarRivalsAreScopedFirst) {
  Match m(2);
  m.seat(1).feet = glm::vec3(0.0f, 0.0f, -20.0f);
  const FighterInput first = m.controls();
  // At 20 m the first tick raises the scope and holds the shot back.
  EXPECT_EQ(first.scope, 1);
  EXPECT_EQ(first.fire, 0);
}

TEST(DeathmatchBotAim, ADecisionCanHoldFireOrSidestep) {
  for (const bool strafe : {false, true}) {
    Match m(2);
    m.seat(1).feet = glm::vec3(0.0f, 0.0f, -8.5f);
    DmBotDecision d{1, 1};
    // Lasts well beyond the 300 ticks below, so the decision cannot run out halfway.
    d.until = m.sim.tick + 100000;
    // The first round forbids shooting. The second allows it but sidesteps, and no shot is
    // expected there either.
    d.shoot = strafe ? 1 : 0;
    d.strafe = strafe;
    d.strafe_dir = 1.0f;
    m.bot.decision = d;
    bool fired = false;
    for (int i = 0; i < 300; ++i) {
      const FighterInput in = m.controls();
      m.me().yaw = in.yaw;
      m.me().pitch = in.pitch;
      m.sim.tick += 1;
      fired = fired || in.fire == 1;
      if (strafe) {
        EXPECT_EQ(in.move_right, 1.0f);
      }
    }
    EXPECT_FALSE(fired) << strafe;
  }
}

TEST(DeathmatchBotAim, TheKnifeChoiceOfAPairIsFixed) {
  // Compares the runs with each other and does not say which choice is right: the same pair in the
  // same state must not draw anew each time.
  std::optional<bool> first;
  for (int run = 0; run < 3; ++run) {
    Match m(2);
    m.seat(1).feet = glm::vec3(0.0f, 0.0f, -5.0f);
    const FighterInput in = m.controls();
    const bool swaps = in.swap == 1;
    if (first) {
      EXPECT_EQ(*first, swaps);
    }
    first = swaps;
  }
}

TEST(DeathmatchBotAim, AKnifeWithoutTargetIsPutAwayWhenTheSwapIsDone) {
  Match m(1);
  m.me().knife_out = true;
  // While a swap is still running the bot must not press again; once the timer reaches 0 it
  // presses once to put the knife away.
  m.me().swap_timer = 0.2f;
  EXPECT_EQ(m.controls().swap, 0);
  m.me().swap_timer = 0.0f;
  m.sim.tick += 1;
  EXPECT_EQ(m.controls().swap, 1);
}

TEST(DeathmatchBotWalk, JumpsOnlyForHighWaypointsFromTheGround) {
  Fighter f;
  struct Case {
    float height;
    bool grounded;
    std::uint8_t jump;
  };
  // A waypoint 0.3 up is walked onto and one 0.5 up needs a jump, which is not asked for in the
  // air.
  for (const Case& c : {Case{0.3f, true, 0}, Case{0.5f, true, 1}, Case{0.5f, false, 0}}) {
    f.grounded = c.grounded;
    FighterInput in;
    const std::vector<glm::vec3> path = {glm::vec3(0.0f, c.height, -5.0f)};
    steer_to_waypoint(path, f, in, DT);
    EXPECT_EQ(in.jump, c.jump) << c.height;
  }
}

TEST(DeathmatchBotWalk, TurnsInPlaceBeforeWalking) {
  Fighter f;
  f.yaw = 3.14159f;  // facing away from the waypoint at -z
  const std::vector<glm::vec3> path = {glm::vec3(0.0f, 0.0f, -5.0f)};
  int ticks = 0;
  // Ends at the first tick that walks. Turning from 3.14 to 0.6 rad off the heading at 7 rad/s
  // takes about 0.36 s; the limit of 200 ticks stops a bot that never starts.
  for (;; ++ticks) {
    FighterInput in;
    steer_to_waypoint(path, f, in, DT);
    f.yaw = in.yaw;
    if (in.move_forward == 1.0f) break;
    ASSERT_LT(ticks, 200);
  }
  // 7 rad/s down to within 0.6 rad of the heading.
  EXPECT_NEAR(static_cast<float>(ticks + 1) * 7.0f * DT, 3.14159f - 0.6f, 7.0f * DT);
}

TEST(DeathmatchBotWalk, NoStartsAndNoPathMeansStandingStill) {
  Match m(1);
  m.me().yaw = 0.3f;
  const FighterInput in = m.controls();
  EXPECT_EQ(in.move_forward, 0.0f);
  EXPECT_FLOAT_EQ(in.yaw, 0.3f);
}

TEST(DeathmatchBotWalk, TheFarthestStartTakesTheLaterOnTies) {
  // The first two are both 10 away and the later one wins; the third is nearer, at about 5.8.
  const std::vector<glm::vec3> starts = {{10, 0, 0}, {-10, 0, 0}, {0, 5, 3}};
  EXPECT_EQ(farthest_start(starts, glm::vec3(0.0f)), glm::vec3(-10, 0, 0));
}

TEST(DeathmatchBotWalk, ARoamingBotHeldInPlaceSearchesAgainAtTheStuckCheck) {
  Match m(1);
  m.sim.starts = {glm::vec3(1.0f, 0.0f, 1.0f)};
  // Two waypoints, so a path of any other size afterwards shows that the old one is gone.
  m.bot.path = {glm::vec3(50.0f, 0.0f, 50.0f), glm::vec3(60.0f, 0.0f, 60.0f)};
  m.bot.stuck_position = m.me().feet;
  // Half a step short of 2 s, so this single call crosses the stuck check. The stored position
  // equals the present one, which makes the bot count as held.
  m.bot.stuck_timer = 2.0f - DT * 0.5f;
  FighterInput in;
  roam_between_starts(m.bot, m.sim, m.nav, m.me(), in, DT, 7);
  EXPECT_EQ(m.bot.since_roam_plan, 0.0f);  // a new search replaced the emptied path
  EXPECT_NE(m.bot.path.size(), 2u);
}

}  // namespace
}  // namespace deathmatch_play
