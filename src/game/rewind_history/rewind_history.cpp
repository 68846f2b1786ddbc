/*
 * Keeps the newest states in a ring and finds the one in force at a tick. Pushes must come in
 * rising tick order, because lookups take the first entry as the oldest.
 */
#include "game/rewind_history/rewind_history.h"

#include <algorithm>

namespace rewind_history {

void push(RewindHistory& history, std::uint64_t tick, const RewindState& state) {
  if (history.count == RewindHistory::CAPACITY) {
    history.head = (history.head + 1) % RewindHistory::CAPACITY;
    --history.count;
  }
  // With head 5 and count 39 this writes slot 44 % 40 = 4.
  history.ring[(history.head + history.count) % RewindHistory::CAPACITY] = RewindHistory::Entry{tick, state};
  ++history.count;
}

std::optional<RewindState> at(const RewindHistory& history, std::uint64_t tick) {
  if (tick == 0 || history.count == 0) return std::nullopt;
  auto entry = [&](std::size_t i) -> const RewindHistory::Entry& {
    return history.ring[(history.head + i) % RewindHistory::CAPACITY];
  };
  if (tick > entry(history.count - 1).tick) return std::nullopt;
  // With ticks 10, 12 and 15 held, 3 gives the state of 10, 14 that of 12, and 16 none.
  tick = std::max(tick, entry(0).tick);
  for (std::size_t i = history.count; i-- > 0;) {
    if (entry(i).tick <= tick) return entry(i).state;
  }
  return std::nullopt;
}

}  // namespace rewind_history
