#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/decals/projectors.h"
#include "tools/assetgen/body_layout.h"

namespace {

namespace layout = assetgen::body_layout;

// The picture rectangle of the plate each spot is worn on: the carrier's front half for the chest, the
// pack over the back plate for the back.
std::array<float, 4> plate_of(const std::string& spot) {
  const auto& carrier = layout::PLATE_RECT;
  if (spot == "chest") return {carrier[0] + 0.5f * (carrier[2] - carrier[0]), carrier[1], carrier[2], carrier[3]};
  return layout::PACK_RECT;
}

// The paint maps the game embeds paint each decal onto its plate: every painted texel lies in the plate's
// rectangle of the bodies' layout, and at least nine tiles in ten lie on it (their centre in it).
TEST(DecalPlates, EachSpotPaintsItsOwnPlate) {
  const std::optional<decals::DecalMaps>& maps = decals::projectors();
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->atlas, std::uint32_t(layout::PICTURE));
  ASSERT_EQ(maps->spots.size(), 2u);
  constexpr std::uint32_t kCell = 32;
  for (const decals::ProjectedSpot& spot : maps->spots) {
    const std::array<float, 4> rect = plate_of(spot.name);
    const auto inside = [&](double u, double v) { return u >= rect[0] && u <= rect[2] && v >= rect[1] && v <= rect[3]; };
    std::size_t off_texels = 0, on_tiles = 0;
    for (std::size_t k = 0; k < spot.cells.size(); ++k) {
      const auto [x, y] = spot.cells[k];
      if (inside((x + 0.5) * kCell / layout::PICTURE, (y + 0.5) * kCell / layout::PICTURE)) ++on_tiles;
      for (std::uint32_t n = 0; n < kCell * kCell; ++n) {
        const std::uint16_t* t = &spot.pixels[(k * kCell * kCell + n) * 4];
        if (t[2] == 0 || t[3] == 0) continue;
        const double u = (x * kCell + n % kCell + 0.5) / layout::PICTURE, v = (y * kCell + n / kCell + 0.5) / layout::PICTURE;
        if (!inside(u, v)) ++off_texels;
      }
    }
    EXPECT_EQ(off_texels, 0u) << spot.name;
    EXPECT_GE(on_tiles * 10, spot.cells.size() * 9) << spot.name << ": " << on_tiles << " of " << spot.cells.size() << " tiles";
  }
}

}  // namespace
