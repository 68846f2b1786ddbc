/*
 * Turns the server's address argument, its map choice and its raw argument list into a ServerPlan,
 * or into an error text. A mode option decides the kind of room by itself and is refused on the
 * reserved ports; without one, the port alone gives the place on the ladder. Maps for ladder and
 * two-against-two rooms go through settle_map, which reads the plan's placement, so the placement
 * has to be set before that call.
 */
#include "server/dedicated_server/launch.h"

#include <fstream>
#include <iterator>

#include "base/text/decimal.h"
#include "game/ladder/ladder.h"

namespace dedicated_server {

namespace {

// Both ends belong to the range. The refusal text in plan_server spells out the same two numbers,
// so they have to change together.
constexpr std::uint16_t RESERVED_FIRST = 7775;
constexpr std::uint16_t RESERVED_LAST = 7840;
constexpr std::string_view MODE_OPTION = "--mode";

// Floor 2 two-against-two rooms start on the pool's maps in pairs of rooms.
constexpr std::array<MapId, 4> TWO_V_TWO_FLOOR_MAPS = {MapId::Courtyard, MapId::Switchyard,
                                                      MapId::SunkenObservatory, MapId::Breakwater};

bool reserved(std::uint16_t port) { return port >= RESERVED_FIRST && port <= RESERVED_LAST; }

// The first occurrence decides, and the argument after it is taken as the value even if it looks
// like another option. An option that stands last gives none, just as if it were absent.
std::optional<std::string> option_value(const std::vector<std::string>& arguments, std::string_view option) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == option) {
      if (i + 1 < arguments.size()) return arguments[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

MapId pool_default(Pyramid pyramid, const RoomPlacement& placement) {
  switch (pyramid) {
    case Pyramid::Crossload: return MapId::Valley;
    case Pyramid::TwoVsTwo:
      // Rooms 1 and 2 give index 0, rooms 3 and 4 index 1, and so on; room 9 gives (8 / 2) % 4 = 0
      // and starts the list again.
      if (placement.floor == 2 && placement.room >= 1) return TWO_V_TWO_FLOOR_MAPS[((placement.room - 1) / 2) % 4];
      return MapId::Courtyard;
    default: return MapId::Courtyard;
  }
}

// A chosen map outside the pool is replaced by the pool's default, with a warning.
void settle_map(ServerPlan& plan, Pyramid pyramid, std::optional<MapId> chosen) {
  const MapId fallback = plan.placement.pyramid == OFF_LADDER_2V2 ? MapId::Courtyard : pool_default(pyramid, plan.placement);
  if (!chosen) {
    plan.map = fallback;
    return;
  }
  if (ladder::in_map_pool(pyramid, *chosen)) {
    plan.map = *chosen;
    return;
  }
  plan.map = fallback;
  plan.map_warning = "warning: " + std::string(maps::slug(*chosen)) + " is not in the " +
                     std::string(ladder::pyramid(pyramid).id) + " map pool; using " + std::string(maps::slug(fallback));
}

}  // namespace

std::uint16_t read_port(std::string_view value) {
  // Searching from the right keeps colons inside the host out of the way: "[::1]:7800" leaves
  // "7800". Without a colon the whole value is the port.
  const auto colon = value.rfind(':');
  const std::string_view port = colon == std::string_view::npos ? value : value.substr(colon + 1);
  return static_cast<std::uint16_t>(text::read_decimal(port, UINT16_MAX).value_or(0));
}

std::variant<ServerPlan, std::string> plan_server(std::string_view value, std::optional<MapId> map,
                                                  const std::vector<std::string>& arguments) {
  ServerPlan plan;
  // A bare port listens on every IPv4 interface; a value with any colon is passed on unchanged.
  plan.socket_address = value.find(':') == std::string_view::npos ? "0.0.0.0:" + std::string(value) : std::string(value);
  plan.port = read_port(value);
  const auto mode = option_value(arguments, MODE_OPTION);
  plan.seat_siblings = option_value(arguments, "--seat-siblings");
  if (mode) {
    const std::string range_error = "--mode " + *mode + " is only for a port outside 7775-7840";
    if (*mode == "2v2") {
      if (reserved(plan.port)) return range_error;
      plan.mode = RoomMode::TwoVsTwo;
      plan.placement = {OFF_LADDER_2V2, 0, 0};
      plan.four_seat_room = true;
      settle_map(plan, Pyramid::TwoVsTwo, map);
      return plan;
    }
    if (*mode == "deathmatch") {
      if (reserved(plan.port)) return range_error;
      plan.mode = RoomMode::Deathmatch;
      // Deathmatch has no pool check, so any chosen map is accepted. The placement keeps its
      // default, which stands for no pyramid.
      plan.map = map.value_or(MapId::GrandCourtyard);
      return plan;
    }
    if (*mode == "hunt") {
      if (reserved(plan.port)) return range_error;
      // Unlike a map outside a ladder pool, which is replaced with a warning, another map here
      // ends the launch with an error text.
      if (map && *map != MapId::LanternWilds) {
        return std::string("--mode hunt plays lantern_wilds; drop --map or pass --map lantern_wilds");
      }
      plan.mode = RoomMode::Hunt;
      plan.map = MapId::LanternWilds;
      return plan;
    }
    return "--mode " + *mode + " is not a room mode";
  }
  const LadderSlot slot = ladder::room_of_port(plan.port);
  plan.placement = {slot.pyramid, slot.floor, slot.room};
  // This test must come before the cast: NO_PYRAMID is not a real pyramid, and the pool lookups in
  // settle_map need one.
  if (slot.pyramid == ladder::NO_PYRAMID) {
    plan.map = map.value_or(MapId::Courtyard);
    return plan;
  }
  const auto pyramid = static_cast<Pyramid>(slot.pyramid);
  plan.four_seat_room = pyramid == Pyramid::TwoVsTwo;
  settle_map(plan, pyramid, map);
  return plan;
}

std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::string current;
  for (const char c : all) {
    // Each argument in /proc/self/cmdline ends with a NUL, so pushing at every NUL also keeps
    // empty arguments: "a", NUL, NUL, "b", NUL gives "a", "" and "b". If the file cannot be opened
    // the list is empty, and plan_server then finds no options.
    if (c == '\0') {
      out.push_back(std::move(current));
      // A moved-from string has unspecified contents, so it is cleared before the next argument is
      // collected.
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace dedicated_server
