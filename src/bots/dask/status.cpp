/*
 * Keeps the times of asking in a tally and turns the tally into a status text, with ages measured
 * in simulation ticks. note_asked maintains streak_start, by which status_word tells a broker
 * asked only just now from one that has been asked for a second without an answer being used.
 */
#include "bots/dask/status.h"

namespace dask {

namespace {

constexpr std::uint64_t TICKS_PER_SECOND = 144;

std::uint64_t since(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

}  // namespace

void note_asked(BrokerTally& tally, std::uint64_t now) {
  // Must run before last_asked is overwritten. After asks at 100 and 136, one at 280 is 144 ticks
  // later and starts a new streak.
  if (!tally.last_asked || since(now, *tally.last_asked) >= TICKS_PER_SECOND) tally.streak_start = now;
  tally.last_asked = now;
  tally.asked += 1;
}

std::string_view status_word(bool configured, const BrokerTally& tally, std::uint64_t now) {
  if (!configured) return "not configured, script playing";
  // The order of the tests matters: a recently used answer outweighs any silence since.
  if (tally.last_used && since(now, *tally.last_used) < TICKS_PER_SECOND) return "playing";
  if (!tally.last_asked || since(now, *tally.last_asked) >= TICKS_PER_SECOND) return "not asked lately, script standing in";
  if (since(now, tally.streak_start) < TICKS_PER_SECOND) return "asked, no answer yet, script standing in";
  return "NOT ANSWERING, script standing in";
}

std::string tally_line(std::string_view prefix, bool configured, const BrokerTally& tally, std::uint64_t now) {
  // Whole milliseconds, rounded down: 100 ms over 3 answers gives 33.
  const std::uint64_t mean = tally.answered == 0 ? 0 : tally.total_latency_ms / tally.answered;
  std::string line(prefix);
  line += status_word(configured, tally, now);
  line += ": asked " + std::to_string(tally.asked) + ", answered " + std::to_string(tally.answered) + ", used " +
          std::to_string(tally.used) + ", late " + std::to_string(tally.late) + ", failed " +
          std::to_string(tally.failed) + ", mean " + std::to_string(mean) + " ms";
  return line;
}

}  // namespace dask
