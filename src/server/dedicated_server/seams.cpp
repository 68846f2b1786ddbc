#include "server/dedicated_server/seams.h"

#include <cstdio>

#include "server/dedicated_server/room_loop.h"

namespace dedicated_server {

FighterInput stand_in_drive(RoomLoop& loop, std::size_t seat) {
  FighterInput controls;
  stand_in::StandIn::drive(controls, loop.stand_in, seat, loop.sim, loop.arena);
  return controls;
}

void stand_in_stop(RoomLoop& loop) { stand_in::StandIn::stop(loop.stand_in); }

void drone_commander_think(RoomLoop& loop) { loop.drones.think(loop.sim, loop.arena); }

void drone_commander_reset(RoomLoop& loop) { loop.drones.reset(); }

void ladder_turn(RoomLoop&) {}

void record_result(RoomLoop& loop) {
  loop.result_recorded = true;
  std::printf("Match %s-%llu-%u over at %u-%u\n", loop.room_name.c_str(),
              static_cast<unsigned long long>(loop.match_started), loop.match_nonce, loop.sim.scores[0],
              loop.sim.scores[1]);
  // Shows the line at once even when output goes to a pipe or file.
  std::fflush(stdout);
}

void end_of_match(RoomLoop& loop) {
  // An empty seat blocks nothing: with seat 0 held alone, its ready flag is enough, and
  // fresh_start lowers it again.
  for (std::size_t seat = 0; seat < 2; ++seat) {
    if (network::seat_occupied(loop.room, seat) && !loop.seats[seat].ready) return;
  }
  fresh_start(loop);
  loop.unranked = false;
  loop.result_recorded = false;
}

bool exhibition_plays(RoomLoop&) { return false; }

}  // namespace dedicated_server
