#pragma once

// Who wears which outfit and decal and which airframe each match drone shows: the pairs come from the
// room's roster while a duel room is on, from the settings otherwise.

#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/view/skins.h"
#include "engine/ecs/ecs.h"

namespace skins {

// The settings' pair: the own outfit, and the rival's (the same in practice, else the next outfit).
PresentedOutfits offline_outfits(const Settings& settings);

// Update, before the actor frame: while no roster supplies the pair, presents the settings' pair
// (written only when it differs; nothing without settings).
void present_offline_outfits(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedOutfits> presented);
// Update, before the offline presenter: a duel room's roster supplies the pair while the room is on.
void present_room_outfits(ecs::Res<::Controls> controls, ecs::ResMut<PresentedOutfits> presented);

// The settings' drone pair: the own airframe, and the rival's (the same in practice, else razor).
PresentedDroneSkins offline_drones(const Settings& settings);
// Update: while no roster supplies the pair, presents the settings' drone pair (written only when it
// differs; nothing without settings).
void present_offline_drones(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedDroneSkins> presented);
// Update, before the offline presenter: a duel room's roster supplies the drone pair while the room is on.
void present_room_drones(ecs::Res<::Controls> controls, ecs::ResMut<PresentedDroneSkins> presented);
// The settings' decal pair: the own decal on the local side (on both in practice), none while spectating.
decals::PresentedDecals offline_decals(const Settings& settings, std::uint64_t local_side);
// Update, before the actor frame: while no roster supplies the pair, presents the settings' decals.
void present_offline_decals(ecs::OptRes<Settings> settings, ecs::Res<ViewState> view, ecs::ResMut<decals::PresentedDecals> presented);
// Update, before the offline decal presenter: a duel room's roster supplies the decals while the room is on.
void present_room_decals(ecs::Res<::Controls> controls, ecs::ResMut<decals::PresentedDecals> presented);

}  // namespace skins

namespace play {

// What the drone models follow of the warm-up range and the survival run in `controls`.
RangeDrones range_drones(const ::Controls& controls);
// Update: publishes `range_drones` for the drone systems, written only when it differs.
void publish_range_drones(ecs::Res<::Controls> controls, ecs::ResMut<RangeDrones> range);

}  // namespace play
