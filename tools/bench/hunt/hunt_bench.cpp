// The hunt room's step and its snapshot ticks. A full room (seven house hunters, one human fed a fixed
// input stream, both monsters, 64 piles, no decision service) runs a fixed 51,840 ticks (six minutes):
// the step's median should stay within 150 us, its mean within 250 us (3.6 % of a core) and its longest
// within 500 us. A snapshot tick for eight humans should stay within 400 us with every text under the
// 16,383-byte datagram limit, so that a late pass of 12 ticks (4 of them snapshot ticks) fits in 4.6 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "server/hunt_room/room.h"

namespace {

using namespace hunt_room;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t TICKS = 51840;

struct BenchRoom {
  HuntRoom room;
  network::UdpSocket sink;
  std::vector<std::size_t> humans;

  BenchRoom(std::size_t house_hunters, std::size_t humans_wanted) {
    room = make_room(house_hunters, false);
    room.server.socket = std::get<0>(network::bind_udp("127.0.0.1:0", MapId::LanternWilds, true));
    sink = std::get<0>(network::open_udp("127.0.0.1:0"));
    network::set_non_blocking(sink);
    const network::Address sink_address = std::get<0>(network::local_address(sink));
    for (std::size_t i = 0; i < humans_wanted; ++i) {
      const std::size_t seat = *admit_hunter(room);
      network_deathmatch::DmPeer peer;
      peer.token = network::session_token();
      peer.addr = sink_address;
      peer.seat = seat;
      room.server.peers.push_back(peer);
      handle_event(room, network_deathmatch::Joined{"PLAYER", seat, OutfitId::Vanguard});
      humans.push_back(seat);
    }
    // 64 piles spread over the forest, stamped now so none ages out while measured.
    for (int i = 0; i < 64; ++i) {
      const float a = 0.3f * static_cast<float>(i);
      const float r = 20.0f + 2.5f * static_cast<float>(i);
      const float x = r * std::sin(a), z = r * std::cos(a);
      simulation::hunt::drop_trophy(room.hunt, {x, room.arena.terrain_height(x, z), z}, 2);
    }
  }

  // Each human walks in circles, turns and fires now and then.
  void feed_inputs() {
    const std::uint64_t t = room.hunt.dm.tick;
    for (const std::size_t seat : humans) {
      network::InputPacket packet;
      packet.seq = t + 1;
      packet.movement = {std::sin(0.01f * static_cast<float>(t + seat)), 1.0f};
      packet.look = {std::fmod(0.003f * static_cast<float>(t) + static_cast<float>(seat), 6.28f) - 3.14f, 0.0f};
      packet.fire = (t + 17 * seat) / 288;
      handle_event(room, network_deathmatch::InputArrived{seat, packet});
    }
  }

  void drain() {
    std::array<char, 16384> buffer{};
    while (network::receive(sink, buffer)) {
    }
  }
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_HuntStepFullRoom(benchmark::State& state) {
  for (auto _ : state) {
    BenchRoom bench(7, 1);
    std::vector<double> times;
    times.reserve(TICKS);
    for (std::uint64_t i = 0; i < TICKS; ++i) {
      bench.feed_inputs();
      const auto start = Clock::now();
      step(bench.room);
      times.push_back(micros(Clock::now() - start));
      if (bench.room.hunt.dm.tick % SNAPSHOT_EVERY == 0) {
        send_snapshots(bench.room);
        bench.drain();
      }
    }
    std::vector<double> sorted = times;
    std::ranges::sort(sorted);
    double sum = 0;
    for (const double t : times) sum += t;
    state.counters["median_us"] = sorted[sorted.size() / 2];
    state.counters["mean_us"] = sum / static_cast<double>(times.size());
    state.counters["longest_us"] = sorted.back();
    state.counters["longest_at_tick"] = static_cast<double>(std::ranges::max_element(times) - times.begin());
    state.counters["core_share_pct"] = sum / static_cast<double>(times.size()) / 6944.444 * 100.0;
  }
}
BENCHMARK(BM_HuntStepFullRoom)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HuntSnapshotTickEightHumans(benchmark::State& state) {
  BenchRoom bench(0, 8);
  for (int i = 0; i < 144 * 10; ++i) {
    bench.feed_inputs();
    step(bench.room);
  }
  std::size_t largest = 0;
  for (auto _ : state) {
    bench.feed_inputs();
    step(bench.room);
    bench.room.changed = true;  // boards in every measured tick: the heaviest case
    send_snapshots(bench.room);
    state.PauseTiming();
    bench.drain();
    for (const std::size_t r : bench.humans) largest = std::max(largest, recipient_state(bench.room, r, true).size());
    state.ResumeTiming();
  }
  state.counters["largest_text_bytes"] = static_cast<double>(largest);
}
BENCHMARK(BM_HuntSnapshotTickEightHumans)->Unit(benchmark::kMicrosecond);

}  // namespace
