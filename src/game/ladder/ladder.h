#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/maps/catalogue.h"

// The three ladder pyramids; the id byte is what places and passes carry.
enum class Pyramid : std::uint8_t { Duel = 0, Crossload = 1, TwoVsTwo = 2 };

// A room's place on the ladder: pyramid id (ladder::NO_PYRAMID for none), floor 1..5, room from 1.
struct LadderSlot {
  std::uint8_t pyramid = 3;
  std::uint8_t floor = 0;
  std::uint8_t room = 0;
  bool operator==(const LadderSlot&) const = default;
};

namespace ladder {

inline constexpr std::uint8_t NO_PYRAMID = 3;
inline constexpr std::uint8_t TOP_FLOOR = 5;
inline constexpr std::uint16_t CURRENT_PROTOCOL = 7;

struct PyramidInfo {
  std::string_view id;
  std::string_view label;
  std::span<const std::uint8_t> rooms_per_floor;  // bottom floor first
  std::uint16_t first_port;
  std::uint16_t min_protocol;
  std::uint8_t promote_full_rooms;  // default promotion threshold, in full rooms
  std::uint8_t pyramid_id;
  std::string_view promote_env;     // the variable that overrides the threshold on the ladder server
  std::span<const MapId> map_pool;
};

extern const std::array<PyramidInfo, 3> PYRAMIDS;
inline constexpr std::array<Pyramid, 3> ALL_PYRAMIDS = {Pyramid::Duel, Pyramid::Crossload, Pyramid::TwoVsTwo};

// Set by start-up on the main thread for a server on a port outside the ladder ports that was given a
// ladder floor choice; read by `room_of_port` on the same thread.
struct FloorOverride {
  Pyramid pyramid;
  std::uint8_t floor;
};
extern thread_local std::optional<FloorOverride> FLOOR_OVERRIDE;

const PyramidInfo& pyramid(Pyramid p);

// Exactly "duel", "crossload" or "2v2".
std::optional<Pyramid> parse_pyramid(std::string_view text);

// "THE 8" on the duel pyramid, "PAYLOAD · THE 8" on the others; floors outside 2..5 are "THE 16".
std::string floor_name(Pyramid p, unsigned floor);

// First and last port of a floor; none below the pyramid's first floor or above the top.
std::optional<std::pair<std::uint16_t, std::uint16_t>> floor_ports(Pyramid p, unsigned floor);

// The place of a ladder port; any other port gives the floor override's room 1, or no pyramid.
LadderSlot room_of_port(std::uint16_t port);

// The place of a server list entry: a ladder port by the port alone; any other port by the entry's pyramid
// mode (0 duel, 1 crossload, 2 2v2) as that pyramid's bottom floor, room 1; no pyramid when the mode is
// none (255).
LadderSlot slot_of_port(std::uint16_t port, std::uint8_t pyramid_mode);

// True for a listed room on its pyramid's entry floor (a ladder port there, or another port listed with it).
bool on_entry_floor(std::uint16_t port, std::uint8_t pyramid_mode, Pyramid p);

std::uint8_t first_floor(Pyramid p);
bool above_first_floor(Pyramid p, unsigned floor);
bool in_map_pool(Pyramid p, MapId map);
bool accepts_protocol(Pyramid p, unsigned protocol);

}  // namespace ladder
