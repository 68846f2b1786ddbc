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

void write_if_changed(ecs::ResMut<decals::PresentedDecals>& presented, const decals::PresentedDecals& want) {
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

PresentedDroneSkins offline_drones(const Settings& settings) {
  return PresentedDroneSkins{false, {settings.drone_skin, settings.practice ? settings.drone_skin : cargo::DroneSkin::Razor}};
}

void present_offline_drones(ecs::OptRes<Settings> settings, ecs::ResMut<PresentedDroneSkins> presented) {
  if (!settings || presented->from_roster) return;
  const PresentedDroneSkins want = offline_drones(*settings);
  if (presented.get() != want) *presented = want;
}

void present_room_drones(ecs::Res<::Controls> controls, ecs::ResMut<PresentedDroneSkins> presented) {
  const network::RoomClient* room = controls->room();
  PresentedDroneSkins want{false, presented->pair};
  if (room) {
    // The room client keeps only skins it could name (razor otherwise).
    for (std::size_t i = 0; i < 2; ++i)
      want.pair[i] = room->roster_drone_skins[i] < cargo::DRONE_SKIN_COUNT ? static_cast<cargo::DroneSkin>(room->roster_drone_skins[i])
                                                                            : cargo::DroneSkin::Razor;
    want.from_roster = true;
  } else if (!presented->from_roster) {
    return;
  }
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

void present_room_decals(ecs::Res<::Controls> controls, ecs::ResMut<decals::PresentedDecals> presented) {
  const network::RoomClient* room = controls->room();
  if (!room) {
    if (presented->from_roster) write_if_changed(presented, decals::PresentedDecals{false, presented->pair});
    return;
  }
  decals::PresentedDecals want{true, {}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Roster decals come only through its parser; an id past the catalogue cannot arise.
    if (const auto id = room->roster_decals[i]) {
      if (*id >= decals::DECAL_COUNT) fatal::end("presented decal");
      want.pair[i] = *id;
    }
  }
  write_if_changed(presented, want);
}

}  // namespace skins

namespace play {
namespace {

void copy_targets(const std::vector<warmup::Drone>& drones, std::vector<view::TargetDrone>& out) {
  out.resize(drones.size());
  for (std::size_t i = 0; i < drones.size(); ++i) out[i] = view::TargetDrone{drones[i].position, drones[i].yaw, drones[i].live != 0};
}

}  // namespace

RangeDrones range_drones(const ::Controls& controls) {
  RangeDrones out;
  out.warmup_active = controls.warmup.active != 0;
  out.warmup_clock = controls.warmup.clock;
  copy_targets(controls.warmup.drones, out.warmup);
  out.survival_active = controls.survival.active != 0;
  out.survival_finished = controls.survival.over != 0;
  out.survival_clock = controls.survival.clock;
  copy_targets(controls.survival.drones, out.survival);
  return out;
}

void publish_range_drones(ecs::Res<::Controls> controls, ecs::ResMut<RangeDrones> range) {
  RangeDrones want = range_drones(*controls);
  if (range.get() != want) *range = std::move(want);
}

}  // namespace play
