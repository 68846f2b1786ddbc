#pragma once

// Who wears which outfit and decal and which airframe each match drone shows while no room's roster
// supplies the pairs: the settings' pairs (a duel room's roster pairs are client/play's).

#include <cstddef>
#include <cstdint>

#include "client/preferences/run_settings.h"
#include "client/skins/skins.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"

namespace skins {

// The outfit of catalogue index `index`; an index past the catalogue is a broken invariant.
OutfitId outfit_at(std::size_t index);
// Each writes `want` only when it differs from what is presented.
void write_if_changed(ecs::ResMut<PresentedOutfits>& presented, const PresentedOutfits& want);
void write_if_changed(ecs::ResMut<decals::PresentedDecals>& presented, const decals::PresentedDecals& want);

// The settings' pair: the own outfit, and the rival's (the same in practice, else the next outfit).
PresentedOutfits offline_outfits(const Settings& settings);

// Update, before the actor frame: while no roster supplies the pair, presents the settings' pair
// (written only when it differs; nothing without settings).
void present_offline_outfits(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedOutfits> presented);

// The settings' drone pair: the own airframe, and the rival's (the same in practice, else razor).
PresentedDroneSkins offline_drones(const Settings& settings);
// Update: while no roster supplies the pair, presents the settings' drone pair (written only when it
// differs; nothing without settings).
void present_offline_drones(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedDroneSkins> presented);
// The settings' decal pair: the own decal on the local side (on both in practice), none while spectating.
decals::PresentedDecals offline_decals(const Settings& settings, std::uint64_t local_side);
// Update, before the actor frame: while no roster supplies the pair, presents the settings' decals.
void present_offline_decals(ecs::OptRes<Settings> settings, ecs::Res<ViewState> view, ecs::ResMut<decals::PresentedDecals> presented);

}  // namespace skins
