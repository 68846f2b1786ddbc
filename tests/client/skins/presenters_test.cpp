/*
 * Checks how the local player's settings become the outfits, drone skins and decals shown for the
 * two sides when no roster supplies them. Each kind has an offline function that turns Settings
 * into a pair, and the tests call it directly over a table of cases. For outfits and drones, an
 * app also runs the matching system in Update. There the from_roster flag in the presented
 * resource decides whether the pair is kept or rebuilt from Settings.
 */
#include <gtest/gtest.h>

#include "client/skins/presenters.h"

namespace {

TEST(PresentOutfits, TheSettingsPairOffline) {
  const struct {
    OutfitId own;
    bool practice;
    OutfitId rival;
  } cases[] = {
      {OutfitId::Vanguard, false, OutfitId::Canopy},
      {OutfitId::Arctic, false, OutfitId::Vanguard},  // the next outfit wraps round
      {OutfitId::Wraith, true, OutfitId::Wraith},     // practice mirrors the own outfit
  };
  for (const auto& c : cases) {
    Settings s;
    s.outfit = c.own;
    s.practice = c.practice;
    const skins::PresentedOutfits p = skins::offline_outfits(s);
    EXPECT_FALSE(p.from_roster);
    EXPECT_EQ(p.pair[0], c.own);
    EXPECT_EQ(p.pair[1], c.rival);
  }
}

TEST(PresentOutfits, ARosterPairIsLeftAlone) {
  ecs::App app;
  Settings s;
  s.outfit = OutfitId::Glacier;
  app.insert_resource(std::move(s));
  // The roster pair shares no outfit with what Settings would give, Glacier and Nightfall, so an
  // overwrite would show.
  app.insert_resource(skins::PresentedOutfits{true, {OutfitId::Freight, OutfitId::Heirloom}});
  app.add_systems(ecs::Update, skins::present_offline_outfits);
  app.update();
  EXPECT_EQ(app.world().resource<skins::PresentedOutfits>().pair[0], OutfitId::Freight);
  // Clearing the flag hands the pair back to Settings: the next update writes the own outfit
  // Glacier and its successor Nightfall.
  app.world().resource_mut<skins::PresentedOutfits>()->from_roster = false;
  app.update();
  EXPECT_EQ(app.world().resource<skins::PresentedOutfits>().pair[0], OutfitId::Glacier);
  EXPECT_EQ(app.world().resource<skins::PresentedOutfits>().pair[1], OutfitId::Nightfall);
}

TEST(PresentDroneSkins, TheSettingsPairOfflineAndTheRosterPairLeftAlone) {
  using cargo::DroneSkin;
  // Unlike outfits, the rival drone does not step to the next one: outside practice it is Razor in
  // these rows, even when the own drone is Razor too.
  const struct {
    DroneSkin own;
    bool practice;
    DroneSkin rival;
  } cases[] = {{DroneSkin::Lumen, false, DroneSkin::Razor}, {DroneSkin::Wraith, true, DroneSkin::Wraith}, {DroneSkin::Razor, false, DroneSkin::Razor}};
  for (const auto& c : cases) {
    Settings s;
    s.drone_skin = c.own;
    s.practice = c.practice;
    const skins::PresentedDroneSkins p = skins::offline_drones(s);
    EXPECT_FALSE(p.from_roster);
    EXPECT_EQ(p.pair[0], c.own);
    EXPECT_EQ(p.pair[1], c.rival);
  }
  ecs::App app;
  Settings s;
  s.drone_skin = DroneSkin::Saber;
  app.insert_resource(std::move(s));
  app.insert_resource(skins::PresentedDroneSkins{true, {DroneSkin::Wraith, DroneSkin::Lumen}});
  app.add_systems(ecs::Update, skins::present_offline_drones);
  app.update();
  EXPECT_EQ(app.world().resource<skins::PresentedDroneSkins>().pair[0], DroneSkin::Wraith);
  app.world().resource_mut<skins::PresentedDroneSkins>()->from_roster = false;
  app.update();
  EXPECT_EQ(app.world().resource<skins::PresentedDroneSkins>(), (skins::PresentedDroneSkins{false, {DroneSkin::Saber, DroneSkin::Razor}}));
}

TEST(PresentDecals, TheSettingsDecalGoesOnTheLocalSideOnBothInPracticeAndNowhereWhileSpectating) {
  struct Case {
    const char* what;
    bool practice, spectating;
    std::uint64_t side;
    std::array<std::optional<decals::DecalId>, 2> pair;
  };
  // Id 0 is a real decal, so presence has to be judged by the optional and not by the number.
  constexpr decals::DecalId ACE = 0;
  const Case cases[] = {
      {"the first side", false, false, 0, {ACE, std::nullopt}},
      {"the second side", false, false, 1, {std::nullopt, ACE}},
      {"practice mirrors it", true, false, 1, {ACE, ACE}},
      {"spectating", false, true, 0, {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    Settings s;
    s.decal = ACE;
    s.practice = c.practice;
    if (c.spectating) s.spectate = preferences::SpectateTarget{};
    // The side indexes the pair: side 1 gives an empty first slot and ACE in the second.
    const decals::PresentedDecals p = skins::offline_decals(s, c.side);
    EXPECT_FALSE(p.from_roster) << c.what;
    EXPECT_EQ(p.pair, c.pair) << c.what;
  }
}

}  // namespace
