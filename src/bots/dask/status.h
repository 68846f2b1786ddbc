#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a controller says about its decision-service broker in its status line.
namespace dask {

struct BrokerTally {
  std::uint64_t asked = 0;
  std::uint64_t answered = 0;
  std::uint64_t used = 0;
  std::uint64_t late = 0;
  std::uint64_t failed = 0;
  std::uint64_t total_latency_ms = 0;
  std::optional<std::uint64_t> last_used;   // simulation tick
  std::optional<std::uint64_t> last_asked;  // simulation tick
  std::uint64_t streak_start = 0;
  std::chrono::steady_clock::time_point last_print = std::chrono::steady_clock::now();
};

// Notes a queued batch at the tick: a new streak of asking begins after a gap of more than 143 ticks.
void note_asked(BrokerTally& tally, std::uint64_t now);

std::string_view status_word(bool configured, const BrokerTally& tally, std::uint64_t now);

// "<status word>: asked {}, answered {}, used {}, late {}, failed {}, mean {} ms" behind the prefix.
std::string tally_line(std::string_view prefix, bool configured, const BrokerTally& tally, std::uint64_t now);

}  // namespace dask
