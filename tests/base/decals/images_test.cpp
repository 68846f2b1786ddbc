/*
 * Checks the path from embedded picture to pixels: decoding to a square coverage mask, sampling
 * that mask at fractional positions, and building a coloured thumbnail. Masks filled with one
 * value make the expected results simple to work out.
 */
#include <gtest/gtest.h>

#include "base/decals/images.h"

namespace decals {
namespace {

DecalMask filled(std::uint32_t side, std::uint8_t value) { return {side, std::vector<std::uint8_t>(side * side, value)}; }

TEST(DecalImages, EveryPictureIsASquareMaskOfFiveHundredTwelve) {
  for (DecalId id = 0; id < DECAL_COUNT; ++id) {
    const std::optional<DecalMask> mask = decal_mask(id);
    ASSERT_TRUE(mask) << slug(id);
    EXPECT_EQ(mask->side, 512u) << slug(id);
    // Counts pixels more than half covered. Of 262144 pixels, more than 5242 and fewer than 196608
    // must qualify.
    std::size_t covered = 0;
    for (const std::uint8_t c : mask->coverage) covered += c > 127;
    // An emblem, neither empty nor a filled square.
    EXPECT_GT(covered, mask->coverage.size() / 50) << slug(id);
    EXPECT_LT(covered, mask->coverage.size() * 3 / 4) << slug(id);
  }
}

TEST(DecalImages, BytesThatAreNoSquarePictureGiveNoMask) {
  // Opens with the first four bytes of a PNG signature and then departs from it.
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_mask(junk));
  EXPECT_FALSE(decode_mask({}));
}

TEST(DecalImages, SamplingIsBilinearAndClampedToThePixelCentres) {
  DecalMask mask = filled(512, 0);
  mask.coverage[0] = 255;                      // top-left corner
  mask.coverage[511 * 512 + 511] = 51;         // bottom-right corner
  mask.coverage[256] = 255;                    // column 256 of the first row
  // Pixel centres lie half a pixel in, so position 0 maps to x = -0.5 and is clamped to column 0,
  // giving the corner's full value instead of a blend.
  EXPECT_FLOAT_EQ(sample_coverage(mask, 0.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(sample_coverage(mask, 1.0f, 1.0f), 0.2f);
  EXPECT_FLOAT_EQ(sample_coverage(mask, 0.5f, 0.0f), 0.5f);  // x = 255.5: halfway between columns 255 and 256
  EXPECT_FLOAT_EQ(sample_coverage(mask, -3.0f, 7.0f), sample_coverage(mask, 0.0f, 1.0f));
  // Clamping alone does not settle NaN, so it has a defined result of no coverage.
  EXPECT_EQ(sample_coverage(mask, NAN, 0.5f), 0.0f);
}

TEST(DecalImages, ThumbnailsCarryTheColourAndTheCoverageAsAlpha) {
  const std::uint32_t colour = 0x2A30C8;  // red C8, green 30, blue 2A
  // Both extremes are tried because the colour must stay unmultiplied: a fully transparent pixel
  // still carries C8 30 2A.
  for (const std::uint8_t value : {std::uint8_t{255}, std::uint8_t{0}}) {
    const std::vector<std::uint8_t> rgba = thumbnail_pixels(filled(512, value), colour);
    ASSERT_EQ(rgba.size(), THUMB_SIDE * THUMB_SIDE * 4);
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
      ASSERT_EQ(rgba[p], 0xC8);
      ASSERT_EQ(rgba[p + 1], 0x30);
      ASSERT_EQ(rgba[p + 2], 0x2A);
      ASSERT_EQ(rgba[p + 3], value);
    }
  }
}

}  // namespace
}  // namespace decals
