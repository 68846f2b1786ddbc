#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/maps/catalogue.h"

// How "--server [HOST:]PORT [--map SLUG] [--mode MODE]" becomes a room: the socket address, the port and
// mode rules, the room's place on the ladder and its map.
namespace dedicated_server {

enum class RoomMode : std::uint8_t { Ladder, TwoVsTwo, Deathmatch, Hunt };

// Pyramid 0 duel, 1 crossload, 2 two-against-two, 3 none, 5 two-against-two off the ladder.
struct RoomPlacement {
  std::uint8_t pyramid = 3;
  std::uint8_t floor = 0;
  std::uint8_t room = 0;
  bool operator==(const RoomPlacement&) const = default;
};
inline constexpr std::uint8_t OFF_LADDER_2V2 = 5;

struct ServerPlan {
  std::string socket_address;
  std::uint16_t port = 0;
  RoomMode mode = RoomMode::Ladder;
  RoomPlacement placement;
  bool four_seat_room = false;
  MapId map = MapId::Courtyard;
  std::optional<std::string> map_warning;  // printed on standard error before binding
  std::optional<std::string> seat_siblings;  // "--seat-siblings FIRST-LAST" for a room placed by "--seat"
};

// The port after the last ':' (optional "+", at most 65535); 0 when it does not read.
std::uint16_t read_port(std::string_view value);

// The plan, or the text the process ends with (exit status 2). `arguments` is the process's argument list.
std::variant<ServerPlan, std::string> plan_server(std::string_view value, std::optional<MapId> map,
                                                  const std::vector<std::string>& arguments);

// The process's own argument list, program name first.
std::vector<std::string> process_arguments();

}  // namespace dedicated_server
