/*
 * Runs the room's side of the protocol: each pass reads waiting datagrams, sorts them by message
 * type, answers the sender where needed and returns what happened as Joined, InputArrived and Left
 * events. A newcomer's Hello goes through the version check, the cookie, the per-source limits and
 * the seat taker before a peer is stored. Later inputs and Goodbyes must match a stored peer by
 * both address and token. The peer list, token buckets and notices live in the server record and
 * carry over between passes, while a Pass holds what one pass shares.
 */
#include "net/network_deathmatch/pump.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "net/network/cookies.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network/messages.h"
#include "proto/network_deathmatch/messages.h"

namespace network_deathmatch {

namespace {

constexpr std::size_t RECEIVE_BYTES = 16384;
// Mask for the two lowest button bits: 0b110 is reduced to 0b10.
constexpr std::uint8_t KEPT_BUTTONS = 0b11;
constexpr std::string_view ROOM_FULL = "room_full";

// Both times are fixed for the whole pass: the monotonic one drives buckets and time-outs, the
// Unix one the cookie windows. The two references must outlive the pass.
struct Pass {
  DmServer& server;
  const SeatTaker& take_seat;
  network::Instant now;
  std::uint64_t unix_now;
  std::vector<DmEvent> events;
};

std::size_t capacity(const DmServer& server) { return server.socket.hunt ? HUNT_CAPACITY : DEATHMATCH_CAPACITY; }

void send(const DmServer& server, const network::Address& to, const DmMessage& message) {
  send_datagram(server.socket.socket, to, message);
}

// Built from the stored peer, so a repeated Welcome carries the same seat and token as the first.
Welcome welcome_of(const DmServer& server, const DmPeer& peer) {
  return Welcome{true, server.socket.hunt, peer.seat, peer.token, server.socket.map};
}

DmPeer* peer_by_address(DmServer& server, const network::Address& from) {
  const auto it = std::ranges::find_if(server.peers, [&](const DmPeer& p) { return p.addr == from; });
  return it == server.peers.end() ? nullptr : &*it;
}

// Gives an index rather than a pointer because on_goodbye erases by position; it holds only until
// the peer list changes.
std::optional<std::size_t> peer_by_token(const DmServer& server, const network::Address& from, std::string_view token) {
  for (std::size_t i = 0; i < server.peers.size(); ++i) {
    if (server.peers[i].addr == from && server.peers[i].token == token) return i;
  }
  return std::nullopt;
}

// The hunt check comes first, so a client that supports neither mode is told about hunt in a hunt
// room. An empty client version is accepted as long as the protocol matches.
std::optional<std::string_view> refusal(const DmServer& server, const Hello& hello) {
  if (server.socket.hunt && !hello.supports_hunt) return "hunt_update_required";
  if (!hello.supports_deathmatch) return "deathmatch_update_required";
  if (hello.protocol != ROOM_PROTOCOL || (!hello.client.empty() && hello.client != ROOM_CLIENT_VERSION)) {
    return "protocol_mismatch";
  }
  return std::nullopt;
}

// A known peer's Hello draws its Welcome again, a few times a second at most; the rest are counted.
void welcome_again(Pass& pass, DmPeer& peer) {
  // The first Welcome may have been lost, and a client repeats its Hello until one arrives. The
  // peer's last_heard is left alone, so Hellos do not keep a seat from timing out.
  if (network::take_token(peer.welcomes, WELCOME_BUCKET, pass.now)) {
    return send(pass.server, peer.addr, welcome_of(pass.server, peer));
  }
  if (const auto count = network::tally(peer.withheld, pass.now)) {
    pass.server.notices.push_back("seat " + std::to_string(peer.seat) + ": " + std::to_string(*count) +
                                  " repeated Hellos got no Welcome (at most " +
                                  std::to_string(static_cast<int>(WELCOME_BUCKET.rate)) + " a second)");
  }
}

void on_hello(Pass& pass, const Hello& hello, const network::Address& from, std::size_t length) {
  DmServer& server = pass.server;
  // Looked up before any other check, so one address cannot take a second seat.
  if (DmPeer* known = peer_by_address(server, from)) return welcome_again(pass, *known);
  network::DmRoomSocket& socket = server.socket;
  // These refusals come before the cookie proves the source: they pass the Challenge's gate (size floor
  // and bucket), or a spoofed Hello would turn the room into a reflector.
  const auto answer_unproven = [&](const DmMessage& message) {
    if (length < network::CHALLENGE_MIN_DATAGRAM) return;
    // Encoded before the gate, which weighs the size of the answer against that of the Hello.
    const auto text = encode_message(message);
    if (!text) return;
    if (!network::take_unverified_answer(socket.challenge, length, text->size(), pass.now)) {
      return network::count_withheld(server.challenge_withheld, pass.now, server.notices);
    }
    network_deathmatch::send_text(socket.socket, from, *text);
  };
  if (const auto code = refusal(server, hello)) return answer_unproven(Error{std::string(*code)});
  if (!network::check_hello_cookie(socket.cookie_key, from, hello.cookie, pass.unix_now)) {
    // Integer division numbers the windows: if one lasted 60 s, times 125 and 179 would both fall
    // in window 2. The cookie is computed from the key, address and window, so no peer is stored
    // for an unproven sender.
    const std::uint64_t window = pass.unix_now / network::COOKIE_WINDOW_SECONDS;
    return answer_unproven(Challenge{network::hello_cookie(socket.cookie_key, from, window)});
  }
  // From here on the cookie has matched the address, so answers go out without the Challenge's
  // gate.
  const auto held = static_cast<std::size_t>(
      std::ranges::count_if(server.peers, [&](const DmPeer& p) { return network::same_source(p.addr, from); }));
  switch (network::check_join(server.sources, from, held, pass.now, server.notices)) {
    case network::JoinCheck::TooOften: return;
    case network::JoinCheck::SourceFull: return send(server, from, Error{std::string(ROOM_FULL)});
    case network::JoinCheck::Admit: break;
  }
  std::optional<std::size_t> seat;
  // The seat taker is asked only below capacity and may still refuse. A Goodbye earlier in this
  // pass has already shortened the peer list, though the owner has not yet received its Left
  // event.
  if (server.peers.size() < capacity(server)) seat = pass.take_seat();
  if (!seat) {
    send(server, from, Error{std::string(ROOM_FULL)});
    return;
  }
  DmPeer peer;
  peer.token = network::session_token();
  peer.last_heard = pass.now;
  peer.input = network::full_bucket(INPUT_BUCKET, pass.now);
  peer.welcomes = network::full_bucket(WELCOME_BUCKET, pass.now);
  peer.addr = from;
  peer.seat = *seat;
  // Stored before the Welcome goes out, so if that datagram is lost the next Hello finds the peer
  // and draws another. The list takes a copy because the Welcome still reads the local one.
  server.peers.push_back(peer);
  send(server, from, welcome_of(server, peer));
  const OutfitId outfit = actors::outfit::parse_outfit(hello.outfit).value_or(OutfitId::Vanguard);
  pass.events.emplace_back(Joined{sanitize_name(hello.name), *seat, outfit});
}

void on_input(Pass& pass, const network::Input& input, const network::Address& from) {
  const auto index = peer_by_token(pass.server, from, input.token);
  if (!index) return;
  DmPeer& peer = pass.server.peers[*index];
  // Charged before the packet is checked, so refused packets use up the budget as well.
  if (!network::take_token(peer.input, INPUT_BUCKET, pass.now)) return;
  network::InputPacket packet = input.packet;
  packet.buttons &= KEPT_BUTTONS;
  const std::optional<network::InputPacket> sane = network::sanitize_input(packet);
  if (!sane) return;
  if (peer.last_seq) {
    // Drops repeats and late arrivals: after 7, both 7 and 6 are refused, while 9 passes and the
    // gap is accepted.
    if (sane->seq <= *peer.last_seq) return;
  } else if (!network::input_counters_advance(*sane, peer.last_input)) {
    // The first input sets the baseline of the press counters.
    peer.last_input.fire = sane->fire;
    peer.last_input.zoom = sane->zoom;
    peer.last_input.reload = sane->reload;
    peer.last_input.jump = sane->jump;
    peer.last_input.swap = sane->swap;
  }
  if (!network::input_counters_advance(*sane, peer.last_input)) return;
  // Reached only by accepted input, so refused packets do not postpone the time-out.
  peer.last_heard = pass.now;
  peer.last_seq = sane->seq;
  peer.last_input = *sane;
  pass.events.emplace_back(InputArrived{peer.seat, *sane});
}

void on_goodbye(Pass& pass, const network::Goodbye& goodbye, const network::Address& from) {
  const auto index = peer_by_token(pass.server, from, goodbye.token);
  if (!index) return;
  // Read before the erase, which removes the record. A repeated Goodbye finds no peer and so adds
  // no second Left.
  const std::size_t seat = pass.server.peers[*index].seat;
  pass.server.peers.erase(pass.server.peers.begin() + static_cast<std::ptrdiff_t>(*index));
  pass.events.emplace_back(Left{seat});
}

void on_status(Pass& pass, const network::Status& status, const network::Address& from, std::size_t length) {
  if (length < network::STATUS_DATAGRAM_BYTES) return;
  network::DmRoomSocket& socket = pass.server.socket;
  // Loopback senders skip the bucket, so local queries neither wait for tokens nor use up those of
  // remote ones.
  if (!from.is_loopback() &&
      !network::take_token(socket.status, network::STATUS_BUCKET, pass.now)) {
    return;
  }
  StatusReply reply;
  reply.nonce = status.nonce;
  reply.protocol = socket.hunt ? HUNT_STATUS_PROTOCOL : DEATHMATCH_STATUS_PROTOCOL;
  reply.players = pass.server.peers.size();
  reply.capacity = capacity(pass.server);
  reply.map = socket.map;
  reply.mode = socket.hunt ? "hunt" : "deathmatch";
  send(pass.server, from, reply);
}

void on_datagram(Pass& pass, std::string_view text, const network::Address& from) {
  const auto message = read_dm_message(text);
  if (!message) return;
  const DmMessage& m = *message;
  if (const auto* hello = std::get_if<Hello>(&m)) return on_hello(pass, *hello, from, text.size());
  if (const auto* input = std::get_if<network::Input>(&m)) return on_input(pass, *input, from);
  if (const auto* goodbye = std::get_if<network::Goodbye>(&m)) return on_goodbye(pass, *goodbye, from);
  // Other message types, such as a Welcome sent to the room, are dropped without an answer.
  if (const auto* status = std::get_if<network::Status>(&m)) return on_status(pass, *status, from, text.size());
}

}  // namespace

void pump_datagram(DmServer& server, const SeatTaker& take_seat, std::string_view datagram,
                   const network::Address& from, const network::Instant& now, std::uint64_t unix_now,
                   std::vector<DmEvent>& events) {
  // The caller's events are moved in and back out, so new ones are added after those already
  // there.
  Pass pass{server, take_seat, now, unix_now, std::move(events)};
  on_datagram(pass, datagram, from);
  events = std::move(pass.events);
}

std::vector<DmEvent> pump_at(DmServer& server, const SeatTaker& take_seat, const network::Instant& now,
                             std::uint64_t unix_now) {
  Pass pass{server, take_seat, now, unix_now, {}};
  static thread_local std::array<char, RECEIVE_BYTES> buffer;
  for (std::size_t i = 0; i < DATAGRAMS_PER_PASS; ++i) {
    const auto received = network::receive(server.socket.socket, buffer);
    if (!received) break;
    // A datagram that fills the buffer may have been cut short, so 16383 bytes pass and 16384 are
    // dropped.
    if (received->length >= RECEIVE_BYTES) continue;
    on_datagram(pass, std::string_view(buffer.data(), received->length), received->from);
  }
  // Runs after the reads, so input already waiting in the socket can still save a peer. Silence of
  // exactly the limit is allowed.
  std::erase_if(server.peers, [&](const DmPeer& peer) {
    if (network::seconds_between(peer.last_heard, now) <= PEER_TIME_OUT_SECONDS) return false;
    pass.events.emplace_back(Left{peer.seat});
    return true;
  });
  return std::move(pass.events);
}

std::vector<DmEvent> pump_room(DmServer& server, const SeatTaker& take_seat) {
  return pump_at(server, take_seat, network::monotonic_now(), network::unix_seconds());
}

// Leaves the list empty, so each notice is handed over once.
std::vector<std::string> take_notices(DmServer& server) { return std::exchange(server.notices, {}); }

}  // namespace network_deathmatch
