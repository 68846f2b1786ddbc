// The room server's handling of one datagram, from any of three senders, in a two-against-two ladder room
// or in the four-seat room of "--human-drone" (chosen by the first byte). Two senders are seated clients
// with known session tokens, so in-session messages reach their handlers; the rooms must survive every
// input and keep their own invariants.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/network/room_server.h"

namespace {

constexpr std::size_t SENDERS = 3;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "room invariant broken: %s\n", what);
  std::abort();
}

network::RoomServer make_room(bool human_drone) {
  auto socket = network::open_udp("127.0.0.1:0");
  if (!network::ok(socket)) broken("no loopback socket");
  network::set_non_blocking(std::get<0>(socket));
  network::RoomEnvironment environment;
  environment.spectator_secret = "watch";
  environment.queue_secret = std::string(64, 'a');
  const network::KindConfig kind = human_drone ? network::kind_config(network::KIND_UNRANKED, 0, 0)
                                               : network::kind_config(network::KIND_2V2, 2, 1);
  auto room = network::new_room_with(std::get<0>(std::move(socket)), MapId::Courtyard, kind, environment);
  if (!network::ok(room)) broken("room not built");
  network::RoomServer built = std::get<0>(std::move(room));
  if (human_drone) {
    // As network::bind_2v2_room sets up the room off the ladder.
    built.four_seat = true;
    built.upper_floor = false;
    built.tier = 0;
  }
  return built;
}

network::Address sender(std::size_t i) {
  return std::get<0>(network::resolve("127.0.0.1:" + std::to_string(45000 + i))).front();
}

// Two seated players whose tokens are "0…0" and "1…1" (32 digits), so fuzz inputs can name them.
void seat_known_clients(network::RoomServer& room) {
  room.peers.clear();
  for (std::size_t i = 0; i < 2; ++i) {
    network::RoomPeer peer;
    peer.addr = sender(i);
    peer.token = std::string(32, static_cast<char>('0' + i));
    peer.seat = i * 2;
    peer.joined_at = peer.heard_at = network::monotonic_now();
    peer.messages = {144.0f, peer.joined_at};
    peer.chat = {4.0f, peer.joined_at};
    room.peers.push_back(peer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static network::RoomServer rooms[2] = {make_room(false), make_room(true)};
  static std::uint64_t runs = 0;
  if (runs++ % 64 == 0) {
    for (auto& r : rooms) seat_known_clients(r);
  }
  if (size == 0) return 0;
  network::RoomServer& room = rooms[(data[0] / SENDERS) % 2];
  const network::Address from = sender(data[0] % SENDERS);
  const std::string_view datagram(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const network::SeatEvent& event : network::pump_datagram(room, datagram, from)) {
    if (event.seat > 3) broken("event names a seat above 3");
  }
  if (room.peers.size() > 8) broken("more clients than seats and spectator places");
  for (const network::RoomPeer& peer : room.peers) {
    if (peer.token.size() != 32) broken("a client without a session token");
  }
  return 0;
}
