#include "client/rifle/materials.h"
#include "client/rifle/surfaces.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& image, std::uint32_t row, std::uint32_t column) {
  const std::size_t at = (static_cast<std::size_t>(row) * rifle::SURFACE_SIDE + column) * 4;
  return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

using Pixel = std::array<std::uint8_t, 4>;

TEST(SurfacePictures, GridLinesEverySixteenPixelsOverLightNoise) {
  const std::vector<std::uint8_t> grid = rifle::grid_surface_pixels();
  ASSERT_EQ(grid.size(), 16384u);
  EXPECT_EQ(pixel(grid, 0, 0), (Pixel{156, 157, 151, 255}));
  EXPECT_EQ(pixel(grid, 1, 0), (Pixel{156, 157, 151, 255}));
  EXPECT_EQ(pixel(grid, 16, 37), (Pixel{156, 157, 151, 255}));
  EXPECT_EQ(pixel(grid, 5, 32), (Pixel{156, 157, 151, 255}));
  // Off the lines the shade lies in [204, 240]; red carries it unscaled.
  for (const auto& [row, column] : std::array<std::pair<int, int>, 4>{{{1, 1}, {7, 9}, {63, 63}, {33, 50}}}) {
    const Pixel p = pixel(grid, row, column);
    EXPECT_GE(p[0], 204) << row << " " << column;
    EXPECT_LE(p[0], 240) << row << " " << column;
    EXPECT_EQ(p[3], 255);
  }
}

TEST(SurfacePictures, DashesOnlyAlongEveryEighthRow) {
  const std::vector<std::uint8_t> dash = rifle::dash_surface_pixels();
  ASSERT_EQ(dash.size(), 16384u);
  for (std::uint32_t column = 0; column < 4; ++column) EXPECT_EQ(pixel(dash, 0, column), (Pixel{118, 120, 106, 255})) << column;
  for (std::uint32_t column = 4; column < 6; ++column) EXPECT_GT(pixel(dash, 0, column)[0], 118) << column;
  EXPECT_EQ(pixel(dash, 8, 6), (Pixel{118, 120, 106, 255}));
  // The noise never falls to the dash shade: row 1 has no dashes.
  for (std::uint32_t column = 0; column < rifle::SURFACE_SIDE; ++column) EXPECT_GT(pixel(dash, 1, column)[0], 118) << column;
}

TEST(SurfacePictures, BakedWithTheirMipChainsInSrgb) {
  render::Store<render::Image> images;
  const render::StrongHandle<render::Image> grid = rifle::bake_surface_texture(images);
  const render::Image& image = *images.get(grid);
  EXPECT_EQ(image.size, glm::uvec2(64, 64));
  EXPECT_EQ(image.format, render::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(image.mip_levels, 7u);  // 64 down to 1
  EXPECT_EQ(std::vector<std::uint8_t>(image.data.begin(), image.data.begin() + 16384), rifle::grid_surface_pixels());
}

TEST(ViewMaterials, TablesHoldEveryMaterialOnceAndTheNightOnesOnce) {
  std::array<int, rifle::VIEW_MATERIAL_COUNT> seen{};
  for (const rifle::MaterialRow& row : rifle::MATERIAL_TABLE) ++seen[static_cast<std::size_t>(row.name)];
  for (int n : seen) EXPECT_EQ(n, 1);
  std::array<int, rifle::VIEW_MATERIAL_COUNT> night{};
  for (const rifle::NightRow& row : rifle::NIGHT_TABLE) ++night[static_cast<std::size_t>(row.name)];
  for (int n : night) EXPECT_LE(n, 1);
}

TEST(ViewMaterials, RowsBecomeMaterialsAtTheRendererDefaultsElsewhere) {
  const render::Handle<render::Image> grid{1, 1}, dash{2, 1};
  const auto row = [](rifle::ViewMaterial m) {
    for (const rifle::MaterialRow& r : rifle::MATERIAL_TABLE)
      if (r.name == m) return r;
    return rifle::MATERIAL_TABLE[0];
  };
  const render::StandardMaterial polymer = rifle::view_material(row(rifle::ViewMaterial::OlivePolymer), grid, dash);
  EXPECT_EQ(polymer.base_color_texture, grid);
  EXPECT_EQ(polymer.perceptual_roughness, 0.62f);
  EXPECT_EQ(polymer.metallic, 0.05f);
  EXPECT_EQ(polymer.alpha_mode, render::AlphaMode::Opaque);
  EXPECT_EQ(polymer.emissive, render::kBlack);
  const render::StandardMaterial fabric = rifle::view_material(row(rifle::ViewMaterial::ArmFabric), grid, dash);
  EXPECT_EQ(fabric.base_color_texture, dash);
  const render::StandardMaterial coating = rifle::view_material(row(rifle::ViewMaterial::LensCoating), grid, dash);
  EXPECT_EQ(coating.alpha_mode, render::AlphaMode::Blend);
  EXPECT_FALSE(coating.base_color_texture.has_value());
  const render::StandardMaterial glow = rifle::view_material(row(rifle::ViewMaterial::DisplayGlow), grid, dash);
  EXPECT_EQ(glow.emissive, render::linear(0.01f, 0.11f, 0.12f));
  EXPECT_FALSE(glow.double_sided);
  EXPECT_EQ(glow.cull, render::Cull::Back);
}

TEST(TexturedMaterial, TakesColourTextureRoughnessAndMetallic) {
  render::Store<render::StandardMaterial> materials;
  const render::Handle<render::Image> picture{3, 1};
  const auto made = rifle::textured_material(picture, materials, render::srgb(0.2f, 0.3f, 0.4f), 0.4f, 0.18f);
  const render::StandardMaterial& m = *materials.get(made);
  EXPECT_EQ(m.base_color_texture, picture);
  EXPECT_EQ(m.base_color, render::srgb(0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m.perceptual_roughness, 0.4f);
  EXPECT_EQ(m.metallic, 0.18f);
  EXPECT_EQ(m.reflectance, 0.5f);
  EXPECT_FALSE(m.normal_map_texture.has_value());
}

}  // namespace
