#include "client/play/presenters.h"

#include "base/fatal/fatal.h"

namespace skins {
namespace {

OutfitId outfit_at(std::size_t index) {
  if (index >= actors::outfit::OUTFIT_COUNT) fatal::end("presented outfit");
  return static_cast<OutfitId>(index);
}

void write_if_changed(ecs::ResMut<PresentedOutfits>& presented, const PresentedOutfits& want) {
  if (presented->from_roster != want.from_roster || presented->pair != want.pair) *presented = want;
}

}  // namespace

PresentedOutfits offline_outfits(const Settings& settings) {
  const auto own = static_cast<std::size_t>(settings.outfit);
  const OutfitId rival = settings.practice ? settings.outfit : outfit_at((own + 1) % actors::outfit::OUTFIT_COUNT);
  return PresentedOutfits{false, {settings.outfit, rival}};
}

void present_offline_outfits(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedOutfits> presented) {
  if (!settings || presented->from_roster) return;
  write_if_changed(presented, offline_outfits(*settings));
}

void present_room_outfits(ecs::Res<::Controls> controls, ecs::ResMut<PresentedOutfits> presented) {
  const network::RoomClient* room = controls->room();
  if (!room) {
    if (presented->from_roster) write_if_changed(presented, PresentedOutfits{false, presented->pair});
    return;
  }
  write_if_changed(presented, PresentedOutfits{true, {outfit_at(room->roster_outfits[0]), outfit_at(room->roster_outfits[1])}});
}

}  // namespace skins
