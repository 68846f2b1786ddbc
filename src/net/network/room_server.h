#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "proto/lobby/hold.h"
#include "net/network/channel.h"
#include "net/network/strikes.h"
#include "net/network/cookies.h"
#include "net/network/sources.h"
#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "net/network/transport.h"
#include "net/queue/key.h"
#include "net/queue/pass.h"
#include "net/registry/operations.h"

// The duel, payload and two-against-two room server: its socket, the clients it knows, the per-seat
// ladder records, the rate-limit buckets, block lists and secrets. Owned and touched only by its room
// loop; the registry-auth worker is reached through two channels.
namespace network {

// 0 duel ladder, 1 payload ladder, 2 two-against-two ladder, 3 unranked two-seat, 5 unranked four-seat.
using RoomKind = std::uint8_t;
inline constexpr RoomKind KIND_DUEL = 0;
inline constexpr RoomKind KIND_PAYLOAD = 1;
inline constexpr RoomKind KIND_2V2 = 2;
inline constexpr RoomKind KIND_UNRANKED = 3;
inline constexpr RoomKind KIND_UNRANKED_FOUR = 5;

inline constexpr std::uint8_t NO_MAP_PICK = 255;
inline constexpr std::string_view CLIENT_VERSION = "0.7.12";

struct Identity {
  std::string name;
  std::uint64_t pass_until = 0;
  std::optional<Standing> standing;
  std::int32_t points = 0;
  std::uint8_t rung = 0;
};

// 0 "name_taken", 1 "bad_secret", 2 "claim_needed".
enum class Warning : std::uint8_t { NameTaken = 0, BadSecret = 1, ClaimNeeded = 2 };
std::string_view warning_code(Warning warning);

struct Guest {};
struct Named {
  Identity identity;
  std::optional<Warning> warning;
};
struct Verifying {
  Identity shown;
  Instant started{};
  std::uint64_t request = 0;
};
using Account = std::variant<Guest, Named, Verifying>;

struct RoomPeer {
  Address addr;
  std::string token;
  std::uint64_t seat = 0;
  bool spectator = false;
  bool confirmed = false;
  Account account = Guest{};
  std::string party;
  std::string lobby;
  std::uint8_t lobby_size = 0;
  std::uint8_t lobby_seats = 0;
  std::uint64_t lobby_until = 0;
  std::string ticket;
  std::string pass_name;
  std::uint8_t drone_skin = 0;
  std::uint8_t outfit = 0;
  std::uint8_t rifle = 2;
  std::optional<std::uint16_t> decal;
  std::uint8_t map_pick = NO_MAP_PICK;
  Instant joined_at{};
  Instant heard_at{};
  TokenBucket messages;
  TokenBucket chat;
  std::optional<std::uint64_t> last_seq;
  InputPacket last_input;
  PilotPacket last_pilot;
};

struct AdvanceRecord {
  std::string outcome;
  std::string ticket;
  std::uint8_t tier = 0;
  std::uint8_t floor_full = 0;
  std::uint8_t promote_at = 0;
};

struct RosterOverride {
  std::array<std::string, 2> names;
  std::array<std::uint8_t, 2> drone_skins{};
  std::array<std::uint8_t, 2> outfits{};
};

// What a registry check is about: the pyramid slug, the room's port, its floor rules and the tier.
struct RoomRef {
  std::string mode;
  std::string room;
  bool upper_floor = false;
  bool rejoin = false;
  std::uint8_t tier = 0;
};

// A registry check is answered within this time or given up as failed (the pump's deadline); the
// worker does not send a request that waited longer.
inline constexpr double REGISTRY_CHECK_SECONDS = 1.5;
// Checks waiting for the worker; a Hello that finds the queue full is answered as a time-out would be.
inline constexpr std::size_t REGISTRY_QUEUE = 16;
// Between two checks for one client address; one check at a time per address.
inline constexpr double REGISTRY_CHECK_COOLDOWN_SECONDS = 3.0;

struct AuthRequest {
  std::uint64_t id = 0;
  Address source;
  Instant queued{};
  std::string name;
  std::string proof;
  std::string cookie;
  std::optional<std::string> claim;
  std::string ticket;
  bool carries_ticket = false;
  RoomRef room;
};

struct AuthVerdict {
  std::uint64_t id = 0;
  Address source;
  registry::VerifyOutcome outcome;
};

// The last registry check started for a client address; `open` until the worker answered it.
struct CheckMark {
  Instant started{};
  std::optional<std::uint64_t> open;
};

// Both ends of the registry-auth worker; dropping it closes both channels, which ends the worker.
struct RegistryAuth {
  std::shared_ptr<Channel<AuthRequest>> requests;
  std::shared_ptr<Channel<AuthVerdict>> verdicts;
  ~RegistryAuth();
  RegistryAuth() = default;
  RegistryAuth(RegistryAuth&&) = default;
  RegistryAuth& operator=(RegistryAuth&&) = default;
};
// The two channels of a registry-auth worker, the requests bounded by REGISTRY_QUEUE.
RegistryAuth registry_channels();

struct RoomServer {
  UdpSocket socket;
  RoomKind kind = KIND_UNRANKED;
  std::uint8_t floor = 0;
  std::uint8_t room_no = 0;
  std::uint8_t tier = 1;
  MapId map = MapId::Courtyard;
  bool ladder = false;
  bool upper_floor = false;
  bool four_seat = false;
  std::uint8_t queue_rule = 0;
  std::array<bool, 2> pilot_locked{};
  std::vector<RoomPeer> peers;
  std::array<std::optional<AdvanceRecord>, 4> seat_advance;
  std::optional<RosterOverride> roster_override;
  std::string king_name;
  std::uint32_t king_streak = 0;
  std::array<std::string, 4> departed_names;
  std::optional<std::uint64_t> snapshot_tick;
  std::array<std::optional<std::pair<std::uint64_t, std::uint64_t>>, 2> echo_ahead;
  std::array<std::optional<Address>, 2> seat_addr;
  std::array<std::optional<Instant>, 2> pilot_cooldown;
  std::string boot_id;
  std::unordered_set<std::string> spent_passes;
  std::unordered_map<Address, Instant, AddressHash> pass_hints;
  std::unordered_map<Address, Instant, AddressHash> blocked;
  // "seat_unavailable" answers per source: a party code guesser is silenced for a minute.
  StrikeTable seat_guesses;
  // Seats and joins per source; its refusals' log lines wait in `notices` for the room loop.
  SourceGate sources;
  std::vector<std::string> notices;
  std::optional<RegistryAuth> registry_auth;
  std::unordered_map<Address, CheckMark, AddressHash> check_marks;
  std::optional<std::string> spectator_secret;
  std::optional<lobby::SecretKey> lobby_key;
  std::optional<queue::Key> queue_key;
  CookieKey cookie_key{};
  TokenBucket status;
  TokenBucket challenge;
  Tally challenge_withheld;  // answers the challenge bucket withheld, said in `notices` once a minute
  std::uint8_t floor_full = 0;
  std::uint8_t promote_at = 0;
};

// Kind (low byte), floor (next byte), room number (third byte).
using KindConfig = std::uint32_t;
inline KindConfig kind_config(RoomKind kind, std::uint8_t floor, std::uint8_t room) {
  return static_cast<KindConfig>(kind) | static_cast<KindConfig>(floor) << 8 | static_cast<KindConfig>(room) << 16;
}

inline constexpr std::string_view HUNT_OFFLINE = "Virezuv Edera Hunt is offline; no Hunt server is integrated";

NetResult<RoomServer> new_room(UdpSocket socket, MapId map, KindConfig config);
NetResult<RoomServer> bind_duel_room(std::string_view address, MapId map, KindConfig config);
NetResult<RoomServer> bind_2v2_room(std::string_view address, MapId map);

// The settings new_room reads from the environment, for rooms built in tests.
struct RoomEnvironment {
  std::optional<std::string> spectator_secret;
  std::optional<std::string> queue_secret;
  std::optional<std::string> queue_required;
  std::optional<std::string> lobby_secret;
  std::optional<registry::Registry> registry;
  std::optional<std::string> seats_per_source;
  static RoomEnvironment from_env();
};
NetResult<RoomServer> new_room_with(UdpSocket socket, MapId map, KindConfig config, RoomEnvironment environment);

// Four-seat rooms seat two snipers and two pilots.
bool is_four_seat(const RoomServer& room);
std::uint64_t seat_count(const RoomServer& room);
// Kinds 2 and 5 run the pilot rules on seats 2 and 3.
bool pilot_kind(const RoomServer& room);
bool claimed(const RoomPeer& peer);

std::size_t count_duel_seats(const RoomServer& room);
std::size_t count_players(const RoomServer& room);
std::size_t count_lower_seats(const RoomServer& room);
std::uint8_t seated_count(const RoomServer& room);
bool seat_occupied(const RoomServer& room, std::uint64_t seat);
bool seats_share_address(const RoomServer& room);
bool seats_share_name(const RoomServer& room);
struct LonePlayer {
  std::string name;
  std::uint64_t seat = 0;
  std::string ticket;
};
std::optional<LonePlayer> lone_player(const RoomServer& room);
std::array<std::string, 2> duel_seat_names(const RoomServer& room);
std::array<std::string, 4> seat_names_2v2(const RoomServer& room);
Identity peer_identity(const RoomPeer& peer);
bool name_in_room(const RoomServer& room, std::size_t index, std::string_view name);
std::optional<std::uint64_t> free_spectator_seat(const RoomServer& room);
std::optional<MapId> ladder_map_pick(RoomKind kind, std::uint8_t floor, std::string_view map);
RoomRef registry_room_ref(const RoomServer& room, bool rejoin);
const RoomPeer* earliest_hold(const std::vector<RoomPeer>& peers, std::uint64_t unix_now, bool upper_floor);
std::uint16_t local_port(const RoomServer& room);
// The room's pyramid slug for passes and registry checks ("duel" off the ladder).
std::string_view room_slug(const RoomServer& room);

// Cookies and spectator keys of this room.
bool check_room_cookie(const RoomServer& room, std::string_view cookie, const Address& peer);
// Every answer to a sender whose address is not yet proven by a cookie (the Challenge, and refusals
// ahead of the cookie check) needs a datagram of at least 24 bytes and, when the answer is longer than
// that datagram, a token of the room-wide challenge bucket, so a spoofed source cannot turn the room into
// a reflector. False: stay silent.
bool take_unverified_answer(RoomServer& room, std::size_t datagram_length, std::size_t answer_length,
                            const Instant& now);
void send_challenge(RoomServer& room, const Address& peer, std::size_t datagram_length, const Instant& now);
bool check_spectator_key(const RoomServer& room, std::string_view key, std::string_view cookie);

// Events of one pump call, each naming a seat 0-3.
struct PilotControls {
  std::array<float, 3> movement{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  std::uint8_t order = 255;
  std::uint8_t second = 0;
  std::uint8_t control_mode = 1;
  std::array<std::uint8_t, 4> buttons{};  // rk, nt, em, mk
};
struct SeatEvent {
  enum class Kind : std::uint8_t { Joined, PilotJoined, Left, PilotLeft, Input, PilotInput, Ready, MapPick };
  Kind kind = Kind::Joined;
  std::uint64_t seat = 0;
  InputPacket input{};
  PilotControls pilot{};
  MapId map = MapId::Courtyard;
};

// Admission checks.
struct Continue {};
struct Refuse {
  std::string code;  // empty: dropped without an answer
};
using AdmitResult = std::variant<Continue, Refuse, queue::QueuePass>;
AdmitResult admit_hello(RoomServer& room, const Address& sender, std::uint8_t qv, std::string_view pass,
                        std::string_view name, const Instant& now);
bool check_hold_pass(const RoomServer& room, std::string_view code, std::uint8_t size, std::uint8_t seats,
                     std::uint64_t until, std::string_view pass);
std::variant<std::uint64_t, std::string> choose_seat(const RoomServer& room, std::optional<std::uint64_t> requested,
                                                     std::string_view party);
std::variant<std::uint64_t, std::string> choose_seat_with_fallback(const RoomServer& room,
                                                                   std::optional<std::uint64_t> requested,
                                                                   std::string_view party, bool fallback);
std::optional<std::string> check_seat_rules(const RoomServer& room, std::uint64_t seat, const Address& sender,
                                            std::string_view party, bool has_pass, const Instant& now);
std::optional<SeatEvent> check_ticket(RoomServer& room, std::size_t index, const registry::VerifyOutcome& verdict);
std::optional<std::string> check_lobby_hold(const RoomServer& room, std::string_view lobby, std::uint64_t seat);

// Seat operations and room messages.
void send_welcome(const RoomServer& room, const Address& address, std::uint64_t seat, std::string_view token,
                  const Identity& identity);
void welcome_peer(const RoomServer& room, const RoomPeer& peer, const Identity& identity);
bool resend_welcome(const RoomServer& room, std::uint64_t seat);
std::optional<SeatEvent> refuse_seat(RoomServer& room, std::size_t index, std::string_view code);
std::optional<SeatEvent> kick_seat(RoomServer& room, std::uint64_t seat, std::string_view code);
bool remove_client(RoomServer& room, std::uint64_t seat);
std::array<bool, 4> release_all_seats(RoomServer& room);
int kick_by_name(RoomServer& room, std::uint64_t seat, std::string_view name, std::string_view ticket);
void clear_advances(RoomServer& room);
void set_seat_advance(RoomServer& room, std::uint64_t seat, AdvanceRecord record);
std::string advance_ticket(const RoomServer& room, std::uint64_t seat);
void send_advances(const RoomServer& room);
void set_roster_override(RoomServer& room, std::optional<RosterOverride> roster);
void set_king(RoomServer& room, std::string_view name, std::uint32_t streak);
Roster build_roster(const RoomServer& room);
void broadcast_roster(const RoomServer& room);

// Why a peer leaves the list; decides the pilot cooldown rule.
enum class Removal : std::uint8_t { Silence, Goodbye, Refusal };
std::optional<SeatEvent> remove_peer(RoomServer& room, std::size_t index, Removal why, const Instant& now);

// The receive side: one call per loop turn.
std::vector<SeatEvent> pump_server(RoomServer& room);
// The log lines the pump left since the last call, oldest first.
std::vector<std::string> take_notices(RoomServer& room);
// One datagram handled as the pump handles it, for fuzzing and benchmarks (no verdicts, no sweep).
std::vector<SeatEvent> pump_datagram(RoomServer& room, std::string_view datagram, const Address& from);
const RoomPeer* find_peer(const std::vector<RoomPeer>& peers, const Address& address);

// Snapshots.
wire::Value snapshot_payload(const SimWire& wire, std::array<std::uint64_t, 2> ack, std::uint64_t players);
void set_ai_flag(wire::Value& payload, std::uint8_t value);
std::optional<std::string> snapshot_message(std::string_view token, std::uint64_t tick, std::string_view payload);
struct SnapshotShared {
  std::array<std::uint64_t, 2> ack{};
  std::uint64_t players = 2;
  std::uint8_t ai = 0;
};
void broadcast_snapshots(RoomServer& room, std::uint64_t tick, const wire::Value& common,
                         const std::array<std::optional<SimWire>, 2>& seat_wires, const SnapshotShared& shared);
struct SnapshotShared2v2 {
  std::array<std::uint64_t, 4> ack{};
  std::uint64_t players = 4;
  std::uint8_t ai = 0;
};
void broadcast_snapshots_2v2(RoomServer& room, std::uint64_t tick, const wire::Value& common,
                             const std::array<std::optional<SimWire>, 2>& first,
                             const std::array<std::optional<SimWire>, 2>& second, const SnapshotShared2v2& shared);

}  // namespace network
