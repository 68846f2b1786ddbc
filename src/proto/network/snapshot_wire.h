#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/maps/catalogue.h"
#include "proto/wire/enums.h"
#include "proto/wire/result.h"
#include "proto/wire/value.h"

// The snapshot record of a duel, payload, two-against-two or ladder match, and the records inside it.
// Fields marked "fixed" hold simulation floats (metres, m/s, radians, seconds) and travel as integers
// in thousandths ("milli"), ten-thousandths ("1e-4") or hundredths, rounded by wire::to_fixed; a reader
// gets back the rounded value. Defaults are the values a missing key reads as.
namespace network {

using Point = std::array<float, 3>;

// One fighter of a match, also the fighter of a deathmatch or hunt seat.
struct FighterWire {
  Point feet{};               // "f"  fixed milli
  Point velocity{};           // "v"  fixed milli
  float yaw = 0.0f;           // "y"  fixed 1e-4
  float pitch = 0.0f;         // "p"  fixed 1e-4
  bool crouched = false;      // "cr"
  bool grounded = true;       // "gr" written only when false
  std::uint16_t health = 0;   // "h"
  std::uint8_t ammo = 0;      // "a"  rounds in the magazine
  std::uint16_t reserve = 0;  // "re"
  std::uint8_t scope = 0;     // "sc" 0 unscoped, 1 or 2 zoomed
  std::uint8_t restore_scope = 0;  // "rs" scope level restored after the bolt cycle
  float cycle = 0.0f;         // "cy" fixed milli: bolt-cycle time left
  float reload = 0.0f;        // "rl" fixed milli: reload time left
  float settle = 0.0f;        // "st" fixed milli: settle time left after a scope change
  std::uint64_t shots = 0;    // "ss"
  std::uint64_t hits = 0;     // "hs" hits taken
  float recoil = 0.0f;        // "rc" fixed 1e-4
  float stride = 0.0f;        // "sd" fixed milli: distance since the last footstep
  bool head_hit = false;      // "lh" the last hit taken struck the head
  Point shot_from{};          // "lo" fixed milli
  Point shot_to{};            // "le" fixed milli
  float spread = 0.0f;        // "pe" fixed 1e-4: extra aim spread
  bool knife_out = false;     // "ko"
  float swap = 0.0f;          // "dw" fixed milli: weapon-swap time left
  float throw_cooldown = 0.0f;  // "tc" fixed milli
  std::uint64_t knives = 0;   // "ks" knives thrown
  std::uint64_t knife_hits = 0;   // "kh"
  std::uint64_t rocket_hits = 0;  // "rh"
  bool netted = false;        // "nt"
  bool hidden = false;        // "hd" last sighted state, or parked out of play
};

// One drone of a match. Every field is defaulted; a missing health reads as 100.
struct DroneWire {
  bool active = false;        // "ac" in play
  Point position{};           // "p"  fixed milli
  Point velocity{};           // "v"  fixed milli
  float yaw = 0.0f;           // "y"  fixed 1e-4
  wire::DroneOrder order = wire::DroneOrder::Guard;  // "o"
  float disabled = 0.0f;      // "di" fixed milli: time left disabled
  std::array<float, 4> cooldowns{};  // "cd" fixed milli: net, smoke, rocket, EMP slots
  std::uint64_t abilities_used = 0;  // "as"
  std::uint8_t hits = 0;      // "hs" counting on past 255 from 0
  std::uint8_t hits_in_play = 0;  // "cl" the third destroys the drone
  std::optional<wire::DroneAbility> last_ability;  // "la"
  bool hidden = false;        // "hd"
  std::uint8_t health = 100;  // "hp"
  float camera_pitch = 0.0f;  // "pt" fixed 1e-4
  bool piloted = false;       // "pi"
  bool down = false;          // "dn" health 0 with a pilot in the seat
};

// The empty drone: every number 0 (health too), order guard, no ability. "dr" is left out when both
// drones are empty, and reads as two of them when missing.
inline const DroneWire EMPTY_DRONE = [] {
  DroneWire drone;
  drone.health = 0;
  return drone;
}();

// The receiving side's mark.
struct MarkWire {
  Point point{};           // "p" fixed milli
  float time_left = 0.0f;  // "t" fixed milli, u16: limited to 0..65.535 s
  std::uint16_t serial = 0;  // "s"
};

// A rocket in flight (two-against-two only).
struct RocketWire {
  std::uint8_t side = 0;     // "o"
  std::uint16_t serial = 0;  // "s" low 16 bits of the firing drone's ability count
  Point position{};          // "p" fixed milli
  Point velocity{};          // "v" fixed hundredths of m/s, i16 each
};

// A knife in flight: [side, serial, position, velocity, time in flight].
struct KnifeWire {
  std::uint64_t side = 0;
  std::uint64_t serial = 0;
  Point position{};   // fixed milli
  Point velocity{};   // fixed milli
  float flight = 0.0f;  // fixed milli
};

// A knife stuck in the world: [side, serial, position, direction].
struct KnifeMarkWire {
  std::uint64_t side = 0;
  std::uint64_t serial = 0;
  Point position{};   // fixed milli
  Point direction{};  // fixed 1e-4, a unit vector
};

// A rocket explosion: [side, serial, point].
struct BlastWire {
  std::uint64_t side = 0;
  std::uint64_t serial = 0;
  Point point{};  // fixed milli
};

// The payload case: [position, holder]; holder -1 when free.
struct CargoWire {
  Point position{};  // fixed milli
  std::int8_t holder = -1;
};

// The state of a match as one side (or a spectator) may see it.
struct SimWire {
  std::array<FighterWire, 2> fighters{};    // "pl" side 0, side 1
  std::array<std::uint8_t, 2> score{};      // "sc"
  wire::Phase phase = wire::Phase::Warmup;  // "ph"
  float clock = 0.0f;                       // "tm" fixed milli, counting down
  float elapsed = 0.0f;                     // "el" fixed milli
  std::uint64_t winner = 0;                 // "w"  side that won the last round
  bool draw = false;                        // "rd" the last round had no winner
  bool fixed_spawns = false;                // "pr"
  MapId map = MapId::Courtyard;             // "mp"
  std::uint64_t tick = 0;                   // "t"
  bool switched = false;                    // "sw" sides switched
  bool switch_notice = false;               // "an"
  std::array<std::uint8_t, 2> starts{};     // "sp" start choices
  std::vector<KnifeWire> knives;            // "kn"
  std::vector<KnifeMarkWire> knife_marks;   // "km"
  std::array<DroneWire, 2> drones{EMPTY_DRONE, EMPTY_DRONE};  // "dr"
  std::vector<BlastWire> blasts;            // "bl"
  std::optional<CargoWire> cargo;           // "cg"
  bool two_vs_two = false;                  // "v2"
  std::optional<MarkWire> mark;             // "mr"
  std::vector<RocketWire> rockets;          // "rk" side 0's first, then side 1's
};

// Where the payload case rests when nobody holds it, in metres.
inline constexpr Point CARGO_REST{0.0f, 3.39f, 0.0f};

// The "cg" of a match whose case exists: none while the case lies free exactly at its resting point
// (compared as written, in thousandths), else its position and holder.
std::optional<CargoWire> cargo_on_wire(const Point& position, std::int8_t holder);

// The payload of a Snapshot message: {"ack":[…],"ai":…,"players":…,"sim":{…}}.
struct SnapshotPayload {
  std::vector<std::uint64_t> ack;       // newest applied input "seq" of each seat
  std::uint64_t ai = 0;                 // bit mask of the seats bots play; left out when 0
  std::optional<std::uint64_t> players; // left out when none
  SimWire sim;
};

// The snapshot record as a document tree and as the text of that tree (keys in ascending byte order).
wire::Value sim_wire_to_document(const SimWire& sim);
std::string write_sim_wire(const SimWire& sim);
wire::Result<SimWire> read_sim_wire(const wire::Value& document);

wire::Value snapshot_payload_to_document(const SnapshotPayload& payload);
std::string write_snapshot_payload(const SnapshotPayload& payload);

// Reads a payload as a client does: refused unless it is an object holding a readable "sim"; an "ack"
// element that is not an unsigned integer reads as 0.
wire::Result<SnapshotPayload> read_snapshot_payload(const wire::Value& document);

// The acknowledged "seq" of a seat: 0 when the payload holds none for it.
std::uint64_t ack_for_seat(const SnapshotPayload& payload, std::size_t seat);

}  // namespace network
