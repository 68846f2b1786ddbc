/*
 * Turns a room's ladder move into the player's new standing: banner, floor, hold flag, ticket and
 * streak. apply_ladder_move drops a repeat first, then builds a fresh standing from the outcome
 * word and stores it at the very end, because a rematch still reads the ticket and floor of the
 * one before. "king" and "holds" grow the streak, "parked" and "rematch" leave it alone, and other
 * outcomes reset it.
 */
#include "client/play/ladder_move.h"

#include <algorithm>
#include <limits>

namespace play {

namespace {

std::uint8_t normalised_floor(std::uint8_t tier) { return std::clamp<std::uint8_t>(tier, 1, ladder::TOP_FLOOR); }

std::string capitals(std::string_view word) {
  std::string out(word);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void keep(LadderRecord& record, std::string ticket, Pyramid pyramid, std::uint8_t floor, float now) {
  const auto p = static_cast<std::uint8_t>(pyramid);
  // Erasing the old ticket of the same pyramid and floor first leaves one entry for the pair, with
  // the newest expiry.
  std::erase_if(record.kept, [&](const KeptTicket& k) { return k.pyramid == p && k.floor == floor; });
  record.kept.push_back(KeptTicket{std::move(ticket), now + KEPT_TICKET_SECONDS, p, floor});
}

std::string hold_line(std::string_view room, std::uint32_t streak) {
  return "YOU HOLD " + std::string(room) + " / STREAK " + std::to_string(streak);
}

}  // namespace

void apply_ladder_move(LadderRecord& record, const network::AdvanceNote& move, Pyramid pyramid,
                       std::uint8_t joined_floor, MapId map, float now) {
  const std::uint8_t tier = normalised_floor(move.tier);
  // Compared with the move as sent (not the standing, whose ticket and floor the outcome may change), so
  // that a repeated message never counts a streak twice.
  const LastMove this_move{move.outcome, move.ticket, tier};
  // Without a standing the same move is applied again, so a player whose standing was dropped can
  // get it back.
  if (record.standing && record.last_move == this_move) return;
  record.last_move = this_move;
  const std::uint8_t lowest = ladder::first_floor(pyramid);
  const bool crossload = pyramid == Pyramid::Crossload;
  const auto grow = [&] {
    if (record.streak < std::numeric_limits<std::uint32_t>::max()) ++record.streak;
  };
  LadderStanding next;
  next.outcome = move.outcome;
  next.set_at = now;
  next.pyramid = static_cast<std::uint8_t>(pyramid);
  next.floor = lowest;
  const std::string& o = move.outcome;
  if (o == "king") {
    grow();
    const std::string room = pyramid == Pyramid::Duel ? "THE RAZEVOZUD" : ladder::floor_name(pyramid, ladder::TOP_FLOOR);
    next.banner = hold_line(room, record.streak);
    next.floor = ladder::TOP_FLOOR;
    next.hold = true;
  } else if (o == "holds") {
    grow();
    next.banner = hold_line(ladder::floor_name(pyramid, lowest), record.streak);
    if (move.promote_at != 0)
      next.banner += " / FLOOR " + std::to_string(move.floor_full) + "/" + std::to_string(move.promote_at) + " FULL";
    next.hold = true;
  } else if (o == "parked") {
    next.banner = "NO RIVAL YET / TICKET KEPT";
    // Only a ticket for a floor above the lowest is kept: with a lowest floor of 1, joining floor
    // 3 keeps it and joining floor 1 does not.
    if (lowest < joined_floor) keep(record, move.ticket, pyramid, joined_floor, now);
  } else if (o == "unnamed") {
    record.streak = 0;
    next.banner = "PICK A NAME IN SETTINGS TO CLIMB";
  } else if (o == "dropped") {
    record.streak = 0;
    next.banner = "BACK TO " + ladder::floor_name(pyramid, lowest);
    next.hold = crossload && lowest == joined_floor;
  } else if (o == "rematch") {
    next.banner = "REMATCH";
    next.ticket = !move.ticket.empty() ? move.ticket : record.standing ? record.standing->ticket : std::string();
    // The ticket is filed under the floor of the old standing, since `next.floor` is still the
    // lowest one here.
    keep(record, next.ticket, pyramid, record.standing ? record.standing->floor : lowest, now);
    next.hold = true;
  } else if (o == "promoted") {
    record.streak = 0;
    // A tier below the pyramid's lowest floor is raised to it.
    next.floor = std::max(lowest, tier);
    next.banner = "PROMOTED TO " + ladder::floor_name(pyramid, next.floor);
    next.ticket = move.ticket;
    next.hold = crossload && lowest == joined_floor;
    keep(record, move.ticket, pyramid, next.floor, now);
  } else {
    record.streak = 0;
    // An unknown outcome is shown as sent but in capitals, so "closed" reads "CLOSED".
    next.banner = capitals(o);
  }
  if (o == "king" || o == "holds" || o == "rematch" || o == "promoted") next.map = static_cast<std::uint8_t>(map);
  record.standing = std::move(next);
}

}  // namespace play
