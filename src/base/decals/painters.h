#pragma once

// The texture painters: a decal painted into a body's colour map or metallic-roughness map through the
// spots' projection maps. They visit only the spots' listed atlas cells and allocate nothing.

#include <cstdint>
#include <span>

#include "base/decals/images.h"
#include "base/decals/projectors.h"

namespace decals {

// Share of a decal at full weight and coverage: the plate's own colour always shows through a little.
inline constexpr float PAINT_STRENGTH = 0.94f;
// How much the colour under a decal is darkened at full amount.
inline constexpr float PAINT_DARKEN = 0.25f;
// The roughness a painted decal takes (0.55 on the 0..255 scale).
inline constexpr float PAINT_ROUGHNESS = 140.25f;

// Paints the decal in `colour` (red | green << 8 | blue << 16, sRGB bytes) into a square sRGB RGBA8
// colour map of `side` pixels; false, leaving the bytes as they are, when the map is not the maps' atlas
// size. Alpha bytes never change.
bool paint_colour_map(std::span<std::uint8_t> rgba, std::uint32_t side, const DecalMaps& maps, const DecalMask& mask,
                      std::uint32_t colour);
// Paints the decal's roughness and metalness into a square linear RGBA8 metallic-roughness map (red
// occlusion, green roughness, blue metallic); false as above. Red and alpha bytes never change.
bool paint_surface_map(std::span<std::uint8_t> rgba, std::uint32_t side, const DecalMaps& maps, const DecalMask& mask);

}  // namespace decals
