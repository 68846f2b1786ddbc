#pragma once

// The night city's panel maps (vantor_assets_panels), made by the asset generator's panels group: KTX2
// files of one 2-D texture with a full mip chain, each level Zstandard-supercompressed.

#include "base/assets/embedded.h"

namespace assets::panels {

#define VANTOR_PANEL(name)                                           \
  extern "C" const std::uint8_t vantor_embedded_##name[];            \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[];      \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }

// The wall set: 4096 x 4096 (the emission 2048 x 2048) dark metal panels.
VANTOR_PANEL(panel_wall_albedo) VANTOR_PANEL(panel_wall_normal) VANTOR_PANEL(panel_wall_orm)
VANTOR_PANEL(panel_wall_depth) VANTOR_PANEL(panel_wall_emissive)
// The deck set: 4096 x 4096 floor plating.
VANTOR_PANEL(panel_deck_albedo) VANTOR_PANEL(panel_deck_normal) VANTOR_PANEL(panel_deck_orm)

#undef VANTOR_PANEL

}  // namespace assets::panels
