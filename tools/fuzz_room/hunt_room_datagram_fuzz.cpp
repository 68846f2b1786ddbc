// The hunt room's own handling of one datagram, from any of three senders: the receive pass seats humans
// through the room's admission, the seat events go to the room, and every few datagrams the room ticks
// (house hunters, monsters, snapshots to the senders). Two senders are admitted clients with known session
// tokens, so inputs and goodbyes reach the room; the harness writes the sender's valid cookie wherever an
// input says "$cookie$", so Hellos get past the cookie check into the room's admission. The room must
// survive every input and keep its seats, bots and hunters consistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/network/cookies.h"
#include "server/hunt_room/room.h"

namespace {

constexpr std::size_t SENDERS = 3;
constexpr std::string_view COOKIE_MARK = "$cookie$";

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "hunt room invariant broken: %s\n", what);
  std::abort();
}

network::Address sender(std::size_t i) {
  return std::get<0>(network::resolve("127.0.0.1:" + std::to_string(47000 + i))).front();
}

std::unique_ptr<hunt_room::HuntRoom> fresh_room() {
  auto room = std::make_unique<hunt_room::HuntRoom>(hunt_room::make_room(3, false));
  auto socket = network::bind_udp("127.0.0.1:0", MapId::LanternWilds, true);
  if (!network::ok(socket)) broken("no loopback socket");
  room->server.socket = std::get<0>(std::move(socket));
  for (std::size_t i = 0; i < 2; ++i) {
    const std::optional<std::size_t> seat = hunt_room::admit_hunter(*room);
    if (!seat) broken("an empty room refused a hunter");
    network_deathmatch::DmPeer peer;
    peer.addr = sender(i);
    peer.token = std::string(32, static_cast<char>('0' + i));
    peer.seat = *seat;
    peer.last_heard = network::monotonic_now();
    peer.input = network::full_bucket(network_deathmatch::INPUT_BUCKET, peer.last_heard);
    room->server.peers.push_back(peer);
    hunt_room::handle_event(*room, network_deathmatch::Joined{"KNOWN", *seat, OutfitId::Vanguard});
  }
  return room;
}

std::string with_cookie(const hunt_room::HuntRoom& room, std::string_view datagram, const network::Address& from) {
  std::string text(datagram);
  const std::string cookie = network::hello_cookie(room.server.socket.cookie_key, from,
                                                   network::unix_seconds() / network::COOKIE_WINDOW_SECONDS);
  for (std::size_t at = 0; (at = text.find(COOKIE_MARK, at)) != std::string::npos; at += cookie.size()) {
    text.replace(at, COOKIE_MARK.size(), cookie);
  }
  return text;
}

void check(const hunt_room::HuntRoom& room) {
  if (room.server.peers.size() > network_deathmatch::HUNT_CAPACITY) broken("more clients than the room holds");
  if (hunt_room::human_count(room) + hunt_room::bot_count(room) > hunt_room::SLOTS) broken("more hunters than seats");
  if (room.hunt.dm.player_count() > simulation::hunt::MAX_HUNTERS) broken("more fighters than seats");
  for (std::size_t s = 0; s < room.seats.size(); ++s) {
    if (room.seats[s] && room.bots[s]) broken("a seat held by a human and a bot");
    if ((room.seats[s] || room.bots[s]) && !room.hunt.dm.taken(s)) broken("a seated hunter without a fighter");
    if (room.bots[s] && room.names[s].empty()) broken("a house hunter without a name");
  }
  if (room.hunt.trophies.size() > simulation::hunt::MAX_TROPHIES) broken("too many piles");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<hunt_room::HuntRoom> room = fresh_room();
  static std::uint64_t runs = 0;
  if (++runs % 256 == 0) room = fresh_room();
  if (size == 0) return 0;
  const network::Address from = sender(data[0] % SENDERS);
  hunt_room::HuntRoom& r = *room;
  const std::string datagram =
      with_cookie(r, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), from);
  const network_deathmatch::SeatTaker take = [&r]() { return hunt_room::admit_hunter(r); };
  std::vector<network_deathmatch::DmEvent> events;
  network_deathmatch::pump_datagram(r.server, take, datagram, from, network::monotonic_now(), network::unix_seconds(),
                                    events);
  if (events.size() > 1) broken("one datagram made more than one event");
  for (const auto& event : events) hunt_room::handle_event(r, event);
  check(r);
  // The first byte's high bits pick how many ticks follow (a snapshot tick among any three).
  for (int i = 0; i < (data[0] >> 6); ++i) hunt_room::tick(r);
  if (!r.reserved.empty() && (data[0] >> 6) != 0) broken("a reservation outlived a tick");
  check(r);
  return 0;
}
