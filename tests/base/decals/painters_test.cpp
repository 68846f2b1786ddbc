#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/decals/painters.h"

namespace decals {
namespace {

constexpr std::uint32_t SIDE = 64;  // a 2 x 2 grid of cells
constexpr std::uint16_t FULL = 65535;

// Maps whose one spot covers cell (1, 0): every texel at full weight and coverage, showing the decal's
// point (0.75, 0.75), but the first texel, which shows the point (0, 0).
DecalMaps one_cell_maps() {
  ProjectedSpot spot{"chest", {{1, 0}}, std::vector<std::uint16_t>(CELL_PIXELS * CELL_PIXELS * 4)};
  for (std::size_t n = 0; n < CELL_PIXELS * CELL_PIXELS; ++n) {
    const std::uint16_t centre = n == 0 ? 0 : 49151;
    spot.pixels[n * 4 + 0] = centre;
    spot.pixels[n * 4 + 1] = centre;
    spot.pixels[n * 4 + 2] = FULL;
    spot.pixels[n * 4 + 3] = FULL;
  }
  return {"0123456789abcdef", {spot}, SIDE};
}

// A mask covered everywhere but its top-left quarter.
DecalMask mask() {
  DecalMask m{8, std::vector<std::uint8_t>(64, 255)};
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) m.coverage[y * 8 + x] = 0;
  return m;
}

std::vector<std::uint8_t> map_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, std::uint32_t side = SIDE) {
  std::vector<std::uint8_t> out(std::size_t{side} * side * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) out[i] = r, out[i + 1] = g, out[i + 2] = b, out[i + 3] = a;
  return out;
}

std::size_t texel(std::uint32_t column, std::uint32_t row) { return (std::size_t{row} * SIDE + column) * 4; }

constexpr std::uint32_t RED = 0xC8 | 0x30 << 8 | 0x2A << 16;

TEST(DecalPainters, AMapOfAnotherSizeIsLeftAsItIs) {
  const DecalMaps maps = one_cell_maps();
  for (const std::uint32_t side : {SIDE / 2, SIDE * 2}) {
    std::vector<std::uint8_t> colour = map_of(255, 255, 255, 255, side), before = colour;
    EXPECT_FALSE(paint_colour_map(colour, side, maps, mask(), RED)) << side;
    EXPECT_FALSE(paint_surface_map(colour, side, maps, mask())) << side;
    EXPECT_EQ(colour, before) << side;
  }
  std::vector<std::uint8_t> short_map(std::size_t{SIDE} * SIDE * 4 - 4, 255);  // the side right, the bytes short
  EXPECT_FALSE(paint_colour_map(short_map, SIDE, maps, mask(), RED));
}

TEST(DecalPainters, AFullyCoveredWhiteTexelTakesTheDecalColourOverTheDarkenedPlate) {
  std::vector<std::uint8_t> colour = map_of(255, 255, 255, 77);
  ASSERT_TRUE(paint_colour_map(colour, SIDE, one_cell_maps(), mask(), RED));
  // decal byte x 0.94 + 0.06 x 0.765 x 255 (11.7045), rounded.
  const std::size_t i = texel(33, 1);
  EXPECT_EQ(colour[i + 0], std::lround(0xC8 * 0.94 + 11.7045));
  EXPECT_EQ(colour[i + 1], std::lround(0x30 * 0.94 + 11.7045));
  EXPECT_EQ(colour[i + 2], std::lround(0x2A * 0.94 + 11.7045));
  EXPECT_EQ(colour[i + 3], 77);  // alpha never changes
  // The texel showing the mask's uncovered corner, and every texel outside the spot's cell, stay white.
  for (const std::size_t j : {texel(32, 0), texel(0, 0), texel(31, 31), texel(40, 32)}) {
    EXPECT_EQ(colour[j], 255) << j;
    EXPECT_EQ(colour[j + 3], 77) << j;
  }
}

TEST(DecalPainters, AFullyCoveredSurfaceTexelTurnsRoughAndLosesItsMetal) {
  std::vector<std::uint8_t> surface = map_of(201, 0, 255, 99);
  ASSERT_TRUE(paint_surface_map(surface, SIDE, one_cell_maps(), mask()));
  const std::size_t i = texel(50, 20);
  EXPECT_EQ(surface[i + 0], 201);  // occlusion kept
  EXPECT_EQ(surface[i + 1], 132);  // 131.835
  EXPECT_EQ(surface[i + 2], 15);   // 15.3
  EXPECT_EQ(surface[i + 3], 99);
  const std::size_t uncovered = texel(32, 0);
  EXPECT_EQ(surface[uncovered + 1], 0);
  EXPECT_EQ(surface[uncovered + 2], 255);
}

TEST(DecalPainters, TexelsWithoutWeightOrCoverEntryAreNeverChanged) {
  DecalMaps maps = one_cell_maps();
  maps.spots[0].pixels[5 * 4 + 2] = 0;  // texel 5: no weight
  maps.spots[0].pixels[6 * 4 + 3] = 0;  // texel 6: not covered
  std::vector<std::uint8_t> colour = map_of(10, 20, 30, 255);
  ASSERT_TRUE(paint_colour_map(colour, SIDE, maps, mask(), RED));
  EXPECT_EQ(colour[texel(37, 0)], 10);
  EXPECT_EQ(colour[texel(38, 0)], 10);
  EXPECT_NE(colour[texel(39, 0)], 10);
}

TEST(DecalPainters, ACellPastTheAtlasEdgePaintsNothing) {
  DecalMaps maps = one_cell_maps();
  maps.spots[0].cells[0] = {7, 0};  // column 7 of a two-cell atlas
  std::vector<std::uint8_t> colour = map_of(255, 255, 255, 255), before = colour;
  EXPECT_TRUE(paint_colour_map(colour, SIDE, maps, mask(), RED));
  EXPECT_EQ(colour, before);
}

}  // namespace
}  // namespace decals
