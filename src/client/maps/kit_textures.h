#pragma once

// The map kit's embedded pictures decoded into images: mip chains for 8-bit RGBA pictures (sRGB
// colour, normal vectors or plain data) and a repeating sampler; the tables of facade, foliage and
// ground pictures decoded once a run, on first use, by whichever thread first needs them.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/image.h"

namespace maps::kit {

// Ends the program: a kit picture is broken embedded data.
[[noreturn]] void fail(std::string_view name, std::string_view error);

// Decodes one PNG; `srgb` picks colour or linear texels, `data` marks plain data (averaged, never
// renormalised). 8-bit RGBA results get their mip chain and the repeating sampler; anything else keeps
// one level and the clamping sampler.
render::Image decode_texture(std::string_view name, std::span<const std::uint8_t> png, bool srgb, bool data);

// Colour (sRGB), normal map and roughness (data) of one set.
std::array<render::Image, 3> decode_texture_set(std::string_view name, std::span<const std::uint8_t> color,
                                                std::span<const std::uint8_t> normal, std::span<const std::uint8_t> rough);

struct TextureSet {
  std::string_view name;
  std::array<render::Image, 3> images;  // colour, normal, roughness
  float tiling = 0.0f;                  // ground sets: metres one picture covers
};

struct CutOut {
  std::string_view name;
  render::Image image;
};

struct KitTextures {
  std::vector<TextureSet> facades;  // brick, stone, concrete, shop_brick, shop_stone, shop_concrete, brick2, stucco, shop_brick2, shop_stucco
  std::vector<CutOut> foliage;      // leaf_broad, leaf_conifer, ivy
  std::vector<TextureSet> grounds;  // tile, rock, grass
  render::Image rose;
};

// The decoded tables, decoded on the first call.
const KitTextures& kit_textures();

}  // namespace maps::kit
