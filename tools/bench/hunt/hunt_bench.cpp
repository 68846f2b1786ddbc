// The hunt room's step and its snapshot ticks. A full room (seven house hunters, one human fed a fixed
// input stream, both monsters, 64 piles, no decision service) runs a fixed 51,840 ticks (six minutes):
// the step's median should stay within 150 us, its mean within 250 us (3.6 % of a core) and its longest
// within 500 us. A snapshot tick for eight humans should stay within 400 us with every text under the
// 16,383-byte datagram limit, so that a late pass of 12 ticks (4 of them snapshot ticks) fits in 4.6 ms.
// The whole room loop with eight clients on loopback sending their inputs at 144 Hz should take at most
// 6 % of a core (250 rooms and more on a 16-core host).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <cmath>
#include <vector>

#include "proto/network_deathmatch/messages.h"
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

long involuntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

// One whole run of the full room: the time of every step, and whether the thread was preempted during it
// (the kernel counted an involuntary context switch), read outside the timed part.
struct StepTimes {
  std::vector<double> micros;
  std::vector<bool> preempted;
};
StepTimes full_room_step_times() {
  BenchRoom bench(7, 1);
  StepTimes out;
  out.micros.reserve(TICKS);
  out.preempted.reserve(TICKS);
  for (std::uint64_t i = 0; i < TICKS; ++i) {
    bench.feed_inputs();
    const long switches = involuntary_switches();
    const auto start = Clock::now();
    step(bench.room);
    out.micros.push_back(micros(Clock::now() - start));
    out.preempted.push_back(involuntary_switches() != switches);
    if (bench.room.hunt.dm.tick % SNAPSHOT_EVERY == 0) {
      send_snapshots(bench.room);
      bench.drain();
    }
  }
  return out;
}

// The room is deterministic, so three runs step the same ticks: the least of a tick's three times is its own
// cost with the machine's interruptions mostly filtered out. "longest_us" is the first run's raw worst step,
// "longest_steady_us" the worst of those least times, "longest_unpreempted_us" the first run's worst step
// during which the thread kept its core, and "over_500us_unpreempted" how many of those took over 500 us.
void BM_HuntStepFullRoom(benchmark::State& state) {
  constexpr int RUNS = 3;
  for (auto _ : state) {
    const StepTimes first = full_room_step_times();
    const std::vector<double>& times = first.micros;
    std::vector<double> least = times;
    for (int run = 1; run < RUNS; ++run) {
      const StepTimes again = full_room_step_times();
      for (std::size_t i = 0; i < least.size(); ++i) least[i] = std::min(least[i], again.micros[i]);
    }
    std::vector<double> sorted = times;
    std::ranges::sort(sorted);
    double sum = 0;
    for (const double t : times) sum += t;
    double longest_kept = 0;
    std::size_t over_kept = 0, preempted = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (first.preempted[i]) {
        ++preempted;
        continue;
      }
      longest_kept = std::max(longest_kept, times[i]);
      over_kept += times[i] > 500.0 ? 1 : 0;
    }
    state.counters["median_us"] = sorted[sorted.size() / 2];
    state.counters["mean_us"] = sum / static_cast<double>(times.size());
    state.counters["p999_us"] = sorted[sorted.size() * 999 / 1000];
    state.counters["longest_us"] = sorted.back();
    state.counters["over_500us"] = static_cast<double>(std::ranges::count_if(times, [](double t) { return t > 500.0; }));
    state.counters["preempted_steps"] = static_cast<double>(preempted);
    state.counters["longest_unpreempted_us"] = longest_kept;
    state.counters["over_500us_unpreempted"] = static_cast<double>(over_kept);
    state.counters["longest_steady_us"] = *std::ranges::max_element(least);
    state.counters["longest_steady_at_tick"] = static_cast<double>(std::ranges::max_element(least) - least.begin());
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

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Eight clients on their own sockets, seated as the pump would seat them, feeding inputs from a thread of
// their own while the room runs its real loop (pump, seat events, ticks, snapshots, sleeps) on this one.
void BM_HuntRoomLoopEightLoopbackClients(benchmark::State& state) {
  constexpr auto RUN = std::chrono::seconds(20);
  for (auto _ : state) {
    HuntRoom room = make_room(0, false);
    room.server.socket = std::get<0>(network::bind_udp("127.0.0.1:0", MapId::LanternWilds, true));
    const network::Address room_address = std::get<0>(network::local_address(room.server.socket.socket));
    struct Client {
      network::UdpSocket socket;
      std::string token;
    };
    std::vector<Client> clients;
    for (int i = 0; i < 8; ++i) {
      Client c{std::get<0>(network::open_udp("127.0.0.1:0")), network::session_token()};
      network::set_non_blocking(c.socket);
      const std::size_t seat = *admit_hunter(room);
      network_deathmatch::DmPeer peer;
      peer.token = c.token;
      peer.addr = std::get<0>(network::local_address(c.socket));
      peer.seat = seat;
      peer.last_heard = network::monotonic_now();
      peer.input = network::full_bucket(network_deathmatch::INPUT_BUCKET, peer.last_heard);
      room.server.peers.push_back(peer);
      handle_event(room, network_deathmatch::Joined{"PLAYER", seat, OutfitId::Vanguard});
      clients.push_back(std::move(c));
    }
    std::atomic<bool> done{false};
    std::thread feeder([&] {
      std::array<char, 16384> buffer{};
      std::uint64_t seq = 0;
      auto next = Clock::now();
      while (!done.load()) {
        ++seq;
        for (std::size_t i = 0; i < clients.size(); ++i) {
          while (network::receive(clients[i].socket, buffer)) {
          }
          network::InputPacket packet;
          packet.seq = seq;
          packet.movement = {std::sin(0.01f * static_cast<float>(seq + i)), 1.0f};
          packet.look = {std::fmod(0.003f * static_cast<float>(seq) + static_cast<float>(i), 6.28f) - 3.14f, 0.0f};
          packet.fire = seq / 288;
          network::send_text(clients[i].socket, room_address,
                             network_deathmatch::write_dm_message(network::Input{clients[i].token, packet}));
        }
        next += std::chrono::nanoseconds(6944444);
        std::this_thread::sleep_until(next);
      }
    });
    room.next_tick_at = network::monotonic_now();
    const auto wall_start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    const std::uint64_t tick_start = room.hunt.dm.tick;
    while (Clock::now() - wall_start < RUN) {
      turn(room, network::monotonic_now());
      const network::Instant now = network::monotonic_now();
      if (network::before(now, room.next_tick_at)) {
        long long left = static_cast<long long>(room.next_tick_at.tv_sec - now.tv_sec) * 1000000000LL +
                         (room.next_tick_at.tv_nsec - now.tv_nsec);
        left = std::min<long long>(left, 6944444);
        timespec nap{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, nullptr);
      }
    }
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    done = true;
    feeder.join();
    state.counters["core_share_pct"] = cpu / wall * 100.0;
    state.counters["ticks_per_second"] = static_cast<double>(room.hunt.dm.tick - tick_start) / wall;
    state.counters["humans"] = static_cast<double>(human_count(room));
  }
}
BENCHMARK(BM_HuntRoomLoopEightLoopbackClients)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
