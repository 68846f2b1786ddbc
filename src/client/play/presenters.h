#pragma once

// While a duel room is on, its roster supplies who wears which outfit and decal and which airframe each
// match drone shows (the settings' pairs otherwise, client/skins); and what the drone models follow of
// the warm-up range and the survival run.

#include "client/play/records.h"
#include "client/skins/presenters.h"
#include "engine/ecs/ecs.h"

namespace play {

// Update, before the offline presenter: a duel room's roster supplies the pair while the room is on.
void present_room_outfits(ecs::Res<::Controls> controls, ecs::ResMut<skins::PresentedOutfits> presented);
// Update, before the offline presenter: a duel room's roster supplies the drone pair while the room is on.
void present_room_drones(ecs::Res<::Controls> controls, ecs::ResMut<skins::PresentedDroneSkins> presented);
// Update, before the offline decal presenter: a duel room's roster supplies the decals while the room is on.
void present_room_decals(ecs::Res<::Controls> controls, ecs::ResMut<decals::PresentedDecals> presented);

// What the drone models follow of the warm-up range and the survival run in `controls`.
RangeDrones range_drones(const ::Controls& controls);
// Update: publishes `range_drones` for the drone systems, written only when it differs.
void publish_range_drones(ecs::Res<::Controls> controls, ecs::ResMut<RangeDrones> range);

}  // namespace play
