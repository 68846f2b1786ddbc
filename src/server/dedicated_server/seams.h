#pragma once

#include <cstddef>

#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// The places where the room loop hands work to parts of the server that this build does not carry yet:
// the stand-in sniper and the drone commander (bots), and the ladder's promotion, parking, exhibition and
// match-report rules. Each does the least that keeps the room playable and says so.
namespace dedicated_server {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::PilotCommand;
using simulation::RewoundDrone;
using simulation::RewoundPose;
using simulation::Simulation;

struct RoomLoop;

// The stand-in's controls for an empty sniper seat.
FighterInput stand_in_drive(RoomLoop& loop, std::size_t seat);
// Parks the stand-in's seat brains when no player sits.
void stand_in_stop(RoomLoop& loop);
// Drone orders for the drones no human flies.
void drone_commander_think(RoomLoop& loop);
void drone_commander_reset(RoomLoop& loop);
// Entry saturation, king and parking rules of the ladder, run once a turn; none yet.
void ladder_turn(RoomLoop& loop);
// The finished match's outcome on the ladder and its registry report; the result is only logged for now.
void record_result(RoomLoop& loop);
// After a match ended: rematch or restart once every present player is ready or 8 s passed. For now a
// finished match restarts when both present players are ready.
void end_of_match(RoomLoop& loop);
// The exhibition match between two house bots in an empty room; off in this build.
bool exhibition_plays(RoomLoop& loop);

}  // namespace dedicated_server
