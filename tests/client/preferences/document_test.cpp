/*
 * Follows the settings on their way from JSON to JSON: read_document fills a StoredSettings,
 * sanitize brings its values into the permitted set, to_document writes them back and json_text
 * turns the result into text. Bad input is handled key by key, with a default or the nearest
 * limit, and doesn't spoil the rest of the document. Unlock names outside the known items are held
 * in ExtraUnlocks and joined to the lists on writing. The last test covers unlock_entry, which
 * looks up the price of an item by list and name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/preferences/document.h"

using nlohmann::json;
using preferences::ExtraUnlocks;

namespace {

// A document as the reader and the normaliser leave it, written back.
json reread(const char* text) {
  // The extras are empty here, so an unknown unlock name in the text, such as nope, is missing
  // from the result.
  return preferences::to_document(preferences::sanitize(preferences::read_document(json::parse(text))), ExtraUnlocks{});
}

const char* const DEFAULT_DOCUMENT = R"({
  "anti_aliasing": "high",
  "binds": {
    "back": "KeyS",
    "crouch": "ControlLeft",
    "drone_defensive": "Digit3",
    "drone_objective": "Digit2",
    "drone_offensive": "Digit1",
    "fire": "MouseLeft",
    "forward": "KeyW",
    "fullscreen": "F11",
    "jump": "Space",
    "knife": "MouseBack",
    "knife_alt": "KeyQ",
    "left": "KeyA",
    "pause": "Escape",
    "reload": "KeyR",
    "right": "KeyD",
    "scope": "MouseRight",
    "walk": "ShiftLeft"
  },
  "credits": 0,
  "decal": "",
  "decal_wins": 0,
  "drone_skin": "razor",
  "drone_stance": "objective",
  "fullscreen": false,
  "hud_opacity": 1.0,
  "hud_scale": 1.0,
  "invert_y": false,
  "kill_music": "round-win",
  "look": "clean",
  "map": "courtyard",
  "menu_look": "unscoped",
  "menu_look_v": 2,
  "music_volume": 0.3499999940395355,
  "outfit": "vanguard",
  "output_device": null,
  "player_name": "",
  "player_secret": "",
  "profile_name": "",
  "profile_points": 0,
  "profile_rung": 0,
  "reflections": "high",
  "rifle_model": "shadow-50",
  "sensitivity": 2.0,
  "shadows": "high",
  "show_fps": false,
  "theme": "future",
  "title_music": true,
  "unlocked_decals": [],
  "unlocked_drone_skins": [
    "razor"
  ],
  "unlocked_outfits": [
    "vanguard"
  ],
  "unlocked_rifles": [
    "shadow-50",
    "polymer-x"
  ],
  "volume": 1.0,
  "vsync": false,
  "window_height": 900.0,
  "window_width": 1600.0,
  "zoom_sensitivity_ratio": 1.0
}
)";

}  // namespace

TEST(PreferencesDocument, DefaultsAreWrittenByteForByte) {
  const json doc = preferences::to_document(preferences::sanitize(StoredSettings{}), ExtraUnlocks{});
  // The binds object counts as one key, so a new action doesn't change this number, but a new
  // setting does.
  EXPECT_EQ(doc.size(), 40u);
  EXPECT_EQ(preferences::json_text(doc), std::optional<std::string>(DEFAULT_DOCUMENT));
  // An empty document reads as the defaults.
  EXPECT_EQ(preferences::sanitize(preferences::read_document(json::object())), StoredSettings{});
}

TEST(PreferencesDocument, NumbersUseTheirShortestRoundTripForm) {
  // A double is written with the fewest digits that read back as the same value, so a widened 1.3f
  // shows its float error. Whole doubles keep their .0 and a negative zero its sign, while
  // integers have no point.
  const struct {
    json value;
    const char* text;
  } cases[] = {
      {static_cast<double>(1.3f), "1.2999999523162842\n"},
      {static_cast<double>(0.35f), "0.3499999940395355\n"},
      {1600.0, "1600.0\n"},
      {0.5, "0.5\n"},
      {-0.0, "-0.0\n"},
      {json(99999u), "99999\n"},
      {json::array({1, "a\"\n"}), "[\n  1,\n  \"a\\\"\\n\"\n]\n"},
      {json::object(), "{}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(preferences::json_text(c.value), std::optional<std::string>(c.text)) << c.text;
  // The byte FF is not valid UTF-8 and can't be written as JSON. The caller gets nullopt instead
  // of an exception.
  EXPECT_EQ(preferences::json_text(json("\xFF")), std::nullopt);
}

// Numbers out of range go one of two ways. Sensitivity, volume and window sizes return to their
// default: 9 becomes 2.0 while 8 is kept. HUD scale and opacity, and credits or decal wins that
// are too high, stop at the nearest limit: 123456 credits become 99999. HUD scale is also rounded
// to tenths and music volume to steps of 0.05, so 0.324 becomes 0.3. Ranges are checked after the
// change to float: a zoom ratio of 3.0000001 is then exactly 3.0 and passes, while 3.01 does not.
TEST(PreferencesDocument, ReadingEdgeTable) {
  // Names differ in how strictly they are matched. The theme needs its exact case, while look is
  // trimmed and may be in capitals. For menu_look, clean and terminal count only together with
  // menu_look_v 2; without it, or with 1, they become unscoped, whereas dither is kept either way.
  // Shadows have no off, though reflections do.
  const struct {
    const char* document;
    const char* key;
    // The value expected in the rewritten document. Settings held as floats are written as
    // doubles, hence the casts from float in the table.
    json written;
  } cases[] = {
      {R"({"sensitivity": 9})", "sensitivity", 2.0},
      {R"({"sensitivity": 8})", "sensitivity", 8.0},
      {R"({"sensitivity": "3"})", "sensitivity", 2.0},
      {R"({"sensitivity": 0.1})", "sensitivity", static_cast<double>(0.1f)},
      {R"({"sensitivity": 0.09999999})", "sensitivity", 2.0},
      {R"({"hud_scale": 1.26})", "hud_scale", static_cast<double>(1.3f)},
      {R"({"hud_scale": 5})", "hud_scale", static_cast<double>(1.3f)},
      {R"({"hud_scale": 0.2})", "hud_scale", static_cast<double>(0.8f)},
      {R"({"hud_opacity": 0.04})", "hud_opacity", static_cast<double>(0.4f)},
      {R"({"music_volume": 0.33})", "music_volume", static_cast<double>(0.35f)},
      {R"({"music_volume": 0.324})", "music_volume", static_cast<double>(0.3f)},
      {R"({"music_volume": 2})", "music_volume", static_cast<double>(0.35f)},
      {R"({"music_volume": null})", "music_volume", static_cast<double>(0.35f)},
      {R"({"volume": 1.5})", "volume", 1.0},
      {R"({"volume": -0.2})", "volume", 1.0},
      {R"({"volume": 0})", "volume", 0.0},
      {R"({"credits": 123456})", "credits", 99999},
      {R"({"credits": -5})", "credits", 0},
      {R"({"credits": 12.5})", "credits", 0},
      {R"({"decal_wins": 9})", "decal_wins", 4},
      {R"({"profile_rung": 256})", "profile_rung", 0},
      {R"({"profile_rung": 255})", "profile_rung", 255},
      {R"({"profile_points": 4294967295})", "profile_points", 4294967295u},
      {R"({"profile_points": 4294967296})", "profile_points", 0},
      {R"({"theme": "Classic"})", "theme", "future"},
      {R"({"theme": "classic"})", "theme", "classic"},
      {R"({"look": " DITHER "})", "look", "dither"},
      {R"({"look": "terminal"})", "look", "clean"},
      {R"({"menu_look": "clean"})", "menu_look", "unscoped"},
      {R"({"menu_look": "clean", "menu_look_v": 2})", "menu_look", "clean"},
      {R"({"menu_look": "terminal", "menu_look_v": 1})", "menu_look", "unscoped"},
      {R"({"menu_look": "dither"})", "menu_look", "dither"},
      {R"({"menu_look": "bogus", "menu_look_v": 2})", "menu_look", "unscoped"},
      {R"({"kill_music": "round-win-7"})", "kill_music", "round-win"},
      {R"({"kill_music": "Random"})", "kill_music", "round-win"},
      {R"({"kill_music": "random"})", "kill_music", "random"},
      {R"({"kill_music": "off"})", "kill_music", "off"},
      {R"({"rifle_model": " lunar-50", "unlocked_rifles": ["lunar-50"]})", "rifle_model", "shadow-50"},
      {R"({"rifle_model": "lunar-50", "unlocked_rifles": [" lunar-50 "]})", "rifle_model", "lunar-50"},
      {R"({"unlocked_outfits": []})", "unlocked_outfits", {"vanguard"}},
      {R"({"unlocked_outfits": [" Arctic", 5, "nope"]})", "unlocked_outfits", {"vanguard", "arctic"}},
      {R"({"unlocked_rifles": []})", "unlocked_rifles", {"shadow-50", "polymer-x"}},
      {R"({"unlocked_drone_skins": ["LUMEN"], "drone_skin": "lumen"})", "drone_skin", "lumen"},
      {R"({"drone_skin": "lumen"})", "drone_skin", "razor"},
      {R"({"unlocked_decals": ["BAT", "anchor", "zz"], "decal": " Bat "})", "decal", "bat"},
      {R"({"unlocked_decals": ["BAT", "anchor", "zz"]})", "unlocked_decals", {"anchor", "bat"}},
      {R"({"decal": "bat"})", "decal", ""},
      {R"({"shadows": "off"})", "shadows", "high"},
      {R"({"reflections": "off"})", "reflections", "off"},
      {R"({"anti_aliasing": "LOW"})", "anti_aliasing", "high"},
      {R"({"drone_stance": "defensive"})", "drone_stance", "defensive"},
      {R"({"map": "Night Shuttle"})", "map", "night_shuttle"},
      {R"({"map": "moon"})", "map", "courtyard"},
      {R"({"output_device": "   "})", "output_device", nullptr},
      {R"({"output_device": " Speakers"})", "output_device", " Speakers"},
      {R"({"player_secret": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"})", "player_secret", ""},
      {R"({"player_secret": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdefa"})", "player_secret", ""},
      {R"({"player_secret": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdeg"})", "player_secret", ""},
      {R"({"player_name": "Player_One-9"})", "player_name", "Player_One-9"},
      {R"({"profile_name": "no spaces"})", "profile_name", ""},
      {R"({"fullscreen": "true"})", "fullscreen", false},
      {R"({"title_music": null})", "title_music", true},
      {R"({"window_width": 7680.5})", "window_width", 1600.0},
      {R"({"window_height": 540})", "window_height", 540.0},
      {R"({"zoom_sensitivity_ratio": 3.0000001})", "zoom_sensitivity_ratio", 3.0},
      {R"({"zoom_sensitivity_ratio": 3.01})", "zoom_sensitivity_ratio", 1.0},
  };
  // A chosen item must also be owned: drone_skin lumen falls back to razor unless the unlocked
  // list names it. The starting items are put back even into an empty list. List entries are
  // trimmed, but rifle_model is not, so a leading space loses the choice. A player_secret must be
  // exactly 64 hexadecimal digits; 63, 65 or a single g make it empty.
  for (const auto& c : cases) EXPECT_EQ(reread(c.document).at(c.key), c.written) << c.document;
}

TEST(PreferencesDocument, UnknownKeysAreNotWrittenBack) {
  // The document is built anew from the settings, so a key that no setting stands for is gone
  // after the next save.
  EXPECT_FALSE(reread(R"({"old_setting": 1})").contains("old_setting"));
}

TEST(PreferencesDocument, EveryKeyRoundTrips) {
  // The values set here differ from the defaults. A key that was not written or not read would
  // come back as its default and fail the comparison, where a default value would hide the loss. A
  // new setting should be added here for the same reason.
  StoredSettings s;
  s.map = MapId::Valley;
  s.theme = Theme::Classic;
  s.reflections = Quality::Low;
  s.anti_aliasing = Quality::Off;
  s.shadows = Shadows::Low;
  s.look = Look::Dither;
  s.menu_look = Look::Terminal;
  s.hud_scale = 1.2f;
  s.hud_opacity = 0.5f;
  s.sensitivity = 3.7f;
  s.zoom_sensitivity_ratio = 0.7f;
  s.volume = 0.25f;
  s.music_volume = 0.6f;
  s.kill_music = "round-win-5";
  s.title_music = false;
  s.output_device = "Speakers ";
  s.invert_y = true;
  s.vsync = true;
  s.show_fps = true;
  s.rifle_model = RifleId::Lunar50;
  s.drone_stance = DroneStance::Defensive;
  // The unlocks are bit sets, and the starting items have to be in them: sanitize would add them
  // otherwise, and s would no longer equal its own normal form.
  s.unlocked_rifles = bit_of(RifleId::Lunar50) | bit_of(RifleId::Shadow50) | bit_of(RifleId::PolymerX) | bit_of(RifleId::ShowroomEmber);
  s.drone_skin = cargo::DroneSkin::Lumen;
  s.unlocked_drone_skins = bit_of(cargo::DroneSkin::Razor) | bit_of(cargo::DroneSkin::Lumen);
  s.outfit = OutfitId::Wraith;
  s.unlocked_outfits = bit_of(OutfitId::Vanguard) | bit_of(OutfitId::Wraith) | bit_of(OutfitId::Arctic);
  // The decal chosen below, 130, must be in this set, or sanitize would clear the choice.
  s.unlocked_decals.insert(5);
  s.unlocked_decals.insert(130);
  s.unlocked_decals.insert(199);
  s.decal = 130;
  s.decal_wins = 3;
  s.credits = 12345;
  s.fullscreen = true;
  s.window_width = 2560.0f;
  s.window_height = 1440.0f;
  s.binds[static_cast<std::size_t>(BindAction::Forward)] = platform::Key::ArrowUp;
  s.binds[static_cast<std::size_t>(BindAction::Fire)] = platform::MouseButton{platform::MouseButtonKind::Middle};
  s.player_name = "Player_One-9";
  s.player_secret = std::string(32, 'A') + std::string(32, '7');
  s.profile_name = "abc";
  // The largest 32-bit and 8-bit values, which must come back without wrapping or being taken for
  // out of range.
  s.profile_points = 4294967295u;
  s.profile_rung = 255;
  // The round trip ends in sanitize, so s must already be in normal form. Otherwise a value
  // changed there would look like a key lost on the way.
  ASSERT_EQ(preferences::sanitize(s), s);

  const json doc = preferences::to_document(s, ExtraUnlocks{});
  // Going through text as well brings the number format into the test: a float that lost digits
  // would show up below.
  const json reparsed = json::parse(*preferences::json_text(doc));
  const StoredSettings back = preferences::sanitize(preferences::read_document(reparsed));
  EXPECT_EQ(back, s);
  // Writing what was read gives the same document, so repeated loading and saving doesn't make the
  // settings drift.
  EXPECT_EQ(preferences::to_document(back, ExtraUnlocks{}), doc);
}

TEST(PreferencesDocument, ExtraNamesFollowTheOwnedItems) {
  ExtraUnlocks extra;
  // The extras are indexed by list. Their names come after the owned items in the order given; the
  // defaults own no decals, so that list holds the extras alone.
  extra[static_cast<std::size_t>(preferences::UnlockList::Rifles)] = {"future-rifle"};
  extra[static_cast<std::size_t>(preferences::UnlockList::Decals)] = {"new-decal", "other"};
  const json doc = preferences::to_document(StoredSettings{}, extra);
  EXPECT_EQ(doc.at("unlocked_rifles"), json({"shadow-50", "polymer-x", "future-rifle"}));
  EXPECT_EQ(doc.at("unlocked_decals"), json({"new-decal", "other"}));
}

TEST(UnlockEntry, PricesAndMatching) {
  using preferences::unlock_entry;
  using P = std::optional<std::uint16_t>;
  // The result is the item's price, 0 for one owned from the start, and nullopt if the list or the
  // name is unknown. Rifle names are trimmed but need their exact case, whereas outfits and decals
  // also match in other cases. The whole name must match, so batx finds nothing.
  EXPECT_EQ(unlock_entry("unlocked_rifles", " lunar-50 "), P(300));
  EXPECT_EQ(unlock_entry("unlocked_rifles", "Lunar-50"), std::nullopt);
  EXPECT_EQ(unlock_entry("unlocked_rifles", "polymer-x"), P(0));
  EXPECT_EQ(unlock_entry("unlocked_outfits", "ARCTIC"), P(140));
  EXPECT_EQ(unlock_entry("unlocked_outfits", "vanguard"), P(0));
  EXPECT_EQ(unlock_entry("unlocked_drone_skins", "wraith"), P(150));
  EXPECT_EQ(unlock_entry("unlocked_decals", "Bat"), P(1));
  EXPECT_EQ(unlock_entry("unlocked_decals", "batx"), std::nullopt);
  EXPECT_EQ(unlock_entry("unlocked_hats", "bat"), std::nullopt);
}
