/*
 * Exercises the drone commander against hand-built matches and checks the JSON and text it sends
 * to the decision service. Most commander tests bypass the network: they place a batch in
 * in_flight, hand the matching answer to handle_answer, then let think copy the held order into
 * sim.drone_orders. The two tests about asking and about status lines spawn a broker against a
 * fake service instead. The observation tests call the text and JSON builders directly on a match
 * whose fighters, drones and cargo were placed by hand. Time is simulation time, moved by writing
 * sim.elapsed, except for the status line, which runs on a real clock.
 */
#include <gtest/gtest.h>

#include "bots/dask/fake_service.h"
#include "bots/drone_ai/commander.h"
#include "bots/drone_ai/observation.h"
#include "game/maps/assembly.h"
#include "game/simulation/drones.h"

namespace {

using drone_ai::Ability;
using drone_ai::DroneCommander;
using drone_ai::Order;
using dask::Json;
using simulation::Simulation;

// arena is declared before sim because members are initialized in declaration order and
// Simulation::create reads the finished arena. The clock starts at 10 s, which leaves room for a
// test to set it back and so imitate a new match.
struct Match {
  world::Arena arena;
  Simulation sim;
  explicit Match(MapId map = MapId::Courtyard) : arena(maps::build_arena(map)), sim(Simulation::create(arena, false, map)) {
    sim.phase = simulation::MatchPhase::Active;
    sim.timer = 60.0f;
    sim.elapsed = 10.0f;
    for (auto& d : sim.drones) d.active = true;
  }
};

dask::Answer success(std::uint64_t tag, const char* answers) {
  return dask::Answer{tag, dask::Success{"m", Json::parse(answers), 3}};
}

// Applies one answer to side 0 for a batch asked now, then runs a step of the commander.
DroneCommander answered(Match& m, const char* answers, std::vector<Ability> offered = {}) {
  DroneCommander c = DroneCommander::create(std::nullopt, drone_ai::BOTH_SIDES, "Dask");
  // think treats a clock that has gone back as a new match and drops what is in flight, so
  // last_clock has to agree with the match's time before a test goes on to call it.
  c.last_clock = m.sim.elapsed;
  // The tag 7 pairs this batch with the answer in the next line; an answer whose tag is not in
  // flight is ignored.
  c.in_flight.push_back({offered, 7, 0, m.sim.elapsed});
  c.handle_answer(m.sim, success(7, answers));
  return c;
}

TEST(DroneCommander, OrdersHeldOnlyWhenTheStanceAndModeAllowThem) {
  struct Case {
    std::uint8_t stance;
    bool payload;
    const char* choice;
    double confidence;
    bool held;
  };
  // Stance and mode are checked together: in payload mode stance 1 takes "haul" but refuses
  // "guard" and "scout", while stance 0 refuses "guard" in either mode. Confidence has an
  // inclusive floor of 0.2, so 0.19 is dropped and 0.2 is held. A choice that names no order, such
  // as "dance", is refused even at 0.9.
  const Case cases[] = {
      {1, true, "guard", 0.9, false}, {1, true, "scout", 0.9, false}, {1, true, "haul", 0.9, true},
      {0, false, "guard", 0.9, false}, {0, true, "guard", 0.9, false}, {0, false, "scout", 0.9, true},
      {1, false, "scout", 0.19, false}, {1, false, "scout", 0.2, true}, {2, false, "retreat", 0.5, true},
      {2, false, "dance", 0.9, false},
  };
  for (const Case& c : cases) {
    Match m;
    m.sim.payload = c.payload;
    m.sim.drone_modes = {c.stance, c.stance};
    const std::string answers = std::string(R"({"move":{"choice":")") + c.choice + R"(","confidence":)" +
                                std::to_string(c.confidence) + "}}";
    DroneCommander cmd = answered(m, answers.c_str());
    EXPECT_EQ(cmd.held[0].order.has_value(), c.held) << c.choice << " " << int(c.stance) << " " << c.confidence;
    // A refused order still counts as an answer; the counter measures replies, not their use.
    EXPECT_EQ(cmd.answered, 1u);
    if (c.held) {
      // handle_answer only stores the order; the simulation gets it from the next think.
      cmd.think(m.sim, m.arena);
      EXPECT_EQ(drone_ai::order_name(m.sim.drone_orders[0].order), c.choice);
    }
  }
}

TEST(DroneCommander, HighestAbilityWinsAndLaterWinsATie) {
  Match m;
  // "emp" has the highest value but was not offered, so it cannot win. Net and rocket tie at 0.7
  // and the later one, rocket, is taken.
  answered(m, R"({"net":{"noul":0.7},"rocket":{"noul":0.7},"emp":{"noul":0.9}})", {Ability::Net, Ability::Rocket});
  EXPECT_EQ(m.sim.drone_orders[0].action, Ability::Rocket);
  Match m2;
  // Without a tie the order plays no part: 0.6 beats 0.59 although net comes first. Both values
  // are kept in odds, and acted counts the one ability used.
  const DroneCommander c = answered(m2, R"({"net":{"noul":0.6},"rocket":{"noul":0.59}})", {Ability::Net, Ability::Rocket});
  EXPECT_EQ(m2.sim.drone_orders[0].action, Ability::Net);
  EXPECT_EQ(c.acted, 1u);
  ASSERT_EQ(c.odds[0].size(), 2u);
  Match m3;
  // A value that is not a number drops out instead of counting as a yes, and the remaining 0.3 is
  // too low to act on, so the drone does nothing.
  answered(m3, R"({"net":{"noul":"yes"},"rocket":{"noul":0.3}})", {Ability::Net, Ability::Rocket});
  EXPECT_EQ(m3.sim.drone_orders[0].action, Ability::None);
}

TEST(DroneCommander, ScriptReturnsFourSecondsAfterTheLatestAnswer) {
  Match m;
  m.sim.drone_modes = {0, 0};
  DroneCommander c = answered(m, R"({"move":{"choice":"retreat","confidence":0.9}})");
  // The script's own order is taken first and must differ from Retreat; otherwise the last check
  // could not tell the script from a held order that never ended.
  const Order script = simulation::drone_decision(m.sim, m.arena, 0).order;
  ASSERT_NE(script, Order::Retreat);
  const float t = m.sim.elapsed;
  m.sim.elapsed = t + 2.4f;
  c.think(m.sim, m.arena);
  EXPECT_EQ(m.sim.drone_orders[0].order, Order::Retreat);
  m.sim.elapsed = t + 2.6f;  // the held order lasts 2.5 s
  c.think(m.sim, m.arena);
  EXPECT_EQ(m.sim.drone_orders[0].order, script);
}

TEST(DroneCommander, StaleAnswersAndRebuiltMatchesChangeOnlyCounters) {
  Match m;
  DroneCommander c = DroneCommander::create(std::nullopt, drone_ai::BOTH_SIDES, "Dask");
  // Asked 2.1 s ago, which is too old to steer by: the answer raises the counter but leaves no
  // held order.
  c.in_flight.push_back({{}, 1, 0, m.sim.elapsed - 2.1f});
  c.handle_answer(m.sim, success(1, R"({"move":{"choice":"retreat","confidence":0.9}})"));
  EXPECT_EQ(c.answered, 1u);
  EXPECT_FALSE(c.held[0].order);
  // Tag 99 was never asked, so answered stays at 1. The failure below is counted even though its
  // tag 5 is not in flight either.
  c.handle_answer(m.sim, success(99, R"({})"));
  EXPECT_EQ(c.answered, 1u);
  c.handle_answer(m.sim, dask::Answer{5, std::string("timeout")});
  EXPECT_EQ(c.failed, 1u);

  c.in_flight.push_back({{}, 2, 0, m.sim.elapsed});
  c.last_clock = m.sim.elapsed;
  m.sim.elapsed = 1.0f;  // a new match
  c.think(m.sim, m.arena);
  EXPECT_TRUE(c.in_flight.empty());
  // The batch was cleared when the clock went back, so an answer meant for the previous match
  // finds no entry and cannot give an order in the new one.
  c.handle_answer(m.sim, success(2, R"({"move":{"choice":"retreat","confidence":0.9}})"));
  EXPECT_FALSE(c.held[0].order);
}

TEST(DroneCommander, AsksAlternateSidesFourTimesASecondEach) {
  fake::Service service;
  // Each reply is delayed by half a second so that batches are still in flight when the loop looks
  // for them.
  service.set(fake::late(std::chrono::milliseconds(500), fake::answer_with([](const std::string&) { return "{}"; })));
  Match m;
  auto broker = dask::Broker::spawn(service.url(), "s");
  ASSERT_TRUE(broker);
  DroneCommander both = DroneCommander::create(std::move(broker), drone_ai::BOTH_SIDES, "Dask");
  std::vector<std::size_t> sides;
  // With both sides served, asks are 0.125 s apart and alternate: side 0 at 10.0, nothing at 10.1,
  // side 1 at 10.125, and the next is due at 10.25. Each side is thus asked every 0.25 s.
  for (float t : {10.0f, 10.1f, 10.125f}) {
    m.sim.elapsed = t;
    both.think(m.sim, m.arena);
    for (const auto& f : both.in_flight) {
      if (f.asked_at == t) sides.push_back(f.side);
    }
  }
  EXPECT_EQ(sides, (std::vector<std::size_t>{0, 1}));
  EXPECT_FLOAT_EQ(both.next_ask_at, 10.25f);
  DroneCommander one = DroneCommander::create(dask::Broker::spawn(service.url(), "s"), drone_ai::SIDE_B, "Dask");
  m.sim.elapsed = 20.0f;
  one.think(m.sim, m.arena);
  // A single side keeps the same rate per side, so the step is 0.25 s rather than 0.125 s.
  EXPECT_FLOAT_EQ(one.next_ask_at, 20.25f);
  ASSERT_EQ(one.in_flight.size(), 1u);
  EXPECT_EQ(one.in_flight[0].side, 1u);
}

// The commander says what it is and, every 10 s once the service has answered or failed, how it goes;
// it hands the lines back and writes none itself.
TEST(DroneCommander, StartAndStatusLinesAreReturned) {
  EXPECT_EQ(DroneCommander::create(std::nullopt, drone_ai::BOTH_SIDES, "Dask").start_line(),
            "Drone commander: scripted policy (DASK_BROKER_URL / DASK_BROKER_SECRET not set)");
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) { return "{}"; }));
  Match m;
  DroneCommander c = DroneCommander::create(dask::Broker::spawn(service.url(), "s"), drone_ai::BOTH_SIDES, "Dask");
  EXPECT_EQ(c.start_line(), "Drone commander: Dask via the loopback broker, scripted policy as fallback");
  m.sim.elapsed = 10.0f;
  EXPECT_FALSE(c.think(m.sim, m.arena));  // nothing answered yet
  c.failed = 2;
  EXPECT_FALSE(c.think(m.sim, m.arena));  // not 10 s yet
  // Moving the clock's start back 11 s stands for waiting; advancing sim.elapsed would not do, as
  // this interval is real time.
  c.status_clock -= std::chrono::seconds(11);
  const auto line = c.think(m.sim, m.arena);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("Drones: Dask answered ")) << *line;
  EXPECT_NE(line->find("failed 2, in flight "), std::string::npos) << *line;
  // Returning a line restarts the interval, so the very next call is silent again.
  EXPECT_FALSE(c.think(m.sim, m.arena));
}

TEST(DroneObservation, StateAndQuestionsOfOneSide) {
  Match m(MapId::Valley);
  m.sim.payload = true;
  m.sim.drone_modes = {1, 1};
  m.sim.cargo = {simulation::CARGO_START + glm::vec3(3.0f, 0.0f, 0.0f), false, 0};
  const Json q = drone_ai::questions_json(m.sim, 0, {Ability::Net});
  // The offered moves follow the same stance and mode rule that handle_answer applies: stance 1 in
  // payload mode leaves haul and retreat.
  EXPECT_EQ(q["move"]["criteria"].size(), 2u);
  EXPECT_TRUE(q["move"]["criteria"].contains("haul"));
  EXPECT_TRUE(q["move"]["criteria"].contains("retreat"));
  EXPECT_EQ(q["move"]["instructions"], "The owner set the drone to objective. Where should the owner's drone fly for the next couple of seconds?");
  const std::string rules = drone_ai::rules_text(m.sim);
  EXPECT_EQ(rules.find("rest of the round"), std::string::npos);
  EXPECT_NE(rules.find("breaks sight. Payload on Valley"), std::string::npos);
  EXPECT_NE(rules.find("after 8 s, so"), std::string::npos);
  // Sentences that do not apply to the mode must vanish with their spacing, so no double blank may
  // remain.
  EXPECT_EQ(rules.find("  "), std::string::npos);

  Match duel;
  duel.sim.fighters[1].feet = duel.sim.fighters[0].feet + glm::vec3(20.0f, 0.0f, 0.0f);
  // The rival is both scoped and moving here. The scope takes precedence in the text, and the
  // motion is mentioned only once scope is 0.
  duel.sim.fighters[1].scope = 1;
  duel.sim.fighters[1].velocity = glm::vec3(3.0f, 0.0f, 0.0f);
  const Json net = drone_ai::questions_json(duel.sim, 0, {Ability::Net});
  EXPECT_EQ(net["net"]["instructions"], "Should the drone throw its net at the rival right now? They are 20 m away and looking through their scope.");
  duel.sim.fighters[1].scope = 0;
  EXPECT_EQ(drone_ai::questions_json(duel.sim, 0, {Ability::Net})["net"]["instructions"],
            "Should the drone throw its net at the rival right now? They are 20 m away and on the move.");
  EXPECT_EQ(drone_ai::questions_json(duel.sim, 0, {})["move"]["criteria"].size(), 3u);
}

TEST(DroneObservation, UnseenRivalAndInactiveRivalDrone) {
  Match m;
  m.sim.fighters[1].feet = glm::vec3(0.0f, -50.0f, 0.0f);  // under the floor: no line reaches it
  m.sim.drones[1].active = false;
  const Json s = drone_ai::state_json(m.sim, m.arena, 0, {}, {});
  // Compared as whole objects, so that any extra field, such as a position the drone could not
  // know, fails the test.
  EXPECT_EQ(s["rival"], (Json{{"alive", true}, {"in_sight", false}}));
  EXPECT_EQ(s["rival_drone"], (Json{{"active", false}, {"sees_it", false}}));
  EXPECT_FALSE(s["drone"].contains("distance_to_rival_m"));
  EXPECT_NE(s["game"].get<std::string>().find("rest of the round"), std::string::npos);

  Match p(MapId::Valley);
  p.sim.payload = true;
  p.sim.cargo = {glm::vec3(5.0f, 0.0f, 5.0f), true, 1};
  p.sim.drones[1].active = false;
  // The real cargo lies at (5, 0, 5) with its flag set, but side 0 has no earlier knowledge to
  // pass in and must get the starting place, not the true state.
  const auto k = drone_ai::known_treasure(p.sim, p.arena, 0, std::nullopt);
  EXPECT_EQ(k.position, simulation::CARGO_START);
  EXPECT_FALSE(k.carried);
}

TEST(DroneObservation, NumberTexts) {
  EXPECT_EQ(drone_ai::one_decimal_text(20.0), "20");
  // 3.25 is exact in binary, so this pins halves to round away from zero. A whole number loses its
  // ".0", and -0.04 keeps its sign when it rounds to zero.
  EXPECT_EQ(drone_ai::one_decimal_text(3.25), "3.3");
  EXPECT_EQ(drone_ai::one_decimal_text(-0.04), "-0");
  EXPECT_EQ(drone_ai::fill("a {} b {}", {"1", "2"}), "a 1 b 2");
}

}  // namespace
