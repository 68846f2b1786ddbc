#pragma once

#include "client/deathmatch_play/mirror.h"
#include "client/deathmatch_play/offline.h"
#include "client/play/records.h"

// The deathmatch against bots and the room matches live in client/deathmatch_play and
// client/deathmatch_online; the play frame holds one in `Controls::deathmatch`.
namespace play {

using deathmatch_play::LOCAL_DEATHMATCH_BOTS;

}  // namespace play
