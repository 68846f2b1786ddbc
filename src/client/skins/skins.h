#pragma once

// The outfits the duel fighters are shown in and the airframes of the two match drones (resources): set
// from the room's roster online, from the settings otherwise. The decals they wear are base/decals'.

#include <array>
#include <cstdint>
#include <optional>

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/presented.h"

namespace skins {

struct PresentedOutfits {
  bool from_roster = false;  // clear: the settings' pair is presented each frame
  std::array<OutfitId, 2> pair{OutfitId::Vanguard, OutfitId::Vanguard};  // by duel fighter
};

// The outfit duel fighter `fighter` (0 or 1) wears: vanguard without the resource.
inline OutfitId presented_outfit(const PresentedOutfits* presented, std::size_t fighter) {
  return presented ? presented->pair[fighter] : OutfitId::Vanguard;
}

struct PresentedDroneSkins {
  bool from_roster = false;  // clear: the settings' pair is presented each frame
  std::array<cargo::DroneSkin, 2> pair{cargo::DroneSkin::Razor, cargo::DroneSkin::Razor};  // by match drone
  bool operator==(const PresentedDroneSkins&) const = default;
};

// The airframe of match drone `drone` (0 or 1): razor without the resource.
inline cargo::DroneSkin presented_drone_skin(const PresentedDroneSkins* presented, std::size_t drone) {
  return presented ? presented->pair[drone] : cargo::DroneSkin::Razor;
}

}  // namespace skins
