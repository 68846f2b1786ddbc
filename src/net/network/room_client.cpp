/*
 * Holds one game client's talk with a room over UDP, all of it kept in a RoomClient that connect
 * fills and a regular poll drives. A Hello goes out, a Challenge brings a cookie, the next Hello
 * proves the login with it, and a Welcome hands over the session token that the input, chat, ready
 * and map messages then carry. Each poll first checks for silence, then sends a due Hello, then
 * drains the socket through handle_room_message, which updates the shared state and passes back
 * the newest snapshot. Losing the session in any way leads back to timed Hellos, with next_hello
 * deciding when.
 */
#include "net/network/room_client.h"

#include <algorithm>

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/catalogue.h"
#include "proto/lobby/codes.h"
#include "net/network/cookies.h"
#include "net/network/rifles.h"
#include "net/network/room_server.h"
#include "net/registry/names.h"
#include "base/text/fold.h"

namespace network {

namespace {

constexpr double HELLO_PERIOD_SECONDS = 0.5;
// Wait before the next timed Hello after a refused Welcome, a Goodbye from the room or a high_ping
// error, in place of the usual half second.
constexpr double BACK_OFF_SECONDS = 10.0;
constexpr double SILENCE_SECONDS = 10.0;
constexpr std::uint64_t LOBBY_SIZE_LIMIT = 4;
// Keeps the low four bits of the seat mask: 0x13 becomes 0x03.
constexpr std::uint8_t LOBBY_SEAT_BITS = 0x0F;
constexpr std::size_t ROSTER_TEXT_LIMIT = 32;
constexpr std::string_view NO_ADDRESS = "no server address resolved";

using wire::Value;

// Number of playing seats, by the room form the last accepted Welcome gave; before the first one
// it is 2.
std::uint64_t player_seats(const RoomClient& client) { return client.human_drone ? 4 : 2; }

// Seat and tick go with the session because they mean nothing without it: a kept last_tick could
// make the next session's lower ticks look old. Status and next_hello are left to the caller,
// since each cause of loss sets its own.
void drop_session(RoomClient& client) {
  client.session.reset();
  client.my_seat.reset();
  client.last_tick.reset();
}

// An empty first name never matches, so a client that has not yet been welcomed under a name still
// counts as unnamed when hello_text decides on the claim.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return !a.empty() && text::ascii_lower(a) == text::ascii_lower(b);
}

// Accepts a number in either integer form, as the parsed value may hold it as signed or unsigned.
// A missing field, a negative such as -1 or another type gives nullopt, which callers treat as not
// stated.
std::optional<std::uint64_t> non_negative(const Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->kind() == Value::Kind::Unsigned) return value->as_unsigned();
  if (value->kind() == Value::Kind::Signed && value->as_signed() >= 0) return static_cast<std::uint64_t>(value->as_signed());
  return std::nullopt;
}

// Gives back a seat the room has already assigned. The Goodbye carries the token of the Welcome
// itself, because that token was never stored as the session. The long wait keeps the client from
// asking again on the next polls and being handed the same unwanted seat.
void refuse_welcome(RoomClient& client, const Welcome& welcome, std::string_view why, const Instant& now) {
  send_message(client.socket, client.room, Goodbye{welcome.token});
  client.session.reset();
  client.my_seat.reset();
  client.status = std::string(why);
  client.last_heard = now;
  client.next_hello = add_seconds(now, BACK_OFF_SECONDS);
}

// Takes the seat the room offers, or refuses it when it does not meet the join options. Both
// refusals come before any field is stored, so a refused Welcome leaves points, map and name as
// they were.
void on_welcome(RoomClient& client, const Welcome& welcome, const Instant& now) {
  if (welcome.token.empty()) return;
  if (!welcome.human_drone && client.require_human_drone) return refuse_welcome(client, welcome, "human_drone_room_required", now);
  if (client.requested_seat) {
    const std::uint64_t r = *client.requested_seat;
    // A request for 4 or 5 is met by seat 2 or 3; other requests need the exact number. Asked for
    // 5 and given 3, the client stays; asked for 1 and given 0, it leaves.
    const bool fits = r == 4 || r == 5 ? welcome.id == 2 || welcome.id == 3 : welcome.id == r;
    if (!fits) return refuse_welcome(client, welcome, "seat_unavailable", now);
  }
  // A repeated Welcome with the same token must not reset the tick, or an old snapshot could be
  // taken as new. A new token starts a new count, so its ticks may be lower.
  if (!client.session || *client.session != welcome.token) client.last_tick.reset();
  client.human_drone = welcome.human_drone;
  const std::uint64_t seats = welcome.human_drone ? 4 : 2;
  // Stays empty for a spectator and for an id beyond the playing seats, such as 2 in a two-seat
  // room.
  client.my_seat = welcome.id < seats && !client.spectator ? std::optional<std::uint64_t>(welcome.id) : std::nullopt;
  client.room_map = static_cast<std::uint8_t>(welcome.map);
  client.session = welcome.token;
  client.welcomed_name = welcome.name;
  client.points = static_cast<std::int32_t>(welcome.points);
  client.rung = welcome.rung;
  client.pass_until = welcome.pass_until;
  // A Welcome without a standing keeps the one already known.
  if (welcome.standing) client.standing = welcome.standing;
  client.last_heard = now;
  client.status = "connected";
}

// Takes over a snapshot of the current session if it is newer than the last one. Since the poll
// loop calls this for each datagram and result is overwritten, the caller ends up with the highest
// tick of the poll.
void on_snapshot(RoomClient& client, const Snapshot& snapshot, const Instant& now, std::optional<PolledSnapshot>& result) {
  if (!client.session || *client.session != snapshot.token) return;
  // Set before the tick check, so a late or repeated snapshot still proves that the room is alive.
  client.last_heard = now;
  // UDP may reorder or repeat datagrams: after tick 120, both 119 and 120 are dropped.
  if (client.last_tick && snapshot.tick <= *client.last_tick) return;
  client.last_tick = snapshot.tick;
  const Value* ai = snapshot.snapshot.is_object() ? snapshot.snapshot.find("ai") : nullptr;
  const auto ai_value = non_negative(ai);
  // Clamped before narrowing: 300 is stored as 255, where a bare cast would give 44. A missing or
  // negative value counts as 0.
  client.ai_value = static_cast<std::uint8_t>(std::min<std::uint64_t>(ai_value.value_or(0), 255));
  std::string status = "connected";
  const auto players = non_negative(snapshot.snapshot.is_object() ? snapshot.snapshot.find("players") : nullptr);
  // The waiting text needs a stated player count and an ai value of 0. With human_drone set, 3
  // players wait for a fourth; without it, 1 player waits for an opponent.
  if (client.ai_value == 0 && players && *players < player_seats(client)) {
    status = client.human_drone ? "waiting for four players" : "waiting for opponent";
  }
  if (client.status != status) client.status = status;
  result = PolledSnapshot{snapshot.tick, snapshot.snapshot};
}

void on_error(RoomClient& client, const Error& error, const Instant& now) {
  client.last_heard = now;
  if (error.code == "claim_needed") {
    // The first claim_needed answers with a Hello that may carry the claim. Later ones are ignored
    // until rename clears the flag, so the two sides cannot keep each other sending.
    if (!client.claim) {
      client.claim = true;
      send_hello(client);
    }
    return;
  }
  if (error.code == "high_ping") {
    drop_session(client);
    client.next_hello = add_seconds(now, BACK_OFF_SECONDS);
    client.status = error.code;
  } else if (error.code == "name_taken" || error.code == "bad_secret") {
    // Name trouble goes to its own field and leaves status and session alone, so the client can go
    // on playing while the name is sorted out.
    client.name_error = error.code;
  } else {
    client.status = error.code;
  }
}

// Turns the texts for the two listed seats into checked names and small ids. Unknown or overlong
// skin and outfit texts become 0 and an unknown rifle the default, so a room that knows more items
// than this client still gives values it can show.
void on_roster(RoomClient& client, const Roster& roster, const Instant& now) {
  client.last_heard = now;
  for (std::size_t s = 0; s < 2; ++s) {
    client.roster_names[s] = registry::checked_name(roster.names[s]);
    std::uint8_t skin = 0;
    if (roster.drone_skins[s].size() <= ROSTER_TEXT_LIMIT) {
      const std::uint8_t parsed = cargo::parse_drone_skin(roster.drone_skins[s]);
      if (parsed != cargo::NO_DRONE_SKIN) skin = parsed;
    }
    client.roster_drone_skins[s] = skin;
    std::uint8_t outfit = 0;
    if (roster.outfits[s].size() <= ROSTER_TEXT_LIMIT) {
      if (const auto parsed = actors::outfit::parse_outfit(roster.outfits[s])) outfit = static_cast<std::uint8_t>(*parsed);
    }
    client.roster_outfits[s] = outfit;
    client.roster_decals[s] = decals::parse_roster_name(roster.decals[s]);
    client.roster_rifles[s] = parse_rifle(roster.rifles[s]).value_or(DEFAULT_RIFLE);
  }
}

// Worked out for each Hello rather than stored, because the cookie is part of it and a Challenge
// can replace the cookie.
std::optional<std::string> client_spectator_key(const RoomClient& client) {
  return spectator_key(client.spectator_secret, client.cookie);
}

}  // namespace

// Resolves the address, opens a non-blocking socket and fills in the identity, but sends nothing:
// the first Hello leaves with the first poll. Until then the caller can still set join options
// such as the party or the requested seat. Failures come back as a NetError.
NetResult<RoomClient> connect(std::string_view address, std::uint8_t drone_skin, std::string name, std::string secret,
                              std::string ticket, std::string map_pick, std::string spectator_secret, bool spectator) {
  auto resolved = resolve(address);
  if (!ok(resolved)) return std::get<NetError>(std::move(resolved));
  const auto& addresses = std::get<0>(resolved);
  if (addresses.empty()) return NetError{std::make_error_code(std::errc::invalid_argument), std::string(NO_ADDRESS)};
  // The first IPv4 address wins; without one, the first address of any family is used.
  const auto v4 = std::find_if(addresses.begin(), addresses.end(), [](const Address& a) { return a.is_ipv4(); });
  const Address chosen = v4 != addresses.end() ? *v4 : addresses.front();
  // Bound to the chosen address's own family: an IPv4 socket cannot reach an IPv6-only room.
  auto socket = open_udp_any(chosen.family());
  if (!ok(socket)) return std::get<NetError>(std::move(socket));
  if (const std::error_code error = set_non_blocking(std::get<0>(socket))) return NetError{error, {}};
  RoomClient client;
  client.socket = std::get<0>(std::move(socket));
  client.room = chosen;
  client.status = "connecting";
  const Instant now = monotonic_now();
  // Makes the first Hello due at once and starts the silence count here, so a room that never
  // answers is reported after 10 seconds.
  client.next_hello = client.last_heard = client.last_sent = now;
  client.name = std::move(name);
  client.secret = std::move(secret);
  client.ticket = std::move(ticket);
  client.map_pick = std::move(map_pick);
  client.spectator_secret = std::move(spectator_secret);
  client.spectator = spectator;
  client.drone_skin = drone_skin;
  return client;
}

NetResult<RoomClient> connect_default(std::string_view address, std::uint8_t drone_skin, std::string name,
                                      std::string secret) {
  return connect(address, drone_skin, std::move(name), std::move(secret), {}, {}, {}, false);
}

RoomClient with_party(RoomClient client, std::string_view code) {
  client.party = lobby::normalize_code(code);
  return client;
}

// Copies the start order into the Hello fields; without an entry the client comes back unchanged.
RoomClient set_lobby_seat(RoomClient client, const std::optional<LobbyEntry>& entry) {
  if (!entry) return client;
  client.lobby_code = lobby::normalize_code(entry->code);
  // Limited while still 64 bits wide: a size of 258 becomes 4, where narrowing first would wrap it
  // to 2.
  client.lobby_size = static_cast<std::uint8_t>(std::min(entry->size, LOBBY_SIZE_LIMIT));
  client.lobby_seats = entry->seats & LOBBY_SEAT_BITS;
  client.lobby_until = entry->until;
  client.lobby_pass = entry->pass;
  return client;
}

// Builds the Hello afresh from the current fields, so a changed option or cookie shows up in the
// next one without further work.
std::string hello_text(const RoomClient& client) {
  Value hello = Value::object();
  hello.set("kind", Value::string("Hello"));
  hello.set("protocol", Value::unsigned_integer(PROTOCOL));
  hello.set("supports_maps", Value::boolean(true));
  hello.set("supports_human_drone", Value::boolean(true));
  hello.set("require_human_drone", Value::boolean(client.require_human_drone));
  hello.set("seat", client.requested_seat ? Value::unsigned_integer(*client.requested_seat) : Value());
  hello.set("party", Value::string(client.party));
  // The remainder keeps an id past the end inside the name table; with 5 names, id 7 would pick
  // entry 2.
  hello.set("drone_skin", Value::string(std::string(cargo::DRONE_SKIN_NAMES[client.drone_skin % cargo::DRONE_SKIN_COUNT])));
  hello.set("outfit", Value::string(std::string(actors::outfit::OUTFIT_NAMES[client.outfit % actors::outfit::OUTFIT_COUNT])));
  hello.set("rifle", Value::string(std::string(rifle_slug(client.rifle))));
  hello.set("name", Value::string(client.name));
  hello.set("ticket", Value::string(client.ticket));
  hello.set("map_pick", Value::string(client.map_pick));
  hello.set("cookie", Value::string(client.cookie));
  hello.set("session", Value::string(client.session.value_or("")));
  hello.set("qv", Value::unsigned_integer(1));
  hello.set("pass", Value::string(client.pass));
  hello.set("client", Value::string(std::string(CLIENT_VERSION)));
  if (client.decal && *client.decal < decals::DECAL_COUNT) hello.set("decal", Value::string(std::string(decals::slug(*client.decal))));
  if (!client.lobby_code.empty()) {
    hello.set("lobby", Value::string(client.lobby_code));
    hello.set("lobby_size", Value::unsigned_integer(client.lobby_size));
    if (client.lobby_seats != 0) hello.set("lobby_seats", Value::unsigned_integer(client.lobby_seats));
    if (!client.lobby_pass.empty()) {
      hello.set("lobby_until", Value::unsigned_integer(client.lobby_until));
      hello.set("lobby_pass", Value::string(client.lobby_pass));
    }
  }
  // Spectators send a key instead of a login proof. A player's proof needs the cookie, so the
  // first Hello goes without it and the one after the Challenge carries it.
  if (client.spectator) {
    if (const auto key = client_spectator_key(client)) hello.set("spectator_key", Value::string(*key));
  } else if (const auto proof = client.cookie.empty() ? std::nullopt : registry::login_proof(client.secret, client.cookie)) {
    hello.set("proof", Value::string(*proof));
    // The claim is left out once the room has welcomed the client under this very name, letter
    // case aside.
    if (client.claim && !same_name_ignoring_case(client.welcomed_name, client.name)) {
      if (const auto claim = registry::secret_claim(client.secret)) hello.set("claim", Value::string(*claim));
    }
  }
  return wire::write_document(hello);
}

void send_hello(RoomClient& client) {
  // Without a cookie the Hello is filled to the Challenge's size, so the room answers it without waiting
  // on the budget it keeps for shorter, possibly spoofed, Hellos.
  std::string text = hello_text(client);
  if (client.cookie.empty()) text = fill_hello(std::move(text));
  send_text(client.socket, client.room, text);
  client.next_hello = add_seconds(monotonic_now(), HELLO_PERIOD_SECONDS);
}

// Clearing the flag lets a claim_needed for the new name be answered again. The Hello is sent here
// because a seated client with a session sends no timed ones, so the change would otherwise never
// reach the room.
void rename(RoomClient& client, std::string name, std::string secret) {
  client.name = std::move(name);
  client.secret = std::move(secret);
  client.claim = false;
  send_hello(client);
}

// Does nothing without a session. The echo is the newest snapshot tick taken, or 0 before the
// first, written into the caller's packet before it is normalized. A packet that fails normalizing
// or encoding is dropped without touching the status.
void send_input(RoomClient& client, InputPacket& packet) {
  if (!client.session) return;
  packet.echo = client.last_tick.value_or(0);
  if (!normalize_input(packet)) return;
  const auto text = encode_datagram(Input{*client.session, packet});
  if (!text) return;
  if (send_text(client.socket, client.room, *text)) {
    client.last_sent = monotonic_now();
  } else {
    client.status = "send error";
  }
}

void send_pilot_input(RoomClient& client, PilotPacket& packet) {
  if (!client.session) return;
  if (!normalize_pilot(packet)) return;
  const auto text = encode_datagram(PilotInput{*client.session, packet});
  if (!text) return;
  if (send_text(client.socket, client.room, *text)) {
    client.last_sent = monotonic_now();
  } else {
    client.status = "send error";
  }
}

void send_ready(RoomClient& client) {
  if (client.session) send_message(client.socket, client.room, Ready{*client.session});
}

// True means a session was held and the pick was handed to the socket, not that the room got or
// accepted it.
bool send_map_pick(RoomClient& client, MapId map) {
  if (!client.session) return false;
  send_message(client.socket, client.room, MapPick{*client.session, std::string(maps::slug(map))});
  return true;
}

// 0 means Kick; any other value means Lock.
void send_sc_action(RoomClient& client, std::uint8_t action) {
  if (!client.session) return;
  send_message(client.socket, client.room,
               SeatControl{*client.session, action == 0 ? wire::SeatAction::Kick : wire::SeatAction::Lock});
}

// The line is normalized before the empty check, so text with nothing left after normalizing is
// refused as well.
bool send_chat(RoomClient& client, std::string_view text) {
  std::string line = normalize_chat(text);
  if (!client.session || line.empty()) return false;
  send_message(client.socket, client.room, Chat{*client.session, std::move(line)});
  return true;
}

std::array<std::string, 2> roster_names(const RoomClient& client) { return client.roster_names; }

RoomClient::~RoomClient() {
  // A moved-from optional still counts as engaged, so the session check alone would not silence a
  // client that was moved away, as with_party does; the socket must be valid too.
  if (session && socket.valid()) send_message(socket, room, Goodbye{*session});
}

void leave(RoomClient& client) {
  if (client.session) send_message(client.socket, client.room, Goodbye{*client.session});
  // Cleared so that the destructor does not say Goodbye a second time.
  client.session.reset();
  client.socket = UdpSocket();
}

void handle_room_message(RoomClient& client, const WireMessage& message, const Instant& now,
                         std::optional<PolledSnapshot>& result) {
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, Challenge>) {
          // A repeated Challenge with the cookie already held is ignored. Answering it would send
          // one Hello per copy; a new cookie is answered at once, without waiting for next_hello.
          if (m.cookie.empty() || m.cookie == client.cookie) return;
          client.last_heard = now;
          client.cookie = m.cookie;
          send_hello(client);
        } else if constexpr (std::is_same_v<T, Welcome>) {
          on_welcome(client, m, now);
        } else if constexpr (std::is_same_v<T, Snapshot>) {
          on_snapshot(client, m, now, result);
        } else if constexpr (std::is_same_v<T, Goodbye>) {
          // A Goodbye for another token, for instance a late one from an earlier session, must not
          // end the current one.
          if (!client.session || *client.session != m.token) return;
          client.last_heard = now;
          drop_session(client);
          client.status = "room_reset";
          client.next_hello = add_seconds(now, BACK_OFF_SECONDS);
        } else if constexpr (std::is_same_v<T, Error>) {
          on_error(client, m, now);
        } else if constexpr (std::is_same_v<T, ChatLine>) {
          // Lines from ids outside the playing seats are dropped. Those kept queue up to 32; when
          // a 33rd arrives the oldest goes.
          if (m.from >= player_seats(client)) return;
          client.last_heard = now;
          std::string line = normalize_received_chat(m.text);
          if (line.empty()) return;
          client.chat_lines.emplace_back(m.from, std::move(line));
          while (client.chat_lines.size() > CHAT_QUEUE_LIMIT) client.chat_lines.pop_front();
        } else if constexpr (std::is_same_v<T, Roster>) {
          on_roster(client, m, now);
        } else if constexpr (std::is_same_v<T, Advance>) {
          client.last_heard = now;
          client.advance = AdvanceNote{m.outcome, m.ticket, m.tier, m.floor_full, m.promote_at};
        }
      },
      message);
}

std::optional<PolledSnapshot> poll_client_at(RoomClient& client, const Instant& now) {
  // The status check lets this run once per silence. Without it each later poll would make a Hello
  // due again and send one, instead of one every half second.
  if (seconds_between(client.last_heard, now) > SILENCE_SECONDS && client.status != "disconnected") {
    drop_session(client);
    client.status = "disconnected";
    client.next_hello = now;
  }
  // A player with a session stops sending Hellos; a spectator keeps sending them, as it has no
  // input to send.
  if ((!client.session || client.spectator) && !before(now, client.next_hello)) send_hello(client);
  std::optional<PolledSnapshot> result;
  static thread_local std::array<char, RECEIVE_BUFFER_BYTES> buffer;
  buffer.fill(0);
  while (const auto got = receive(client.socket, buffer)) {
    // Datagrams from other addresses are skipped, and so is one that fills the whole buffer, since
    // it may have been cut short.
    if (!(got->from == client.room) || got->length >= RECEIVE_BUFFER_BYTES) continue;
    auto message = read_wire_message(std::string_view(buffer.data(), got->length));
    if (!message) continue;
    handle_room_message(client, *message, now, result);
  }
  return result;
}

std::optional<PolledSnapshot> poll_client(RoomClient& client) { return poll_client_at(client, monotonic_now()); }

}  // namespace network
