/*
 * Copies what the joined room's roster says about outfits, drones and decals, and the state of the
 * two ranges, into the records that presentation reads. Each function builds the wanted value and
 * writes it only when it differs. The from_roster flag tells whose pair is on show: it is raised
 * while a room exists and lowered once after it, with the pair left for the offline presenter to
 * replace.
 */
#include "client/play/presenters.h"

#include "base/fatal/fatal.h"

namespace play {

void present_room_outfits(ecs::Res<::Controls> controls, ecs::ResMut<skins::PresentedOutfits> presented) {
  const network::RoomClient* room = controls->room();
  if (!room) {
    // Only the flag drops here. If it is already down the record belongs to the offline presenter
    // and must not be touched.
    if (presented->from_roster) skins::write_if_changed(presented, skins::PresentedOutfits{false, presented->pair});
    return;
  }
  skins::write_if_changed(presented, skins::PresentedOutfits{true, {skins::outfit_at(room->roster_outfits[0]), skins::outfit_at(room->roster_outfits[1])}});
}

void present_room_drones(ecs::Res<::Controls> controls, ecs::ResMut<skins::PresentedDroneSkins> presented) {
  const network::RoomClient* room = controls->room();
  // Starts from the pair on show with the flag down, so leaving a room changes the flag alone.
  skins::PresentedDroneSkins want{false, presented->pair};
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

void present_room_decals(ecs::Res<::Controls> controls, ecs::ResMut<decals::PresentedDecals> presented) {
  const network::RoomClient* room = controls->room();
  if (!room) {
    if (presented->from_roster) skins::write_if_changed(presented, decals::PresentedDecals{false, presented->pair});
    return;
  }
  // Both sides start empty, so a side whose roster names no decal loses the one it showed before.
  decals::PresentedDecals want{true, {}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Roster decals come only through its parser; an id past the catalogue cannot arise.
    if (const auto id = room->roster_decals[i]) {
      if (*id >= decals::DECAL_COUNT) fatal::end("presented decal");
      want.pair[i] = *id;
    }
  }
  skins::write_if_changed(presented, want);
}

namespace {

// Dead drones are copied too, so an index means the same drone in both lists. The resize drops
// entries left over from a longer list.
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
  // The whole value is built first and compared, so a frame in which nothing moved leaves the
  // resource unwritten.
  RangeDrones want = range_drones(*controls);
  if (range.get() != want) *range = std::move(want);
}

}  // namespace play
