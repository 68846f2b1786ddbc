/*
 * Sets up a room and answers questions about who sits in it. The bind functions open a
 * non-blocking socket and pass it with the packed kind, floor and room number to new_room, which
 * adds the environment and yields a filled RoomServer. Registry checks run on a detached thread
 * fed through two shared channels, so a slow registry does not hold up the room. The counting and
 * lookup functions read the peer list without changing it, and on upper floors several of them
 * skip players whose name is not yet claimed. The last part answers first contacts with
 * address-bound cookies within a send budget.
 */
#include "net/network/room_server.h"

#include <cstdio>
#include <thread>

#include "game/ladder/ladder.h"
#include "proto/lobby/codes.h"
#include "base/posix/env.h"
#include "base/text/fold.h"

namespace network {

namespace {

constexpr std::string_view DEFAULT_BIND = "0.0.0.0:7777";
constexpr std::string_view QUEUE_SECRET_MISSING = "queue: QUEUE_SECRET missing, refusing new seats";
constexpr registry::Timeout VERIFY_TIMEOUT{1200};

// Maps a first player may pick on an upper ladder floor, per pyramid.
constexpr std::array<MapId, 3> DUEL_PICKS = {MapId::Courtyard, MapId::TheLock, MapId::LightWell};
constexpr std::array<MapId, 1> PAYLOAD_PICKS = {MapId::Valley};
constexpr std::array<MapId, 4> TWO_V_TWO_PICKS = {MapId::Courtyard, MapId::Switchyard, MapId::SunkenObservatory,
                                                 MapId::Breakwater};

// Relies on the order of the kind values: those up to KIND_2V2 belong to the ladder, so a new kind
// placed before it would join them.
bool ladder_kind(RoomKind kind) { return kind <= KIND_2V2; }

// Converts by number, so both enums must keep the same order. Callers test ladder_kind first,
// because other kinds have no pyramid.
Pyramid pyramid_of(RoomKind kind) { return static_cast<Pyramid>(kind); }

// QUEUE_REQUIRED's entries: split at commas, trimmed, empty ones dropped, ASCII letters lower-cased.
bool queue_required_lists(const std::optional<std::string>& value, std::string_view slug) {
  // An unset variable lists nothing. With "Duel, payload" and the slug "payload", the first entry
  // becomes "duel" and fails, then " payload" is trimmed and matches. The slug itself is not
  // lower-cased, so it has to come in lower case.
  if (!value) return false;
  std::string_view rest = *value;
  for (;;) {
    const auto comma = rest.find(',');
    // Without a further comma the position is npos and substr takes the whole rest, so the last
    // entry is still compared before the loop ends.
    const std::string entry = text::ascii_lower(text::trim_space(rest.substr(0, comma)));
    if (!entry.empty() && entry == slug) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

// Runs on its own thread until the request channel yields nothing more. It takes the settings by
// value and shares ownership of the channels, so it can finish a running check after the room is
// gone.
void run_registry_worker(registry::Registry settings, std::shared_ptr<Channel<AuthRequest>> requests,
                         std::shared_ptr<Channel<AuthVerdict>> verdicts) {
  while (auto request = requests->receive()) {
    // A request may still be queued when the room closes; asking the registry then would yield an
    // answer nobody reads.
    if (verdicts->closed()) return;
    // The room has given up on a check that waited this long: asking the registry now only loads it.
    if (seconds_between(request->queued, monotonic_now()) >= REGISTRY_CHECK_SECONDS) {
      // An expired request still gets a default verdict with its id and source, so the room can
      // settle the entry.
      verdicts->send(AuthVerdict{request->id, request->source, registry::VerifyOutcome{}});
      continue;
    }
    const registry::Login login{request->proof, request->cookie, request->claim};
    const registry::HelloAsk hello{request->room.mode, request->room.room, request->room.tier, request->carries_ticket,
                                   request->room.rejoin};
    verdicts->send(AuthVerdict{request->id, request->source,
                               registry::verify_ticket(settings, request->name, login, hello, request->ticket,
                                                       VERIFY_TIMEOUT)});
  }
}

// Returns nullopt when the thread cannot be started, and the room then runs as if no registry were
// set.
std::optional<RegistryAuth> start_registry_auth(const registry::Registry& settings) {
  RegistryAuth auth = registry_channels();
  try {
    std::thread worker(run_registry_worker, settings, auth.requests, auth.verdicts);
    pthread_setname_np(worker.native_handle(), "registry-auth");
    // Nobody joins the worker; closing the channels is what ends it. A std::thread destroyed while
    // still joinable would terminate the program.
    worker.detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return auth;
}

}  // namespace

std::string_view warning_code(Warning warning) {
  static constexpr std::array<std::string_view, 3> CODES = {"name_taken", "bad_secret", "claim_needed"};
  // The enum value is the index, so the table must follow the order of Warning. These are the
  // strings the client's on_error compares with.
  return CODES[static_cast<std::size_t>(warning)];
}

// Makes the channels alone. start_registry_auth adds the worker, so whoever calls this directly
// has to serve the requests.
RegistryAuth registry_channels() {
  RegistryAuth auth;
  auth.requests = std::make_shared<Channel<AuthRequest>>(REGISTRY_QUEUE);
  auth.verdicts = std::make_shared<Channel<AuthVerdict>>();
  return auth;
}

// Closing the channels is the worker's signal to stop. The pointers may be null when they have
// been moved to another object, and closing must then be left to that one.
RegistryAuth::~RegistryAuth() {
  if (requests) requests->close();
  if (verdicts) verdicts->close();
}

RoomEnvironment RoomEnvironment::from_env() {
  // Filled by position, so the order must match the fields of RoomEnvironment; two swapped
  // variables could compile unnoticed.
  return RoomEnvironment{posix::env_var("SPECTATOR_SECRET"), posix::env_var("QUEUE_SECRET"),
                         posix::env_var("QUEUE_REQUIRED"),   posix::env_var("LOBBY_SECRET"),
                         registry::Registry::from_env(),     posix::env_var(SEATS_PER_SOURCE_VARIABLE)};
}

NetResult<RoomServer> new_room(UdpSocket socket, MapId map, KindConfig config) {
  if (map == MapId::LanternWilds) {
    return NetError{std::make_error_code(std::errc::invalid_argument), std::string(HUNT_OFFLINE)};
  }
  return new_room_with(std::move(socket), map, config, RoomEnvironment::from_env());
}

// Builds a room from a given environment instead of the process's own. The map check is repeated
// here because this can be called without new_room.
NetResult<RoomServer> new_room_with(UdpSocket socket, MapId map, KindConfig config, RoomEnvironment environment) {
  if (map == MapId::LanternWilds) {
    return NetError{std::make_error_code(std::errc::invalid_argument), std::string(HUNT_OFFLINE)};
  }
  RoomServer room;
  room.socket = std::move(socket);
  room.map = map;
  // Unpacks one byte each for kind, floor and room number, from the lowest up: 0x020301 gives kind
  // 1, floor 3 and room 2.
  room.kind = static_cast<RoomKind>(config & 0xFF);
  room.floor = static_cast<std::uint8_t>(config >> 8 & 0xFF);
  room.room_no = static_cast<std::uint8_t>(config >> 16 & 0xFF);
  room.ladder = ladder_kind(room.kind);
  room.tier = room.ladder ? room.floor : 1;
  // The kind is tested first so that pyramid_of sees nothing but ladder kinds.
  room.upper_floor = room.ladder && ladder::above_first_floor(pyramid_of(room.kind), room.floor);
  // A blank secret counts as none, and check_spectator_key then turns every key down.
  if (environment.spectator_secret && !text::is_blank(*environment.spectator_secret)) {
    room.spectator_secret = environment.spectator_secret;
  }
  room.lobby_key = lobby::secret_from(environment.lobby_secret);
  const auto& cap = environment.seats_per_source;
  room.sources.seats_per_source = seats_per_source(cap ? std::optional<std::string_view>(*cap) : std::nullopt);
  if (environment.registry) room.registry_auth = start_registry_auth(*environment.registry);
  const Instant now = monotonic_now();
  room.status = full_bucket(STATUS_BUCKET, now);
  room.challenge = full_bucket(CHALLENGE_BUCKET, now);
  // The key is drawn anew for each room, so cookies from an earlier run do not carry over a
  // restart.
  secure_random(room.cookie_key);
  room.queue_key = queue::key_from_hex(environment.queue_secret);
  // Picks the queue rule: 0 for unranked rooms, 2 when QUEUE_REQUIRED names this room's slug,
  // otherwise 1 with a queue key and 0 without. A listed room keeps rule 2 even when the key is
  // missing and adds a notice, rather than falling back to 0. room_slug reads the kind, so that
  // must be set before.
  if (room.kind == KIND_UNRANKED) {
    room.queue_rule = 0;
  } else if (queue_required_lists(environment.queue_required, room_slug(room))) {
    room.queue_rule = 2;
    if (!room.queue_key) room.notices.emplace_back(QUEUE_SECRET_MISSING);  // the room loop writes it
  } else {
    room.queue_rule = room.queue_key ? 1 : 0;
  }
  std::array<std::uint8_t, 8> boot{};
  secure_random(boot);
  room.boot_id = hex(boot);
  return room;
}

namespace {

NetResult<UdpSocket> bind_room_socket(std::string_view address) {
  auto opened = open_udp(address.empty() ? DEFAULT_BIND : address);
  if (!ok(opened)) return opened;
  if (const std::error_code error = set_non_blocking(std::get<0>(opened))) return NetError{error, {}};
  return opened;
}

}  // namespace

NetResult<RoomServer> bind_duel_room(std::string_view address, MapId map, KindConfig config) {
  auto socket = bind_room_socket(address);
  if (!ok(socket)) return std::get<NetError>(std::move(socket));
  return new_room(std::get<0>(std::move(socket)), map, config);
}

// Opens a room with four seats whose kind, floor and number follow from the port it is bound to.
NetResult<RoomServer> bind_2v2_room(std::string_view address, MapId map) {
  auto socket = bind_room_socket(address);
  if (!ok(socket)) return std::get<NetError>(std::move(socket));
  // The port is read before the socket is moved into new_room, as the configuration depends on it.
  const auto local = local_address(std::get<0>(socket));
  if (!ok(local)) return std::get<NetError>(local);
  const LadderSlot slot = ladder::room_of_port(std::get<0>(local).port());
  auto room = new_room(std::get<0>(std::move(socket)), map, kind_config(slot.pyramid, slot.floor, slot.room));
  if (!ok(room)) return room;
  RoomServer& r = std::get<0>(room);
  // Set after new_room, which derives tier and upper_floor from the floor and would overwrite
  // them. With upper_floor off, unclaimed players count like the others.
  r.four_seat = true;
  r.upper_floor = false;
  r.tier = 0;
  return room;
}

// Four seats come from the kind or from the flag bind_2v2_room sets, so a four-seat room need not
// be a pilot kind.
bool is_four_seat(const RoomServer& room) { return pilot_kind(room) || room.four_seat; }
std::uint64_t seat_count(const RoomServer& room) { return is_four_seat(room) ? 4 : 2; }
bool pilot_kind(const RoomServer& room) { return room.kind == KIND_2V2 || room.kind == KIND_UNRANKED_FOUR; }

// A peer under verification counts when it already has a name to show, so it does not drop out of
// the counts while the check runs.
bool claimed(const RoomPeer& peer) {
  if (std::holds_alternative<Named>(peer.account)) return true;
  if (const auto* verifying = std::get_if<Verifying>(&peer.account)) return !verifying->shown.name.empty();
  return false;
}

// Counts unclaimed players too, on every floor. In pilot kinds seats 2 and 3 are left out.
std::size_t count_duel_seats(const RoomServer& room) {
  std::size_t n = 0;
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && (!pilot_kind(room) || p.seat < 2)) ++n;
  }
  return n;
}

// With two players on an upper floor, one of them unclaimed, the result is 1; elsewhere it is 2.
std::size_t count_players(const RoomServer& room) {
  std::size_t n = 0;
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && (!room.upper_floor || claimed(p))) ++n;
  }
  return n;
}

std::size_t count_lower_seats(const RoomServer& room) {
  std::size_t n = 0;
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && p.seat < 2 && (!room.upper_floor || claimed(p))) ++n;
  }
  return n;
}

// Returns 1 when the room is full and 0 otherwise, not a head count. A pilot kind needs four
// players and two of them in seats 2 and 3: with seats 0, 1 and 2 taken there are 3 players and 1
// pilot, so 0.
std::uint8_t seated_count(const RoomServer& room) {
  std::size_t players = 0;
  std::size_t pilots = 0;
  for (const RoomPeer& p : room.peers) {
    if (p.spectator) continue;
    if (!pilot_kind(room) || p.seat < 4) ++players;
    if (p.seat == 2 || p.seat == 3) ++pilots;
  }
  const std::size_t needed = is_four_seat(room) ? 4 : 2;
  if (pilot_kind(room)) return players >= needed && pilots >= 2 ? 1 : 0;
  return players >= needed ? 1 : 0;
}

// On an upper floor a seat held by an unclaimed player reads as free.
bool seat_occupied(const RoomServer& room, std::uint64_t seat) {
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && p.seat == seat && (!room.upper_floor || claimed(p))) return true;
  }
  return false;
}

bool seats_share_address(const RoomServer& room) {
  // False while either address is unknown.
  return room.seat_addr[0] && room.seat_addr[1] && same_network(*room.seat_addr[0], *room.seat_addr[1]);
}

namespace {

// The result points into room.peers and must not be kept past a change to that list.
const RoomPeer* first_player_in(const RoomServer& room, std::uint64_t seat) {
  for (const RoomPeer& p : room.peers) {
    if (!p.spectator && p.seat == seat) return &p;
  }
  return nullptr;
}

}  // namespace

// Compares the lobby text of the players in seats 0 and 1. Two players without a lobby do not
// match, since the text must not be empty.
bool seats_share_name(const RoomServer& room) {
  const RoomPeer* a = first_player_in(room, 0);
  const RoomPeer* b = first_player_in(room, 1);
  return a != nullptr && b != nullptr && !a->lobby.empty() && a->lobby == b->lobby;
}

Identity peer_identity(const RoomPeer& peer) {
  if (const auto* named = std::get_if<Named>(&peer.account)) return named->identity;
  if (const auto* verifying = std::get_if<Verifying>(&peer.account)) return verifying->shown;
  return {};
}

// Finds the single claimed player waiting on an upper floor. The first confirmed player in the
// list decides: without a name or a ticket there is no result.
std::optional<LonePlayer> lone_player(const RoomServer& room) {
  if (!room.upper_floor || count_players(room) != 1) return std::nullopt;
  for (const RoomPeer& p : room.peers) {
    if (!p.confirmed || p.spectator) continue;
    const Identity identity = peer_identity(p);
    if (identity.name.empty() || p.ticket.empty()) return std::nullopt;
    return LonePlayer{identity.name, p.seat, p.ticket};
  }
  return std::nullopt;
}

std::array<std::string, 2> duel_seat_names(const RoomServer& room) {
  std::array<std::string, 2> names;
  for (const RoomPeer& p : room.peers) {
    // The bound protects the array and leaves out spectators, whose seats start at seat_count,
    // which is at least 2.
    if (p.seat < 2) names[p.seat] = peer_identity(p).name;
  }
  return names;
}

std::array<std::string, 4> seat_names_2v2(const RoomServer& room) {
  std::array<std::string, 4> names;
  for (const RoomPeer& p : room.peers) {
    if (p.seat < 4) names[p.seat] = peer_identity(p).name;
  }
  return names;
}

// index is the peer's own place in the list, skipped so that it does not clash with itself. Letter
// case is ignored, spectators are included, and an empty name is never taken.
bool name_in_room(const RoomServer& room, std::size_t index, std::string_view name) {
  if (name.empty()) return false;
  const std::string wanted = text::ascii_lower(name);
  for (std::size_t i = 0; i < room.peers.size(); ++i) {
    if (i != index && text::ascii_lower(peer_identity(room.peers[i]).name) == wanted) return true;
  }
  return false;
}

// Two places follow the playing seats: 2 and 3 in a two-seat room, 4 and 5 in a four-seat one.
// With both held there is no result.
std::optional<std::uint64_t> free_spectator_seat(const RoomServer& room) {
  const std::uint64_t base = seat_count(room);
  for (std::uint64_t seat = base; seat < base + 2; ++seat) {
    bool held = false;
    for (const RoomPeer& p : room.peers) held = held || p.seat == seat;
    if (!held) return seat;
  }
  return std::nullopt;
}

// A pick counts above the first floor of a ladder and must be on that pyramid's list. Courtyard
// passes for a duel but not for payload, where Valley is the sole choice.
std::optional<MapId> ladder_map_pick(RoomKind kind, std::uint8_t floor, std::string_view text) {
  if (!ladder_kind(kind) || !ladder::above_first_floor(pyramid_of(kind), floor)) return std::nullopt;
  const auto map = maps::parse_map_slug(text);
  if (!map) return std::nullopt;
  const std::span<const MapId> allowed = kind == KIND_DUEL      ? std::span<const MapId>(DUEL_PICKS)
                                         : kind == KIND_PAYLOAD ? std::span<const MapId>(PAYLOAD_PICKS)
                                                                : std::span<const MapId>(TWO_V_TWO_PICKS);
  for (const MapId m : allowed) {
    if (m == *map) return map;
  }
  return std::nullopt;
}

std::uint16_t local_port(const RoomServer& room) {
  const auto local = local_address(room.socket);
  // 0 stands for a local address that could not be read.
  return ok(local) ? std::get<0>(local).port() : 0;
}

std::string_view room_slug(const RoomServer& room) {
  return ladder_kind(room.kind) ? ladder::pyramid(pyramid_of(room.kind)).id : std::string_view("duel");
}

RoomRef registry_room_ref(const RoomServer& room, bool rejoin) {
  const auto local = local_address(room.socket);
  return RoomRef{std::string(ladder_kind(room.kind) ? room_slug(room) : "duel"),
                 ok(local) ? std::to_string(std::get<0>(local).port()) : std::string(), room.upper_floor, rejoin,
                 ladder_kind(room.kind) ? room.floor : room.tier};
}

const RoomPeer* earliest_hold(const std::vector<RoomPeer>& peers, std::uint64_t unix_now, bool upper_floor) {
  const RoomPeer* best = nullptr;
  for (const RoomPeer& p : peers) {
    // A hold needs a confirmed player, a lobby of at least two and an end still ahead: one ending
    // at 100 is over when the clock reads 100. On a tie the earlier entry in the list stays.
    if (!p.confirmed || p.spectator || p.lobby_size <= 1 || p.lobby.empty() || p.lobby_until <= unix_now) continue;
    if (upper_floor && !claimed(p)) continue;
    if (best == nullptr || p.lobby_until < best->lobby_until) best = &p;
  }
  return best;
}

bool check_room_cookie(const RoomServer& room, std::string_view cookie, const Address& peer) {
  return check_hello_cookie(room.cookie_key, peer, cookie, unix_seconds());
}

bool take_unverified_answer(RoomServer& room, std::size_t datagram_length, std::size_t answer_length,
                            const Instant& now) {
  if (take_unverified_answer(room.challenge, datagram_length, answer_length, now)) return true;
  // Datagrams below the minimum size are not counted as withheld, as they were not due an answer
  // in the first place.
  if (datagram_length >= CHALLENGE_MIN_DATAGRAM) count_withheld(room.challenge_withheld, now, room.notices);
  return false;
}

void send_challenge(RoomServer& room, const Address& peer, std::size_t datagram_length, const Instant& now) {
  if (datagram_length < CHALLENGE_MIN_DATAGRAM) return;
  // Within one time window a peer gets the same cookie again, which the client recognises and
  // ignores.
  const std::uint64_t window = unix_seconds() / COOKIE_WINDOW_SECONDS;
  const std::string text = write_wire_message(Challenge{hello_cookie(room.cookie_key, peer, window)});
  // The answer is written before the budget is asked, because its size is part of the decision.
  if (!take_unverified_answer(room, datagram_length, text.size(), now)) return;
  send_text(room.socket, peer, text);
}

// Derives the key with the same spectator_key call as the client, from the secret and the cookie,
// so both sides must hold the same pair.
bool check_spectator_key(const RoomServer& room, std::string_view key, std::string_view cookie) {
  if (!room.spectator_secret) return false;
  const auto expected = spectator_key(*room.spectator_secret, cookie);
  return expected && ct_equal(key, *expected);
}

}  // namespace network
