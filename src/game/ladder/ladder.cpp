/*
 * Maps server ports to places on three pyramids and back, using one constant table. Each pyramid
 * owns a run of consecutive ports, filled floor by floor from the bottom, and each ends at floor 5
 * whatever its height. floor_ports and room_of_port walk the same room counts in opposite
 * directions, so they agree as long as both read the table. slot_of_port adds the rule for ports
 * outside the runs.
 */
#include "game/ladder/ladder.h"

#include <algorithm>

namespace ladder {

namespace {

constexpr std::uint8_t DUEL_ROOMS[] = {16, 8, 4, 2, 1};
constexpr std::uint8_t CROSSLOAD_ROOMS[] = {8, 4, 2, 1};
constexpr std::uint8_t TWO_VS_TWO_ROOMS[] = {8, 4, 2, 1};

constexpr MapId DUEL_POOL[] = {MapId::Courtyard, MapId::TheLock, MapId::LightWell};
constexpr MapId CROSSLOAD_POOL[] = {MapId::Valley};
constexpr MapId TWO_VS_TWO_POOL[] = {MapId::Courtyard, MapId::Switchyard, MapId::SunkenObservatory,
                                     MapId::Breakwater};

// Floor names by floor number 1..5.
constexpr std::string_view FLOOR_NAMES[] = {"THE 16", "THE 8", "THE 4", "THE 2", "RAZEVOZUD"};
constexpr std::string_view LABEL_SEPARATOR = " \u00B7 ";

}  // namespace

// Rows must stay in the order of the Pyramid enum, which indexes them. The port runs touch: 31
// duel rooms fill 7777 to 7807, 15 crossload rooms 7808 to 7822, and 15 2v2 rooms 7823 to 7837.
// Changing a room count therefore means moving the first ports after it.
const std::array<PyramidInfo, 3> PYRAMIDS = {{
    {"duel", "DUEL", DUEL_ROOMS, 7777, 6, 16, 0, "LADDER_PROMOTE_FULL_ROOMS", DUEL_POOL},
    {"crossload", "PAYLOAD", CROSSLOAD_ROOMS, 7808, 6, 2, 1, "LADDER_PROMOTE_FULL_ROOMS_CROSSLOAD", CROSSLOAD_POOL},
    {"2v2", "2V2", TWO_VS_TWO_ROOMS, 7823, 7, 1, 2, "LADDER_PROMOTE_FULL_ROOMS_2V2", TWO_VS_TWO_POOL},
}};

thread_local std::optional<FloorOverride> FLOOR_OVERRIDE;

const PyramidInfo& pyramid(Pyramid p) { return PYRAMIDS[static_cast<std::size_t>(p)]; }

std::optional<Pyramid> parse_pyramid(std::string_view text) {
  for (const Pyramid p : ALL_PYRAMIDS) {
    if (pyramid(p).id == text) return p;
  }
  return std::nullopt;
}

std::string floor_name(Pyramid p, unsigned floor) {
  const std::string_view name = (floor >= 2 && floor <= TOP_FLOOR) ? FLOOR_NAMES[floor - 1] : FLOOR_NAMES[0];
  if (p == Pyramid::Duel) return std::string(name);
  std::string text(pyramid(p).label);
  text += LABEL_SEPARATOR;
  text += name;
  return text;
}

std::uint8_t first_floor(Pyramid p) {
  // Five floors of rooms start at floor 1, four at floor 2.
  return static_cast<std::uint8_t>(TOP_FLOOR + 1 - pyramid(p).rooms_per_floor.size());
}

bool on_entry_floor(std::uint16_t port, std::uint8_t pyramid_mode, Pyramid p) {
  const LadderSlot slot = slot_of_port(port, pyramid_mode);
  return slot.pyramid == static_cast<std::uint8_t>(p) && slot.floor == first_floor(p);
}

bool above_first_floor(Pyramid p, unsigned floor) { return floor > first_floor(p); }

std::optional<std::pair<std::uint16_t, std::uint16_t>> floor_ports(Pyramid p, unsigned floor) {
  const PyramidInfo& info = pyramid(p);
  if (floor < first_floor(p) || floor > TOP_FLOOR) return std::nullopt;
  const std::size_t level = floor - first_floor(p);
  unsigned first = info.first_port;
  // Skips the rooms of the floors below. Duel floor 3 starts at 7777 + 16 + 8 = 7801 and ends at
  // 7804.
  for (std::size_t i = 0; i < level; ++i) first += info.rooms_per_floor[i];
  const unsigned last = first + info.rooms_per_floor[level] - 1;
  return std::pair{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)};
}

LadderSlot room_of_port(std::uint16_t port) {
  for (const Pyramid p : ALL_PYRAMIDS) {
    const PyramidInfo& info = pyramid(p);
    // Without this skip the unsigned remainder would wrap for a port below the run.
    if (port < info.first_port) continue;
    unsigned remainder = port - info.first_port;
    for (std::size_t level = 0; level < info.rooms_per_floor.size(); ++level) {
      const unsigned rooms = info.rooms_per_floor[level];
      if (remainder < rooms) {
        return LadderSlot{info.pyramid_id, static_cast<std::uint8_t>(first_floor(p) + level),
                          static_cast<std::uint8_t>(remainder + 1)};
      }
      // A port past a pyramid's last room uses up all its floors and goes on to the next pyramid.
      // Port 7810 leaves the duel run, then has remainder 2 in crossload: floor 2, room 3.
      remainder -= rooms;
    }
  }
  if (FLOOR_OVERRIDE) {
    return LadderSlot{pyramid(FLOOR_OVERRIDE->pyramid).pyramid_id, FLOOR_OVERRIDE->floor, 1};
  }
  return LadderSlot{};
}

LadderSlot slot_of_port(std::uint16_t port, std::uint8_t pyramid_mode) {
  const std::uint16_t first = pyramid(Pyramid::Duel).first_port;
  // The top floor exists in each pyramid, so the optional holds a value. Treating first to last as
  // one range relies on duel having the lowest ports, 2v2 the highest, and no gaps between.
  const std::uint16_t last = floor_ports(Pyramid::TwoVsTwo, TOP_FLOOR)->second;
  if (port >= first && port <= last) return room_of_port(port);
  if (pyramid_mode >= ALL_PYRAMIDS.size()) return LadderSlot{};
  const Pyramid p = ALL_PYRAMIDS[pyramid_mode];
  return LadderSlot{pyramid(p).pyramid_id, first_floor(p), 1};
}

bool in_map_pool(Pyramid p, MapId map) {
  const std::span<const MapId> pool = pyramid(p).map_pool;
  return std::find(pool.begin(), pool.end(), map) != pool.end();
}

bool accepts_protocol(Pyramid p, unsigned protocol) {
  // With the current protocol at 7, 2v2 takes only 7, while the other two also take 6.
  return protocol >= pyramid(p).min_protocol && protocol <= CURRENT_PROTOCOL;
}

}  // namespace ladder
