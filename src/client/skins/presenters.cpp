/*
 * Fills the presented outfit, drone and decal pairs from the local settings while no roster does.
 * Each system stops if there are no settings or from_roster is set, so a roster's pair is left
 * alone. Otherwise it builds the whole wanted pair with a pure function and stores it only if it
 * differs, so unchanged settings cause no write.
 */
#include "client/skins/presenters.h"

#include "base/fatal/fatal.h"

namespace skins {

OutfitId outfit_at(std::size_t index) {
  if (index >= actors::outfit::OUTFIT_COUNT) fatal::end("presented outfit");
  return static_cast<OutfitId>(index);
}

void write_if_changed(ecs::ResMut<PresentedOutfits>& presented, const PresentedOutfits& want) {
  if (presented->from_roster != want.from_roster || presented->pair != want.pair) *presented = want;
}

void write_if_changed(ecs::ResMut<decals::PresentedDecals>& presented, const decals::PresentedDecals& want) {
  if (presented->from_roster != want.from_roster || presented->pair != want.pair) *presented = want;
}

PresentedOutfits offline_outfits(const Settings& settings) {
  const auto own = static_cast<std::size_t>(settings.outfit);
  // The remainder wraps the last outfit's rival round to index 0 and keeps the index inside the
  // catalogue, so outfit_at does not end the program here.
  const OutfitId rival = settings.practice ? settings.outfit : outfit_at((own + 1) % actors::outfit::OUTFIT_COUNT);
  return PresentedOutfits{false, {settings.outfit, rival}};
}

void present_offline_outfits(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedOutfits> presented) {
  if (!settings || presented->from_roster) return;
  write_if_changed(presented, offline_outfits(*settings));
}

PresentedDroneSkins offline_drones(const Settings& settings) {
  return PresentedDroneSkins{false, {settings.drone_skin, settings.practice ? settings.drone_skin : cargo::DroneSkin::Razor}};
}

void present_offline_drones(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedDroneSkins> presented) {
  if (!settings || presented->from_roster) return;
  const PresentedDroneSkins want = offline_drones(*settings);
  if (presented.get() != want) *presented = want;
}

decals::PresentedDecals offline_decals(const Settings& settings, std::uint64_t local_side) {
  decals::PresentedDecals out;
  if (settings.spectate) return out;
  if (settings.practice) out.pair = {settings.decal, settings.decal};
  else out.pair[local_side == 0 ? 0 : 1] = settings.decal;
  return out;
}

void present_offline_decals(ecs::OptRes<Settings> settings, ecs::Res<ViewState> view, ecs::ResMut<decals::PresentedDecals> presented) {
  if (!settings || presented->from_roster) return;
  write_if_changed(presented, offline_decals(*settings, view->seat));
}

}  // namespace skins
