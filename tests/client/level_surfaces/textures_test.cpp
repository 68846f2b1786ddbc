#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/srgb_tables.h"
#include "client/level_surfaces/textures.h"

namespace {

using level_surfaces::build_mip_chain;
using level_surfaces::encode_texel;
using level_surfaces::MipMode;

render::Image rgba(std::uint32_t w, std::uint32_t h, render::TextureFormat format = render::TextureFormat::Rgba8Unorm) {
  render::Image image;
  image.size = {w, h};
  image.format = format;
  image.data.resize(static_cast<std::size_t>(w) * h * 4);
  return image;
}

TEST(MipChain, OneTexelKeepsOneLevelButGetsTheSampler) {
  render::Image image = rgba(1, 1);
  build_mip_chain(image, render::Filter::Linear, MipMode::Linear);
  EXPECT_EQ(image.mip_levels, 1u);
  EXPECT_EQ(image.data.size(), 4u);
  EXPECT_EQ(image.sampler.anisotropy, 8.0f);
  EXPECT_EQ(image.sampler.address_u, render::AddressMode::Repeat);
  EXPECT_EQ(image.sampler.mip, render::Filter::Linear);
}

// 5 x 3: levels 2 x 1 and 1 x 1; level 1's pixel (1, 0) averages columns 2, 3 of rows 0, 1 only.
TEST(MipChain, OddSidesDropTheLastColumnAndRow) {
  render::Image image = rgba(5, 3);
  auto set = [&](std::uint32_t x, std::uint32_t y, std::uint8_t v) { image.data[4 * (y * 5 + x)] = v; };
  set(2, 0, 40);
  set(3, 0, 80);
  set(2, 1, 120);
  set(3, 1, 160);
  set(4, 0, 255);  // never read
  set(2, 2, 255);  // never read
  build_mip_chain(image, render::Filter::Nearest, MipMode::Linear);
  EXPECT_EQ(image.mip_levels, 3u);
  ASSERT_EQ(image.data.size(), 4u * (15 + 2 + 1));
  EXPECT_EQ(image.data[60 + 4], 100);  // level 1 starts after 15 texels; pixel (1, 0)
  EXPECT_EQ(image.data[60 + 8], 50);   // level 2: the average of (0, 0) and (100, 0) read twice down
  EXPECT_EQ(image.sampler.mag, render::Filter::Nearest);
}

TEST(MipChain, ImagesItCannotTakeAreLeftAlone) {
  render::Image two_levels = rgba(2, 2);
  two_levels.mip_levels = 2;
  two_levels.data.resize(20);
  render::Image short_data = rgba(4, 4);
  short_data.data.resize(10);
  render::Image half_floats = rgba(2, 2, render::TextureFormat::Rgba16Float);
  for (render::Image* image : {&two_levels, &short_data, &half_floats}) {
    const render::Image before = *image;
    build_mip_chain(*image, render::Filter::Linear, MipMode::Srgb);
    EXPECT_EQ(image->data, before.data);
    EXPECT_EQ(image->mip_levels, before.mip_levels);
    EXPECT_EQ(image->sampler.anisotropy, before.sampler.anisotropy);
  }
}

TEST(MipChain, TexelEncodingByMode) {
  const struct {
    std::array<float, 4> sum;
    MipMode mode;
    std::array<std::uint8_t, 4> bytes;
  } cases[] = {
      {{0, 0, 0, 0}, MipMode::NormalMap, {54, 54, 54, 255}},
      {{2, 2, 4, 4}, MipMode::NormalMap, {128, 128, 255, 255}},
      {{4, 0, 0.8f, 2}, MipMode::Linear, {255, 0, 51, 128}},
      {{4, 0, 0.8f, 4}, MipMode::Srgb, {255, 0, render::srgb_encode_direct(0.2f), 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_texel(c.sum, c.mode), c.bytes);
  // The table search agrees with the formula across the range.
  for (int i = 0; i <= 1000; ++i) {
    const float v = static_cast<float>(i) / 1000.0f;
    ASSERT_EQ(encode_texel({4 * v, 0, 0, 0}, MipMode::Srgb)[0], render::srgb_encode_direct(v)) << v;
  }
}

// The bucketed search gives the formula's code on both sides of every threshold and across the bit
// patterns of [0, 1]; out-of-range values clamp.
TEST(SrgbEncode, BucketSearchMatchesTheFormula) {
  const render::SrgbTables& tables = render::srgb_tables();
  for (const float t : tables.encode_thresholds) {
    for (const float v : {std::nextafter(t, 0.0f), t, std::nextafter(t, 2.0f)}) {
      ASSERT_EQ(render::srgb_encode(tables, v), render::srgb_encode_direct(v)) << v;
    }
  }
  for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 4099) {
    const float v = std::bit_cast<float>(bits);
    ASSERT_EQ(render::srgb_encode(tables, v), render::srgb_encode_direct(v)) << v;
  }
  for (const float v : {-1.0f, -0.0f, 1.0f, 1.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(render::srgb_encode(tables, v), render::srgb_encode_direct(v)) << v;
  }
}

// Bands cover every row once, whether the picture is split among threads or not.
TEST(ParallelRows, EveryRowOnce) {
  const struct {
    std::uint32_t rows;
    std::size_t texels_per_row;
  } cases[] = {{0, 100}, {1, 1}, {7, 1}, {3, 1u << 20}, {1024, 1024}, {1001, 333}};
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> seen(c.rows);
    level_surfaces::parallel_rows(c.rows, c.texels_per_row, [&](std::uint32_t begin, std::uint32_t end) {
      ASSERT_LE(begin, end);
      for (std::uint32_t y = begin; y < end; ++y) ++seen[y];
    });
    for (std::uint32_t y = 0; y < c.rows; ++y) ASSERT_EQ(seen[y].load(), 1) << c.rows << " rows, row " << y;
  }
}

TEST(NoiseField, HashAndConstantFieldNormals) {
  EXPECT_EQ(level_surfaces::cell_hash(0, 0), 0.0f);
  const std::vector<float> flat(level_surfaces::field_size * level_surfaces::field_size, 0.3f);
  const render::Image normals = level_surfaces::field_normal_map(flat);
  EXPECT_EQ(normals.mip_levels, 10u);
  for (std::size_t i = 0; i < normals.data.size(); i += 4) {
    ASSERT_EQ(normals.data[i], 128);
    ASSERT_EQ(normals.data[i + 1], 128);
    ASSERT_EQ(normals.data[i + 2], 255);
  }
  // Each pattern stays within its albedo band (bytes 163..245) and tiles.
  for (const auto pattern : {level_surfaces::Pattern::Blocks, level_surfaces::Pattern::Panels, level_surfaces::Pattern::Grit}) {
    const render::Image albedo = level_surfaces::field_albedo(level_surfaces::pattern_field(pattern));
    for (std::size_t i = 0; i < 512 * 512 * 4; i += 4) {
      ASSERT_GE(albedo.data[i], 163);
      ASSERT_LE(albedo.data[i], 245);
    }
  }
}

}  // namespace

namespace {

// The format picks the mode: the 2 x 1 pixels (0, 0, 0) and (255, 255, 255) average to 188 as sRGB
// colour (linear 0.5), to 128 as plain data and as a normal map (the zero vector stays the flat 128);
// alphas 0 and 255 average to 128 except in a normal map, whose alpha is always 255.
TEST(MipChain, FormatPicksTheMode) {
  const struct {
    render::TextureFormat format;
    bool linear_data;
    std::uint32_t levels;
    std::uint8_t red, alpha;
  } cases[] = {
      {render::TextureFormat::Rgba8Srgb, false, 2, 188, 128}, {render::TextureFormat::Rgba8Unorm, false, 2, 128, 255},
      {render::TextureFormat::Rgba8Srgb, true, 1, 0, 0},      {render::TextureFormat::Rgba8Unorm, true, 2, 128, 128},
      {render::TextureFormat::R8Unorm, false, 1, 0, 0},
  };
  for (const auto& c : cases) {
    render::Image image;
    image.size = {2, 1};
    image.format = c.format;
    image.data = {0, 0, 0, 0, 255, 255, 255, 255};
    if (c.format == render::TextureFormat::R8Unorm) image.data.resize(2);
    if (c.linear_data) {
      level_surfaces::mip_linear_texture(image, render::Filter::Linear);
    } else {
      level_surfaces::mip_texture(image, render::Filter::Linear);
    }
    EXPECT_EQ(image.mip_levels, c.levels);
    if (c.levels == 2) {
      EXPECT_EQ(image.data[8], c.red);
      EXPECT_EQ(image.data[11], c.alpha);
    }
  }
}

}  // namespace
