/*
 * Picks a seat for a joiner from the list of those already seated, keeping party members on one
 * side. A requested seat is either granted or refused, never swapped for another. Without a
 * request, a party member joins their party's side, a loner fills up another loner's side, and
 * otherwise a wholly free side is opened. Refusals travel as the string alternative of the
 * variant.
 */
#include "net/human_drone/seats.h"

#include <array>

#include "proto/lobby/codes.h"

namespace human_drone {

namespace {

// The position of a name is its SeatRole value, so both orders must match.
constexpr std::array<std::string_view, 4> SEAT_NAMES = {"a-sniper", "b-sniper", "a-drone", "b-drone"};
constexpr std::string_view SEAT_UNAVAILABLE = "seat_unavailable";
constexpr std::string_view ROOM_FULL = "room_full";

const SeatedEntry* holder(const std::vector<SeatedEntry>& seated, std::uint64_t seat) {
  for (const SeatedEntry& entry : seated) {
    if (entry.seat == seat) return &entry;
  }
  return nullptr;
}

bool free_seat(const std::vector<SeatedEntry>& seated, std::uint64_t seat) { return holder(seated, seat) == nullptr; }

// Taken by a player without a party code.
bool held_by_loner(const std::vector<SeatedEntry>& seated, std::uint64_t seat) {
  const SeatedEntry* entry = holder(seated, seat);
  return entry != nullptr && entry->party.empty();
}

// Call this only with a non-empty code: an empty one would match the first loner.
const SeatedEntry* first_of_party(const std::vector<SeatedEntry>& seated, std::string_view code) {
  for (const SeatedEntry& entry : seated) {
    if (entry.party == code) return &entry;
  }
  return nullptr;
}

// A side counts only when both its seats are free, so with seats 0 and 1 held the answer is
// room_full although 2 and 3 are empty.
std::variant<std::uint64_t, std::string> fresh_side(const std::vector<SeatedEntry>& seated) {
  if (free_seat(seated, 0) && free_seat(seated, 2)) return std::uint64_t{0};
  if (free_seat(seated, 1) && free_seat(seated, 3)) return std::uint64_t{1};
  return std::string(ROOM_FULL);
}

}  // namespace

std::variant<SeatRole, std::string> parse_seat(std::string_view text) {
  for (std::size_t i = 0; i < SEAT_NAMES.size(); ++i) {
    if (text == SEAT_NAMES[i]) return static_cast<SeatRole>(i);
  }
  return std::string(SEAT_ERROR);
}

std::variant<std::uint64_t, std::string> choose_seat(const std::vector<SeatedEntry>& seated,
                                                     std::optional<std::uint64_t> requested, std::string_view party) {
  const std::string code = lobby::normalize_code(party);
  if (requested) {
    const std::uint64_t r = *requested;
    if (r > 3 || !free_seat(seated, r)) return std::string(SEAT_UNAVAILABLE);
    // Flipping bit 1 gives the teammate: 1 becomes 3 and 3 becomes 1. Two empty codes compare
    // equal, so loners may share a side by request.
    if (const SeatedEntry* mate = holder(seated, r ^ 2); mate != nullptr && mate->party != code) {
      return std::string(SEAT_UNAVAILABLE);
    }
    // A party already seated on one side may not spread to the other.
    if (!code.empty()) {
      if (const SeatedEntry* member = first_of_party(seated, code); member != nullptr && member->seat % 2 != r % 2) {
        return std::string(SEAT_UNAVAILABLE);
      }
    }
    return r;
  }
  if (seated.empty()) return std::uint64_t{0};
  if (!code.empty()) {
    if (const SeatedEntry* member = first_of_party(seated, code)) {
      const std::uint64_t side = member->seat % 2;
      if (free_seat(seated, side)) return side;
      if (free_seat(seated, side + 2)) return side + 2;
      return std::string(ROOM_FULL);
    }
    return fresh_side(seated);
  }
  // A lone player without a code gets a teammate before a fresh side opens.
  constexpr std::array<std::pair<std::uint64_t, std::uint64_t>, 4> JOIN_LONER = {{{0, 2}, {1, 3}, {2, 0}, {3, 1}}};
  // The order decides ties: with loners in 0 and 1, seat 2 is offered before 3.
  for (const auto& [held, offered] : JOIN_LONER) {
    if (held_by_loner(seated, held) && free_seat(seated, offered)) return offered;
  }
  return fresh_side(seated);
}

}  // namespace human_drone
