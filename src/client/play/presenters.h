#pragma once

// Who wears which outfit: the duel fighters' pair comes from the room's roster while a duel room is on,
// from the settings otherwise.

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

}  // namespace skins
