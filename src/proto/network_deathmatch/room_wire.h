#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/maps/catalogue.h"
#include "proto/network/snapshot_wire.h"
#include "proto/wire/enums.h"
#include "proto/wire/result.h"
#include "proto/wire/value.h"

// The state of a deathmatch or hunt room as one player receives it in a Snapshot message:
// {"ack":…,"dm":{…},"hunt":{…}}. Like the match records, these travel as document trees, their keys
// in ascending byte order; "fixed" fields hold floats sent as rounded integers of the named scale.
namespace network_deathmatch {

// A seat the room sends this player.
struct SeatWire {
  std::uint8_t seat = 0;               // "s"  0..31
  float spawn_shield = 0.0f;           // "sh" fixed milli: spawn protection left
  float respawn = 0.0f;                // "rw" fixed milli: time until respawn
  network::FighterWire fighter;        // "fi"
  std::optional<std::uint8_t> killer;  // "kb" seat of the last killer
};

// One kill of the feed.
struct FragWire {
  std::uint64_t tick = 0;   // "t"
  std::uint8_t killer = 0;  // "k"
  std::uint8_t victim = 0;  // "v"
  bool head = false;        // "h"
  bool knife = false;       // "kn"
};

// One scoreboard row; counters stop at 65535.
struct BoardRow {
  std::uint8_t seat = 0;         // "s"
  std::uint16_t frags = 0;       // "f"
  std::uint16_t deaths = 0;      // "d"
  std::uint64_t last_kill = 0;   // "lt" room step of the latest kill
  std::uint16_t shots = 0;       // "sf"
  std::uint16_t hits = 0;        // "hi"
  std::uint16_t headshots = 0;   // "hd"
  std::uint16_t best_streak = 0; // "bs"
  std::string name;              // "n"
};

// The deathmatch part that both rooms send.
struct DmWire {
  MapId map = MapId::Courtyard;                   // "mp" required
  wire::Phase phase = wire::Phase::Warmup;        // "ph"
  std::uint64_t tick = 0;                         // "t"
  float clock = 0.0f;                             // "tm" fixed milli: time left in the phase
  float elapsed = 0.0f;                           // "el" fixed milli
  std::vector<SeatWire> seats;                    // "pl" in seat order
  std::vector<FragWire> feed;                     // "fd" oldest first
  std::optional<std::vector<BoardRow>> board;     // "bd" sent after a change and every 48th step
  std::vector<network::KnifeWire> knives;         // "kn"
  std::vector<network::KnifeMarkWire> knife_marks;  // "km"
};

// The receiving hunter's own state.
struct HuntMe {
  std::uint16_t carrying = 0;  // "c"
  std::uint32_t banked = 0;    // "b"
  float looting = 0.0f;        // "l" fixed milli, a share 0..1 clamped
  float extracting = 0.0f;     // "x" fixed milli, a share 0..1 clamped
};

// One creature. Its kind travels as its index; a client takes any number but 1 as a Strider.
struct MonsterWire {
  std::uint8_t kind = 0;       // "k" index of wire::MonsterKind
  std::uint8_t clip = 0;       // "c"
  float clip_time = 0.0f;      // "t" fixed milli, u32: negative written as 0
  network::Point position{};   // "p" fixed hundredths of a metre
  float heading = 0.0f;        // "y" fixed milli, wrapped into [-π, π) first
  float health = 0.0f;         // "h" fixed milli, a share 0..1 clamped
  bool dying = false;          // "d" the clip playing is the kind's "death"
};

struct TrophyWire {
  std::uint32_t id = 0;        // "i"
  network::Point position{};   // "p" fixed hundredths of a metre
  std::uint16_t amount = 0;    // "v"
};

struct HuntBoardRow {
  std::uint8_t seat = 0;      // "s" 0..7
  std::uint32_t banked = 0;   // "b"
  std::uint16_t carried = 0;  // "c"
  std::uint16_t kills = 0;    // "m"
};

// Lines of the hunt feed, tagged by "k": "mk", "hk" and "bk".
struct MonsterKilledHunter {
  wire::MonsterKind monster = wire::MonsterKind::Strider;  // "m"
  std::uint64_t victim = 0;                                // "v"
};
struct HunterKilledMonster {
  wire::MonsterKind monster = wire::MonsterKind::Strider;  // "m"
  std::uint64_t hunter = 0;                                // "h"
};
struct Banked {
  std::uint64_t seat = 0;     // "s"
  std::uint16_t amount = 0;   // "a"
};
using HuntLine = std::variant<MonsterKilledHunter, HunterKilledMonster, Banked>;

// The hunt part that a hunt room adds. Every field is defaulted.
struct HuntWire {
  std::vector<MonsterWire> monsters;               // "mon"
  std::vector<TrophyWire> trophies;                // "tro"
  HuntMe me;                                       // "me" always written
  std::vector<HuntLine> feed;                      // "fd"
  std::optional<std::vector<HuntBoardRow>> board;  // "bd"
};

// The whole state object.
struct RoomState {
  std::uint64_t ack = 0;          // newest input "seq" taken from this player
  DmWire dm;
  std::optional<HuntWire> hunt;   // hunt rooms only
};

wire::Value room_state_to_document(const RoomState& state);
std::string write_room_state(const RoomState& state);

// Reads the state as a client does: refused when "dm" is missing or unreadable; an "ack" that is not an
// unsigned integer reads as 0; an unreadable "hunt" reads as absent while the rest is used.
wire::Result<RoomState> read_room_state(const wire::Value& document);

// Each part written exactly as it stands inside the whole state text: a room that sends many players their
// own state writes the shared parts once and assembles each player's text from them.
std::string write_seat(const SeatWire& seat);
std::string write_frag(const FragWire& frag);
std::string write_board_row(const BoardRow& row);
std::string write_knife(const network::KnifeWire& knife);
std::string write_knife_mark(const network::KnifeMarkWire& mark);

// The parts on their own, for checks and tools.
wire::Result<DmWire> read_dm_wire(const wire::Value& document);
wire::Result<HuntWire> read_hunt_wire(const wire::Value& document);
wire::Value hunt_wire_to_document(const HuntWire& hunt);

}  // namespace network_deathmatch
