#pragma once

#include "client/play/tick.h"

// The steps of a deathmatch session, against scripted bots or in a deathmatch or hunt room: each steps the
// match, mirrors it into the duel record the first-person presentation draws and turns what happened into
// cues, effects, flashes and kill entries.
namespace play {

// The step of a deathmatch or hunt room: the room's word applied (a room that refused, dropped or never
// answered ends the session offline), the local fighter predicted.
void room_deathmatch_step(TickContext& c);

// The offline deathmatch's step: every seat stepped here.
void deathmatch_step(TickContext& c);

}  // namespace play
