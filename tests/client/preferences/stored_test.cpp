/*
 * Checks the rules a stored record must meet before use, mostly through sanitize, which returns a
 * corrected record and leaves its argument alone. The tests set raw values on a default
 * StoredSettings and compare the corrected fields. The rest covers the helpers for names, secrets,
 * theme labels, arena order and rounding to tenths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/preferences/stored.h"

using preferences::sanitize;

namespace {

// Serves only as a stored value; NaN equals nothing, not even itself, so it could not be an
// expected result.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(Sanitize, EquippedItemsMustBeOwned) {
  StoredSettings s;
  s.rifle_model = RifleId::Lunar50;
  EXPECT_EQ(sanitize(s).rifle_model, RifleId::Shadow50);
  // s still names Lunar50, since sanitize did not change it; once the rifle is owned, the same
  // choice is kept.
  s.unlocked_rifles |= bit_of(RifleId::Lunar50);
  EXPECT_EQ(sanitize(s).rifle_model, RifleId::Lunar50);

  s = {};
  s.unlocked_rifles = bit_of(RifleId::Heirloom);
  s.rifle_model = RifleId::Lunar50;
  EXPECT_EQ(sanitize(s).rifle_model, RifleId::Shadow50);  // the set is not repaired
  EXPECT_EQ(sanitize(s).unlocked_rifles, bit_of(RifleId::Heirloom));

  s = {};
  // An empty drone skin set is given Razor, but the set with only Saber further down is left as it
  // is: Razor is a fallback, not a permanent member.
  s.unlocked_drone_skins = 0;
  s.drone_skin = cargo::DroneSkin::Lumen;
  EXPECT_EQ(sanitize(s).unlocked_drone_skins, bit_of(cargo::DroneSkin::Razor));
  EXPECT_EQ(sanitize(s).drone_skin, cargo::DroneSkin::Razor);
  s.unlocked_drone_skins = bit_of(cargo::DroneSkin::Saber);
  s.drone_skin = cargo::DroneSkin::Saber;
  EXPECT_EQ(sanitize(s).unlocked_drone_skins, bit_of(cargo::DroneSkin::Saber));
  EXPECT_EQ(sanitize(s).drone_skin, cargo::DroneSkin::Saber);

  s = {};
  // Outfits differ from drone skins: Vanguard is added even when the set already holds another
  // outfit.
  s.unlocked_outfits = bit_of(OutfitId::Canopy);
  s.outfit = OutfitId::Canopy;
  EXPECT_EQ(sanitize(s).unlocked_outfits, bit_of(OutfitId::Vanguard) | bit_of(OutfitId::Canopy));
  EXPECT_EQ(sanitize(s).outfit, OutfitId::Canopy);

  s = {};
  s.unlocked_decals.insert(3);
  // A decal that is not owned becomes no decal at all, as there is no fallback to equip.
  s.decal = 130;
  EXPECT_EQ(sanitize(s).decal, std::nullopt);
  s.decal = 3;
  EXPECT_EQ(sanitize(s).decal, std::optional<decals::DecalId>(3));
}

TEST(Sanitize, NumberTable) {
  const struct {
    const char* what;
    // A pointer to member lets a single loop set and read a different field for each row.
    float StoredSettings::*field;
    float stored;
    float normalised;
  } cases[] = {
      {"hud scale half", &StoredSettings::hud_scale, 1.25f, 1.3f},
      {"hud scale NaN", &StoredSettings::hud_scale, NaN, 1.0f},
      {"hud opacity", &StoredSettings::hud_opacity, 0.04f, 0.4f},
      {"music low", &StoredSettings::music_volume, 0.024f, 0.0f},
      {"music step", &StoredSettings::music_volume, 0.026f, 0.05f},
      {"music high", &StoredSettings::music_volume, 1.2f, 0.35f},
      {"sensitivity", &StoredSettings::sensitivity, 8.5f, 2.0f},
      {"sensitivity edge", &StoredSettings::sensitivity, 8.0f, 8.0f},
      {"zoom ratio", &StoredSettings::zoom_sensitivity_ratio, 0.05f, 1.0f},
      {"volume", &StoredSettings::volume, -0.5f, 1.0f},
      {"width", &StoredSettings::window_width, 959.0f, 1600.0f},
      {"height edge", &StoredSettings::window_height, 4320.0f, 4320.0f},
  };
  // Values outside the range fall back to a default, not to the nearest bound: sensitivity 8.5
  // becomes 2.0, while 8.0 on the edge stays. Values inside may be rounded to a step: music 0.024
  // goes to 0.0 and 0.026 to 0.05.
  for (const auto& c : cases) {
    StoredSettings s;
    s.*c.field = c.stored;
    EXPECT_EQ(sanitize(s).*c.field, c.normalised) << c.what;
  }
}

TEST(Sanitize, CountsTextsAndNames) {
  StoredSettings s;
  // Counts are capped instead of reset: 7 wins become 4, and 100000 credits become 99999.
  s.decal_wins = 7;
  s.credits = 100000;
  s.kill_music = "round-win-6";
  s.output_device = "\t ";
  s.player_name = "ab";
  s.profile_name = "Player_One-9";
  // One character short of a valid secret. An invalid secret or name is emptied, not repaired.
  s.player_secret = std::string(63, 'a');
  const StoredSettings n = sanitize(s);
  EXPECT_EQ(n.decal_wins, 4u);
  EXPECT_EQ(n.credits, 99999u);
  EXPECT_EQ(n.kill_music, "round-win-6");
  EXPECT_EQ(n.output_device, std::nullopt);
  EXPECT_EQ(n.player_name, "");
  EXPECT_EQ(n.profile_name, "Player_One-9");
  EXPECT_EQ(n.player_secret, "");
  // Names of kill music are compared with case, so this is unknown and falls back to "round-win".
  s.kill_music = "ROUND-WIN-6";
  EXPECT_EQ(sanitize(s).kill_music, "round-win");
}

TEST(Sanitize, IsIdempotent) {
  StoredSettings s;
  s.hud_scale = 1.26f;
  s.hud_opacity = 0.55f;
  s.music_volume = 0.33f;
  s.kill_music = "odd";
  s.output_device = "  Speakers";
  s.unlocked_outfits = 0;
  s.decal = 9;
  s.credits = 1u << 31;
  const StoredSettings once = sanitize(s);
  // A second pass must find nothing left to change; otherwise a record would drift each time it is
  // loaded and saved.
  EXPECT_EQ(sanitize(once), once);
  EXPECT_EQ(sanitize(StoredSettings{}), StoredSettings{});
}

TEST(ValidName, Cases) {
  // Lengths from 3 to 16 are accepted: the 16-letter name passes and the one with 17 fails. Spaces
  // and bytes outside ASCII are refused.
  const struct {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"ab", false}, {"abc", true}, {"Player_One-9", true}, {"abcdefghijklmnop", true}, {"abcdefghijklmnopq", false},
      {"a b c", false}, {"J\xC3\xBCrgen", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(preferences::valid_name(c.name), c.valid) << c.name;
}

TEST(PlayerSecret, ValidityAndNewSecrets) {
  EXPECT_TRUE(preferences::valid_player_secret(std::string(64, 'F')));
  EXPECT_FALSE(preferences::valid_player_secret(std::string(63, 'a')));
  EXPECT_FALSE(preferences::valid_player_secret(std::string(65, 'a')));
  // The length is right, but g is not a hexadecimal digit.
  EXPECT_FALSE(preferences::valid_player_secret(std::string(63, 'a') + "g"));
  const std::string a = preferences::new_player_secret();
  const std::string b = preferences::new_player_secret();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_TRUE(preferences::valid_player_secret(a));
  // Capital digits are valid when read, as the first check shows, but new secrets use lowercase
  // only.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(ThemeLabelAndArenas, Cases) {
  EXPECT_EQ(theme_label(MapId::Gallery, Theme::Classic), "CLASSIC");
  EXPECT_EQ(theme_label(MapId::Gallery, Theme::Future), "FUTURE");
  // Gallery follows the chosen theme, while these two arenas have a fixed one, so the label
  // ignores the choice passed in.
  EXPECT_EQ(theme_label(MapId::Courtyard, Theme::Classic), "FUTURE FIXED");
  EXPECT_EQ(theme_label(MapId::LanternWilds, Theme::Future), "CLASSIC FIXED");
  // The order is a ring: LanternWilds is followed by Courtyard, and going back from Courtyard
  // returns to it.
  EXPECT_EQ(next_arena(MapId::LanternWilds), MapId::Courtyard);
  EXPECT_EQ(next_arena(MapId::Courtyard), MapId::Switchyard);
  EXPECT_EQ(previous_arena(MapId::Courtyard), MapId::LanternWilds);
  EXPECT_EQ(previous_arena(MapId::Switchyard), MapId::Courtyard);
}

TEST(RoundTenthClamped, Cases) {
  // 1.25 is exact in binary, so this is a true half: 12.5 tenths round to 13, giving 1.3.
  EXPECT_EQ(round_tenth_clamped(1.25f, 0.8f, 1.3f), 1.3f);
  EXPECT_EQ(round_tenth_clamped(0.2f, 0.8f, 1.3f), 0.8f);
  EXPECT_EQ(round_tenth_clamped(-0.05f, -1.0f, 1.0f), -0.1f);  // half away from zero
  // Infinity is not clamped to the upper bound of 1.3 but gives 1.0.
  EXPECT_EQ(round_tenth_clamped(std::numeric_limits<float>::infinity(), 0.8f, 1.3f), 1.0f);
}
