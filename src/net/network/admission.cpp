/*
 * Decides who may enter a room and which seat they may take. admit_hello judges the queue pass in
 * a hello and answers with the pass, a refusal or Continue; the seat functions pick a seat and
 * test it against pilot locks, cooldowns and lobby holds. check_ticket applies a registry verdict
 * to a peer that already has a place in the room, and may remove that place again. Apart from
 * check_ticket and the hint table kept by admit_hello, the functions here only read the room. In
 * the optional string results, no value means the player may go on.
 */
#include "net/network/room_server.h"

#include "net/human_drone/seats.h"

namespace network {

namespace {

// One sender address is told about the protocol mismatch once, then gets refusals without a code
// for this long; the limit bounds how many addresses are remembered.
constexpr double PASS_HINT_SECONDS = 60.0;
constexpr std::size_t PASS_HINT_LIMIT = 4096;
constexpr std::string_view QUEUE_REQUIRED = "queue_required";
constexpr std::string_view PROTOCOL_MISMATCH = "protocol_mismatch";
constexpr std::string_view BAD_PASS = "bad_pass";
constexpr std::string_view WRONG_ROOM = "wrong_room";
constexpr std::string_view PASS_EXPIRED = "pass_expired";
constexpr std::string_view SEAT_UNAVAILABLE = "seat_unavailable";
constexpr std::string_view ROOM_FULL = "room_full";
constexpr std::string_view SEAT_LOCKED = "pilot seat locked by sniper";
constexpr std::string_view SEAT_COOLDOWN = "seat_cooldown";
constexpr std::string_view NAME_IN_ROOM = "name_in_room";

// A verdict turned into the refusal or notice code the client is sent.
std::string_view verdict_code(registry::Verdict verdict) {
  // Verdicts without a case of their own, UnknownName among them, come out as "ticket_required".
  switch (verdict) {
    case registry::Verdict::NameTaken: return "name_taken";
    case registry::Verdict::BadSecret: return "bad_secret";
    case registry::Verdict::BadTicket: return "bad_ticket";
    default: return "ticket_required";
  }
}

Identity identity_of(const registry::RegistryPlayer& player) {
  Identity identity{player.name, player.pass_until, std::nullopt, static_cast<std::int32_t>(player.points),
                    player.rung};
  if (player.standing) identity.standing = Standing{player.standing->points, player.standing->rung};
  return identity;
}

bool has_name(const RoomPeer& peer) { return !peer_identity(peer).name.empty(); }

// Any other named non-spectator peer, in seats 0-1 only for the pilot kinds.
bool other_named_player(const RoomServer& room, std::size_t index) {
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    const RoomPeer& p = room.peers[i];
    if (i == index || p.spectator || !has_name(p)) continue;
    // In a pilot room only seats 0 and 1 count, so a named pilot in seat 2 or 3 does not stop the
    // map from changing.
    if (pilot_kind(room) && p.seat >= 2) continue;
    return true;
  }
  return false;
}

SeatEvent joined_event(const RoomServer& room, std::uint64_t seat) {
  SeatEvent event;
  event.kind = pilot_kind(room) && (seat == 2 || seat == 3) ? SeatEvent::Kind::PilotJoined : SeatEvent::Kind::Joined;
  event.seat = seat;
  return event;
}

AdmitResult refuse_or_continue(const RoomServer& room, std::string_view code) {
  // Rule 2 makes a valid pass compulsory. Under rule 1 a failed pass is dropped and the hello goes
  // on as if it had brought none.
  if (room.queue_rule == 2) return Refuse{std::string(code)};
  return Continue{};
}

}  // namespace

AdmitResult admit_hello(RoomServer& room, const Address& sender, std::uint8_t qv, std::string_view pass_text,
                        std::string_view name, const Instant& now) {
  if (room.queue_rule == 0) return Continue{};
  if (qv == 0) {
    if (room.queue_rule == 1) return Continue{};
    if (const auto hint = room.pass_hints.find(sender); hint != room.pass_hints.end()) {
      // A stored time later than now also counts as recent, so the age is computed only when it
      // cannot be negative.
      const bool recent = before(now, hint->second) || seconds_between(hint->second, now) < PASS_HINT_SECONDS;
      if (recent) return Refuse{};
    }
    // Old entries are swept only once the table is full. If the sweep frees nothing, the sender is
    // not stored, which keeps this insertion from growing the table past 4096.
    if (room.pass_hints.size() >= PASS_HINT_LIMIT) {
      std::erase_if(room.pass_hints, [&](const auto& entry) {
        return !before(now, entry.second) && seconds_between(entry.second, now) >= PASS_HINT_SECONDS;
      });
    }
    if (room.pass_hints.size() < PASS_HINT_LIMIT) room.pass_hints[sender] = now;
    return Refuse{std::string(PROTOCOL_MISMATCH)};
  }
  if (pass_text.empty()) {
    if (room.queue_rule == 2) return Refuse{std::string(QUEUE_REQUIRED)};
    return Continue{};
  }
  // Without a key no pass can be checked, so a hello that brings one is refused here even under
  // rule 1.
  if (!room.queue_key) return Refuse{std::string(QUEUE_REQUIRED)};
  const auto pass = queue::parse_pass(pass_text);
  if (!pass) return refuse_or_continue(room, BAD_PASS);
  // The token is recomputed from the parsed fields and compared before any of them is relied on,
  // so the checks below work on values the key holder vouched for.
  const std::string expected = queue::pass_token(*room.queue_key, queue::pass_message(*pass));
  if (!ct_equal(pass->token, expected)) return refuse_or_continue(room, BAD_PASS);
  // For kinds up to KIND_2V2 the pass must name the room's own floor; for other kinds it must say
  // 1. A ladder room on floor 3 thus needs floor 3 in the pass.
  const bool ladder = room.kind <= KIND_2V2;
  const bool names_room = pass->port == local_port(room) && ct_equal(pass->boot, room.boot_id) &&
                          pass->mode == room_slug(room) && pass->floor == (ladder ? room.floor : 1);
  if (!names_room) return refuse_or_continue(room, WRONG_ROOM);
  const std::uint64_t unix_now = unix_seconds();
  if (unix_now != 0 && pass->expires < unix_now) return refuse_or_continue(room, PASS_EXPIRED);
  if (!queue::net_prefix_matches(pass->net, sender.storage) || !queue::names_match(pass->name, name)) {
    return refuse_or_continue(room, BAD_PASS);
  }
  // The nonce is only looked up here, not added. A returned pass becomes spent only when its nonce
  // is put into spent_passes elsewhere.
  if (room.spent_passes.contains(pass->nonce)) return refuse_or_continue(room, BAD_PASS);
  return *pass;
}

bool check_hold_pass(const RoomServer& room, std::string_view code, std::uint8_t size, std::uint8_t seats,
                     std::uint64_t until, std::string_view pass) {
  if (!room.lobby_key) return false;
  // The port comes from the room's own socket and not from the caller, so the hold is tested
  // against the room that was actually reached.
  const auto local = local_address(room.socket);
  if (!ok(local)) return false;
  return lobby::check_hold(room.lobby_key, code, std::get<0>(local).port(), size, seats, until, pass, unix_seconds());
}

std::variant<std::uint64_t, std::string> choose_seat(const RoomServer& room, std::optional<std::uint64_t> requested,
                                                     std::string_view party) {
  // Wishes 4 and 5 are other ways to ask for pilot seats 2 and 3. Only this local copy changes, so
  // choose_seat_with_fallback can still tell 4 from a plain 2.
  if (requested == 4) requested = 2;
  if (requested == 5) requested = 3;
  if (is_four_seat(room)) {
    std::vector<human_drone::SeatedEntry> seated;
    for (const RoomPeer& p : room.peers) {
      if (!p.spectator) seated.push_back({p.party, p.seat});
    }
    return human_drone::choose_seat(seated, requested, party);
  }
  std::array<bool, 2> held{};
  std::size_t players = 0;
  for (const RoomPeer& p : room.peers) {
    if (p.spectator) continue;
    ++players;
    if (p.seat < 2) held[p.seat] = true;
  }
  // Fullness is judged by the number of players, not by the two flags, because a player in a seat
  // above 1 sets no flag but still counts.
  if (players >= 2) return std::string(ROOM_FULL);
  if (requested) {
    if (*requested < 2 && held[*requested]) return std::string(ROOM_FULL);
    return *requested;
  }
  // With no wish the lowest free seat wins: 0 when it is free, otherwise 1.
  return std::uint64_t{held[0] ? 1u : 0u};
}

std::variant<std::uint64_t, std::string> choose_seat_with_fallback(const RoomServer& room,
                                                                   std::optional<std::uint64_t> requested,
                                                                   std::string_view party, bool fallback) {
  auto answer = choose_seat(room, requested, party);
  const bool pilot_wish = requested == 4 || requested == 5;
  const auto* code = std::get_if<std::string>(&answer);
  // Only wishes 4 and 5 may move to the other side. If 4 finds seat 2 unavailable, the second call
  // asks for 5 and so tries seat 3. The two-seat path never gives this code, so the comparison
  // relies on human_drone::choose_seat answering with exactly this text.
  if (pilot_wish && fallback && pilot_kind(room) && code != nullptr && *code == SEAT_UNAVAILABLE) {
    return choose_seat(room, *requested == 4 ? 5 : 4, party);
  }
  return answer;
}

std::optional<std::string> check_seat_rules(const RoomServer& room, std::uint64_t seat, const Address& sender,
                                            std::string_view party, bool has_pass, const Instant& now) {
  if (!pilot_kind(room) || (seat != 2 && seat != 3)) return std::nullopt;
  // Seat 2 belongs to side 0 and seat 3 to side 1, so the side number is also the seat of that
  // side's sniper.
  const std::size_t side = seat - 2;
  const RoomPeer* sniper = nullptr;
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && p.seat == side) {
      sniper = &p;
      break;
    }
  }
  if (!has_pass && room.pilot_locked[side]) {
    // An empty party never makes a teammate; otherwise two players who both lack a party would
    // match and open the lock.
    const bool teammate = sniper != nullptr && !party.empty() && sniper->party == party;
    if (!teammate) return std::string(SEAT_LOCKED);
  }
  // During the cooldown only a sender on the same network as the seated sniper gets in without a
  // pass; with no sniper seated, nobody does.
  if (room.pilot_cooldown[side] && before(now, *room.pilot_cooldown[side]) && !has_pass) {
    if (sniper == nullptr || !same_network(sniper->addr, sender)) return std::string(SEAT_COOLDOWN);
  }
  return std::nullopt;
}

std::optional<SeatEvent> check_ticket(RoomServer& room, std::size_t index, const registry::VerifyOutcome& verdict) {
  if (index >= room.peers.size()) return std::nullopt;
  RoomPeer& peer = room.peers[index];
  // The identity is copied before peer.account is overwritten, since the branches below need the
  // earlier name.
  const Identity current = peer_identity(peer);
  const bool had_name = !current.name.empty();
  const bool verified = verdict.verdict == registry::Verdict::Verified;

  if (verified) {
    // The duplicate test runs before the verified name is stored, so a second holder of a name
    // loses the seat without ever being welcomed under it.
    if (name_in_room(room, index, verdict.player.name)) return refuse_seat(room, index, NAME_IN_ROOM);
    if (room.upper_floor) {
      const bool map_may_change = !pilot_kind(room) || peer.seat < 2;
      // The pick takes effect only if no other named player is present. It is cleared afterwards
      // either way, so it cannot change the map at a later verdict.
      if (map_may_change && !other_named_player(room, index) && peer.map_pick != NO_MAP_PICK) {
        room.map = static_cast<MapId>(peer.map_pick);
      }
      peer.map_pick = NO_MAP_PICK;
    }
    const Identity identity = identity_of(verdict.player);
    peer.account = Named{identity, std::nullopt};
    welcome_peer(room, peer, identity);
    // A join is reported once, when a nameless peer on an upper floor gets its name; a repeated
    // verification returns no event.
    if (!room.upper_floor || had_name) return std::nullopt;
    return joined_event(room, peer.seat);
  }

  if (room.upper_floor) {
    // On upper floors a failed ticket does not remove a peer that already has a name: it keeps its
    // identity and is sent the error. A nameless peer loses the seat.
    if (had_name) {
      peer.account = Named{current, std::nullopt};
      welcome_peer(room, peer, current);
      send_message(room.socket, peer.addr, Error{std::string(verdict_code(verdict.verdict))});
      return std::nullopt;
    }
    return refuse_seat(room, index, verdict.verdict == registry::Verdict::BadTicket ? "bad_ticket" : "ticket_required");
  }

  // Elsewhere a failed verdict costs nobody the seat. The peer stays under its current identity,
  // with a warning for the three verdicts listed.
  std::optional<Warning> warning;
  switch (verdict.verdict) {
    case registry::Verdict::NameTaken: warning = Warning::NameTaken; break;
    case registry::Verdict::BadSecret: warning = Warning::BadSecret; break;
    case registry::Verdict::UnknownName: warning = Warning::ClaimNeeded; break;
    default: break;
  }
  peer.account = Named{current, warning};
  welcome_peer(room, peer, current);
  if (warning) send_message(room.socket, peer.addr, Error{std::string(warning_code(*warning))});
  return std::nullopt;
}

std::optional<std::string> check_lobby_hold(const RoomServer& room, std::string_view lobby, std::uint64_t seat) {
  const RoomPeer* hold = earliest_hold(room.peers, unix_seconds(), room.upper_floor);
  if (hold == nullptr || hold->lobby == lobby) return std::nullopt;
  const std::uint64_t seats = seat_count(room);
  // Drops seat bits the room does not have: with 2 seats the mask keeps binary 11, with 4 seats
  // 1111.
  const std::uint8_t mask = hold->lobby_seats & static_cast<std::uint8_t>((1u << seats) - 1);
  if (mask != 0) {
    // The bound on seat keeps the shift within the eight bits of the mask; a higher seat is never
    // reserved.
    if (seat <= 7 && (mask >> seat & 1) != 0) return std::string(ROOM_FULL);
    return std::nullopt;
  }
  std::uint64_t members = 0;
  std::uint64_t players = 0;
  for (const RoomPeer& p : room.peers) {
    if (p.spectator) continue;
    ++players;
    if (p.lobby == hold->lobby) ++members;
  }
  const std::uint64_t wanted = std::min<std::uint64_t>(seats, hold->lobby_size);
  const std::uint64_t owed = wanted > members ? wanted - members : 0;
  const std::uint64_t free = seats > players ? seats - players : 0;
  // When the hold names no seats, enough must stay free for its absent members. With 4 seats, a
  // hold for 2, one member in and 2 players, 1 seat is owed and 2 are free, so a stranger may
  // enter; with 3 players only the owed seat is left and the stranger gets "room_full".
  if (free <= owed) return std::string(ROOM_FULL);
  return std::nullopt;
}

}  // namespace network
