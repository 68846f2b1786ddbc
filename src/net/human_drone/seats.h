#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The seats of a four-seat room: each side fields a sniper and a drone pilot. Side = seat mod 2;
// the teammate of seat s is s ^ 2.
enum class SeatRole : std::uint8_t { ASniper = 0, BSniper = 1, ADrone = 2, BDrone = 3 };

namespace human_drone {

inline constexpr std::string_view SEAT_ERROR = "--seat expects a-sniper, b-sniper, a-drone, or b-drone";

// Exactly "a-sniper", "b-sniper", "a-drone" or "b-drone"; otherwise SEAT_ERROR.
std::variant<SeatRole, std::string> parse_seat(std::string_view text);

// One non-spectator client of the room, in the room's client order.
struct SeatedEntry {
  std::string party;  // normalized party code, empty for none
  std::uint64_t seat = 0;
};

// The seat for a joiner (its party text normalized here), or "seat_unavailable" / "room_full".
std::variant<std::uint64_t, std::string> choose_seat(const std::vector<SeatedEntry>& seated,
                                                     std::optional<std::uint64_t> requested, std::string_view party);

}  // namespace human_drone
