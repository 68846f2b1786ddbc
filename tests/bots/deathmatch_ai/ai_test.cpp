/*
 * Checks how the deathmatch bot turns the game into questions for the decision service and turns
 * answers into decisions for the script. The first tests build a field of rivals and look at the
 * questions, the state and the decision handling directly. The later ones run against a loopback
 * service: one think call sends the question, the test waits until the reply is in, moves the
 * simulation tick by hand and calls think again to collect it. The age of an answer is thus
 * counted in ticks the test controls, not in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bots/dask/fake_service.h"
#include "bots/deathmatch_ai/ai.h"
#include "game/world/arena.h"

namespace deathmatch_ai {
namespace {

using namespace std::chrono_literals;
using dask::Json;
using simulation::MatchPhase;

world::Arena open_arena() {
  world::Arena arena;
  arena.hx = arena.hz = 200.0f;
  return arena;
}

// A bot in seat 0 at the origin looking along -z, and rivals at the given distances straight ahead.
struct Field {
  world::Arena arena = open_arena();
  DeathmatchSim sim;
  DmBotMemory bot = deathmatch_play::fresh_memory(0);

  explicit Field(const std::vector<float>& rivals) {
    sim = DeathmatchSim::create(MapId::GrandCourtyard);
    sim.phase = MatchPhase::Active;
    sim.countdown = 300.0f;
    sim.tick = 1000;
    // Runs one past the rivals because seat 0 is the bot: the rival at rivals[i - 1] sits in seat
    // i and is called rival_i in the questions.
    for (std::size_t i = 0; i <= rivals.size(); ++i) {
      const std::size_t seat = *sim.join(arena);
      auto& f = sim.player(seat).fighter;
      // Rivals look the same way as the bot, along -z, so they have their backs to it; hence
      // facing_me is false below.
      f.yaw = 0.0f;
      f.pitch = 0.0f;
      // Rivals stand so that their sight point is at the bot's eye height: the distance is the depth.
      f.feet = i == 0 ? glm::vec3(0.0f)
                      : glm::vec3(0.5f * static_cast<float>(i - 1), simulation::EYE_HEIGHT_STANDING - 1.25f,
                                  -rivals[i - 1]);
    }
  }
  Json questions() {
    auto listed = visible_rivals(0, bot, sim, arena);
    const bool any = !listed.empty();
    // visible_rivals gives the nearest first, so cutting the tail drops the farthest.
    if (listed.size() > LISTED_RIVALS) listed.resize(LISTED_RIVALS);
    std::vector<Plan> plans = {Plan::Hunt, Plan::Roam, Plan::Hold};
    // Retreat is offered only with a rival in view, which is why the test without rivals expects
    // three plans.
    if (any) plans.push_back(Plan::Retreat);
    const bool knife = std::ranges::any_of(listed, [](const RivalSighting& r) { return r.distance <= 8.0f; });
    return questions_object(bot, sim, listed, plans, knife, false);
  }
};

// Json objects iterate in sorted key order, so the expected lists are alphabetical and not in
// order of insertion.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

TEST(DeathmatchAi, WithoutAnEndpointNothingHappens) {
  // No endpoint at all, a host outside loopback, a control byte in the secret, an empty secret and
  // a secret beyond ASCII. The last is refused here although dask::secret_usable accepts such
  // bytes.
  for (const std::optional<Endpoint>& endpoint :
       {std::optional<Endpoint>{}, std::optional<Endpoint>(Endpoint{"http://10.0.0.1:80/v1", "s"}),
        std::optional<Endpoint>(Endpoint{"http://127.0.0.1:80/v1", "a\tb"}),
        std::optional<Endpoint>(Endpoint{"http://127.0.0.1:80/v1", ""}),
        std::optional<Endpoint>(Endpoint{"http://127.0.0.1:80/v1", "caf\xC3\xA9"})}) {
    DeathmatchAi ai = DeathmatchAi::create(endpoint);
    EXPECT_FALSE(ai.configured());
    EXPECT_EQ(ai.start_line(), "Deathmatch bots: SCRIPTED (DASK_BROKER_URL or DASK_BROKER_SECRET not set)");
    Field field({20.0f});
    const DmBotMemory before = field.bot;
    // Besides returning nothing, think must leave the memory untouched and create no slot, so the
    // script plays as if the service did not exist.
    EXPECT_EQ(ai.think(0, field.bot, field.sim, field.arena), std::nullopt);
    EXPECT_EQ(field.bot, before);
    EXPECT_FALSE(ai.slots[0].has_value());
  }
  EXPECT_TRUE(DeathmatchAi::create(Endpoint{"http://127.0.0.1:80/v1", "secret"}).configured());
}

TEST(DeathmatchAi, QuestionsWithoutRivalsAreThePlanAndTheCrouch) {
  Field field({});
  EXPECT_EQ(keys(field.questions()), (std::vector<std::string>{"crouch", "plan"}));
  EXPECT_EQ(keys(field.questions()["plan"]["criteria"]), (std::vector<std::string>{"hold", "hunt", "roam"}));
}

TEST(DeathmatchAi, OnlyTheNearestFourRivalsAreListedAndOffered) {
  // Seats 1 to 5 stand at 30, 10, 50, 20 and 40. The order by distance is 2, 4, 1, 5, 3, so seat 3
  // is the one left out.
  Field field({30.0f, 10.0f, 50.0f, 20.0f, 40.0f});
  const auto rivals = visible_rivals(0, field.bot, field.sim, field.arena);
  ASSERT_EQ(rivals.size(), 5u);
  EXPECT_EQ(rivals[0].seat, 2u);
  const Json q = field.questions();
  EXPECT_EQ(keys(q), (std::vector<std::string>{"crouch", "plan", "shoot", "strafe", "target"}));
  EXPECT_EQ(keys(q["target"]["criteria"]),
            (std::vector<std::string>{"none", "rival_1", "rival_2", "rival_4", "rival_5"}));
  // state_object is given the list already cut to four, as the questions are.
  std::vector<RivalSighting> listed(rivals.begin(), rivals.begin() + 4);
  const Json state = state_object(0, field.bot, field.sim, listed);
  EXPECT_EQ(state["rivals_in_view"].size(), 4u);
  EXPECT_EQ(state["rivals_in_view"][0]["id"], "rival_2");
  EXPECT_EQ(state["rivals_in_view"][0]["facing_me"], false);
}

TEST(DeathmatchAi, TheKnifeQuestionStartsAtEightMetres) {
  // The limit includes 8 itself; 8.01 is already too far.
  for (const auto& [distance, offered] : {std::pair{8.0f, true}, std::pair{8.01f, false}}) {
    Field field({distance});
    const auto listed = visible_rivals(0, field.bot, field.sim, field.arena);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NEAR(listed[0].distance, distance, 1e-5f);
    EXPECT_EQ(field.questions().contains("knife"), offered) << distance;
  }
}

TEST(DeathmatchAi, NumbersInTextsAreShortest) {
  EXPECT_EQ(number_text(12.0), "12");
  EXPECT_EQ(number_text(12.5), "12.5");
  // 72.5 rounds away from zero to 73, giving 7.3; the text must not show the binary remainder of
  // that value.
  EXPECT_EQ(number_text(std::round(10 * 7.25) / 10), "7.3");
}

TEST(DeathmatchAi, ANewTargetOrPlanResetsTheScriptsAimAndRoute) {
  DmBotMemory bot = deathmatch_play::fresh_memory(0);
  bot.path = {glm::vec3(1.0f)};
  deathmatch_play::DmBotDecision decision;
  decision.plan = Plan::Hunt;
  decision.kind = 1;
  decision.target = 3;
  decision.until = 200;
  // The bot had no target, so target 3 is new: the old path is dropped and a new search requested.
  apply_decision(bot, decision, 100);
  EXPECT_TRUE(bot.path.empty());
  EXPECT_TRUE(bot.replan);
  // Sets the bot up as already following this decision, with the same target and a route under
  // way. Applying it again must keep both, or every repeated answer would restart the walk.
  bot.replan = false;
  bot.has_target = true;
  bot.target = 3;
  bot.path = {glm::vec3(1.0f)};
  apply_decision(bot, decision, 150);
  EXPECT_FALSE(bot.replan);
  EXPECT_EQ(bot.path.size(), 1u);
}

// ----- against a loopback service -----

struct Served {
  // Declared before the AI and so destroyed after it, which keeps the service running for as long
  // as a client may talk to it.
  fake::Service service;
  DeathmatchAi ai;
  // One rival straight ahead in seat 1, so the answers can name rival_1.
  Field field{{20.0f}};

  explicit Served(std::string answers_json) {
    service.set(fake::answer_with([answers_json](const std::string&) { return R"({"answers":)" + answers_json + "}"; }));
    ai = DeathmatchAi::create(Endpoint{service.url(), "secret"});
  }
  // Asks at the current tick and waits until the answer has reached the bot's client.
  bool ask_and_wait() {
    ai.think(0, field.bot, field.sim, field.arena);
    // Without a pending question there is nothing to wait for, and the caller's assertion reports
    // it.
    if (!ai.slots[0] || !ai.slots[0]->pending) return false;
    const auto end = std::chrono::steady_clock::now() + 10s;
    // The tick stands still during this wait, so a slow machine does not make the answer any
    // older.
    while (ai.slots[0]->client->in_flight() != 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
};

TEST(DeathmatchAi, AnAnswerWithin108TicksIsUsedLaterIsLate) {
  // 108 ticks is the last age at which an answer is used; at 109 it is late.
  for (const std::uint64_t wait : {108u, 109u}) {
    Served s(R"({"plan":{"choice":"hunt"},"target":{"choice":"rival_1"},"shoot":{"noul":0.9},"crouch":{"noul":0.1}})");
    ASSERT_TRUE(s.ask_and_wait());
    const std::uint64_t asked = s.field.sim.tick;
    s.field.sim.tick = asked + wait;
    s.ai.think(0, s.field.bot, s.field.sim, s.field.arena);
    // A late answer counts as answered as well as late.
    EXPECT_EQ(s.ai.tally.answered, 1u);
    if (wait == 108) {
      EXPECT_EQ(s.ai.tally.used, 1u);
      ASSERT_TRUE(s.field.bot.decision.has_value());
      EXPECT_EQ(s.field.bot.decision->plan, Plan::Hunt);
      EXPECT_EQ(s.field.bot.decision->kind, 1);
      // "rival_1" is mapped back to seat 1, with kind 1 for an aimed target. The values 0.9 for
      // shoot and 0.1 for crouch become 1 and 0.
      EXPECT_EQ(s.field.bot.decision->target, 1u);
      EXPECT_EQ(s.field.bot.decision->shoot, 1);
      EXPECT_EQ(s.field.bot.decision->crouch, 0);
      // The lifetime starts at the tick the answer is taken up, not when the question was asked,
      // so waiting does not shorten it.
      EXPECT_EQ(s.field.bot.decision->until, asked + 108 + DECISION_TICKS);
    } else {
      EXPECT_EQ(s.ai.tally.late, 1u);
      EXPECT_FALSE(s.field.bot.decision.has_value());
    }
  }
}

TEST(DeathmatchAi, AnAnswerWithAPlanNotOfferedIsDroppedWhole) {
  // "sleep" is not among the plans offered. The valid target beside it is not kept either, and the
  // answer counts as answered but not used.
  Served s(R"({"plan":{"choice":"sleep"},"target":{"choice":"rival_1"}})");
  ASSERT_TRUE(s.ask_and_wait());
  s.field.sim.tick += 10;
  s.ai.think(0, s.field.bot, s.field.sim, s.field.arena);
  EXPECT_EQ(s.ai.tally.answered, 1u);
  EXPECT_EQ(s.ai.tally.used, 0u);
  EXPECT_FALSE(s.field.bot.decision.has_value());
}

TEST(DeathmatchAi, ASeatThatLeftIsNoTarget) {
  Served s(R"({"plan":{"choice":"roam"},"target":{"choice":"rival_1"}})");
  ASSERT_TRUE(s.ask_and_wait());
  // The seat is forgotten between the question and the answer. The plan still holds, but the
  // target falls away and kind becomes 0, so a player who later takes the seat is not aimed at by
  // mistake.
  s.ai.forget_seat(1);
  s.field.sim.tick += 10;
  s.ai.think(0, s.field.bot, s.field.sim, s.field.arena);
  ASSERT_TRUE(s.field.bot.decision.has_value());
  EXPECT_EQ(s.field.bot.decision->kind, 0);
}

TEST(DeathmatchAi, AnAbsentServiceCountsFailuresAndTheScriptPlays) {
  DeathmatchAi ai = DeathmatchAi::create(Endpoint{"http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/v1", "s"});
  Field field({20.0f});
  ai.think(0, field.bot, field.sim, field.arena);
  ASSERT_TRUE(ai.slots[0] && ai.slots[0]->client);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (ai.slots[0]->client->in_flight() != 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  // Still well within the 108 ticks, so the outcome counts as failed and not as late.
  field.sim.tick += 40;
  ai.think(0, field.bot, field.sim, field.arena);
  EXPECT_EQ(ai.tally.failed, 1u);
  EXPECT_FALSE(field.bot.decision.has_value());
}

}  // namespace
}  // namespace deathmatch_ai
