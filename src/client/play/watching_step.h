#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "client/play/tick.h"

// The spectator's session: the watch chooses, joins, hops and leaves rooms, follows a fighter and shows
// a finished match's banner; between rooms its evaluation is the whole step.
namespace play {

// The spectator's evaluation at the start of a step: joins, hops and leaves rooms.
void evaluate_watch(TickContext& c);

// The spectator's step with the poll's snapshot, if any (the watch was evaluated before the poll).
void spectator_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled);

// A snapshot applied while watching: the watch's room state, the followed fighter and the banner.
void follow_snapshot(TickContext& c, const network::PolledSnapshot& polled, simulation::MatchPhase phase_before,
                     bool was_applied);

// The watched room's status word ends the watch's stay in it: the room is dropped and its state reset.
bool spectator_room_ended(TickContext& c, const std::string& word);

// After a spectator's online step: a finished match's banner ends after its time; a browsing watch then
// leaves the room and chooses again at once.
void end_spectator_step(TickContext& c);

// The match result line a spectator's banner shows.
std::string match_result_line(const simulation::Simulation& sim, const std::array<std::string, 2>& names);

// The first fighter a spectator follows after joining.
std::uint64_t first_followed(const simulation::Simulation& sim, const std::array<std::string, 2>& names,
                             const std::string& follow_name, std::uint64_t followed);

}  // namespace play
