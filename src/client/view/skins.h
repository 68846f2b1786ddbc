#pragma once

// The outfits and decals the duel fighters are shown in and the airframes of the two match drones
// (resources): set from the room's roster online, from the settings otherwise.

#include <array>
#include <cstdint>
#include <optional>

#include "base/actors/outfit.h"
#include "base/cargo/drone_skin.h"
#include "base/decals/catalogue.h"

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

namespace decals {

// The decals the duel fighters wear, by duel fighter (none: no decal). Without the resource both are none.
struct PresentedDecals {
  bool from_roster = false;  // clear: the settings' pair is presented each frame
  std::array<std::optional<DecalId>, 2> pair;
};

}  // namespace decals
