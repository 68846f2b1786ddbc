/*
 * Limits how often a repeated event is reported, carrying the unreported count over to the next
 * report.
 */
#include "net/network/tally.h"

#include <utility>

namespace network {

std::optional<std::uint64_t> tally(Tally& tally, const Instant& now) {
  ++tally.unsaid;
  if (tally.said_at && seconds_between(*tally.said_at, now) < TALLY_SECONDS) return std::nullopt;
  tally.said_at = now;
  return std::exchange(tally.unsaid, 0);
}

}  // namespace network
