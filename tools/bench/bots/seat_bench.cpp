// The cost of one bot seat per duel step with the scripted fallback playing (the decision service is
// configured but absent), and of the drone commander, against the step's budget of 1/144 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bots/drone_ai/commander.h"
#include "game/maps/assembly.h"
#include "game/simulation/simulation.h"
#include "bots/stand_in/stand_in.h"

namespace {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::Simulation;

// A port nothing listens on: every batch fails and the brains play their script.
constexpr char ABSENT_SERVICE[] = "http://127.0.0.1:9/decide";

struct Room {
  world::Arena arena;
  Simulation sim;
  stand_in::StandIn stand_in;

  explicit Room(MapId map)
      : arena(maps::build_arena(map)), sim(Simulation::create(arena, false, map)),
        stand_in(stand_in::StandIn::from_config(ABSENT_SERVICE, "bench")) {
    stand_in.seed_override = 7;
    // The graph builds in the background; the benchmark times seats that walk with it.
    while (!bot_nav::prepare_navigation(stand_in.nav, map, arena)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  void restart_when_over() {
    if (sim.phase == MatchPhase::MatchOver) sim = Simulation::create(arena, false, sim.map);
  }
};

void seat_per_step(benchmark::State& state, MapId map) {
  Room room(map);
  std::array<FighterInput, 2> controls{};
  for (auto _ : state) {
    room.restart_when_over();
    const auto start = std::chrono::steady_clock::now();
    stand_in::StandIn::drive(controls[0], room.stand_in, 0, room.sim, room.arena);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    stand_in::StandIn::drive(controls[1], room.stand_in, 1, room.sim, room.arena);
    room.sim.step(room.arena, controls[0], controls[1], false, simulation::STEP_SECONDS);
  }
}

void drone_commander_per_step(benchmark::State& state) {
  Room room(MapId::Courtyard);
  drone_ai::DroneCommander commander = drone_ai::DroneCommander::create(std::nullopt, drone_ai::BOTH_SIDES, "Dask");
  std::array<FighterInput, 2> controls{};
  for (auto _ : state) {
    room.restart_when_over();
    const auto start = std::chrono::steady_clock::now();
    commander.think(room.sim, room.arena);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    stand_in::StandIn::drive(controls[0], room.stand_in, 0, room.sim, room.arena);
    stand_in::StandIn::drive(controls[1], room.stand_in, 1, room.sim, room.arena);
    room.sim.step(room.arena, controls[0], controls[1], false, simulation::STEP_SECONDS);
  }
}

BENCHMARK_CAPTURE(seat_per_step, courtyard, MapId::Courtyard)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(144 * 600);
BENCHMARK_CAPTURE(seat_per_step, the_lock, MapId::TheLock)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(144 * 600);
BENCHMARK(drone_commander_per_step)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(144 * 600);

}  // namespace
