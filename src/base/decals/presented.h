#pragma once

// The decals the duel fighters are shown in (a resource of the client): set from the room's roster
// online, from the settings otherwise.

#include <array>
#include <optional>

#include "base/decals/catalogue.h"

namespace decals {

// The decals the duel fighters wear, by duel fighter (none: no decal). Without the resource both are none.
struct PresentedDecals {
  bool from_roster = false;  // clear: the settings' pair is presented each frame
  std::array<std::optional<DecalId>, 2> pair;
};

}  // namespace decals
