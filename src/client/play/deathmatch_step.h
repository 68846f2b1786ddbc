#pragma once

#include "client/play/tick.h"
#include "proto/network_deathmatch/room_wire.h"

// The steps of a deathmatch session, against scripted bots or in a deathmatch or hunt room: each steps the
// match, mirrors it into the duel record the first-person presentation draws and turns what happened into
// cues, effects, flashes and kill entries.
namespace play {

// The step of a deathmatch or hunt room: the room's word applied (a room that refused, dropped or never
// answered ends the session offline), the local fighter predicted.
void room_deathmatch_step(TickContext& c);

// A hunt room's feed line as the match log keeps it: the line, never counted; hunters named as the log
// names fighters (0 the local one at `local_slot`, else 1).
KillEntry hunt_entry(const network_deathmatch::HuntLine& line, std::size_t local_slot);

// The offline deathmatch's step: every seat stepped here.
void deathmatch_step(TickContext& c);

}  // namespace play
