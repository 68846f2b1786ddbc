#pragma once

// The outfits the duel fighters are shown in (resource): set from the room's roster online, from the
// settings otherwise.

#include <array>
#include <cstdint>

#include "base/actors/outfit.h"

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
