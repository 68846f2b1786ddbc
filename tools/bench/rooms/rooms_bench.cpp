#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "server/dedicated_server/ladder_room.h"
#include "server/dedicated_server/room_loop.h"
#include "server/human_drone/room.h"

// Every allocation of the process is counted, so a benchmark can say how many its measured code made.
namespace {
std::atomic<std::uint64_t> ALLOCATIONS{0};
}  // namespace

void* operator new(std::size_t size) {
  ALLOCATIONS.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string seat_client(network::RoomServer& room, const network::Address& from, std::uint64_t seat) {
  network::RoomPeer peer;
  peer.addr = from;
  peer.token = network::session_token();
  peer.seat = seat;
  peer.confirmed = true;
  peer.joined_at = peer.heard_at = network::monotonic_now();
  peer.messages = {144.0f, peer.joined_at};
  peer.chat = {4.0f, peer.joined_at};
  room.peers.push_back(peer);
  return peer.token;
}

// One second of a --human-drone room at 144 ticks a second: `humans` clients in seats 0.. (each sending 72
// inputs), bots in the other seats, 48 snapshot broadcasts and one roster. "core_share" is the CPU time of
// that second as a share of one core (the target is under 0.04).
void BM_HumanDroneRoomSecond(benchmark::State& state) {
  const auto humans = static_cast<std::size_t>(state.range(0));
  human_drone::Server server = human_drone::open_server("127.0.0.1:0", MapId::Courtyard);
  const network::Address room_address = std::get<0>(network::local_address(server.room.socket));
  std::vector<network::UdpSocket> clients;
  std::vector<std::string> tokens;
  for (std::size_t seat = 0; seat < humans; ++seat) {
    clients.push_back(std::get<0>(network::open_udp("127.0.0.1:0")));
    network::set_non_blocking(clients.back());
    tokens.push_back(seat_client(server.room, std::get<0>(network::local_address(clients.back())), seat));
    network::SeatEvent joined;
    joined.seat = seat;
    human_drone::apply_event(server.state, joined, seat + 1);
  }
  server.state.sim.phase = simulation::MatchPhase::Active;
  std::vector<network::InputPacket> packets(humans);
  std::array<char, 16384> drain{};
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = cpu_seconds();
    for (int tick = 0; tick < 144; ++tick) {
      if (tick % 2 == 0) {
        for (std::size_t s = 0; s < humans; ++s) {
          packets[s].seq += 1;
          packets[s].movement = {0.2f, 1.0f};
          network::send_text(clients[s], room_address, network::write_wire_message(network::Input{tokens[s], packets[s]}));
        }
      }
      const network::Instant now = network::monotonic_now();
      server.next_tick = now;
      human_drone::pass(server, now);
      for (auto& c : clients) {
        while (network::receive(c, drain)) {
        }
      }
      if (server.state.sim.phase == simulation::MatchPhase::MatchOver) server.state.sim.timer = 100.0f;
    }
    cpu += cpu_seconds() - before;
  }
  state.counters["core_share"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HumanDroneRoomSecond)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

dedicated_server::RoomLoop open_loop(dedicated_server::RoomPlacement placement) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = placement;
  plan.map = MapId::Courtyard;
  return dedicated_server::open_room(plan);
}

// The calling thread's CPU time: on a loaded machine a step's wall time also counts the waits for a core.
double thread_cpu_micros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One step of the Razevozud exhibition in an empty room (two scripted brains, drivers and commanders):
// the mean per step, and the worst step's CPU time as "worst_us" (targets: under 100 µs, worst under 2 ms).
void BM_ExhibitionStep(benchmark::State& state) {
  ::setenv("EXHIBITION", "dask-vs-pirl", 1);
  ::setenv("EXHIBITION_WATCHED", "off", 1);
  dedicated_server::RoomLoop loop = open_loop({0, 5, 1});
  ::unsetenv("EXHIBITION");
  ::unsetenv("EXHIBITION_WATCHED");
  for (int i = 0; i < 10; ++i) dedicated_server::step(loop);  // the navigation graph is built on the first
  double worst = 0.0;
  std::uint64_t over = 0;
  for (auto _ : state) {
    const double before = thread_cpu_micros();
    dedicated_server::step(loop);
    const double took = thread_cpu_micros() - before;
    worst = std::max(worst, took);
    if (took > 2000.0) ++over;
    if (loop.sim.phase == simulation::MatchPhase::MatchOver) loop.exhibition.after_match = 100.0f;
  }
  state.counters["worst_us"] = worst;
  state.counters["steps_over_2ms"] = static_cast<double>(over);
}
BENCHMARK(BM_ExhibitionStep)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// The ladder's hooks of one step and one turn on a bottom-floor room with two players and no match ending
// (registry replies, the waits, the pending result, entry saturation, the park timer): time per step and
// allocations per step (targets: under 1 µs, no allocation).
void BM_LadderHooksPerStep(benchmark::State& state) {
  dedicated_server::RoomLoop loop = open_loop({0, 1, 1});
  const network::Address a = std::get<0>(network::resolve("127.0.0.1:40100")).front();
  const network::Address b = std::get<0>(network::resolve("127.0.0.1:40101")).front();
  seat_client(loop.room, a, 0);
  seat_client(loop.room, b, 1);
  loop.sim.phase = simulation::MatchPhase::Active;
  const network::Instant now = network::monotonic_now();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = ALLOCATIONS.load(std::memory_order_relaxed);
    dedicated_server::entry_saturation(loop);
    dedicated_server::park_turn(loop, now);
    dedicated_server::apply_2v2_replies(loop);
    dedicated_server::ladder_waits(loop);
    dedicated_server::apply_result(loop);
    allocations += ALLOCATIONS.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LadderHooksPerStep);

}  // namespace
