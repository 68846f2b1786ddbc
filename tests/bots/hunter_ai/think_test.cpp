/*
 * Tests how hunt bots consult a decision service: which service a name selects, what is asked, how
 * long an answer stays usable and how it turns into an order. Service is a real HTTP server on the
 * loopback interface, and Table is a small hunt for the bot to think about. The usual course is
 * one think to ask, settle to wait for delivery, and a second think to collect the answer, since
 * answers take effect only inside think. Freshness is counted in simulation ticks, which the tests
 * set by hand, so the network's real speed does not affect it. Later tests call apply_answer,
 * foes_in_reach and the text helpers without a service.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bots/hunter_ai/think.h"
#include "game/world/arena.h"

namespace hunter_ai {
namespace {

using namespace std::chrono_literals;
using simulation::hunt::HuntSim;

constexpr std::uint64_t START = 10000;

world::Arena flat() {
  world::Arena arena;
  arena.hx = 300;
  arena.hz = 300;
  return arena;
}

// A decision service on the loopback interface: answers every request with the current reply, or holds
// it until released.
class Service {
 public:
  Service() {
    server_.set_tcp_nodelay(true);
    server_.Post("/decide", [this](const httplib::Request& request, httplib::Response& response) {
      {
        // The lock covers only the recording and is released before the wait below; otherwise
        // bodies() would block for as long as a reply is held.
        std::lock_guard lock(mutex_);
        bodies_.push_back(request.body);
        authorizations_.push_back(request.get_header_value("Authorization"));
      }
      // Bounded, so that a test that stops early cannot leave the handler waiting for ever.
      const auto until = std::chrono::steady_clock::now() + 20s;
      while (holding_.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      std::lock_guard lock(mutex_);
      // The reply is read after the wait, so a held request gets whatever reply is set at the time
      // of release.
      response.set_content(reply_, "application/json");
    });
    // The port is bound before the thread starts, so endpoint() is valid as soon as the
    // constructor returns. Letting the system choose it avoids clashes between tests running at
    // once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  }
  ~Service() {
    // Release comes first: a handler still held would keep the server from finishing, and join
    // would wait for it.
    holding_ = false;
    server_.stop();
    thread_.join();
  }
  ServiceEndpoint endpoint() const { return {"http://127.0.0.1:" + std::to_string(port_) + "/decide", "hunter-secret"}; }
  void reply(std::string answers) {
    std::lock_guard lock(mutex_);
    reply_ = R"({"model":"dask-latest","answers":)" + answers + "}";
  }
  void hold(bool on) { holding_ = on; }
  std::vector<std::string> bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  std::vector<std::string> authorizations() const {
    std::lock_guard lock(mutex_);
    return authorizations_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards the reply and both recorded lists, which the server's threads and the test share.
  // holding_ is atomic instead because the handler polls it without the lock.
  mutable std::mutex mutex_;
  std::string reply_ = R"({"model":"dask-latest","answers":{}})";
  std::vector<std::string> bodies_;
  std::vector<std::string> authorizations_;
  std::atomic<bool> holding_{false};
};

// One house hunter at the origin on open ground, a pile 20 m away.
struct Table {
  world::Arena arena = flat();
  HuntSim hunt = simulation::hunt::empty_hunt({glm::vec3(0.0f)});
  HuntBot bot = new_bot(0);
  BotSeatView view;

  Table() {
    simulation::hunt::add_hunter(hunt, arena);
    hunt.dm.player(0).fighter.feet = glm::vec3(0.0f);
    simulation::hunt::drop_trophy(hunt, glm::vec3(20, 0, 0), 3);
    hunt.dm.tick = START;
    // Marks the bot as already under way, so that the first think may ask at once.
    bot.started = true;
  }
};

// Waits until the slot's broker has nothing in flight: every answer is delivered.
void settle(HuntAi& ai, std::size_t seat) {
  // The limit keeps a lost answer from hanging the run; the checks that follow then fail instead.
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (ai.slots[seat].broker && ai.slots[seat].broker->in_flight() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
}

// Usable for a Table: loot is offered because of the pile, and 0.7 is a clear yes to crouching.
const char* LOOT = R"({"plan":{"choice":"loot","confidence":0.9},"crouch":{"noul":0.7}})";

TEST(HuntAi, EachNameAsksItsOwnServiceAndNoneAsksNothing) {
  Service dask, pirl;
  dask.reply(LOOT);
  pirl.reply(LOOT);
  struct Row {
    const char* name;
    // The name has to begin with "PirlBot", with or without a number after it; "Pirl" alone goes
    // to the other service.
    bool to_pirl;
  } rows[] = {{"PirlBot", true}, {"PirlBot 2", true}, {"Pirl", false}, {"DaskBot", false}, {"DaskBot 3", false}};
  for (const Row& r : rows) {
    Table t;
    HuntAi ai = new_hunt_ai(dask.endpoint(), pirl.endpoint());
    // The services live through all rows while each row gets a new HuntAi, so requests are
    // compared as differences but tallies start from zero.
    const std::size_t before_dask = dask.bodies().size(), before_pirl = pirl.bodies().size();
    think(ai, 0, r.name, t.bot, t.hunt, t.arena, t.view);
    settle(ai, 0);
    EXPECT_EQ(pirl.bodies().size() - before_pirl, r.to_pirl ? 1u : 0u) << r.name;
    EXPECT_EQ(dask.bodies().size() - before_dask, r.to_pirl ? 0u : 1u) << r.name;
    EXPECT_EQ((r.to_pirl ? ai.pirl_tally : ai.dask_tally).asked, 1u) << r.name;
  }
  EXPECT_EQ(dask.authorizations().front(), "Bearer hunter-secret");

  Table t;
  HuntAi none = new_hunt_ai(std::nullopt, std::nullopt);
  // The report is long overdue, which shows that the silence comes from having no service and not
  // from the interval.
  none.last_report -= 60s;
  for (int i = 0; i < 100; ++i, ++t.hunt.dm.tick) {
    EXPECT_FALSE(think(none, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view).has_value());
  }
  EXPECT_EQ(none.slots[0].state, SlotState::Empty);
  EXPECT_EQ(none.dask_tally.asked, 0u);
}

TEST(HuntAi, AnswersCountOnlyWhileFresh) {
  struct Row {
    // 108 ticks are 0.75 s, the last age at which an answer is used. From 109 on it is counted as
    // answered and late, still so at 288, and leaves no order.
    std::uint64_t age;
    bool used;
  } rows[] = {{0, true}, {108, true}, {109, false}, {288, false}};
  Service service;
  service.reply(LOOT);
  for (const Row& r : rows) {
    Table t;
    HuntAi ai = new_hunt_ai(service.endpoint(), std::nullopt);
    think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
    ASSERT_TRUE(ai.slots[0].pending.has_value());
    settle(ai, 0);
    // The age is set after delivery, so it depends on the tick at which think collects the answer
    // and not on when it arrived.
    t.hunt.dm.tick = START + r.age;
    think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
    EXPECT_EQ(ai.dask_tally.answered, 1u) << r.age;
    EXPECT_EQ(ai.dask_tally.used, r.used ? 1u : 0u) << r.age;
    EXPECT_EQ(ai.dask_tally.late, r.used ? 0u : 1u) << r.age;
    EXPECT_EQ(t.bot.order.choice != OrderTarget::None, r.used) << r.age;
    if (r.used) {
      EXPECT_EQ(t.bot.order.plan, Plan::Pile);
      // The order's life runs from the tick of use, not from the question: an answer 108 ticks old
      // still gives a full DECISION_TICKS.
      EXPECT_EQ(t.bot.order.expires, START + r.age + DECISION_TICKS);
      EXPECT_TRUE(t.bot.order.crouch);
    }
  }

  // A batch given up after 289 ticks: its answer comes later and is not counted at all.
  Table t;
  HuntAi ai = new_hunt_ai(service.endpoint(), std::nullopt);
  service.hold(true);
  think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (service.bodies().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  t.hunt.dm.tick = START + 289;
  think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);  // gives up and asks again
  // The batch number tells the two questions apart, so the first batch's answer cannot pass for
  // the second's once both are released.
  EXPECT_EQ(ai.slots[0].pending_batch, 2u);
  service.hold(false);
  settle(ai, 0);
  t.hunt.dm.tick = START + 290;
  think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
  EXPECT_EQ(ai.dask_tally.answered, 1u);  // the second batch's only
  EXPECT_EQ(ai.dask_tally.late, 0u);
  EXPECT_EQ(ai.dask_tally.used, 1u);
}

TEST(HuntAi, QuestionsFollowTheSituation) {
  Service service;
  service.reply("{}");
  struct Row {
    std::uint8_t magazine;
    bool reload;
  } rows[] = {{5, false}, {4, true}, {0, true}};
  // The reload question appears from 4 rounds down; 5 are still enough.
  for (const Row& r : rows) {
    Table t;
    t.hunt.dm.player(0).fighter.magazine = r.magazine;
    HuntAi ai = new_hunt_ai(service.endpoint(), std::nullopt);
    // The service keeps every body from the earlier rows, so this index finds the request made by
    // the present one.
    const std::size_t before = service.bodies().size();
    think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
    settle(ai, 0);
    const auto body = nlohmann::json::parse(service.bodies().at(before));
    const auto& q = body["questions"];
    EXPECT_EQ(q.contains("reload"), r.reload) << int(r.magazine);
    // No foes: only the plan and crouch (and reload) questions; scouting or looting the pile nearby.
    EXPECT_FALSE(q.contains("target"));
    EXPECT_FALSE(q.contains("shoot"));
    EXPECT_FALSE(q.contains("strafe"));
    // The two plans are scouting and looting; with no tags carried and no foe about, the others
    // are not on offer.
    EXPECT_EQ(q["plan"]["criteria"].size(), 2u);
    EXPECT_EQ(q["plan"]["criteria"]["loot"], "Walk to the nearest pile, 3 tags, 20.0 m");
    EXPECT_EQ(body["state"]["piles_in_view"][0]["tags"], 3);
    EXPECT_EQ(body["model"], "dask-latest");
    // An answer names nothing but an empty object: no order, the script plays.
    t.hunt.dm.tick += 1;
    think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
    EXPECT_EQ(t.bot.order.choice, OrderTarget::None);
    EXPECT_EQ(ai.dask_tally.used, 0u);
  }
}

TEST(HuntAi, AnswersBecomeOrders) {
  HuntBot bot = new_bot(2);
  // Four plans and two foes were offered, and the final false says that reload was not asked.
  // apply_answer accepts only what is listed here.
  const PendingAsk pending{{HuntPlan::Scout, HuntPlan::Hold, HuntPlan::Loot, HuntPlan::Retreat},
                           {{FoeKind::Monster, 1}, {FoeKind::Hunter, 5}},
                           false};
  const std::uint64_t now = 500;
  // Every call works on the same bot, so each answer meets the order left by the one before; the
  // steps below cannot be reordered.
  auto answer = [&](const char* text) { return apply_answer(bot, pending, nlohmann::json::parse(text), now); };

  // A plan that was not offered changes nothing, whatever else is answered.
  EXPECT_FALSE(answer(R"({"plan":{"choice":"bank"},"target":{"choice":"monster_1"}})"));
  // The plan has to be an object with a choice; a bare string is refused even though it names an
  // offered plan.
  EXPECT_FALSE(answer(R"({"plan":"loot"})"));
  EXPECT_EQ(bot.order.choice, OrderTarget::None);

  ASSERT_TRUE(answer(R"({"plan":{"choice":"retreat"},"target":{"choice":"monster_1"},"strafe":{"choice":"left"},
                         "shoot":{"noul":0.9},"crouch":{"noul":0.2},"reload":{"noul":1.0}})"));
  EXPECT_EQ(bot.order.plan, Plan::Flee);
  EXPECT_EQ(bot.order.choice, OrderTarget::Monster);
  EXPECT_EQ(bot.order.index, 1u);
  EXPECT_TRUE(bot.order.sidestep);
  EXPECT_EQ(bot.order.direction, -1.0f);
  EXPECT_EQ(bot.order.trigger, Trigger::Fire);
  EXPECT_FALSE(bot.order.crouch);
  EXPECT_FALSE(bot.order.reload);  // not offered
  // Setting the next selection to the present tick makes the bot pick its target again at once
  // instead of finishing the old interval.
  EXPECT_EQ(bot.next_selection, now);

  // Within 0.15 the current plan stays; a missing target keeps the current one; shoot undecided.
  ASSERT_TRUE(answer(R"({"plan":{"choice":"hold","probabilities":{"hold":0.5,"retreat":0.4}},"shoot":{"noul":0.5}})"));
  EXPECT_EQ(bot.order.plan, Plan::Flee);
  EXPECT_EQ(bot.order.choice, OrderTarget::Monster);
  EXPECT_EQ(bot.order.trigger, Trigger::Script);
  // Unlike the target, a strafe that is not answered is not carried over: the sidestep ends.
  EXPECT_FALSE(bot.order.sidestep);
  ASSERT_TRUE(answer(R"({"plan":{"choice":"hold","probabilities":{"hold":0.6,"retreat":0.4}},
                         "target":{"choice":"none"},"shoot":{"noul":0.1},"strafe":{"choice":"right"}})"));
  EXPECT_EQ(bot.order.plan, Plan::Stay);
  // Answering "none" is a decision to aim at nobody, whereas a missing target keeps the current
  // one.
  EXPECT_EQ(bot.order.choice, OrderTarget::Nobody);
  EXPECT_EQ(bot.order.trigger, Trigger::Hold);
  EXPECT_EQ(bot.order.direction, 1.0f);

  // Without a current order, a missing target answer falls back to the bot's aim target.
  HuntBot fresh = new_bot(2);
  fresh.target = BotTarget{TargetKind::Hunter, 5};
  ASSERT_TRUE(apply_answer(fresh, pending, nlohmann::json::parse(R"({"plan":{"choice":"scout"}})"), now));
  EXPECT_EQ(fresh.order.choice, OrderTarget::Hunter);
  EXPECT_EQ(fresh.order.index, 5u);
  EXPECT_EQ(fresh.order.plan, Plan::Wander);
}

TEST(HuntAi, AnEmptyRifleLeavesOnlyHuntersInKnifeReach) {
  world::Arena arena = flat();
  HuntSim hunt = simulation::hunt::empty_hunt({glm::vec3(0.0f)});
  for (int i = 0; i < 3; ++i) simulation::hunt::add_hunter(hunt, arena);
  hunt.dm.player(0).fighter.feet = glm::vec3(0.0f);
  hunt.dm.player(0).fighter.yaw = 0.0f;
  hunt.dm.player(1).fighter.feet = glm::vec3(0, 0, -7);
  hunt.dm.player(2).fighter.feet = glm::vec3(0, 0, -30);
  hunt.monsters.push_back({});
  hunt.monsters.back().body =
      simulation::monster::Monster::spawn(MonsterKind::Strider, glm::vec3(0, 0, -60), 3.14159f);
  hunt.dm.tick = START;
  HuntBot bot = new_bot(0);
  bot.started = true;
  bot.aggression = 1.0f;  // the other bots are fair game
  BotSeatView view;
  auto kinds = [&] {
    std::vector<std::pair<FoeKind, std::size_t>> out;
    // Only kind and index are compared, but in the order returned: 7 m, 30 m, then the monster at
    // 60 m.
    for (const Foe& f : foes_in_reach(bot, hunt, arena, view)) out.emplace_back(f.kind, f.index);
    return out;
  };
  EXPECT_EQ(kinds(), (std::vector<std::pair<FoeKind, std::size_t>>{
                         {FoeKind::Hunter, 1}, {FoeKind::Hunter, 2}, {FoeKind::Monster, 0}}));
  hunt.dm.player(0).fighter.magazine = 0;
  hunt.dm.player(0).fighter.reserve = 0;
  // Without a round in magazine or reserve only the hunter 7 m away can still be harmed; the one
  // at 30 m and the monster drop out.
  EXPECT_EQ(kinds(), (std::vector<std::pair<FoeKind, std::size_t>>{{FoeKind::Hunter, 1}}));
}

TEST(HuntAi, TextsAndChances) {
  HuntSim hunt = simulation::hunt::empty_hunt({glm::vec3(0.0f)});
  hunt.monsters.push_back({});
  hunt.monsters.back().body = simulation::monster::Monster::spawn(MonsterKind::Matriarch, glm::vec3(0), 0);
  EXPECT_EQ(target_text(hunt, {FoeKind::Monster, 0, 42.04f, false}), "ZIZAVUVOZA MATRIARCH, 42.0 m");
  // Index 3 is past the end of the list, which holds one monster; the text falls back to a plain
  // word instead of reading beyond it.
  EXPECT_EQ(target_text(hunt, {FoeKind::Monster, 3, 7.0f, false}), "monster, 7.0 m");
  EXPECT_EQ(target_text(hunt, {FoeKind::Hunter, 4, 12.25f, true}), "hunter, 12.3 m, standing");  // no fighter
  EXPECT_EQ(target_id(FoeKind::Monster, 1), "monster_1");
  EXPECT_EQ(target_id(FoeKind::Hunter, 7), "hunter_7");
  HuntBot bot = new_bot(0);
  // With no target the aim is at its widest: 0.25 / (100 * 0.18) is about 0.014. Fully steady on
  // this target, the factor drops to 0.004 and the chance rises to 0.25 / 0.4 = 0.625.
  EXPECT_NEAR(hit_chance(bot, FoeKind::Hunter, 1, 100.0f), 0.25f / (100.0f * 0.18f), 1e-6f);
  bot.target = BotTarget{TargetKind::Hunter, 1};
  bot.steadiness = 1.5f;
  EXPECT_EQ(aim_settled(bot), 1.0f);
  EXPECT_NEAR(hit_chance(bot, FoeKind::Hunter, 1, 100.0f), 0.25f / (100.0f * 0.004f), 1e-6f);
  // Up close the quotient exceeds one and is capped, so that the result stays a probability.
  EXPECT_EQ(hit_chance(bot, FoeKind::Monster, 0, 0.5f), 1.0f);
}

TEST(HuntAi, TheStatusLineEveryThirtySeconds) {
  Service service;
  service.reply(LOOT);
  Table t;
  HuntAi ai = new_hunt_ai(service.endpoint(), std::nullopt);
  EXPECT_FALSE(think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view).has_value());
  settle(ai, 0);
  ai.last_report -= 31s;
  // One tick on, the same call first takes in the answer and then writes the line, which is why it
  // already shows answered 1 and used 1. It is too soon for another question, so asked stays at 1.
  t.hunt.dm.tick += 1;
  const auto line = think(ai, 0, "DaskBot", t.bot, t.hunt, t.arena, t.view);
  ASSERT_TRUE(line.has_value());
  // Comparing the position with 0 requires the line to begin with this text; the mean that follows
  // depends on real timing and is left open.
  EXPECT_EQ(line->find("House hunters: Dask playing: asked 1, answered 1, used 1, late 0, failed 0, mean "), 0u) << *line;
  EXPECT_NE(line->find("; Pirl not configured, script playing: asked 0"), std::string::npos) << *line;
  // The endpoint carries the secret, and a status line may end up in a log, so it must not appear
  // there.
  EXPECT_EQ(line->find("hunter-secret"), std::string::npos);
}

}  // namespace
}  // namespace hunter_ai
