#pragma once

// Concept surfaces: a whole surface look from one painted picture. The picture's brightness is read as
// height, which gives the normal map, and as wear, which gives the roughness map. Maps 2, 3 and 12 lay
// such a look over their floors, walls and decks. (The namespace is `concepts`: `concept` is a keyword.)

#include <cstdint>
#include <optional>

#include "base/assets/embedded.h"
#include "base/maps/catalogue.h"
#include "client/level_surfaces/batches.h"
#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace maps::surfaces::concepts {

// Colour (sRGB), normal map and roughness map (red 255, green roughness, blue 0), each with its mips.
struct TextureSet {
  render::Image color, normal, roughness;
};

// Roughness = brightness x scale + offset: kind 0 a matt stone (0.87 + 0.1 h), any other kind a
// smoother, wetter one (0.66 + 0.25 h).
struct RoughnessRule {
  float offset, scale;
};
RoughnessRule roughness_rule(std::uint8_t kind);

// The normal and roughness maps of an RGBA8 picture (rows first, neighbours wrapping around).
TextureSet derive(render::Image color, std::uint8_t kind);

// Decodes an embedded painted picture and derives its maps; broken embedded data ends the program.
TextureSet decode(assets::Bytes png, std::uint8_t kind);

// The decoded set a map's concept look wears (decoded once a run, on first use); none for other maps.
const TextureSet* set_for(MapId map);

// The concept material of a map (sunken_observatory, breakwater, valley); nothing for other maps.
std::optional<level_surfaces::MaterialHandle> material_for(render::Store<render::StandardMaterial>& materials,
                                                           render::Store<render::Image>& images, MapId map, bool deferred);

}  // namespace maps::surfaces::concepts
