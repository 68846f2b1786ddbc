#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/maps/catalogue.h"
#include "proto/network/input_wire.h"
#include "proto/wire/enums.h"
#include "proto/wire/result.h"
#include "proto/wire/value.h"

// The game protocol: one kind-tagged JSON message ("kind") per datagram between a client and a duel,
// payload, two-against-two or ladder room. Member names follow the wire keys; comments give what a
// missing key reads as and when the writer leaves a key out.
namespace network {

// The protocol number this build speaks.
inline constexpr std::uint16_t PROTOCOL = 7;

// A joiner's request for a seat or a spectator's place. Only "protocol" is required.
struct Hello {
  std::uint16_t protocol = 0;
  bool supports_human_drone = false;
  std::optional<std::uint64_t> seat;  // null: the room chooses; 4 and 5 ask for the pilot seats 2 and 3
  std::string party;
  bool require_human_drone = false;
  bool supports_maps = false;
  std::string drone_skin;
  std::string outfit;
  std::string decal;
  std::string rifle;
  std::string name;
  std::string proof;
  std::string claim;
  std::string ticket;
  std::string map_pick;
  std::string spectator_key;
  std::string cookie;
  std::string session;
  std::uint8_t qv = 0;
  std::string pass;
  std::string client;             // left out when empty
  bool rejoin = false;            // left out when false
  std::string lobby;              // left out when empty (and the four below when 0 or empty)
  std::uint8_t lobby_size = 0;
  std::uint8_t lobby_seats = 0;
  std::uint64_t lobby_until = 0;
  std::string lobby_pass;
};

struct Challenge {
  std::string cookie;  // required
};

// A player's ladder points and rung.
struct Standing {
  std::uint32_t points = 0;  // required
  std::uint8_t rung = 0;     // required
};

struct Welcome {
  bool human_drone = false;  // left out when false
  std::uint64_t id = 0;      // required: the seat given
  std::string token;         // required
  MapId map = MapId::Courtyard;
  std::string name;
  std::uint32_t points = 0;
  std::uint8_t rung = 0;
  std::uint64_t pass_until = 0;
  std::optional<Standing> standing;  // left out when none
};

struct Input {
  std::string token;
  InputPacket packet;
};

struct PilotInput {
  std::string token;
  PilotPacket packet;
};

// Tag word "sc".
struct SeatControl {
  std::string token;
  wire::SeatAction action = wire::SeatAction::Kick;
};

struct Snapshot {
  std::string token;
  std::uint64_t tick = 0;
  // Any JSON value; as rooms send it, a SnapshotPayload document (a RoomState from a deathmatch or hunt room).
  wire::Value snapshot;
};

struct Goodbye {
  std::string token;
};

struct Ready {
  std::string token;
};

// "map" is plain text: the room matches it against the slugs itself.
struct MapPick {
  std::string token;
  std::string map;
};

struct Error {
  std::string code;
};

struct Chat {
  std::string token;
  std::string text;
};

struct ChatLine {
  std::uint64_t from = 0;
  std::string text;
};

// Names and cosmetics of seats 0 and 1; "decals" is left out when both are empty.
struct Roster {
  std::array<std::string, 2> names;
  std::array<std::string, 2> drone_skins;
  std::array<std::string, 2> outfits;
  std::array<std::string, 2> decals;
  std::array<std::string, 2> rifles;
};

struct Status {
  std::uint64_t nonce = 0;
  std::string pad;
};

struct StatusReply {
  std::uint64_t nonce = 0;
  std::uint16_t protocol = 0;
  std::uint64_t players = 0;
  std::uint64_t capacity = 0;
  MapId map = MapId::Courtyard;  // required
  std::uint8_t tier = 0;
  std::string king;
  std::uint32_t streak = 0;
  std::string mode;              // left out when empty, and the four below when 0
  std::uint8_t promote_at = 0;
  std::uint8_t floor_full = 0;
  std::uint8_t pilots = 0;
  std::uint8_t pilot_cap = 0;
};

struct Advance {
  std::string outcome;
  std::uint8_t tier = 0;
  std::string ticket;
  std::uint8_t floor_full = 0;  // left out when 0
  std::uint8_t promote_at = 0;  // left out when 0
};

struct Notice {
  std::string text;
};

using WireMessage = std::variant<Hello, Challenge, Welcome, Input, PilotInput, SeatControl, Snapshot, Goodbye, Ready,
                                 MapPick, Error, Chat, ChatLine, Roster, Status, StatusReply, Advance, Notice>;

// The message's compact text: "kind" first, then its fields in declaration order.
std::string write_wire_message(const WireMessage& message);

// The message as a document tree (keys in ascending byte order once written); the client assembles its
// Hello this way and may drop keys before writing it with wire::write_document.
wire::Value wire_message_to_document(const WireMessage& message);

// The client's reader: one datagram, a key given twice refused.
wire::Result<WireMessage> read_wire_message(std::string_view datagram);

// The room's reader: the datagram already parsed with wire::parse_document (a repeated key keeps its
// last value).
wire::Result<WireMessage> read_wire_message(const wire::Value& document);

// A Snapshot message with an already written payload spliced in unchanged: the same bytes as
// write_wire_message gives for that payload's tree.
std::string write_snapshot_message(std::string_view token, std::uint64_t tick, std::string_view payload_text);

// Status queries travel padded to this length; rooms ignore shorter ones.
inline constexpr std::size_t STATUS_DATAGRAM_BYTES = 256;

// A Status datagram with "pad" spaces making it STATUS_DATAGRAM_BYTES long.
std::string write_status_query(std::uint64_t nonce);

// Chat lines hold at most this many characters (Unicode scalar values).
inline constexpr std::size_t CHAT_CHARACTERS = 120;

// A chat text as it is sent, relayed and kept: words split at Unicode white space and joined by one
// space, cut to CHAT_CHARACTERS characters, white space at the end removed. Empty means no line.
std::string normalize_chat(std::string_view text);
// A chat line as the client takes it in from a room: control characters dropped, as typing drops them
// (those that are white space still part words), then normalised like a sent line.
std::string normalize_received_chat(std::string_view text);

}  // namespace network
