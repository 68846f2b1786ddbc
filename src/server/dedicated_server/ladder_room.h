#pragma once

#include <cstdint>

#include "net/network/room_server.h"
#include "server/dedicated_server/room_loop.h"

// The ladder's rules inside the room loop: promotion threshold and sibling watcher at start, the outcomes
// and reports of a finished match, the king and his streak, the waits that clear a room after a match, the
// king's map pick, the rematch and restart after a match, and the parking of a lone payload player.
namespace dedicated_server {

inline constexpr std::uint64_t LOSER_WAIT_STEPS = 1152;  // 8 s
inline constexpr std::uint64_t LEAVE_WAIT_STEPS = 2160;  // 15 s
inline constexpr float RESTART_AFTER_SECONDS = 8.0f;

// Threshold (printed on a bottom floor), siblings and watcher, registry settings and report worker, park time.
void setup_ladder(RoomLoop& loop, const ServerPlan& plan);

// Turn step 1: the floor's full rooms as the watcher last counted them.
void entry_saturation(RoomLoop& loop);
// Turn step 5: park outcomes and the park timer.
void park_turn(RoomLoop& loop, const network::Instant& now);

// Step 1: the registry's answers to the two-against-two report.
void apply_2v2_replies(RoomLoop& loop);
// Step 3: the loser's and the leave wait.
void ladder_waits(RoomLoop& loop);
// The step that ended a ranked match stores its result.
void record_result(RoomLoop& loop);
// A player left a ranked match that had scores: the other seat wins by forfeit.
void record_forfeit(RoomLoop& loop, std::uint64_t leaver);
// Step 8: a stored result becomes ladder outcomes and a registry report.
void apply_result(RoomLoop& loop);
// Each step while the match is over and a player is seated: rematch, or restart when all are ready or 8 s.
void end_of_match(RoomLoop& loop);

// The king's map pick (accepted only from the king alone in a bottom-floor or Razevozud room).
void king_map_pick(RoomLoop& loop, const network::SeatEvent& event);
// The king's seat was left.
void king_left(RoomLoop& loop, std::uint64_t seat);
// A player joined a finished ranked match's room: whether the remaining player is cleared out for a fresh match.
bool joined_clears_room(const RoomLoop& loop, std::uint64_t seat);
// The exhibition's part of a step with seats 0-1 empty: starts, plays, restarts or stops it. Whether it plays.
bool exhibition_step(RoomLoop& loop);
// Stops a running exhibition; the room takes a new match id when it was running.
void stop_exhibition(RoomLoop& loop);

// Every seat released at once ("Pilot {} left" for freed pilot seats), queues cleared, king cleared.
void release_everyone(RoomLoop& loop);

}  // namespace dedicated_server
