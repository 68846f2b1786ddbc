// The deathmatch room's tick and its parts. Four full rooms per core at no more than 75 % load leave a
// mean tick of 1.3 ms (grand_courtyard, 16 humans fed a fixed input stream, 16 bots, in play), and a tick
// that sends snapshots must stay within half a period (3.5 ms). Parts: the step 0.1 ms, a bot's controls
// 5 µs, one viewer's sight mask 180 µs, one viewer's assembly 10 µs; 32 bots and nobody watching 0.35 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "server/deathmatch_room/room.h"

namespace {

using namespace deathmatch_room;
using Clock = std::chrono::steady_clock;

// A room on grand_courtyard with `humans` connected clients (loopback peers that nobody reads) and bots
// in the other seats up to `fighters`, already in play.
struct BenchRoom {
  DeathmatchRoom room;
  network::UdpSocket sink;
  std::vector<std::size_t> humans;

  BenchRoom(std::size_t humans_wanted, std::size_t fighters) {
    room = make_room(MapId::GrandCourtyard, fighters);
    room.server.socket = std::get<0>(network::bind_udp("127.0.0.1:0", MapId::GrandCourtyard, false));
    sink = std::get<0>(network::open_udp("127.0.0.1:0"));
    network::set_non_blocking(sink);
    const network::Address sink_address = std::get<0>(network::local_address(sink));
    fill_with_bots(room);
    for (std::size_t i = 0; i < humans_wanted; ++i) {
      const std::size_t seat = *seat_joiner(room);
      network_deathmatch::DmPeer peer;
      peer.token = network::session_token();
      peer.addr = sink_address;
      peer.seat = seat;
      room.server.peers.push_back(peer);
      handle_event(room, network_deathmatch::Joined{"PLAYER", seat, OutfitId::Vanguard});
      humans.push_back(seat);
    }
    room.sim.phase = simulation::MatchPhase::Active;
    room.sim.countdown = 1e9f;  // the match never ends while measured
  }

  // Each human's input of this tick: walking in circles, turning, firing every two seconds.
  void feed_inputs() {
    const std::uint64_t t = room.sim.tick;
    for (const std::size_t seat : humans) {
      network::InputPacket packet;
      packet.seq = t + 1;
      packet.movement = {std::sin(0.01f * static_cast<float>(t + seat)), 1.0f};
      packet.look = {std::fmod(0.003f * static_cast<float>(t) + static_cast<float>(seat), 6.28f) - 3.14f, 0.0f};
      packet.fire = (t + 17 * seat) / 288;
      packet.view_tick = t > 10 ? t - 10 : 0;
      packet.echo = t > 12 ? t - 12 : 0;
      handle_event(room, network_deathmatch::InputArrived{seat, packet});
    }
  }
  void drain_sink() {
    std::array<char, 16384> buffer{};
    while (network::receive(sink, buffer)) {
    }
  }
};

void report(benchmark::State& state, std::vector<double>& all, std::vector<double>& snapshot_ticks) {
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  std::ranges::sort(snapshot_ticks);
  state.counters["mean_tick_ms"] = mean(all);
  state.counters["mean_snapshot_tick_ms"] = mean(snapshot_ticks);
  state.counters["p99_snapshot_tick_ms"] =
      snapshot_ticks.empty() ? 0.0 : snapshot_ticks[snapshot_ticks.size() * 99 / 100];
  state.counters["max_snapshot_tick_ms"] = snapshot_ticks.empty() ? 0.0 : snapshot_ticks.back();
}

void full_room(benchmark::State& state, std::size_t humans, std::size_t fighters) {
  BenchRoom bench(humans, fighters);
  std::vector<double> all;
  std::vector<double> snapshot_ticks;
  for (auto _ : state) {
    bench.feed_inputs();
    const auto start = Clock::now();
    tick(bench.room);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    all.push_back(ms);
    if (bench.room.sim.tick % SNAPSHOT_EVERY == 0) {
      snapshot_ticks.push_back(ms);
      bench.drain_sink();
    }
  }
  report(state, all, snapshot_ticks);
}

void BM_FullRoom16Humans16Bots(benchmark::State& state) { full_room(state, 16, 32); }
BENCHMARK(BM_FullRoom16Humans16Bots)->Iterations(144 * 30)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoBotsNobodyWatching(benchmark::State& state) { full_room(state, 0, 32); }
BENCHMARK(BM_ThirtyTwoBotsNobodyWatching)->Iterations(144 * 30)->Unit(benchmark::kMillisecond);

void BM_ThirtyTwoHumans(benchmark::State& state) { full_room(state, 32, 32); }
BENCHMARK(BM_ThirtyTwoHumans)->Iterations(144 * 10)->Unit(benchmark::kMillisecond);

void BM_Step(benchmark::State& state) {
  BenchRoom bench(0, 32);
  std::vector<simulation::FighterInput> inputs(32);
  for (int i = 0; i < 144 * 5; ++i) tick(bench.room);  // spread out, some fights on
  for (auto _ : state) {
    for (std::size_t s = 0; s < 32; ++s) {
      if (!bench.room.sim.taken(s)) continue;
      inputs[s].yaw = bench.room.sim.player(s).fighter.yaw + 0.01f;
      inputs[s].pitch = bench.room.sim.player(s).fighter.pitch;
      inputs[s].move_forward = 1.0f;
    }
    bench.room.sim.step(bench.room.arena, inputs, STEP_DT);
  }
}
BENCHMARK(BM_Step)->Iterations(144 * 10)->Unit(benchmark::kMicrosecond);

void BM_BotControlsPerBot(benchmark::State& state) {
  BenchRoom bench(0, 32);
  for (int i = 0; i < 144 * 5; ++i) tick(bench.room);
  std::size_t seat = 0;
  for (auto _ : state) {
    auto& memory = *bench.room.bots[seat];
    benchmark::DoNotOptimize(
        deathmatch_play::bot_controls(memory, bench.room.sim, bench.room.arena, bench.room.nav, STEP_DT));
    if (++seat == 32) {
      seat = 0;
      bench.room.sim.tick += 1;  // each bot once per tick, as the room runs them
    }
  }
}
BENCHMARK(BM_BotControlsPerBot)->Iterations(32 * 144 * 10)->Unit(benchmark::kMicrosecond);

void BM_SightMaskPerViewer(benchmark::State& state) {
  BenchRoom bench(1, 32);
  for (int i = 0; i < 144 * 5; ++i) tick(bench.room);
  std::size_t viewer = 0;
  std::vector<std::vector<Seen>> rows(32);
  for (auto _ : state) {
    if (bench.room.sim.taken(viewer)) {
      benchmark::DoNotOptimize(sight_mask(viewer, bench.room.sim, rows[viewer], bench.room.sim.player(viewer).fighter,
                                          bench.room.sight_arena));
    }
    if (++viewer == 32) {
      viewer = 0;
      bench.room.sim.tick += SNAPSHOT_EVERY;  // the body checks rotate over six snapshots
    }
  }
}
BENCHMARK(BM_SightMaskPerViewer)->Iterations(32 * 48 * 2)->Unit(benchmark::kMicrosecond);

// Assembly alone: everyone is remembered as seen, so the sight test only refreshes the memory.
void BM_AssemblyPerViewer(benchmark::State& state) {
  BenchRoom bench(32, 32);
  for (int i = 0; i < 144 * 2; ++i) tick(bench.room);
  SnapshotParts parts = snapshot_parts(bench.room);
  world::Arena open;
  open.hx = open.hz = 500.0f;
  bench.room.sight_arena = open;
  std::size_t viewer = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(viewer_state(bench.room, viewer, parts, false, 16000));
    if (++viewer == 32) viewer = 0;
  }
}
BENCHMARK(BM_AssemblyPerViewer)->Iterations(32 * 100)->Unit(benchmark::kMicrosecond);

}  // namespace
