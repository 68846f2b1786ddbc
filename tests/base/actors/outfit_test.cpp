/*
 * Checks that outfit names are read from loose text, that an outfit and a role together choose a
 * surface recipe or none, and that part keys drop a digit where it has no meaning. Literal rows
 * pin chosen results, while loops up to OUTFIT_COUNT and ROLE_COUNT cast plain indices to ids, so
 * the ids must run from 0 without gaps. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "base/actors/outfit.h"

// Letter case and outer whitespace, tabs and newlines included, are ignored, but the rest must
// match a whole name: an inner space, an added digit or a plural "s" gives nullopt, as does blank
// text.
TEST(ParseOutfit, Cases) {
  const struct {
    std::string_view text;
    std::optional<OutfitId> outfit;
  } cases[] = {
      {"nightfall", OutfitId::Nightfall},
      {"NightFall", OutfitId::Nightfall},
      {"\tnightfall\n", OutfitId::Nightfall},
      {" Canopy ", OutfitId::Canopy},
      {"CANOPY", OutfitId::Canopy},
      {"arctic", OutfitId::Arctic},
      {"night fall", std::nullopt},
      {"canopy2", std::nullopt},
      {"vanguards", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(actors::outfit::parse_outfit(c.text), c.outfit) << c.text;
}

// Ties the two directions together, so a name changed for display must still be accepted by the
// parser.
TEST(ParseOutfit, RoundTripsEveryName) {
  for (std::size_t i = 0; i < actors::outfit::OUTFIT_COUNT; ++i) {
    const auto id = static_cast<OutfitId>(i);
    EXPECT_EQ(actors::outfit::parse_outfit(actors::outfit::outfit_name(id)), id);
  }
}

namespace {

using actors::outfit::SurfaceRecipe;
using actors::outfit::surface_recipe;
namespace outfit = actors::outfit;

}  // namespace

// A nullopt row means the outfit has no surface for that role. Tints can derive from one another:
// Heirloom's knee pad is 0.7 of its body shell, so 0.86, 0.66, 0.3 become 0.602, 0.462, 0.21.
TEST(SurfaceRecipe, EveryOutfitAndRole) {
  const struct {
    OutfitId outfit;
    std::uint8_t role;
    std::optional<SurfaceRecipe> recipe;
  } cases[] = {
      {OutfitId::Canopy, outfit::HelmetShell, std::nullopt},
      {OutfitId::Glacier, outfit::HelmetShell, std::nullopt},
      {OutfitId::Nightfall, outfit::HelmetShell, std::nullopt},
      {OutfitId::Freight, outfit::HelmetShell, SurfaceRecipe{"armor", 1, {1, 0.21f, 0.16f}, 0.32f, 0.04f}},
      {OutfitId::Vanguard, outfit::HelmetShell, SurfaceRecipe{"armor", 1, {0.38f, 0.42f, 0.36f}, 0.46f, 0.18f}},
      {OutfitId::Heirloom, outfit::BodyShell, SurfaceRecipe{std::nullopt, 1, {0.86f, 0.66f, 0.3f}, 0.28f, 0.9f}},
      {OutfitId::Vanguard, outfit::KneePad, SurfaceRecipe{"armor", 1, {0.48f, 0.52f, 0.57f}, 0.46f, 0.18f}},
      {OutfitId::Glacier, outfit::KneePad, SurfaceRecipe{"armor", 1, {0.168f, 0.385f, 0.7f}, 0.34f, 0.04f}},
      {OutfitId::Heirloom, outfit::KneePad, SurfaceRecipe{std::nullopt, 1, {0.602f, 0.462f, 0.21000001f}, 0.28f, 0.9f}},
      {OutfitId::Nightfall, outfit::KneePad,
       SurfaceRecipe{"armor", 1, {0.111999996f, 0.111999996f, 0.126f}, 0.21f, 0.04f}},
      {OutfitId::Canopy, outfit::Carrier, SurfaceRecipe{"woodland", 1, {1, 1, 1}, 0.44f, 0.04f}},
      {OutfitId::Vanguard, outfit::ShoulderPad, SurfaceRecipe{"armor", 1, {0.38f, 0.42f, 0.36f}, 0.46f, 0.18f}},
      {OutfitId::Wraith, outfit::HeadCover, SurfaceRecipe{"undersuit", 2, {0.9f, 0.9f, 0.92f}, 0.88f, 0.02f}},
      {OutfitId::Arctic, outfit::GloveThumb, SurfaceRecipe{std::nullopt, 1, {0.04f, 0.045f, 0.05f}, 0.82f, 0.08f}},
      {OutfitId::Freight, outfit::WristCuff, SurfaceRecipe{"armor", 1, {0.22f, 0.23f, 0.25f}, 0.34f, 0.25f}},
      {OutfitId::Glacier, outfit::BootShell, SurfaceRecipe{"armor", 1, {0.34f, 0.37f, 0.41f}, 0.46f, 0.18f}},
      {OutfitId::Canopy, outfit::RadioKit, SurfaceRecipe{"webbing", 1, {0.88f, 0.8f, 0.64f}, 0.88f, 0.02f}},
  };
  for (const auto& c : cases) {
    // The role is a std::uint8_t, which a stream would print as a character, hence the int cast.
    EXPECT_EQ(surface_recipe(c.outfit, c.role), c.recipe)
        << actors::outfit::outfit_name(c.outfit) << " role " << int(c.role);
  }
}

TEST(SurfaceRecipe, GogglesHoodAndFaceAreNeverDrawn) {
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) {
    for (const std::uint8_t role : {outfit::GoggleLens, outfit::HoodCloth, outfit::FaceMask}) {
      EXPECT_FALSE(surface_recipe(static_cast<OutfitId>(i), role).has_value()) << i << " " << int(role);
    }
  }
}

TEST(SurfaceRecipe, EveryRecipeIsOneSidedWithoutGlow) {
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) {
    for (std::uint8_t role = 0; role < outfit::ROLE_COUNT; ++role) {
      const auto recipe = surface_recipe(static_cast<OutfitId>(i), role);
      // Roles without a recipe are legal here and have nothing to compare.
      if (!recipe) continue;
      EXPECT_FALSE(recipe->double_sided);
      EXPECT_EQ(recipe->emissive, glm::vec3(0.0f));
    }
  }
}

// The last two checks build PartKey directly, without part_key, so equality itself has to ignore
// the digit for kind 6 and compare it for kind 21.
TEST(PartKey, OnlyDigitsKeepTheirCode) {
  EXPECT_EQ(outfit::part_key(6, 9).digit, 0);
  EXPECT_EQ(outfit::part_key(outfit::DIGIT_KIND, 9).digit, 9);
  EXPECT_TRUE((outfit::PartKey{6, 3} == outfit::PartKey{6, 0}));
  EXPECT_FALSE((outfit::PartKey{21, 3} == outfit::PartKey{21, 0}));
}
