#pragma once

// The cosmetics a duel or two-against-two room supplies: while one is joined its roster's rifles (side
// 0, side 1) are the rifles on show, marked as the room's so the offline presenter leaves them alone.

#include "base/rifle_models/presented.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"

namespace play {

// The pair a room's roster presents.
rifle_models::PresentedRifles room_rifles(const network::RoomClient& room);

// Every frame, before the offline presenter: the room's pair while a room is joined; on the first frame
// off a room the record stops being the room's (its pair stays until the offline presenter rewrites it).
// Without a room left behind the record is not touched, so a pair another writer marked as supplied
// stays. Written only when it differs.
void present_room_rifles(ecs::Res<Controls> controls, ecs::ResMut<rifle_models::PresentedRifles> presented,
                         ecs::Local<bool> in_room);

}  // namespace play
