#pragma once

#include "client/deathmatch_play/mirror.h"
#include "client/deathmatch_play/offline.h"
#include "client/play/records.h"
#include "game/actors/death.h"

// The deathmatch against bots and the room matches live in client/deathmatch_play and
// client/deathmatch_online; the play frame holds one in `Controls::deathmatch`.
namespace play {

using deathmatch_play::LOCAL_DEATHMATCH_BOTS;

// The local fighter of a deathmatch hit from `origin`: once the hit has killed it, it falls away from
// where the hit came from, the blow running to its chest; a fighter still alive is left standing.
inline void local_death_fall(actors::death::FighterDeath& death, const simulation::Fighter& local, glm::vec3 origin, bool head) {
  if (local.health != 0) return;
  death = actors::death::shot_death(origin, local.feet + glm::vec3(0.0f, 1.2f, 0.0f), local.feet, head);
}

}  // namespace play
