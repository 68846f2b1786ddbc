// The room server's handling of one datagram, from any of three senders, in a two-against-two ladder room
// or in the four-seat room of "--human-drone" (chosen by the first byte). Two senders are seated clients
// with known session tokens, so in-session messages reach their handlers. The rooms' cookie key is fixed
// and the harness writes the sender's valid cookie wherever an input says "$cookie$" (and the matching
// spectator key for "$spectator$"), so Hellos get past the cookie check into admission. The rooms'
// registry checks go to channels the harness answers itself, with a verdict the input chooses, so the
// hand-off and the verdicts run too. The rooms must survive every input and keep their own invariants.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "net/network/cookies.h"
#include "net/network/room_server.h"
#include "net/registry/names.h"

namespace {

constexpr std::size_t SENDERS = 3;
constexpr std::string_view SPECTATOR_SECRET = "watch";
constexpr std::string_view COOKIE_MARK = "$cookie$";
constexpr std::string_view SPECTATOR_MARK = "$spectator$";
constexpr std::array<registry::Verdict, 6> VERDICTS = {registry::Verdict::Verified,   registry::Verdict::NameTaken,
                                                       registry::Verdict::BadSecret,  registry::Verdict::BadTicket,
                                                       registry::Verdict::UnknownName, registry::Verdict::Failed};

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "room invariant broken: %s\n", what);
  std::abort();
}

network::RoomServer make_room(bool human_drone) {
  auto socket = network::open_udp("127.0.0.1:0");
  if (!network::ok(socket)) broken("no loopback socket");
  network::set_non_blocking(std::get<0>(socket));
  network::RoomEnvironment environment;
  environment.spectator_secret = std::string(SPECTATOR_SECRET);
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
  for (std::size_t i = 0; i < built.cookie_key.size(); ++i) built.cookie_key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  built.registry_auth = network::registry_channels();
  return built;
}

// A room and the registry checks it has open with the harness, by request id.
struct Harnessed {
  network::RoomServer room;
  std::map<std::uint64_t, network::Address> open;
};

network::Address sender(std::size_t i) {
  return std::get<0>(network::resolve("127.0.0.1:" + std::to_string(45000 + i))).front();
}

// Two seated players whose tokens are "0…0" and "1…1" (32 digits), so fuzz inputs can name them; the
// marks of earlier registry checks go with them.
void seat_known_clients(network::RoomServer& room) {
  room.peers.clear();
  room.check_marks.clear();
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

void replace_all(std::string& text, std::string_view mark, std::string_view with) {
  for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += with.size()) {
    text.replace(at, mark.size(), with);
  }
}

// The datagram with the sender's current cookie and spectator key written in at their marks.
std::string with_proofs(const network::RoomServer& room, std::string_view datagram, const network::Address& from) {
  std::string text(datagram);
  if (text.find('$') == std::string::npos) return text;
  const std::string cookie =
      network::hello_cookie(room.cookie_key, from, network::unix_seconds() / network::COOKIE_WINDOW_SECONDS);
  replace_all(text, COOKIE_MARK, cookie);
  replace_all(text, SPECTATOR_MARK, network::spectator_key(SPECTATOR_SECRET, cookie).value_or(""));
  return text;
}

// Takes the registry checks the room asked for and answers each with the verdict `choice` picks. A check
// must come from a client address, for a valid name and proof, and never while that address already
// has one open.
void answer_checks(Harnessed& harnessed, std::uint8_t choice) {
  auto& open = harnessed.open;
  auto& auth = *harnessed.room.registry_auth;
  for (network::AuthRequest& request : auth.requests->drain()) {
    if (!registry::valid_name(request.name)) broken("a registry check for an invalid name");
    if (!registry::hex32(request.proof)) broken("a registry check without a valid proof");
    for (const auto& [id, source] : open) {
      if (source == request.source) broken("two registry checks open for one address");
    }
    open[request.id] = request.source;
  }
  for (auto it = open.begin(); it != open.end();) {
    network::AuthVerdict verdict{it->first, it->second, {}};
    verdict.outcome.verdict = VERDICTS[choice % VERDICTS.size()];
    if (verdict.outcome.verdict == registry::Verdict::Verified) {
      verdict.outcome.player.name = "Verified" + std::to_string(it->first % 100);
    }
    auth.verdicts->send(std::move(verdict));
    it = open.erase(it);
  }
}

void check_room(const network::RoomServer& room, const std::vector<network::SeatEvent>& events) {
  for (const network::SeatEvent& event : events) {
    if (event.seat > 3) broken("event names a seat above 3");
  }
  if (room.peers.size() > 8) broken("more clients than seats and spectator places");
  for (const network::RoomPeer& peer : room.peers) {
    if (peer.token.size() != 32) broken("a client without a session token");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harnessed rooms[2] = {{make_room(false), {}}, {make_room(true), {}}};
  static std::uint64_t runs = 0;
  if (runs++ % 64 == 0) {
    for (auto& r : rooms) seat_known_clients(r.room);
  }
  if (size == 0) return 0;
  // The first byte: the sender (mod 3), the room (next bit), the registry's verdict (the rest).
  Harnessed& harnessed = rooms[(data[0] / SENDERS) % 2];
  network::RoomServer& room = harnessed.room;
  const network::Address from = sender(data[0] % SENDERS);
  const std::string datagram =
      with_proofs(room, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), from);
  check_room(room, network::pump_datagram(room, datagram, from));
  // The verdicts come back through the pump's own path (which also gives up on late checks).
  answer_checks(harnessed, static_cast<std::uint8_t>(data[0] / SENDERS / 2));
  check_room(room, network::pump_server(room));
  return 0;
}
