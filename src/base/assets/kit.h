#pragma once

// The map kit's embedded pictures and models (vantor_assets_kit), made by the asset generator's
// kit_textures and map_models groups: 256 x 256 PNGs (RGB; the cut-outs RGBA) and binary glTF files.

#include "base/assets/embedded.h"

namespace assets::kit {

#define VANTOR_KIT(name)                                             \
  extern "C" const std::uint8_t vantor_embedded_##name[];            \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[];      \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
#define VANTOR_KIT_SET(set) VANTOR_KIT(kit_##set##_color) VANTOR_KIT(kit_##set##_normal) VANTOR_KIT(kit_##set##_rough)

VANTOR_KIT_SET(facade_brick) VANTOR_KIT_SET(facade_stone) VANTOR_KIT_SET(facade_concrete)
VANTOR_KIT_SET(facade_shop_brick) VANTOR_KIT_SET(facade_shop_stone) VANTOR_KIT_SET(facade_shop_concrete)
VANTOR_KIT_SET(facade_brick2) VANTOR_KIT_SET(facade_stucco) VANTOR_KIT_SET(facade_shop_brick2)
VANTOR_KIT_SET(facade_shop_stucco)
VANTOR_KIT_SET(ground_tile) VANTOR_KIT_SET(ground_rock) VANTOR_KIT_SET(ground_grass)
VANTOR_KIT(kit_leaf_broad) VANTOR_KIT(kit_leaf_conifer) VANTOR_KIT(kit_ivy)  // RGBA cut-outs
VANTOR_KIT(kit_rose)                                                        // the rose window's glow
VANTOR_KIT(map_model_night_shuttle) VANTOR_KIT(map_model_cable_span) VANTOR_KIT(map_model_clerestory)
VANTOR_KIT(map_model_the_lock) VANTOR_KIT(map_model_well_court) VANTOR_KIT(map_model_light_well)
VANTOR_KIT(map_model_gallery)

#undef VANTOR_KIT_SET
#undef VANTOR_KIT

}  // namespace assets::kit
