#pragma once

#include <cstdint>
#include <optional>

#include "net/network/transport.h"

// Events a room counts for its log without a line each: the first is said at once, later ones at most
// once a minute, each line carrying the count since the line before.
namespace network {

inline constexpr double TALLY_SECONDS = 60.0;

struct Tally {
  std::uint64_t unsaid = 0;
  std::optional<Instant> said_at;
};

// Counts one event. When a line is due now: the count it says (this event included), and the count
// starts afresh; otherwise none.
std::optional<std::uint64_t> tally(Tally& tally, const Instant& now);

}  // namespace network
