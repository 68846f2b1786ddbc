#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "bots/dask/fake_service.h"
#include "game/maps/assembly.h"
#include "game/simulation/simulation.h"
#include "bots/stand_in/stand_in.h"

namespace {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::Simulation;
using stand_in::StandIn;

// 345,600 steps. A match that never finishes stops here with over still false, so it fails a check
// instead of looping for ever.
constexpr std::uint64_t MATCH_STEP_LIMIT = 144ull * 60 * 40;  // forty simulated minutes

// What is left of a match once its simulation is gone. Scores and shots are copied at the end,
// while steps and slowest_seat build up during the run.
struct MatchRun {
  std::uint64_t steps = 0;
  std::array<std::uint8_t, 2> scores{};
  bool over = false;
  std::array<std::uint32_t, 2> shots{};
  std::chrono::nanoseconds slowest_seat{0};  // wall time of the slowest single seat step
};

// Real time given to the service's worker to be heard before the match may run out in simulated time.
constexpr auto HEARING_BOUND = std::chrono::seconds(60);

// Two stand-in seats play a whole match on the map, stepping the simulation directly at 144 Hz in simulated time.
// Until `heard` says the service's worker has been heard, each step waits a millisecond of real time: a
// match runs in far less wall time than one exchange takes on a loaded machine, and would otherwise end
// before the worker's first request arrived.
MatchRun play_match(StandIn& stand_in, MapId map, const std::function<bool()>& heard = [] { return true; }) {
  const auto started = std::chrono::steady_clock::now();
  bool waiting = true;
  const world::Arena arena = maps::build_arena(map);
  Simulation sim = Simulation::create(arena, false, map);
  MatchRun run;
  while (sim.phase != MatchPhase::MatchOver && run.steps < MATCH_STEP_LIMIT) {
    std::array<FighterInput, 2> controls{};
    for (std::size_t seat = 0; seat < 2; ++seat) {
      // Fresh controls are made for each step, so the present aim is copied in first; otherwise a
      // seat that is not driven, as in warmup, would hand the simulation a yaw and pitch of zero.
      controls[seat].yaw = sim.fighters[seat].yaw;
      controls[seat].pitch = sim.fighters[seat].pitch;
      controls[seat].drone_mode = 1;
      if (sim.phase == MatchPhase::Warmup) continue;
      // Only the drive call is timed. The simulation step and the real-time sleep stay out of
      // slowest_seat, which one test holds to a limit.
      const auto start = std::chrono::steady_clock::now();
      StandIn::drive(controls[seat], stand_in, seat, sim, arena);
      run.slowest_seat = std::max(run.slowest_seat, std::chrono::steady_clock::now() - start);
    }
    // Both seats have chosen their input before the simulation moves, so neither reacts to the
    // other's move within the same step.
    sim.step(arena, controls[0], controls[1], false, simulation::STEP_SECONDS);
    ++run.steps;
    if (waiting) {
      // Once this turns false it stays false, and the rest of the match runs at full speed. That
      // also happens when the 60 s run out unheard, so the caller's own checks on the service
      // report the failure. With the default heard, no step sleeps.
      waiting = !heard() && std::chrono::steady_clock::now() - started < HEARING_BOUND;
      if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  run.over = sim.phase == MatchPhase::MatchOver;
  run.scores = sim.scores;
  for (std::size_t seat = 0; seat < 2; ++seat) run.shots[seat] = static_cast<std::uint32_t>(sim.fighters[seat].shots);
  return run;
}

TEST(StandInDuel, BrainsPlayAWholeMatchWithTheServiceAbsent) {
  StandIn s = StandIn::from_config("http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/d", "secret");
  ASSERT_TRUE(s.configured);
  s.seed_override = 1000;
  const MatchRun run = play_match(s, MapId::TheLock);
  EXPECT_TRUE(run.over) << run.steps;
  EXPECT_EQ(std::max(run.scores[0], run.scores[1]), 5);
  EXPECT_GT(run.shots[0] + run.shots[1], 5u);
}

TEST(StandInDuel, BrainsPlayAWholeMatchWithTheFakeService) {
  fake::Service service;
  service.set(fake::answer_with([](const std::string&) {
    return R"({"model":"fake","answers":{"tactic":{"choice":"peek","confidence":0.9},"scope":{"noul":0.9},)"
           R"("engage":{"noul":0.9},"reload":{"noul":0.7},"knife":{"noul":0.1}}})";
  }));
  // The space and newline around the address check that it is trimmed before use, as a value read
  // from the environment may carry them.
  StandIn s = StandIn::from_config(" " + service.url() + "\n", "secret");
  ASSERT_TRUE(s.configured);
  s.seed_override = 2000;
  const auto answered_so_far = [&s] {
    std::uint64_t answered = 0;
    // A seat that has not been driven yet has no brain and adds nothing. This runs after every
    // step while waiting, beginning in warmup, so the test for a brain is needed.
    for (const auto& seat : s.seats) answered += seat.brain ? seat.brain->counters.answered : 0;
    return answered;
  };
  // Waits for an answer taken in by a brain, not just for a connection: a connection opens before
  // its reply is read, and the match could end in between and leave the count at zero.
  const MatchRun run = play_match(s, MapId::TheLock, [&] { return answered_so_far() > 0; });
  EXPECT_TRUE(run.over) << run.steps;
  EXPECT_EQ(std::max(run.scores[0], run.scores[1]), 5);
  EXPECT_GT(service.connections(), 0);
  EXPECT_GT(answered_so_far(), 0u);
}

TEST(StandInDuel, SteppingGoesOnWhileTheServiceMisbehaves) {
  // Each request meets the next behaviour in turn: a good answer, a late one, garbage, an early close, an
  // error status, and a reply that trickles in.
  fake::Service service;
  // The counter is shared because the handler is copied into the service and an atomic cannot be
  // copied. Its fetch_add hands out one index per request even if handlers overlap; the seventh
  // request gets index 6, and 6 % 6 brings back the good answer.
  auto turn = std::make_shared<std::atomic<int>>(0);
  const std::string good = fake::reply_200(R"({"answers":{"tactic":{"choice":"hold","confidence":0.9}}})");
  const std::vector<fake::Behaviour> behaviours = {
      fake::raw(good),
      fake::late(std::chrono::milliseconds(1700), fake::raw(good)),
      fake::raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{garbage}"),
      fake::close_early(),
      fake::raw("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"),
      fake::trickle(good, std::chrono::milliseconds(100)),
  };
  service.set([turn, behaviours](int fd, const std::string& body) {
    behaviours[static_cast<std::size_t>(turn->fetch_add(1)) % behaviours.size()](fd, body);
  });
  StandIn s = StandIn::from_config(service.url(), "secret");
  s.seed_override = 3000;
  // A connection is enough here, unlike in the test before, since only some of the replies are
  // usable and no count of answers is checked.
  const MatchRun run = play_match(s, MapId::TheLock, [&service] { return service.connections() > 0; });
  EXPECT_TRUE(run.over) << run.steps;
  EXPECT_EQ(std::max(run.scores[0], run.scores[1]), 5);
  // The seats never wait on the service: a step costs far less than one network time-out.
  EXPECT_LT(run.slowest_seat, std::chrono::milliseconds(250));
  EXPECT_GT(service.connections(), 0);
}

}  // namespace

namespace {

TEST(StandInSeats, ConfigurationLines) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> secret;
    bool configured;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9000/d", "k", true},
      {"  http://localhost:9000  ", " ", true},
      {"http://10.1.2.3:9000/d", "k", false},
      {"http://127.0.0.1:9000/d", "a\tb", false},
      {"http://127.0.0.1:9000/d", std::nullopt, false},
      {std::nullopt, "k", false},
  };
  for (const Case& c : cases) {
    const StandIn s = StandIn::from_config(c.url, c.secret);
    const std::string line = s.start_line() + "\n";
    EXPECT_EQ(s.configured, c.configured) << c.url.value_or("-");
    EXPECT_EQ(s.nav.background, c.configured);
    EXPECT_EQ(line, c.configured ? "Stand-in sniper: Dask via the loopback broker, scripted policy as fallback\n"
                                 : "Stand-in sniper: the old script (DASK_BROKER_URL / DASK_BROKER_SECRET not set or "
                                   "not loopback)\n");
    // The endpoint is read only when configured. A first letter of 'h' shows that the leading
    // spaces of the second case were removed.
    if (c.configured) {
      EXPECT_EQ(s.endpoint->url.front(), 'h');
    }
  }
}

// Both seats draw their seeds from one count that starts at the override of 100 and goes up by one
// per start: 101 for seat 0, 102 after its restart, 103 for seat 1, 104 after the stop. An extra
// start anywhere would shift the later numbers.
TEST(StandInSeats, RestartsAndSeeds) {
  const world::Arena arena = maps::build_arena(MapId::TheLock);
  Simulation sim = Simulation::create(arena, false, MapId::TheLock);
  sim.phase = MatchPhase::Active;
  sim.timer = 80.0f;
  // Captures standard output during construction, so that a printed start line does not end up in
  // the test log.
  testing::internal::CaptureStdout();
  StandIn s = StandIn::from_config("http://127.0.0.1:" + std::to_string(fake::closed_port()) + "/", "k");
  testing::internal::GetCapturedStdout();
  s.seed_override = 100;
  FighterInput c;
  // Tick and elapsed time are set together to keep them in agreement: tick 1000 is 6.94 s at 144
  // steps a second. Setting the tick by hand is what lets the test skip 1002.
  auto step_to = [&](std::uint64_t tick, std::size_t seat) {
    sim.tick = tick;
    sim.elapsed = static_cast<float>(tick) / 144.0f;
    StandIn::drive(c, s, seat, sim, arena);
  };
  step_to(1000, 0);
  EXPECT_EQ(s.seats[0].state, stand_in::SeatState::Active);
  EXPECT_EQ(s.seats[1].state, stand_in::SeatState::NeverStarted);
  EXPECT_EQ(s.seats[0].brain->seed, 101u);
  step_to(1001, 0);
  EXPECT_EQ(s.seats[0].brain->seed, 101u);  // consecutive ticks keep the brain
  step_to(1003, 0);
  EXPECT_EQ(s.seats[0].brain->seed, 102u);  // a missed tick restarts it
  step_to(1003, 1);
  EXPECT_EQ(s.seats[1].driver.seed, 103u);
  // Read before the stop, which has to raise it. The brain restarted below shows that a parked
  // seat can be driven again, and it starts anew even though tick 1004 directly follows 1003.
  const std::uint64_t generation = s.seats[0].generation->load();
  StandIn::stop(s);
  EXPECT_EQ(s.seats[0].state, stand_in::SeatState::Parked);
  EXPECT_GT(s.seats[0].generation->load(), generation);
  EXPECT_TRUE(std::holds_alternative<bot_nav::NavSlot::Empty>(s.nav.state));
  step_to(1004, 0);
  EXPECT_EQ(s.seats[0].brain->seed, 104u);

  // Stopping seats that were never driven must leave them as they are, not mark them as parked.
  StandIn fresh = StandIn::from_config(std::nullopt, std::nullopt);
  StandIn::stop(fresh);
  EXPECT_EQ(fresh.seats[0].state, stand_in::SeatState::NeverStarted);
}

TEST(StandInSeats, OldScriptOnSingleLifeMatchesAndWithoutAService) {
  const world::Arena arena = maps::build_arena(MapId::TheLock);
  Simulation sim = Simulation::create(arena, false, MapId::TheLock);
  sim.phase = MatchPhase::Active;
  sim.timer = 80.0f;
  testing::internal::CaptureStdout();
  StandIn unconfigured = StandIn::from_config(std::nullopt, std::nullopt);
  testing::internal::GetCapturedStdout();
  FighterInput mine;
  Simulation copy = sim;
  StandIn::drive(mine, unconfigured, 1, sim, arena);
  FighterInput script = copy.bot_aim(arena, simulation::STEP_SECONDS);
  EXPECT_EQ(mine, script);
  EXPECT_EQ(unconfigured.seats[1].state, stand_in::SeatState::NeverStarted);
  // A netted fighter is held still by the script and asks for a swap. The same input object is
  // used again, so these values must be written over what the earlier call left in it.
  sim.fighters[0].netted = true;
  StandIn::drive(mine, unconfigured, 0, sim, arena);
  EXPECT_EQ(mine.move_forward, 0.0f);
  EXPECT_EQ(mine.swap, 1);
}

}  // namespace
