#pragma once

// The embedded assets: each one contiguous read-only run that lives as long as the process. The runs
// are placed by src/assets/CMakeLists.txt, in vantor_assets or (the big scene blobs) vantor_assets_scene.

#include <cstdint>
#include <span>
#include <string_view>

namespace assets {

using Bytes = std::span<const std::uint8_t>;

inline std::string_view text(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

#define VANTOR_EMBEDDED(name)                                               \
  extern "C" const std::uint8_t vantor_embedded_##name[];                   \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[];             \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }

// vantor_assets: authored documents.
VANTOR_EMBEDDED(surfaces_json)    // "assets/maps/surfaces/surfaces.json"
VANTOR_EMBEDDED(hero_look)        // the look document, "hero.js"
VANTOR_EMBEDDED(forest_sky_json)  // forest "sky.json"
VANTOR_EMBEDDED(night_sky_json)   // night "sky.json"
VANTOR_EMBEDDED(strider_json)     // "strider.json"
VANTOR_EMBEDDED(matriarch_json)   // "matriarch.json"
VANTOR_EMBEDDED(pose_table_json)  // the authored rig document
VANTOR_EMBEDDED(projectors_json)  // the decal projector document
// vantor_assets: generated data.
VANTOR_EMBEDDED(strider_motion)       // "strider.motion.bin"
VANTOR_EMBEDDED(matriarch_motion)     // "matriarch.motion.bin"
VANTOR_EMBEDDED(decal_map_chest)      // "map-chest.png"
VANTOR_EMBEDDED(decal_map_back)       // "map-back.png"
VANTOR_EMBEDDED(icon_rocket)          // the arsenal's equipment icons, 64 x 64 RGBA PNG
VANTOR_EMBEDDED(icon_emp)
VANTOR_EMBEDDED(icon_smoke)
VANTOR_EMBEDDED(icon_net)
VANTOR_EMBEDDED(forest_manifest)      // Zstandard frame of the forest manifest JSON
VANTOR_EMBEDDED(forest_heights)       // 401 x 401 little-endian 32-bit floats
VANTOR_EMBEDDED(forest_grass)         // 26,829 grass tufts: x, y, z, scale, yaw as little-endian 32-bit floats
VANTOR_EMBEDDED(forest_diffuse_cube)  // raw 6 x 32 x 32 RGB9E5 cube, one level
VANTOR_EMBEDDED(night_diffuse_cube)   // the night city's diffuse cube, same shape
// vantor_assets_scene: the big scene blobs.
VANTOR_EMBEDDED(forest_geometry)       // Zstandard frame of the forest vertex and index runs
VANTOR_EMBEDDED(forest_albedo)         // 2048 x 2048 RGB PNG of the forest terrain
// The cubes' texels are RGB9E5, each face (+X -X +Y -Y +Z -Z) followed by its smaller levels.
VANTOR_EMBEDDED(forest_sky_cube)       // Zstandard frame: 6 x 1536 x 1536 RGB9E5, one level
VANTOR_EMBEDDED(forest_specular_cube)  // Zstandard frame: 6 faces of 512 down to 1, RGB9E5, ten levels
VANTOR_EMBEDDED(night_sky_cube)        // Zstandard frame: the night city's specular cube, same shape
VANTOR_EMBEDDED(sky_band_a)            // 1280 x 720 RGB PNG: the warm sky band
VANTOR_EMBEDDED(sky_band_b)            // 1408 x 704 RGB PNG: the cool sky band
VANTOR_EMBEDDED(night_sky)             // 1774 x 887 RGB PNG: the equirectangular night sky
VANTOR_EMBEDDED(lunar_surface)         // 1774 x 887 RGB PNG: the equirectangular moon map
VANTOR_EMBEDDED(sector_sign)           // 1774 x 887 RGB PNG: the rooftop billboards' neon sign
VANTOR_EMBEDDED(carriage_side)         // 1280 x 720 RGB PNG: the night shuttle carriage's long side
VANTOR_EMBEDDED(carriage_end)          // 1024 x 1024 RGB PNG: the carriage's end
VANTOR_EMBEDDED(concept_a)             // 1254 x 1254 RGB PNG: the painted flagstones
VANTOR_EMBEDDED(concept_b)             // 1254 x 1254 RGB PNG: the painted sea-worn setts
VANTOR_EMBEDDED(grime_atlas)           // "decals.png": 3072 x 3072 RGB, 3 x 3 stains on white
// The forest's detail scans, 2048 x 2048 RGB PNG each: albedo (sRGB) and normal-and-roughness (linear).
VANTOR_EMBEDDED(forest_scan_bark)
VANTOR_EMBEDDED(forest_scan_bark_normal)
VANTOR_EMBEDDED(forest_scan_rock)
VANTOR_EMBEDDED(forest_scan_rock_normal)
VANTOR_EMBEDDED(forest_scan_floor)
VANTOR_EMBEDDED(forest_scan_floor_normal)

// vantor_assets_look: the renderer's tonemapping volume.
VANTOR_EMBEDDED(tonemap_lut)  // 48^3 little-endian RGB9E5 texels, red fastest

#undef VANTOR_EMBEDDED

}  // namespace assets
