#include "client/play/session.h"

#include "client/deathmatch_online/play.h"
#include "client/play/room_step.h"
#include "client/play/tick.h"

namespace play {

SessionKind session_kind(const Controls& controls) {
  if (controls.room) {
    if (controls.watch) return SessionKind::Spectator;
    return waiting_for_players(controls) ? SessionKind::WaitingRoom : SessionKind::DuelRoom;
  }
  if (controls.watch) return SessionKind::Spectator;
  if (controls.deathmatch) {
    const LocalDeathmatch& d = *controls.deathmatch;
    if (!d.online) return SessionKind::LocalDeathmatch;
    return d.online->client.hunt ? SessionKind::HuntRoom : SessionKind::DeathmatchRoom;
  }
  if (controls.survival.active) return SessionKind::Survival;
  if (controls.range_active) return SessionKind::DroneRange;
  return SessionKind::OfflineDuel;
}

}  // namespace play
