#pragma once

#include <cstdint>
#include <vector>

#include "server/matchmaker/state.h"

// The matching run: which waiting players get a seat pass now, for which room.
namespace matchmaker {

// The first candidate that is open with at most one seat taken or promised; none without one.
const BoardRoom* pick_room(const std::vector<const BoardRoom*>& candidates);

// Drops stale entries and entries whose pass expired unused, then issues passes in order of class and
// arrival. One "Assigned" per pass, each to the address its own entry last joined from. Nothing
// before the service has been up WARM_UP_MS.
std::vector<Outgoing> match_queue(Matchmaker& state, std::uint64_t now);

}  // namespace matchmaker
