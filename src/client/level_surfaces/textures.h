#pragma once

// Generated surface textures (a grey albedo and its normal map from a tiling value field) and the
// surfaces' form of the renderer's CPU mip chain builder (render::append_mip_chain) for RGBA8 images.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/assets.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mip_chain.h"

namespace level_surfaces {

inline constexpr std::uint32_t field_size = 512;

using MipMode = render::MipMode;
enum class Pattern : std::uint8_t { Blocks = 0, Panels = 1, Grit = 2 };

struct TexturePair {
  render::Handle<render::Image> albedo;
  render::Handle<render::Image> normal_map;
};

// Rows in bands on worker threads (see render::parallel_rows).
using render::parallel_rows;

// The hash of an integer cell, in [0, 1].
float cell_hash(std::int32_t x, std::int32_t y);

// Six octaves of tiling value noise at a pixel of the 512-pixel tile, in [0, 1].
float value_noise(std::uint32_t x, std::uint32_t y);

// The 512 x 512 value field of a pattern, row-major.
std::vector<float> pattern_field(Pattern pattern);

// The albedo (sRGB, light grey) or the normal map (linear) of a field, with its mip chain.
render::Image field_albedo(const std::vector<float>& field);
render::Image field_normal_map(const std::vector<float>& field);

// Builds both images of a pattern and adds them to the store.
TexturePair noise_field(render::Store<render::Image>& images, Pattern pattern);
// Makes the three patterns' pictures now (they are made once a run, on first use).
void make_noise_fields();

// Appends the full mip chain to a one-level, one-layer RGBA8 image in place, averaging in linear light
// for colour, renormalising normal maps and averaging plain data as it is; then the repeating,
// anisotropic sampler with `filter`. Any other image is left as it is.
void build_mip_chain(render::Image& image, render::Filter filter, MipMode mode);
// What the builder gives an image beside its chain: no generation, the repeating, anisotropic sampler.
void set_chain_sampler(render::Image& image, render::Filter filter);

// The chain by the image's format: RGBA8 linear images are normal maps, RGBA8 sRGB images colour;
// any other format is left alone.
void mip_texture(render::Image& image, render::Filter filter);
// The chain of plain data: RGBA8 linear images only, averaged as they are.
void mip_linear_texture(render::Image& image, render::Filter filter);

// The bytes of one mip texel from the sum of its four decoded source samples.
std::array<std::uint8_t, 4> encode_texel(std::array<float, 4> sum, MipMode mode);

// A lit surface material over a generated pair; `base_color` is sRGB.
render::Handle<render::StandardMaterial> generated_material(render::Store<render::StandardMaterial>& materials,
                                                            const TexturePair& pair, glm::vec3 base_color,
                                                            float roughness, float metallic);

}  // namespace level_surfaces
