#pragma once

// The outfits and decals the duel fighters are shown in (resources): set from the room's roster online,
// from the settings otherwise.

#include <array>
#include <cstdint>
#include <optional>

#include "base/actors/outfit.h"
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

}  // namespace skins

namespace decals {

// The decals the duel fighters wear, by duel fighter (none: no decal). Without the resource both are none.
struct PresentedDecals {
  bool from_roster = false;  // clear: the settings' pair is presented each frame
  std::array<std::optional<DecalId>, 2> pair;
};

}  // namespace decals
