#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Lobby codes, their successors and the seat plans of a lobby's start.
namespace lobby {

inline constexpr std::string_view CODE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ23456789";
inline constexpr std::size_t CODE_LENGTH = 4;

enum class Mode : std::uint8_t { TwoVsTwo, Duel, Crossload, Deathmatch };

struct SeatEntry {
  std::optional<std::uint8_t> seat;
  std::string party;
  bool operator==(const SeatEntry&) const = default;
};

// `last - first` characters drawn from the alphabet.
std::string random_code(std::size_t first, std::size_t last);
std::string next_code(std::string_view text);
// Letters and digits of the text upper-cased, the first four kept; empty unless exactly four remain and
// each is in the alphabet.
std::string normalize_code(std::string_view text);

// The members' seats of a start, or the refusal label.
std::variant<std::vector<SeatEntry>, std::string> plan_seats(Mode mode, std::string_view code,
                                                             const std::vector<bool>& drone_flags);
std::uint8_t taken_seat_mask(const std::vector<SeatEntry>& entries);
// What keeps the leader from starting: a head-count label, "WAITING FOR READY", or none.
std::optional<std::string> start_blocker(Mode mode, std::size_t members, bool all_ready);

}  // namespace lobby
