// One room tick of a duel and of a two-against-two match on the courtyard: the step, plus both sides'
// snapshots on every third tick as the dedicated server sends them. Targets: under 20 µs (duel) and
// 40 µs (two-against-two) median, so that one core carries hundreds of rooms at 144 Hz.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "game/maps/assembly.h"
#include "game/simulation/drones.h"
#include "game/simulation/simulation.h"
#include "game/simulation/snapshot.h"
#include "game/world/arena.h"

namespace {

using namespace simulation;

constexpr std::uint64_t SNAPSHOT_EVERY = 3;
// Six minutes of play, the same ticks on every run, so that runs compare.
constexpr std::int64_t TICKS = 144 * 360;

// Side 0 keeps looking at its opponent, scopes and fires when it has a line; side 1 is the built-in bot.
FighterInput side0_input(const Simulation& sim) {
  const Fighter& me = sim.fighters[0];
  const glm::vec3 d = chest_point(sim.fighters[1]) - eye_point(me);
  FighterInput in;
  in.yaw = std::atan2(-d.x, -d.z);
  in.pitch = std::asin(d.y / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  in.drone_mode = 1;
  in.scope = me.scope == 0 && me.bolt_timer == 0.0f ? 1 : 0;
  in.fire = sim.unseen[0] == 0.0f && me.scope != 0 ? 1 : 0;
  in.move_right = std::sin(static_cast<float>(sim.tick) * 0.01f);
  return in;
}

// The time of each tick is kept too: the median and the 90th percentile of all ticks and the median of
// the ticks that send snapshots show what a typical tick costs; the mean also carries the rare sight
// tests that spend their whole work budget.
void room_tick(benchmark::State& state, bool two_v_two) {
  using Clock = std::chrono::steady_clock;
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  Simulation sim = Simulation::create(arena, false, MapId::Courtyard, two_v_two);
  SnapshotMemory memory;
  memory.reset();
  std::uint64_t room_tick = 0;
  std::vector<double> ticks;
  std::vector<double> snapshot_ticks;
  ticks.reserve(1 << 20);
  snapshot_ticks.reserve(1 << 20);
  for (auto _ : state) {
    if (sim.phase == MatchPhase::MatchOver) {
      state.PauseTiming();
      sim.restart(arena);
      state.ResumeTiming();
    }
    const auto started = Clock::now();
    const FighterInput in0 = side0_input(sim);
    FighterInput in1;
    in1.drone_mode = 1;
    for (std::size_t s = 0; s < 2; ++s) sim.drone_orders[s] = drone_decision(sim, arena, s);
    sim.step(arena, in0, in1, true, STEP_SECONDS);
    ++room_tick;
    if (room_tick % SNAPSHOT_EVERY == 0) {
      auto views = to_wire(memory, sim, room_tick, {0, 0});
      benchmark::DoNotOptimize(views);
    }
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
    ticks.push_back(took);
    if (room_tick % SNAPSHOT_EVERY == 0) snapshot_ticks.push_back(took);
  }
  if (snapshot_ticks.empty()) return;
  std::sort(ticks.begin(), ticks.end());
  std::sort(snapshot_ticks.begin(), snapshot_ticks.end());
  state.counters["median_us"] = ticks[ticks.size() / 2];
  state.counters["p90_us"] = ticks[ticks.size() * 9 / 10];
  state.counters["snapshot_median_us"] = snapshot_ticks[snapshot_ticks.size() / 2];
}

void BM_DuelTick(benchmark::State& state) { room_tick(state, false); }
void BM_TwoVTwoTick(benchmark::State& state) { room_tick(state, true); }

BENCHMARK(BM_DuelTick)->Unit(benchmark::kMicrosecond)->Iterations(TICKS);
BENCHMARK(BM_TwoVTwoTick)->Unit(benchmark::kMicrosecond)->Iterations(TICKS);

}  // namespace
