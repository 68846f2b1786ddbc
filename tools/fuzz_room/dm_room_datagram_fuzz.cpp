// The deathmatch and hunt rooms' handling of one datagram, from any of three senders, in a deathmatch room
// and a hunt room by turns. Two senders are admitted clients with known session tokens, so inputs and
// goodbyes reach their handlers; seats come from a stub taker. The pass must survive every input and keep
// its own invariants.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "net/network_deathmatch/pump.h"

namespace {

constexpr std::size_t SENDERS = 3;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "deathmatch room invariant broken: %s\n", what);
  std::abort();
}

network_deathmatch::DmServer make_room(bool hunt) {
  auto socket = network::bind_udp("127.0.0.1:0", hunt ? MapId::LanternWilds : MapId::GrandCourtyard, hunt);
  if (!network::ok(socket)) broken("no loopback socket");
  return network_deathmatch::DmServer{std::get<0>(std::move(socket)), {}};
}

network::Address sender(std::size_t i) {
  return std::get<0>(network::resolve("127.0.0.1:" + std::to_string(46000 + i))).front();
}

void seat_known_clients(network_deathmatch::DmServer& room) {
  room.peers.clear();
  for (std::size_t i = 0; i < 2; ++i) {
    network_deathmatch::DmPeer peer;
    peer.addr = sender(i);
    peer.token = std::string(32, static_cast<char>('0' + i));
    peer.seat = i;
    peer.last_heard = network::monotonic_now();
    peer.input = network::full_bucket(network_deathmatch::INPUT_BUCKET, peer.last_heard);
    room.peers.push_back(peer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static network_deathmatch::DmServer rooms[2] = {make_room(false), make_room(true)};
  static std::uint64_t runs = 0;
  static std::size_t next_seat = 2;
  if (runs % 64 == 0) {
    for (auto& room : rooms) seat_known_clients(room);
    next_seat = 2;
  }
  network_deathmatch::DmServer& room = rooms[runs++ % 2];
  if (size == 0) return 0;
  const network::Address from = sender(data[0] % SENDERS);
  const std::string_view datagram(reinterpret_cast<const char*>(data) + 1, size - 1);
  const network_deathmatch::SeatTaker take = [&]() -> std::optional<std::size_t> {
    if (next_seat >= 40) return std::nullopt;
    return next_seat++;
  };
  std::vector<network_deathmatch::DmEvent> events;
  network_deathmatch::pump_datagram(room, take, datagram, from, network::monotonic_now(), network::unix_seconds(),
                                    events);
  const std::size_t capacity = room.socket.hunt ? network_deathmatch::HUNT_CAPACITY : network_deathmatch::DEATHMATCH_CAPACITY;
  if (room.peers.size() > capacity) broken("more clients than the room holds");
  if (events.size() > 1) broken("one datagram made more than one event");
  for (const auto& peer : room.peers) {
    if (peer.token.size() != 32) broken("a client without a session token");
  }
  for (const auto& event : events) {
    if (const auto* input = std::get_if<network_deathmatch::InputArrived>(&event)) {
      if ((input->packet.buttons & ~0b11) != 0) broken("an input kept buttons beyond crouch and walk");
    }
  }
  return 0;
}
