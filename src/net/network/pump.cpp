/*
 * Runs one round of a room's network side: it applies finished registry checks, expires overdue
 * ones, reads the waiting datagrams, relays chat and removes silent peers. Each datagram is parsed
 * into a typed message and dispatched to a handler, which changes the RoomServer directly and
 * gathers seat events or chat in the Call of that round. A Hello may add a peer; in-session
 * messages must match an existing peer by address and session token, while a Status needs no peer.
 * The gathered events go back to the caller.
 */
#include "net/network/room_server.h"

#include <array>
#include <utility>

#include "base/decals/catalogue.h"
#include "proto/lobby/codes.h"
#include "net/network/cosmetics.h"
#include "net/network/rifles.h"
#include "net/registry/names.h"
#include "base/text/fold.h"

namespace network {

namespace {

// Bounds the reading done in one call, so a steady stream of datagrams cannot hold up the rest of
// the round.
constexpr std::size_t DATAGRAMS_PER_CALL = 512;
constexpr BucketRule MESSAGE_BUCKET{288.0f, 144.0f};
constexpr BucketRule CHAT_BUCKET{1.0f, 4.0f};
// A check mark still open after this long is forgotten; the worker's longest check is well below it.
constexpr double REGISTRY_CHECK_STALE_SECONDS = 10.0;
// Client addresses with a recent registry check; a full table (all recent) starts no new check.
constexpr std::size_t CHECK_MARKS = 4096;
constexpr double SILENCE_SECONDS = 10.0;
constexpr double ADMISSION_SECONDS = 3.0;
// The highest button value accepted from a fighter, that is the three lowest bits. A larger value
// drops the whole packet, whereas the duel mask 3 clears the extra bits and keeps the packet.
constexpr std::uint8_t FIGHTER_BUTTONS_LIMIT = 7;
constexpr std::uint8_t DUEL_BUTTON_BITS = 3;
constexpr std::uint8_t PILOT_CAPACITY = 2;

// Lives for one pump call. The handlers share its single `now`, so time limits agree within a
// round, and it refers to the room rather than copying it.
struct Call {
  RoomServer& room;
  Instant now;
  std::vector<SeatEvent> events;
  std::vector<std::pair<std::uint64_t, std::string>> chat;
};

void emit(Call& call, std::optional<SeatEvent> event) {
  if (event) call.events.push_back(std::move(*event));
}

// The peer matched by address and session token; none drops the message.
std::optional<std::size_t> match_client(const RoomServer& room, const Address& from, std::string_view token) {
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    // The address is tested first, so the token is compared only for a peer at the sender's
    // address.
    if (room.peers[i].addr == from && ct_equal(room.peers[i].token, token)) return i;
  }
  return std::nullopt;
}

// Takes one token for the message and marks the peer confirmed: by sending its session token from
// its own address, the client has shown that it received it. That frees the peer from the
// ADMISSION_SECONDS limit in sweep_silent. Callers must have matched the peer first; with an empty
// bucket the flag stays as it was.
bool message_bucket(Call& call, RoomPeer& peer) {
  if (!take_token(peer.messages, MESSAGE_BUCKET, call.now)) return false;
  peer.confirmed = true;
  return true;
}

bool pilot_seat(const RoomServer& room, const RoomPeer& peer) {
  return pilot_kind(room) && (peer.seat == 2 || peer.seat == 3);
}

// ----- Hello -----

struct Cosmetics {
  std::uint8_t drone_skin = 0;
  std::uint8_t outfit = 0;
  std::optional<std::uint16_t> decal;
  std::uint8_t rifle = DEFAULT_RIFLE;
};

Cosmetics read_cosmetics(const Hello& hello) {
  Cosmetics out;
  out.drone_skin = drone_skin_from_text(hello.drone_skin);
  out.outfit = outfit_from_text(hello.outfit);
  // A text over the limit is not looked up, which leaves the decal empty and the rifle at its
  // default.
  if (hello.decal.size() <= COSMETIC_TEXT_LIMIT) out.decal = decals::find_decal(hello.decal);
  if (hello.rifle.size() <= COSMETIC_TEXT_LIMIT) out.rifle = parse_rifle(hello.rifle).value_or(DEFAULT_RIFLE);
  return out;
}

void apply_cosmetics(RoomPeer& peer, const Cosmetics& c) {
  peer.drone_skin = c.drone_skin;
  peer.outfit = c.outfit;
  peer.decal = c.decal;
  peer.rifle = c.rifle;
}

bool admits_protocol(const RoomServer& room, std::uint16_t protocol) {
  // These two kinds start at protocol 7, the others at 6. A number above PROTOCOL is refused too,
  // so a newer client is not admitted by a room that does not know its version.
  const std::uint16_t lowest = room.kind == KIND_2V2 || room.kind == KIND_UNRANKED_FOUR ? 7 : 6;
  return protocol >= lowest && protocol <= PROTOCOL;
}

void refuse(const Call& call, const Address& to, std::string_view code) {
  send_message(call.room.socket, to, Error{std::string(code)});
}

bool hex64(std::string_view text) { return registry::hex32(text).has_value(); }

// Whether the client address may start a registry check now: one at a time, and a pause between
// checks, so a client changing its name in every Hello cannot make the room flood the registry.
bool check_allowed(const RoomServer& room, const Address& address, const Instant& now) {
  const auto mark = room.check_marks.find(address);
  if (mark == room.check_marks.end()) return true;
  const double since = seconds_between(mark->second.started, now);
  // A worker always answers; a mark left open this long belongs to a worker that is gone.
  if (mark->second.open && since < REGISTRY_CHECK_STALE_SECONDS) return false;
  // With no check open, or one gone stale, the pause still counts from the start of the last
  // check.
  return since >= REGISTRY_CHECK_COOLDOWN_SECONDS;
}

// Whether the table of check marks has room for the address, after forgetting the marks that no
// longer hold anything back.
bool room_for_mark(RoomServer& room, const Address& address, const Instant& now) {
  // An address already in the table replaces its own mark, so it needs no free place. The sweep
  // runs only for a new address in a full table.
  if (room.check_marks.size() < CHECK_MARKS || room.check_marks.contains(address)) return true;
  std::erase_if(room.check_marks, [&](const auto& entry) {
    const double since = seconds_between(entry.second.started, now);
    return since >= REGISTRY_CHECK_STALE_SECONDS || (!entry.second.open && since >= REGISTRY_CHECK_COOLDOWN_SECONDS);
  });
  return room.check_marks.size() < CHECK_MARKS;
}

// Sends the registry check; false when the room has no worker, the address may not check now, or the
// worker's queue is full or closed: the caller then answers as a registry time-out would.
bool request_check(RoomServer& room, RoomPeer& peer, const Hello& hello, std::string_view name, const RoomRef& ref,
                   std::optional<std::string> claim, const Instant& now) {
  if (!room.registry_auth || !check_allowed(room, peer.addr, now) || !room_for_mark(room, peer.addr, now)) {
    return false;
  }
  // The id ties the verdict to this one request: take_verdicts drops a verdict whose id no peer is
  // waiting for, as when the player has left meanwhile.
  const std::uint64_t id = secure_random_u64();
  AuthRequest request{id,           peer.addr,    now,          std::string(name),     hello.proof,
                      hello.cookie, std::move(claim), hello.ticket, !hello.ticket.empty(), ref};
  if (!room.registry_auth->requests->try_send(std::move(request))) return false;
  // The mark and the Verifying state are set only once the queue has taken the request. Set
  // earlier, they would leave the peer waiting for an answer to a request that was never queued.
  room.check_marks[peer.addr] = CheckMark{now, id};
  peer.account = Verifying{peer_identity(peer), now, id};
  return true;
}

// Handles a spectator's Hello once the cookie has proven the address. A repeat from a seated
// spectator refreshes its silence timer and welcomes it again, so a lost answer is recovered by
// retrying. An address that holds a player's seat is refused. A new spectator needs a free seat
// and fewer than two others present.
void handle_spectator_hello(Call& call, const Hello& hello, const Address& from) {
  RoomServer& room = call.room;
  if (!check_spectator_key(room, hello.spectator_key, hello.cookie)) return refuse(call, from, "spectator_denied");
  for (RoomPeer& peer : room.peers) {
    if (!(peer.addr == from)) continue;
    if (!peer.spectator) return refuse(call, from, "spectator_denied");
    peer.heard_at = call.now;
    welcome_peer(room, peer, peer_identity(peer));
    return;
  }
  std::size_t spectators = 0;
  for (const RoomPeer& p : room.peers) spectators += p.spectator ? 1 : 0;
  const auto seat = free_spectator_seat(room);
  if (spectators >= 2 || !seat) return refuse(call, from, "spectator_full");
  RoomPeer peer;
  peer.addr = from;
  peer.token = session_token();
  peer.seat = *seat;
  peer.spectator = true;
  // Spectator messages do not reach message_bucket, so the flag is set here. Without it
  // sweep_silent would remove the spectator after ADMISSION_SECONDS and relay_chat would pass it
  // over.
  peer.confirmed = true;
  peer.joined_at = peer.heard_at = call.now;
  peer.messages = full_bucket(MESSAGE_BUCKET, call.now);
  peer.chat = full_bucket(CHAT_BUCKET, call.now);
  room.peers.push_back(std::move(peer));
  welcome_peer(room, room.peers.back(), {});
}

// Handles a Hello from an address that already has a peer, such as a retry or a name given later.
// No seat is added here: the peer is welcomed again with the identity shown so far, a registry
// check is started for a new name, or the Hello is refused or dropped.
void handle_known_hello(Call& call, std::size_t index, const Hello& hello, const Cosmetics& cosmetics,
                        std::string_view name, bool proof_valid, const std::optional<std::string>& claim,
                        const RoomRef& ref) {
  RoomServer& room = call.room;
  RoomPeer& peer = room.peers[index];
  if (peer.spectator) return refuse(call, peer.addr, "spectator_denied");
  // A confirmed peer has its token, so a Hello without it is ignored. Before that the client may
  // still be waiting for the token, and its retries must get through.
  if (peer.confirmed && !ct_equal(hello.session, peer.token)) return;
  peer.heard_at = call.now;
  apply_cosmetics(peer, cosmetics);
  // A check is already running; a second request would replace the id by which its verdict is
  // matched.
  if (std::holds_alternative<Verifying>(peer.account)) return;
  // Under a queue rule, a seat taken with a named pass stays with that name. A Hello giving a
  // different one gets no answer.
  if (room.queue_rule != 0 && !name.empty() && !peer.pass_name.empty() && !queue::names_match(peer.pass_name, name)) return;
  const Identity shown = peer_identity(peer);
  if (name.empty()) {
    if (room.upper_floor) return refuse(call, peer.addr, "ticket_required");
    return welcome_peer(room, peer, shown);
  }
  // The name is the one already shown, so a retry costs no further registry check.
  if (!shown.name.empty() && shown.name == name) return welcome_peer(room, peer, shown);
  // An upper floor needs a rejoin or a ticket on top of the valid proof; other rooms do not.
  const bool may_check = proof_valid && room.registry_auth &&
                         (hello.rejoin || !room.upper_floor || !hello.ticket.empty());
  if (may_check && request_check(room, peer, hello, name, ref, claim, call.now)) return;
  if (room.upper_floor) return refuse(call, peer.addr, "ticket_required");
  welcome_peer(room, peer, shown);
}

// Seats (spectators aside) held by peers of the sender's source.
std::size_t seats_of_source(const RoomServer& room, const Address& from) {
  std::size_t held = 0;
  for (const RoomPeer& p : room.peers) held += !p.spectator && same_source(p.addr, from) ? 1 : 0;
  return held;
}

// Takes a new address through its gates in order: the pass, the limits per source, the free seats,
// the seat choice, lobby holds and the seat rules. The peer is built after these and added to the
// room last, once its account state is settled. An upper floor refuses a joiner whose check cannot
// start; other rooms seat that joiner without a checked name.
void handle_new_player(Call& call, const Hello& hello, const Address& from, const Cosmetics& cosmetics,
                       std::string_view name, bool proof_valid, const std::optional<std::string>& claim,
                       const RoomRef& ref, std::uint64_t lobby_until) {
  RoomServer& room = call.room;
  if (silenced(room.seat_guesses, from, call.now)) return;
  AdmitResult admitted = admit_hello(room, from, hello.qv, hello.pass, name, call.now);
  if (const auto* refusal = std::get_if<Refuse>(&admitted)) {
    // An empty code means a refusal that sends no answer.
    if (!refusal->code.empty()) refuse(call, from, refusal->code);
    return;
  }
  const auto* pass = std::get_if<queue::QueuePass>(&admitted);
  const std::string party = lobby::normalize_code(hello.party);
  const std::string lobby_code = lobby::normalize_code(hello.lobby);
  auto room_full = [&] {
    // A full room spends the pass as well; the other refusals below leave its nonce unused, so the
    // client can try again with it.
    if (pass != nullptr) room.spent_passes.insert(pass->nonce);
    refuse(call, from, "room_full");
  };
  switch (check_join(room.sources, from, seats_of_source(room, from), call.now, room.notices)) {
    case JoinCheck::TooOften: return;
    case JoinCheck::SourceFull: return room_full();
    case JoinCheck::Admit: break;
  }
  if (count_duel_seats(room) >= seat_count(room)) return room_full();
  const auto chosen = choose_seat_with_fallback(room, hello.seat, party, !hello.client.empty());
  if (const auto* code = std::get_if<std::string>(&chosen)) {
    if (*code == "room_full") return room_full();
    // Each of these tells a guesser that a party code was wrong.
    if (*code == "seat_unavailable") strike(room.seat_guesses, from, call.now);
    return refuse(call, from, *code);
  }
  const std::uint64_t seat = std::get<std::uint64_t>(chosen);
  // Only a joiner whose Hello carries the hold's valid signature, for a seat mask that takes this seat,
  // is one of the lobby's members: the four-letter code alone is guessed too easily to open a held seat.
  const bool signed_member =
      lobby_until != 0 && (hello.lobby_seats == 0 || (seat <= 7 && (hello.lobby_seats >> seat & 1) != 0));
  // With lobby_seats 6 and a valid signature the code is kept for seats 1 and 2 and emptied for
  // seat 0; a mask of 0 takes any seat. With an empty code check_lobby_hold gets no lobby to match
  // the joiner to.
  const std::string member_of = signed_member ? lobby_code : std::string();
  if (check_lobby_hold(room, member_of, seat)) return room_full();
  std::uint8_t map_pick = NO_MAP_PICK;
  // The joiner's map pick counts only while no duel seat is taken. An upper floor keeps it with
  // the peer, whose registry check is still to come; other rooms switch their map here.
  if (count_duel_seats(room) == 0) {
    const auto picked = ladder_map_pick(room.kind, room.floor, hello.map_pick);
    if (room.upper_floor) {
      if (picked) map_pick = static_cast<std::uint8_t>(*picked);
    } else if (picked) {
      room.map = *picked;
    }
  }
  if (auto code = check_seat_rules(room, seat, from, party, pass != nullptr, call.now)) return refuse(call, from, *code);

  RoomPeer peer;
  peer.addr = from;
  peer.token = session_token();
  peer.seat = seat;
  peer.party = party;
  peer.lobby = member_of;
  peer.lobby_size = hello.lobby_size;
  peer.lobby_seats = hello.lobby_seats;
  peer.lobby_until = lobby_until;
  peer.ticket = hello.ticket;
  peer.pass_name = pass != nullptr ? pass->name : std::string();
  peer.map_pick = map_pick;
  peer.joined_at = peer.heard_at = call.now;
  peer.messages = full_bucket(MESSAGE_BUCKET, call.now);
  peer.chat = full_bucket(CHAT_BUCKET, call.now);
  apply_cosmetics(peer, cosmetics);

  // An upper floor seats a peer only with a registry check under way, so request_check has to
  // succeed before the peer is added.
  if (room.upper_floor) {
    const bool can_check = !name.empty() && room.registry_auth && proof_valid && (hello.rejoin || !hello.ticket.empty());
    if (!can_check || !request_check(room, peer, hello, name, ref, claim, call.now)) {
      return refuse(call, from, "ticket_required");
    }
  } else if (!room.registry_auth) {
    peer.account = Guest{};
  } else if (name.empty()) {
    peer.account = Named{};
  } else if (proof_valid) {
    // When the check cannot start, the player is seated and welcomed right away instead of being
    // left in Verifying with no verdict to come.
    if (!request_check(room, peer, hello, name, ref, claim, call.now)) peer.account = Named{};
  } else {
    // A name without a well-formed proof is not sent to the registry. The player still gets the
    // seat, and the warning follows the welcome below.
    peer.account = Named{Identity{}, Warning::BadSecret};
  }

  // The last refusal is behind, so the pass is spent together with the seat being taken.
  if (pass != nullptr) room.spent_passes.insert(pass->nonce);
  room.peers.push_back(std::move(peer));
  const RoomPeer& added = room.peers.back();
  // A peer in Verifying is not welcomed yet: check_ticket settles it later, called by
  // take_verdicts with the worker's answer or by expire_checks when none came.
  if (!std::holds_alternative<Verifying>(added.account)) {
    welcome_peer(room, added, peer_identity(added));
    if (const auto* named = std::get_if<Named>(&added.account); named != nullptr && named->warning) {
      refuse(call, from, warning_code(*named->warning));
    }
  }
  // On an upper floor the account is still Verifying at this point, so no join is reported yet.
  if (!room.upper_floor) {
    SeatEvent event;
    event.kind = pilot_kind(room) && seat >= 2 ? SeatEvent::Kind::PilotJoined : SeatEvent::Kind::Joined;
    event.seat = seat;
    call.events.push_back(event);
  }
}

// Puts the checks on a Hello in order. A blocked address is ignored, mismatched versions and seats
// are refused within the Challenge's limits, and a sender without a valid cookie gets a Challenge
// while no peer is stored. Only behind the cookie does the path split into spectator, known
// address and new player.
void handle_hello(Call& call, const Hello& hello, const Address& from, std::size_t length, bool spectator) {
  RoomServer& room = call.room;
  if (const auto block = room.blocked.find(from); block != room.blocked.end() && before(call.now, block->second)) return;
  const Cosmetics cosmetics = read_cosmetics(hello);
  const std::string name = registry::checked_name(hello.name);

  // These refusals come before the cookie proves the source: they follow the Challenge's size floor and
  // bucket, or a spoofed Hello would turn the room into a reflector.
  const auto refuse_unproven = [&](std::string_view code) {
    const std::string text = write_wire_message(Error{std::string(code)});
    if (take_unverified_answer(room, length, text.size(), call.now)) send_text(room.socket, from, text);
  };
  if (room.four_seat && !hello.supports_human_drone) return refuse_unproven("human_drone_update_required");
  if (hello.require_human_drone && !is_four_seat(room)) return refuse_unproven("human_drone_room_required");
  std::optional<std::uint64_t> wanted = hello.seat;
  // Seats 4 and 5 count as 2 and 3 for this range test only; hello.seat goes on unchanged to the
  // seat choice. A wish for seat 4 thus passes in a room of four, while a wish for seat 2 is
  // refused in a room of two.
  if (wanted == 4) wanted = 2;
  if (wanted == 5) wanted = 3;
  if (wanted && *wanted >= seat_count(room)) return refuse_unproven("invalid_seat");
  if (!admits_protocol(room, hello.protocol)) return refuse_unproven("protocol_mismatch");
  if (!hello.client.empty() && hello.client != CLIENT_VERSION) return refuse_unproven("protocol_mismatch");
  if (room.map != MapId::Courtyard && !hello.supports_maps) return refuse_unproven("map_update_required");

  if (!check_room_cookie(room, hello.cookie, from)) return send_challenge(room, from, length, call.now);

  // A hold that check_hold_pass does not accept leaves lobby_until at 0, which handle_new_player
  // reads as not being a member.
  const std::string lobby_code = lobby::normalize_code(hello.lobby);
  const std::uint64_t lobby_until =
      check_hold_pass(room, lobby_code, hello.lobby_size, hello.lobby_seats, hello.lobby_until, hello.lobby_pass)
          ? hello.lobby_until
          : 0;
  // A malformed proof does not end the Hello: the flag travels on, so that a new player can be
  // seated with a warning. A malformed claim simply counts as none.
  const bool proof_valid = hex64(hello.proof);
  const std::optional<std::string> claim = hex64(hello.claim) ? std::optional<std::string>(hello.claim) : std::nullopt;
  const RoomRef ref = registry_room_ref(room, hello.rejoin);

  if (spectator) return handle_spectator_hello(call, hello, from);
  // An address holds at most one peer, so a further Hello from it goes to the known path and takes
  // no second seat.
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    if (room.peers[i].addr == from) return handle_known_hello(call, i, hello, cosmetics, name, proof_valid, claim, ref);
  }
  handle_new_player(call, hello, from, cosmetics, name, proof_valid, claim, ref, lobby_until);
}

// ----- in-session messages -----

// The sniper seat a sniper's message comes from, once the shared gate lets it through: a spectator is
// only heard, a pilot seat is heard and takes a message token; none when the message goes no further.
RoomPeer* sniper_sender(Call& call, std::string_view token, const Address& from) {
  RoomServer& room = call.room;
  const auto index = match_client(room, from, token);
  if (!index) return nullptr;
  RoomPeer& peer = room.peers[*index];
  if (peer.spectator) {
    peer.heard_at = call.now;
    return nullptr;
  }
  if (pilot_seat(room, peer)) {
    peer.heard_at = call.now;
    // The result does not matter here, but the call does: it marks the pilot as confirmed.
    message_bucket(call, peer);
    return nullptr;
  }
  if (!message_bucket(call, peer)) return nullptr;
  return &peer;
}

// Checks a sniper's input packet and turns it into an Input event. The sequence number and the
// counters must both move on, so repeats and late arrivals drop out. The silence timer is
// refreshed only by a packet that passes every test, so a client sending nothing but rejected
// input still falls silent.
void handle_input(Call& call, const Input& message, const Address& from) {
  RoomServer& room = call.room;
  RoomPeer* const sender = sniper_sender(call, message.token, from);
  if (sender == nullptr) return;
  RoomPeer& peer = *sender;
  InputPacket packet = message.packet;
  if (room.four_seat && peer.seat >= 2 && peer.seat <= 3) {
    if (packet.buttons > FIGHTER_BUTTONS_LIMIT) return;
  } else {
    packet.buttons &= DUEL_BUTTON_BITS;
  }
  auto normalized = sanitize_input(packet);
  if (!normalized) return;
  packet = *normalized;
  const std::uint64_t newest = room.snapshot_tick.value_or(0);
  // An echo beyond the newest snapshot tick drops the packet; before the first snapshot that tick
  // counts as 0. The first case per duel seat is kept for later use: echo 120 at tick 100 stores
  // the pair 120 and 100.
  if (packet.echo > newest) {
    if (peer.seat < 2 && !room.echo_ahead[peer.seat]) room.echo_ahead[peer.seat] = std::make_pair(packet.echo, newest);
    return;
  }
  // Without a last_seq there is no number to compare with. If the packet's counters then do not
  // advance on the stored ones, the stored ones take its values, and the test below compares the
  // packet with its own numbers.
  if (peer.last_seq) {
    if (packet.seq <= *peer.last_seq) return;
  } else if (!input_counters_advance(packet, peer.last_input)) {
    peer.last_input.fire = packet.fire;
    peer.last_input.zoom = packet.zoom;
    peer.last_input.reload = packet.reload;
    peer.last_input.jump = packet.jump;
    peer.last_input.swap = packet.swap;
  }
  if (!input_counters_advance(packet, peer.last_input)) return;
  peer.heard_at = call.now;
  peer.last_seq = packet.seq;
  peer.last_input = packet;
  SeatEvent event;
  event.kind = SeatEvent::Kind::Input;
  event.seat = peer.seat;
  event.input = packet;
  call.events.push_back(event);
}

// The pilot counterpart of handle_input, which turns growing counters into one-shot flags. A
// matched peer outside the pilot seats is only marked as heard.
void handle_pilot_input(Call& call, const PilotInput& message, const Address& from) {
  RoomServer& room = call.room;
  const auto index = match_client(room, from, message.token);
  if (!index) return;
  RoomPeer& peer = room.peers[*index];
  if (!pilot_kind(room) || peer.spectator || (peer.seat != 2 && peer.seat != 3)) {
    peer.heard_at = call.now;
    return;
  }
  if (!message_bucket(call, peer)) return;
  auto normalized = sanitize_pilot_input(message.packet);
  if (!normalized) return;
  const PilotPacket packet = *normalized;
  PilotPacket& last = peer.last_pilot;
  if (peer.last_seq) {
    if (packet.seq <= *peer.last_seq) return;
  } else if (!pilot_counters_advance(packet, last)) {
    last.rk = packet.rk;
    last.nt = packet.nt;
    last.em = packet.em;
    last.mk = packet.mk;
  }
  if (!pilot_counters_advance(packet, last)) return;
  // A flag means that the counter grew since the last accepted packet, so a press survives a lost
  // packet; growth from 4 to 6 still gives one flag. These lines must run before `last` is
  // overwritten below.
  const bool rk = packet.rk > last.rk;
  const bool nt = packet.nt > last.nt;
  const bool em = packet.em > last.em;
  const bool mk = packet.mk > last.mk;
  SeatEvent event;
  event.kind = SeatEvent::Kind::PilotInput;
  event.seat = peer.seat;
  event.pilot.movement = packet.mv;
  event.pilot.yaw = packet.look[0];
  event.pilot.pitch = packet.look[1];
  // At most one of the first three flags is set and the earliest wins: if all three counters grew,
  // they read 1, 0, 0. The fourth is independent. A flag held back here is not delivered later,
  // since `last` takes over all the counters.
  event.pilot.buttons = {static_cast<std::uint8_t>(rk), static_cast<std::uint8_t>(nt && !rk),
                         static_cast<std::uint8_t>(em && !rk && !nt), static_cast<std::uint8_t>(mk)};
  peer.heard_at = call.now;
  peer.last_seq = packet.seq;
  last = packet;
  call.events.push_back(event);
}

// Lets a duel seat manage the pilot seat of its own side: seat 0 has seat 2, seat 1 has seat 3.
// Any action other than Kick toggles that side's lock. Messages from seats 2 and up are ignored.
void handle_seat_control(Call& call, const SeatControl& message, const Address& from) {
  RoomServer& room = call.room;
  if (!pilot_kind(room)) return;
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    const RoomPeer& p = room.peers[i];
    if (!p.spectator && p.addr == from && ct_equal(p.token, message.token)) {
      index = i;
      break;
    }
  }
  if (!index) return;
  RoomPeer& peer = room.peers[*index];
  if (peer.seat >= 2) return;
  peer.heard_at = call.now;
  const std::uint64_t side = peer.seat;
  if (message.action != wire::SeatAction::Kick) {
    room.pilot_locked[side] = !room.pilot_locked[side];
    return;
  }
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    if (!room.peers[i].spectator && room.peers[i].seat == side + 2) {
      emit(call, refuse_seat(room, i, "kicked"));
      // Returning at once keeps the loop from running on over a peer list that the refusal may
      // have changed.
      return;
    }
  }
}

void handle_goodbye(Call& call, const Goodbye& message, const Address& from) {
  const auto index = match_client(call.room, from, message.token);
  // Removal needs the session token as well as the address, so a late Goodbye from an earlier
  // session at the same address does not end the current one.
  if (index) emit(call, remove_peer(call.room, *index, Removal::Goodbye, call.now));
}

void handle_ready(Call& call, const Ready& message, const Address& from) {
  RoomPeer* const sender = sniper_sender(call, message.token, from);
  if (sender == nullptr) return;
  RoomPeer& peer = *sender;
  peer.heard_at = call.now;
  SeatEvent event;
  event.kind = SeatEvent::Kind::Ready;
  event.seat = peer.seat;
  call.events.push_back(event);
}

void handle_map_pick(Call& call, const MapPick& message, const Address& from) {
  RoomServer& room = call.room;
  const auto index = match_client(room, from, message.token);
  if (!index) return;
  RoomPeer& peer = room.peers[*index];
  if (peer.spectator || pilot_seat(room, peer)) {
    peer.heard_at = call.now;
    return;
  }
  // The flag is tested first because message_bucket would set it: a map pick cannot be the message
  // that confirms its peer.
  if (!peer.confirmed || !message_bucket(call, peer)) return;
  peer.heard_at = call.now;
  const auto map = maps::parse_map_slug(message.map);
  // An unknown slug and this one map are dropped without an answer, though the sender already
  // counts as heard.
  if (!map || *map == MapId::LanternWilds) return;
  SeatEvent event;
  event.kind = SeatEvent::Kind::MapPick;
  event.seat = peer.seat;
  event.map = *map;
  call.events.push_back(event);
}

void handle_chat(Call& call, const Chat& message, const Address& from) {
  RoomServer& room = call.room;
  const auto index = match_client(room, from, message.token);
  if (!index) return;
  RoomPeer& peer = room.peers[*index];
  if (peer.spectator) {
    peer.heard_at = call.now;
    return;
  }
  if (!peer.confirmed || !message_bucket(call, peer)) return;
  // A chat line costs two tokens, one from the message bucket and one from the tighter chat
  // bucket. A line beyond the chat limit is dropped without refreshing the silence timer.
  if (!take_token(peer.chat, CHAT_BUCKET, call.now)) return;
  peer.heard_at = call.now;
  std::string line = normalize_chat(message.text);
  // The line is stored under the seat number and sent by relay_chat later, so it still goes out if
  // its author leaves in the same round.
  if (!line.empty()) call.chat.emplace_back(peer.seat, std::move(line));
}

StatusReply status_reply(const RoomServer& room, std::uint64_t nonce) {
  StatusReply reply;
  reply.nonce = nonce;
  reply.protocol = pilot_kind(room) ? 7 : 6;
  std::uint64_t players = 0;
  std::uint8_t pilots = 0;
  for (const RoomPeer& p : room.peers) {
    if (p.spectator) continue;
    // In a pilot kind the pilots count in both numbers: with seats 0, 1 and 2 taken the reply says
    // 3 players and 1 pilot.
    if (!pilot_kind(room) || p.seat < 4) ++players;
    if (p.seat == 2 || p.seat == 3) ++pilots;
  }
  reply.players = players;
  reply.capacity = seat_count(room);
  reply.map = room.map;
  reply.tier = room.tier;
  reply.king = room.king_name;
  reply.streak = room.king_streak;
  reply.mode = room.kind == KIND_PAYLOAD ? "crossload" : room.kind == KIND_2V2 ? "2v2" : "";
  // Off floor 2, or in another kind, both promotion figures are reported as 0.
  const bool promotion_floor = (room.kind == KIND_PAYLOAD || room.kind == KIND_2V2) && room.floor == 2;
  reply.promote_at = promotion_floor ? room.promote_at : 0;
  reply.floor_full = promotion_floor ? room.floor_full : 0;
  reply.pilots = pilots;
  reply.pilot_cap = pilot_kind(room) ? PILOT_CAPACITY : 0;
  return reply;
}

void handle_status(Call& call, const Status& message, const Address& from, std::size_t length) {
  RoomServer& room = call.room;
  // A Status carries no session, so the datagram's size and one bucket for the whole room are its
  // limits. Loopback skips the bucket but not the size test, which comes first and costs no token.
  if (length < STATUS_DATAGRAM_BYTES) return;
  if (!from.is_loopback() && !take_token(room.status, STATUS_BUCKET, call.now)) return;
  send_message(room.socket, from, status_reply(room, message.nonce));
}

// A Hello object carrying "spectator_key" (whatever its value) takes the spectator path.
bool spectator_flag(const wire::Value& document) {
  if (!document.is_object()) return false;
  const wire::Value* kind = document.find("kind");
  return kind != nullptr && kind->is_string() && kind->as_string() == "Hello" && document.find("spectator_key") != nullptr;
}

// Hands each message to the handler for its type. The chain has no final else, so a type without a
// branch here is dropped in silence. Hello and Status also get the datagram's length, on which
// their answers depend.
void dispatch(Call& call, const WireMessage& message, const Address& from, std::size_t length, bool spectator) {
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Hello>) handle_hello(call, m, from, length, spectator);
        else if constexpr (std::is_same_v<T, Input>) handle_input(call, m, from);
        else if constexpr (std::is_same_v<T, PilotInput>) handle_pilot_input(call, m, from);
        else if constexpr (std::is_same_v<T, SeatControl>) handle_seat_control(call, m, from);
        else if constexpr (std::is_same_v<T, Goodbye>) handle_goodbye(call, m, from);
        else if constexpr (std::is_same_v<T, Ready>) handle_ready(call, m, from);
        else if constexpr (std::is_same_v<T, MapPick>) handle_map_pick(call, m, from);
        else if constexpr (std::is_same_v<T, Chat>) handle_chat(call, m, from);
        else if constexpr (std::is_same_v<T, Status>) handle_status(call, m, from, length);
      },
      message);
}

void take_verdicts(Call& call) {
  RoomServer& room = call.room;
  if (!room.registry_auth) return;
  for (const AuthVerdict& verdict : room.registry_auth->verdicts->drain()) {
    // The mark is closed only by the verdict whose id it holds, so a late answer to an older check
    // does not release a newer one.
    if (const auto mark = room.check_marks.find(verdict.source);
        mark != room.check_marks.end() && mark->second.open == verdict.id) {
      mark->second.open.reset();
    }
    // The peer is found by request id rather than by address, because the same address may have
    // joined again since. The search ends after the call, as check_ticket may change the list.
    for (std::size_t i = 0; i < room.peers.size(); ++i) {
      const auto* verifying = std::get_if<Verifying>(&room.peers[i].account);
      if (verifying != nullptr && verifying->request == verdict.id) {
        emit(call, check_ticket(room, i, verdict.outcome));
        break;
      }
    }
  }
}

void expire_checks(Call& call) {
  RoomServer& room = call.room;
  // The late indices are gathered first and then walked from the back, because check_ticket may
  // remove a peer and shift those behind it: with 1 and 3 late, removing 3 leaves index 1 valid.
  std::vector<std::size_t> late;
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    const auto* verifying = std::get_if<Verifying>(&room.peers[i].account);
    if (verifying != nullptr && seconds_between(verifying->started, call.now) >= REGISTRY_CHECK_SECONDS) late.push_back(i);
  }
  for (auto it = late.rbegin(); it != late.rend(); ++it) emit(call, check_ticket(room, *it, registry::VerifyOutcome{}));
}

void handle_datagram(Call& call, std::string_view text, const Address& from) {
  auto document = wire::parse_document(text);
  if (!document) return;
  // The flag must be read before the null key is erased below; afterwards the same Hello would
  // look like a player's.
  const bool spectator = spectator_flag(*document);
  // A null key still marks a spectator's first Hello; the message reader takes it as no key.
  if (const wire::Value* key = spectator ? document->find("spectator_key") : nullptr; key != nullptr && key->is_null()) {
    document->erase("spectator_key");
  }
  auto message = read_wire_message(*document);
  if (!message) return;
  dispatch(call, *message, from, text.size(), spectator);
}

void receive_datagrams(Call& call) {
  static thread_local std::array<char, RECEIVE_BUFFER_BYTES> buffer;
  buffer.fill(0);
  for (std::size_t n = 0; n < DATAGRAMS_PER_CALL; ++n) {
    const auto got = receive(call.room.socket, buffer);
    if (!got) return;
    // A datagram that fills the whole buffer may have been cut short, so it is skipped. It still
    // counts towards DATAGRAMS_PER_CALL.
    if (got->length >= RECEIVE_BUFFER_BYTES) continue;
    handle_datagram(call, std::string_view(buffer.data(), got->length), got->from);
  }
}

// Sends the round's chat to the confirmed peers, the author and spectators among them. A line that
// cannot be encoded is skipped without holding up the rest.
void relay_chat(const Call& call) {
  for (const auto& [seat, line] : call.chat) {
    const auto text = encode_datagram(ChatLine{seat, line});
    if (!text) continue;
    for (const RoomPeer& p : call.room.peers) {
      if (p.confirmed) send_text(call.room.socket, p.addr, *text);
    }
  }
}

void sweep_silent(Call& call) {
  RoomServer& room = call.room;
  // After a removal another peer may stand at index i, so the index advances only when the peer
  // stays.
  for (std::size_t i = 0; i < room.peers.size();) {
    const RoomPeer& p = room.peers[i];
    const bool silent = seconds_between(p.heard_at, call.now) > SILENCE_SECONDS;
    // Being heard is not enough for a new peer: one that joined 4 seconds ago and is still
    // unconfirmed goes, even if its last Hello came a second ago.
    const bool unconfirmed = !p.confirmed && seconds_between(p.joined_at, call.now) > ADMISSION_SECONDS;
    if (silent || unconfirmed) {
      emit(call, remove_peer(room, i, Removal::Silence, call.now));
    } else {
      ++i;
    }
  }
}

}  // namespace

// The pointer leads into the vector, so it must not be kept across adding or removing peers. It is
// null when no peer has the address.
const RoomPeer* find_peer(const std::vector<RoomPeer>& peers, const Address& address) {
  for (const RoomPeer& p : peers) {
    if (p.addr == address) return &p;
  }
  return nullptr;
}

// Handles one datagram given by the caller, under the same size limit as those read from the
// socket, and sends its chat at once. Verdicts, expired checks and silent peers are left to
// pump_server.
std::vector<SeatEvent> pump_datagram(RoomServer& room, std::string_view datagram, const Address& from) {
  Call call{room, monotonic_now(), {}, {}};
  if (datagram.size() < RECEIVE_BUFFER_BYTES) handle_datagram(call, datagram, from);
  relay_chat(call);
  return std::move(call.events);
}

// Leaves the list empty, so a notice is handed out once.
std::vector<std::string> take_notices(RoomServer& room) { return std::exchange(room.notices, {}); }

// The order matters: verdicts come before expiry, so an answer that has arrived is not overtaken
// by a time-out, and the silence sweep comes after reading, so datagrams read in this round still
// count as a sign of life.
std::vector<SeatEvent> pump_server(RoomServer& room) {
  Call call{room, monotonic_now(), {}, {}};
  take_verdicts(call);
  expire_checks(call);
  receive_datagrams(call);
  relay_chat(call);
  sweep_silent(call);
  return std::move(call.events);
}

}  // namespace network
