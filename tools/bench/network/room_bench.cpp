#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "server/dedicated_server/room_loop.h"
#include "net/network/room_server.h"
#include "net/network/transport.h"

namespace {

network::RoomServer loopback_room() {
  auto socket = network::open_udp("127.0.0.1:0");
  network::set_non_blocking(std::get<0>(socket));
  auto room = network::new_room_with(std::get<0>(std::move(socket)), MapId::Courtyard,
                                     network::kind_config(network::KIND_UNRANKED, 1, 1), {});
  return std::get<0>(std::move(room));
}

// A seated client of the room, admitted without the cookie round trip.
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

// Datagrams handled per second by the room's datagram path: one player's inputs, decoded, checked and
// turned into seat events.
void BM_PumpInputDatagram(benchmark::State& state) {
  network::RoomServer room = loopback_room();
  const network::Address from = std::get<0>(network::resolve("127.0.0.1:40000")).front();
  const std::string token = seat_client(room, from, 0);
  network::InputPacket packet;
  packet.movement = {0.3f, 1.0f};
  packet.look = {1.2f, -0.1f};
  std::uint64_t seq = 0;
  for (auto _ : state) {
    packet.seq = ++seq;
    const std::string text = network::write_wire_message(network::Input{token, packet});
    room.peers[0].messages.tokens = 144.0f;
    benchmark::DoNotOptimize(network::pump_datagram(room, text, from));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PumpInputDatagram);

// The whole pump over the socket: a batch of 256 input datagrams waiting, read and handled in one call.
void BM_PumpServerBatch(benchmark::State& state) {
  network::RoomServer room = loopback_room();
  const network::Address room_address = std::get<0>(network::local_address(room.socket));
  auto client = std::get<0>(network::open_udp("127.0.0.1:0"));
  const network::Address from = std::get<0>(network::local_address(client));
  const std::string token = seat_client(room, from, 0);
  network::InputPacket packet;
  std::uint64_t seq = 0;
  constexpr int BATCH = 256;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < BATCH; ++i) {
      packet.seq = ++seq;
      network::send_text(client, room_address, network::write_wire_message(network::Input{token, packet}));
    }
    room.peers[0].messages.tokens = 1e9f;
    state.ResumeTiming();
    benchmark::DoNotOptimize(network::pump_server(room));
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}
BENCHMARK(BM_PumpServerBatch);

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One second of a full duel room at 144 steps a second with two confirmed clients: 144 steps, 288 input
// datagrams pumped, 48 snapshot broadcasts, one roster. The counter "core_share" is the CPU time of that
// second as a share of one core (the target is under 0.02).
void BM_DuelRoomSecond(benchmark::State& state) {
  dedicated_server::ServerPlan plan;
  plan.socket_address = "127.0.0.1:0";
  plan.placement = {3, 0, 0};
  plan.map = MapId::Courtyard;
  dedicated_server::RoomLoop loop = dedicated_server::open_room(plan);
  const network::Address room_address = std::get<0>(network::local_address(loop.room.socket));
  std::array<network::UdpSocket, 2> clients{std::get<0>(network::open_udp("127.0.0.1:0")),
                                            std::get<0>(network::open_udp("127.0.0.1:0"))};
  std::array<std::string, 2> tokens;
  for (std::size_t s = 0; s < 2; ++s) {
    tokens[s] = seat_client(loop.room, std::get<0>(network::local_address(clients[s])), s);
  }
  std::array<network::InputPacket, 2> packets{};
  std::array<char, 16384> drain{};
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = cpu_seconds();
    for (int step = 0; step < 144; ++step) {
      if (step % 2 == 0) {
        for (std::size_t s = 0; s < 2; ++s) {
          for (int twice = 0; twice < 2; ++twice) {
            packets[s].seq += 1;
            packets[s].movement = {0.0f, 1.0f};
            network::send_text(clients[s], room_address,
                               network::write_wire_message(network::Input{tokens[s], packets[s]}));
          }
        }
      }
      // One loop turn that finds exactly one step due.
      const network::Instant now = network::monotonic_now();
      loop.next_step_at = now;
      dedicated_server::turn(loop, now);
      for (auto& c : clients) {
        while (network::receive(c, drain)) {
        }
      }
    }
    cpu += cpu_seconds() - before;
  }
  state.counters["core_share"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DuelRoomSecond)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peers of one IPv6 /64 (what one host holds), the port fixed: the n-th address of the network.
network::Address address_in_slash64(std::uint32_t n) {
  char text[64];
  std::snprintf(text, sizeof text, "[2001:db8:1:2::%x:%x]:40000", n >> 16, n & 0xFFFF);
  return std::get<0>(network::resolve(text)).front();
}

// One lookup in an address table holding range(0) peers of one /64. Flat in the table size when every
// address byte reaches the hash.
void BM_AddressLookupOneSlash64(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  std::unordered_map<network::Address, network::Instant, network::AddressHash> table;
  std::vector<network::Address> addresses;
  for (std::uint32_t i = 0; i < entries; ++i) {
    addresses.push_back(address_in_slash64(i));
    table[addresses.back()] = network::monotonic_now();
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.find(addresses[i]));
    i = (i + 1) % addresses.size();
  }
}
BENCHMARK(BM_AddressLookupOneSlash64)->Arg(16)->Arg(512)->Arg(4000);

// A loop turn's worth (512) of Hellos without queue-pass support in a queue-required room, from peers of
// one /64 already hinted: `pass_hints` holds 4000 of them.
void BM_PassHintsTurnOneSlash64(benchmark::State& state) {
  network::RoomServer room = loopback_room();
  room.queue_rule = 2;
  const network::Instant now = network::monotonic_now();
  constexpr std::uint32_t HINTS = 4000;
  std::vector<network::Address> addresses;
  for (std::uint32_t i = 0; i < HINTS; ++i) {
    addresses.push_back(address_in_slash64(i));
    room.pass_hints[addresses.back()] = now;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    for (int datagram = 0; datagram < 512; ++datagram) {
      benchmark::DoNotOptimize(network::admit_hello(room, addresses[next], 0, "", "", now));
      next = (next + 1) % addresses.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PassHintsTurnOneSlash64)->Unit(benchmark::kMicrosecond);

}  // namespace
