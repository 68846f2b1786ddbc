/*
 * Decides, without touching a room loop, what a finished match means for each seat, and reads the
 * ladder's settings from text. ladder_outcome is the core: from the facts of one match it picks an
 * advance record per seat and what the room does next, drawing a ticket through a callback only on
 * promotion. Two-against-two rooms then go through build_seat_notices and post_seat_notices, which
 * leave a named winner open until the registry answers. Unreadable settings fall back to a default
 * or an empty list instead of raising an error.
 */
#include "server/dedicated_server/ladder_rules.h"

#include <algorithm>
#include <charconv>

#include "base/text/fold.h"
#include "net/network/transport.h"

namespace dedicated_server {

namespace {

constexpr std::uint64_t DEFAULT_PARK_SECONDS = 90;
constexpr std::string_view PROMOTED = "promoted";
constexpr std::string_view DROPPED = "dropped";
constexpr std::string_view HOLDS = "holds";
constexpr std::string_view KING = "king";
constexpr std::string_view UNNAMED = "unnamed";

network::AdvanceRecord advance(std::string_view outcome, std::uint8_t tier) {
  return network::AdvanceRecord{std::string(outcome), {}, tier, 0, 0};
}

// The whole text has to be digits after one optional plus: "+90" gives 90, while "90s", " 90",
// "-1" and a number too large for 64 bits give nothing.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> read_port_number(std::string_view text) {
  const auto value = read_unsigned(text);
  if (!value || *value > UINT16_MAX) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

std::uint8_t promotion_threshold(std::optional<std::string_view> value, Pyramid pyramid) {
  const ladder::PyramidInfo& info = ladder::pyramid(pyramid);
  // The first floor's room count caps the threshold, since a floor cannot have more full rooms
  // than it has rooms.
  const std::uint8_t rooms = info.rooms_per_floor.front();
  if (!value) return info.promote_full_rooms;
  std::string_view text = text::trim_space(*value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int16_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return info.promote_full_rooms;
  // Zero is kept, and any negative number becomes 1. Either way ladder_outcome's test passes with
  // no full siblings, so a bottom-floor win promotes at once.
  if (number == 0) return 0;
  if (number < 0) return 1;
  return static_cast<std::uint8_t>(std::min<int>(number, rooms));
}

std::uint64_t park_seconds(std::optional<std::string_view> value) {
  if (!value) return DEFAULT_PARK_SECONDS;
  return read_unsigned(*value).value_or(DEFAULT_PARK_SECONDS);
}

std::vector<std::uint16_t> sibling_range(std::optional<std::string_view> value, std::uint16_t own) {
  if (!value) return {};
  const auto dash = value->find('-');
  if (dash == std::string_view::npos) return {};
  const auto first = read_port_number(value->substr(0, dash));
  const auto last = read_port_number(value->substr(dash + 1));
  if (!first || !last) return {};
  std::vector<std::uint16_t> out;
  // The counter is wider than a port, so a range ending at 65535 still ends. "7777-7780" with own
  // port 7778 gives 7777, 7779 and 7780; a reversed range gives an empty list.
  for (std::uint32_t port = *first; port <= *last; ++port) {
    if (port != own) out.push_back(static_cast<std::uint16_t>(port));
  }
  return out;
}

std::vector<std::uint16_t> floor_siblings(Pyramid pyramid, std::uint8_t floor, std::uint16_t own) {
  const auto ports = ladder::floor_ports(pyramid, floor);
  if (!ports) return {};
  std::vector<std::uint16_t> out;
  for (std::uint32_t port = ports->first; port <= ports->second; ++port) {
    if (port != own) out.push_back(static_cast<std::uint16_t>(port));
  }
  return out;
}

std::uint8_t floor_full(std::uint32_t full_siblings, bool own_seats_taken) {
  // Added in 64 bits and then capped, so 255 full siblings plus this room reads 255 rather than
  // wrapping to 0.
  const std::uint64_t full = static_cast<std::uint64_t>(full_siblings) + (own_seats_taken ? 1 : 0);
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(full, UINT8_MAX));
}

LadderOutcome ladder_outcome(const MatchFacts& facts, const std::function<std::string()>& fresh_ticket) {
  const std::uint8_t bottom = ladder::first_floor(facts.pyramid);
  const std::size_t winner = facts.winner & 1u;
  const std::size_t loser = 1 - winner;
  LadderOutcome out;
  // Each path calls this at most once, so a match draws no more than one ticket.
  auto promote = [&](std::uint8_t tier) {
    network::AdvanceRecord record = advance(PROMOTED, tier);
    record.ticket = fresh_ticket();
    out.advances[winner] = std::move(record);
  };
  if (!facts.decisive) {
    // In a draw both sides go back to the bottom floor, whatever floor they played on. Only the
    // top floor also empties the room immediately.
    out.advances = {advance(DROPPED, bottom), advance(DROPPED, bottom)};
    if (facts.floor >= ladder::TOP_FLOOR) out.after = AfterMatch::ReleaseAll;
    else out.after = facts.floor == bottom ? AfterMatch::ClearKingAndLeaveWait : AfterMatch::LeaveWait;
    return out;
  }
  out.advances[loser] = advance(DROPPED, bottom);
  if (facts.floor >= ladder::TOP_FLOOR) {
    out.advances[winner] = advance(KING, ladder::TOP_FLOOR);
    out.after = AfterMatch::KingAndLoserWait;
    return out;
  }
  if (facts.floor == bottom) {
    // The room itself is counted as full: with a threshold of 3, two full siblings are enough (2 +
    // 1) and one is not. own_seats_taken affects only the figure shown to the winner.
    const bool enough = static_cast<std::uint64_t>(facts.full_siblings) + 1 >= facts.promote_at;
    if (!enough) {
      network::AdvanceRecord holds = advance(HOLDS, bottom);
      if (facts.pyramid == Pyramid::Crossload) {
        holds.floor_full = floor_full(facts.full_siblings, facts.own_seats_taken);
        holds.promote_at = facts.promote_at;
      }
      out.advances[winner] = std::move(holds);
      // Tells the caller that the winner stays as king, so the two-against-two notices can say the
      // same.
      out.winner_holds = true;
      out.after = AfterMatch::KingAndLoserWait;
      return out;
    }
    // Without a name there is nobody to issue a ticket to, so the winner is told so and sent to
    // the bottom floor.
    if (facts.winner_named) promote(static_cast<std::uint8_t>(bottom + 1));
    else out.advances[winner] = advance(UNNAMED, bottom);
    out.after = AfterMatch::ClearKingAndLeaveWait;
    return out;
  }
  if (facts.winner_named) promote(static_cast<std::uint8_t>(facts.floor + 1));
  else out.advances[winner] = advance(UNNAMED, bottom);
  out.after = AfterMatch::LeaveWait;
  return out;
}

std::string promotion_ticket() { return network::session_token(); }

std::array<SeatNotice, 4> build_seat_notices(std::uint8_t floor, std::uint8_t winner_floor, bool has_winner,
                                             std::uint64_t winner_seat, const std::array<std::string, 4>& names,
                                             bool holds, std::uint8_t floor_full, std::uint8_t promote_at) {
  std::array<SeatNotice, 4> notices;
  // Each seat starts as dropped; only the winning side is overwritten below. Here floor is the
  // bottom floor, while winner_floor is where the match was played.
  for (SeatNotice& notice : notices) notice = SeatNotice{std::string(DROPPED), {}, floor, 0, 0};
  if (!has_winner || winner_seat > 1) return notices;
  // A side is a duel seat and the seat two above it, so winner 1 covers seats 1 and 3.
  for (const std::uint64_t seat : {winner_seat, winner_seat + 2}) {
    SeatNotice& notice = notices[seat];
    if (winner_floor >= ladder::TOP_FLOOR) {
      notice = SeatNotice{std::string(KING), {}, ladder::TOP_FLOOR, 0, 0};
    } else if (holds) {
      notice = SeatNotice{std::string(HOLDS), {}, floor, floor_full, promote_at};
    } else {
      // An absent outcome is a signal, not a gap: it marks a named winner whose promotion the
      // registry still has to decide.
      notice = SeatNotice{names[seat].empty() ? std::optional<std::string>(std::string(UNNAMED)) : std::nullopt, {},
                          floor, 0, 0};
    }
  }
  return notices;
}

std::array<std::uint8_t, 4> post_seat_notices(network::RoomServer& room, const std::array<SeatNotice, 4>& notices) {
  std::array<std::uint8_t, 4> flags{};
  for (std::uint64_t seat = 0; seat < 4; ++seat) {
    bool taken = false;
    for (const network::RoomPeer& peer : room.peers) {
      if (peer.spectator || peer.seat != seat) continue;
      // In a four-seat room a client that has not been confirmed does not count, so it gets
      // neither a notice nor a flag.
      if (network::is_four_seat(room) && !peer.confirmed) continue;
      taken = true;
    }
    if (!taken) continue;
    const SeatNotice& notice = notices[seat];
    if (notice.outcome) {
      network::set_seat_advance(room, seat,
                                network::AdvanceRecord{*notice.outcome, notice.ticket, notice.tier, notice.floor_full,
                                                       notice.promote_at});
    } else {
      // Nothing is shown to this seat yet; the flag lets apply_2v2_replies find it when the answer
      // comes.
      flags[seat] = 1;
    }
  }
  return flags;
}

}  // namespace dedicated_server
