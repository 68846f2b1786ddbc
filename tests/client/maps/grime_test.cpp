/*
 * Checks the grime decals from the inputs up: the soft mask image, the conversion of the atlas to
 * coverage, the seeded number generator, then the quads laid on and around a map's boxes. The
 * placement tests put hand-made boxes through with_boxes and build_decals, then count quads in the
 * two batches, bands and stains. A quad whose normal points straight up lies on a floor, and the
 * others hang on walls, so comparing the two counts tells where the grime went.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/assets/embedded.h"
#include "client/maps/grime.h"
#include "engine/render/png_bands.h"

namespace {

using maps::grime::DecalBatch;

// Sets three fields and leaves the rest of the layout at its defaults, so a test's grime comes
// from the boxes it lists. A piece gives its centre and full size: {0, 1.5, 0} with {14, 3, 14}
// stands on the ground and is 3 m high. The area runs from -half to +half on each axis.
maps::layout::Layout with_boxes(MapId map, glm::vec2 half, std::vector<maps::layout::LayoutPiece> pieces) {
  maps::layout::Layout layout;
  layout.map = map;
  layout.half_extents = half;
  layout.pieces = std::move(pieces);
  return layout;
}

std::size_t quads(const DecalBatch& b) { return b.indices.size() / 6; }

// Reads the first normal of each group of four, so it relies on quads being stored as four
// consecutive vertices that share a normal. The exact comparison with 1 counts level quads and
// skips anything tilted.
std::size_t facing_up(const DecalBatch& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < b.normals.size(); i += 4) n += b.normals[i].y == 1.0f;
  return n;
}

TEST(GrimeMask, AlphaFadesAlongTheStripAndRadiallyAtItsEnd) {
  const render::Image mask = maps::grime::soft_mask();
  ASSERT_EQ(mask.size, glm::uvec2(128, 64));
  // Clamping matters along u: in row 0 the first column has alpha 140 and the last 0, and a
  // repeating address would let filtering mix the two at the edge.
  EXPECT_EQ(mask.mip_levels, 1u);
  EXPECT_EQ(mask.sampler.address_u, render::AddressMode::ClampToEdge);
  auto alpha = [&](int row, int col) { return mask.data[4 * (static_cast<std::size_t>(row) * 128 + col) + 3]; };
  // Columns 0 to 63 fade by row alone, from 140 down to 0. From column 64 on the alpha falls with
  // the distance from (0, 64), so both (0, 127) and (63, 64) have reached 0.
  const struct {
    int row, col;
    std::uint8_t alpha;
  } cases[] = {{0, 0, 140}, {0, 63, 140}, {63, 10, 0}, {0, 64, 140}, {0, 127, 0}, {63, 64, 0}};
  for (const auto& c : cases) EXPECT_EQ(alpha(c.row, c.col), c.alpha) << c.row << "," << c.col;
  for (int c = 0; c < 128 * 64; ++c) EXPECT_EQ(mask.data[4 * c], 0);  // black everywhere
}

TEST(GrimeAtlas, DarknessBecomesCoverage) {
  render::Image image;
  image.size = {4, 1};
  // The input alphas 7, 9, 0 and 255 are unrelated to the colours, so any of them leaking into the
  // result would show.
  image.data = {255, 255, 255, 7, 0, 0, 0, 9, 188, 188, 188, 0, 120, 60, 30, 255};
  maps::grime::coverage_from_darkness(image);
  const std::vector<std::uint8_t> want = {0, 0, 0, 0,  // white: no coverage (the file's alpha dropped)
                                          0, 0, 0, 255,  // black: full black coverage
                                          0, 0, 0, 127};  // sRGB 188 is linear 0.5: half black
  EXPECT_EQ(std::vector<std::uint8_t>(image.data.begin(), image.data.begin() + 12), want);
  // The brown 120, 60, 30 has a linear luminance of about 0.073, so its coverage is about 0.927,
  // or 236 as a byte.
  EXPECT_GT(image.data[15], 200);  // a dark brown covers most
  EXPECT_GT(image.data[12], image.data[14]);  // and keeps its hue
}

// Every grey and a spread of colours against the conversion written out with powers.
TEST(GrimeAtlas, CoverageMatchesTheFormulaForEveryGreyAndManyColours) {
  const auto decode = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  const auto encode = [](float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; };
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f)); };
  render::Image image;
  // 256 greys, then 18 x 10 x 7 = 1260 colours, all in a single row of pixels.
  for (int v = 0; v < 256; ++v) image.data.insert(image.data.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v), 255});
  for (int r = 0; r < 256; r += 15) {
    for (int g = 3; g < 256; g += 28) {
      for (int b = 7; b < 256; b += 41) image.data.insert(image.data.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
    }
  }
  image.size = {static_cast<unsigned>(image.data.size() / 4), 1};
  // The conversion overwrites the image in place, so the expected values need this copy of the
  // input.
  const std::vector<std::uint8_t> source = image.data;
  maps::grime::coverage_from_darkness(image);
  for (std::size_t i = 0; i < source.size(); i += 4) {
    if (source[i] == 255 && source[i + 1] == 255 && source[i + 2] == 255) continue;
    const float lin[3] = {decode(source[i] / 255.0f), decode(source[i + 1] / 255.0f), decode(source[i + 2] / 255.0f)};
    // Coverage is one minus the linear luminance, and the colour is the one that gives the source
    // back when blended over white: lin = (1 - a) + a * c. For a grey, lin equals 1 - a, so c is 0
    // and the result is pure black. The 0.001 limit avoids dividing by almost nothing.
    const float a = std::clamp(1.0f - (0.2126f * lin[0] + 0.7152f * lin[1] + 0.0722f * lin[2]), 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
      const float c = a >= 0.001f ? std::clamp((lin[k] - (1.0f - a)) / a, 0.0f, 1.0f) : 0.0f;
      ASSERT_EQ(image.data[i + k], byte(encode(c))) << int(source[i]) << " " << int(source[i + 1]) << " " << int(source[i + 2]);
    }
    // Alpha is stored linear, while the colour channels go through the sRGB curve.
    ASSERT_EQ(image.data[i + 3], byte(a));
  }
}

TEST(GrimeAtlas, TheEmbeddedAtlasIsBandedForDecodingSideBySide) {
  const std::optional<render::BandedPixels> atlas = render::decode_banded_png(assets::grime_atlas(), 16384);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->width, 3072u);
  EXPECT_EQ(atlas->height, 3072u);
}

TEST(Grime, GeneratorAndSeedsAreFixed) {
  // The two constants differ in one bit, so this seed is 8. A seed must not be zero: the shifts
  // and xors in the generator would then return zero for ever.
  EXPECT_EQ(maps::grime::seed_for(MapId::Courtyard), 2654435761u ^ 2654435769u);
  maps::grime::Random r{1};
  // 1 -> 1 ^ 8192 = 8193; ^ (8193 >> 17) = 8193; ^ (8193 << 5) = 270369.
  EXPECT_FLOAT_EQ(r.next(), static_cast<float>(270369u >> 8) / 16777216.0f);
  // The upper 24 bits over 2^24 give at most 16777215 / 16777216, which a float holds exactly, so
  // 1 is never reached.
  for (int i = 0; i < 1000; ++i) {
    const float v = r.next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(Grime, WhichMapsGetWhichGrime) {
  // The same two boxes serve every map, and the wall is big enough to get stains where a map has
  // them. A missing kind of grime therefore comes from the map's rules, not from the boxes.
  const std::vector<maps::layout::LayoutPiece> boxes = {{"wall", {0, 1.5f, 0}, {14, 3, 14}}, {"crate", {10, 0.5f, 10}, {2, 1, 2}}};
  const struct {
    MapId map;
    bool bands, stains;
  } cases[] = {{MapId::Courtyard, false, false}, {MapId::Switchyard, false, true}, {MapId::SunkenObservatory, true, true},
               {MapId::GrandCourtyard, true, true}, {MapId::Valley, false, false},  {MapId::LanternWilds, false, false}};
  for (const auto& c : cases) {
    const maps::grime::Decals d = maps::grime::build_decals(with_boxes(c.map, {30, 30}, boxes));
    EXPECT_EQ(quads(d.bands) > 0, c.bands) << maps::slug(c.map);
    EXPECT_EQ(quads(d.stains) > 0, c.stains) << maps::slug(c.map);
  }
}

TEST(Grime, OnClerestoryNothingStandsOnTheGround) {
  const std::vector<maps::layout::LayoutPiece> boxes = {
      {"floor block", {0, 1.5f, 0}, {20, 3, 20}},  // on the ground: ignored on this map
      {"crate", {2, 3.5f, 2}, {2, 1, 2}},          // rests on the block: wall bands only
      {"floating", {30, 8, 30}, {2, 1, 2}},        // rests on nothing
  };
  const maps::grime::Decals d = maps::grime::build_decals(with_boxes(MapId::Clerestory, {60, 60}, boxes));
  // The block's top and the crate's bottom both lie at y = 3, so the crate counts as resting on it
  // and gets one band on each of its four sides. The floating box starts at 7.5 with nothing
  // below.
  EXPECT_EQ(quads(d.bands), 4u);
  EXPECT_EQ(facing_up(d.bands), 0u);
  EXPECT_EQ(facing_up(d.stains), 0u);  // streaks on the tall block's walls only
  EXPECT_GT(quads(d.stains), 0u);
}

TEST(Grime, FlatBoxesGetStripsOnlyAndNothingReachesBeyondTheArea) {
  // A 0.04 m slab on the ground: no wall bands, a ground strip and end patches on each side.
  const auto slab = maps::grime::build_decals(with_boxes(MapId::TheLock, {30, 30}, {{"slab", {0, 0.02f, 0}, {4, 0.04f, 4}}}));
  // Four sides with one strip and two end patches each make 12.
  EXPECT_EQ(quads(slab.bands), 12u);
  EXPECT_EQ(facing_up(slab.bands), 12u);
  // Against the edge of the area: the outward strip on that side and the patches leaving the area go.
  const auto edge = maps::grime::build_decals(with_boxes(MapId::TheLock, {30, 30}, {{"slab", {28, 0.02f, 0}, {4, 0.04f, 4}}}));
  // This slab spans x = 26 to 30, flush with the edge of the area.
  EXPECT_LT(quads(edge.bands), 12u);
  for (const glm::vec3& p : edge.bands.positions) EXPECT_LE(std::abs(p.x), 30.001f);
  for (const glm::vec3& p : edge.stains.positions) {
    EXPECT_LE(std::abs(p.x), 30.001f);
    EXPECT_LE(std::abs(p.z), 30.001f);
  }
}

TEST(Grime, ShortOrLowBoxesGetNoStreaksAndAtMostOneStainASide) {
  // 2.3 m high and 6.9 m long sides: no streak attempts, at most one ground stain per side.
  const auto d = maps::grime::build_decals(with_boxes(MapId::Gallery, {50, 50}, {{"wall", {0, 1.15f, 0}, {6.9f, 2.3f, 6.9f}}}));
  // Equal counts mean that no stain hangs on a wall.
  EXPECT_EQ(facing_up(d.stains), quads(d.stains));
  EXPECT_LE(quads(d.stains), 4u);
}

TEST(Grime, EveryLayoutMapGivesTheSameGrimeTwice) {
  for (std::size_t i = 1; i <= 12; ++i) {
    const MapId map = static_cast<MapId>(i);
    const maps::layout::Layout layout = maps::layout::build(map);
    // Both builds must start the generator afresh from the map's seed; state carried over from one
    // call to the next would move the second set of stains.
    const maps::grime::Decals a = maps::grime::build_decals(layout), b = maps::grime::build_decals(layout);
    EXPECT_EQ(a.stains.positions, b.stains.positions) << maps::slug(map);
    EXPECT_EQ(a.bands.positions, b.bands.positions) << maps::slug(map);
    EXPECT_EQ(a.stains.uvs, b.stains.uvs) << maps::slug(map);
    for (const glm::vec3& p : a.stains.positions) {
      EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
    }
  }
}

}  // namespace
