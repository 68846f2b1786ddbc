/*
 * Shows the joined room's roster rifles, and remembers between frames that a room was on so the
 * record is released just once after it.
 */
#include "client/play/room_cosmetics.h"

namespace play {

rifle_models::PresentedRifles room_rifles(const network::RoomClient& room) {
  return {true, room.roster_rifles[0], room.roster_rifles[1]};
}

void present_room_rifles(ecs::Res<Controls> controls, ecs::ResMut<rifle_models::PresentedRifles> presented,
                         ecs::Local<bool> in_room) {
  if (const network::RoomClient* room = controls->room()) {
    presented.set_if_neq(room_rifles(*room));
    *in_room = true;
  } else if (*in_room) {
    *in_room = false;
    // Read before writing, so a mark already lowered causes no write.
    if (presented.get().from_server) presented->from_server = false;
  }
}

}  // namespace play
