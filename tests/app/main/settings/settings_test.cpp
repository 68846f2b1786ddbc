/*
 * Builds the settings of a run from stored preferences, command-line words and launch facts, and
 * checks which source wins. Small helpers make the arguments and facts, then pass them to
 * build_settings, which yields either a run start (settings, lines to print, audio values) or an
 * option error. Map, spectating and check folders arrive as facts, so a test must set them there
 * and not just in the arguments. Near the end, one test repairs a damaged player secret in a
 * temporary preferences file, and the last derives its facts from a client start.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "app/main/settings.h"
#include "client/preferences/location.h"

namespace {

// Puts the program name in front, as in a real argument list, so the words under test start at
// index 1.
Args args_of(std::initializer_list<const char*> list) {
  Args args{"vantor"};
  for (const char* a : list) args.emplace_back(a);
  return args;
}

// An option error is recorded as a failure and an empty start is returned, so the test carries on
// and its later expectations may fail as well.
RunStart run(const Args& args, const StoredSettings& stored = {}, const LaunchFacts& facts = {}) {
  auto result = build_settings(stored, args, facts);
  if (auto* error = std::get_if<RunOptionError>(&result)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<RunStart>(std::move(result));
}

Settings settings(std::initializer_list<const char*> list, const StoredSettings& stored = {}, const LaunchFacts& facts = {}) {
  return run(args_of(list), stored, facts).settings;
}

LaunchFacts spectating() {
  LaunchFacts facts;
  facts.shared.spectate = preferences::SpectateTarget{true, Pyramid::Duel, ""};
  return facts;
}

LaunchFacts with_map(MapId map) {
  LaunchFacts facts;
  facts.shared.map = map;
  return facts;
}

// A check folder in the facts marks a check run; the tests below use it to lift the ownership
// rule, drop the splash and keep audio off its thread.
LaunchFacts check_run() {
  LaunchFacts facts;
  facts.check_dir = "out";
  return facts;
}

}  // namespace

// Both limits are themselves allowed: 960x540 and 7680x4320 pass, while 7681x4320 is one pixel too
// wide. The separator must be a small "x".
TEST(RunSettings, WindowSizeOption) {
  const struct {
    const char* value;
    std::optional<std::pair<float, float>> size;
  } cases[] = {
      {"1280x720", std::pair{1280.0f, 720.0f}}, {"+1280x720", std::pair{1280.0f, 720.0f}},
      {"7680x4320", std::pair{7680.0f, 4320.0f}}, {"960x540", std::pair{960.0f, 540.0f}},
      {"800x600", std::nullopt}, {"1280X720", std::nullopt}, {"1280x", std::nullopt}, {"-1280x720", std::nullopt},
      {"7681x4320", std::nullopt}, {"1280x+-720", std::nullopt}, {"99999999999x720", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = build_settings({}, args_of({"--window-size", c.value}), {});
    // An entry without a size expects the error, and each refused value gives the same message.
    if (c.size) {
      ASSERT_TRUE(std::holds_alternative<RunStart>(result)) << c.value;
      EXPECT_EQ(std::get<RunStart>(result).settings.window_width, c.size->first);
      EXPECT_EQ(std::get<RunStart>(result).settings.window_height, c.size->second);
    } else {
      ASSERT_TRUE(std::holds_alternative<RunOptionError>(result)) << c.value;
      EXPECT_EQ(std::get<RunOptionError>(result).message,
                "--window-size requires WIDTHxHEIGHT, from 960x540 up to 7680x4320.");
    }
  }
  // A missing value is an error here, unlike "--theme" without one, which keeps the stored theme.
  EXPECT_TRUE(std::holds_alternative<RunOptionError>(build_settings({}, args_of({"--window-size"}), {})));
}

// The stored window, full-screen flag and kill music all differ from what spectating wants, so
// each expectation shows an override and not a default.
TEST(RunSettings, SpectatingOpensAFullHdWindowNeverFullScreenAndSilencesKillMusic) {
  StoredSettings stored;
  stored.window_width = 2560.0f;
  stored.window_height = 1440.0f;
  stored.fullscreen = true;
  stored.kill_music = "round-win-3";
  const Settings s = settings({"--spectate", "auto"}, stored, spectating());
  EXPECT_EQ(s.window_width, 1920.0f);
  EXPECT_EQ(s.window_height, 1080.0f);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_EQ(s.kill_music, "off");
  // The override lives in this run's settings; the player's own choice stays as stored.
  EXPECT_EQ(stored.kill_music, "round-win-3");

  // A menu check forces its own width over the stored 2560, and with no such fact the stored size
  // and full screen hold.
  LaunchFacts menu_check;
  menu_check.menu_check_dir = "menus";
  EXPECT_EQ(settings({}, stored, menu_check).window_width, 960.0f);
  EXPECT_EQ(settings({}, stored).window_width, 2560.0f);
  EXPECT_TRUE(settings({}, stored).fullscreen);
}

// The stored values differ from the fallbacks, which separates two cases: "--theme" with an
// unknown word gives Future, while "--theme" with no word keeps the stored Classic. Theme words
// must match in case, but "--menu-look" ignores case and outer blanks. Check options such as
// "--anim-check" start from the clean look, and a valid "--look" still wins over that.
TEST(RunSettings, GraphicsOptionTable) {
  StoredSettings stored;
  stored.theme = Theme::Classic;
  stored.look = Look::Dither;
  stored.menu_look = Look::Dither;
  const struct {
    std::initializer_list<const char*> args;
    void (*check)(const Settings&);
  } cases[] = {
      {{"--theme", "Classic"}, [](const Settings& s) { EXPECT_EQ(s.theme, Theme::Future); }},
      {{"--theme", "classic"}, [](const Settings& s) { EXPECT_EQ(s.theme, Theme::Classic); }},
      {{"--theme"}, [](const Settings& s) { EXPECT_EQ(s.theme, Theme::Classic); }},
      {{"--shadows", "off"}, [](const Settings& s) { EXPECT_EQ(s.shadows, Shadows::High); }},
      {{"--shadows", "low"}, [](const Settings& s) { EXPECT_EQ(s.shadows, Shadows::Low); }},
      {{"--reflections", "off"}, [](const Settings& s) { EXPECT_EQ(s.reflections, Quality::Off); }},
      {{"--anti-aliasing", "LOW"}, [](const Settings& s) { EXPECT_EQ(s.anti_aliasing, Quality::High); }},
      {{"--look", "terminal"}, [](const Settings& s) { EXPECT_EQ(s.look, Look::Clean); }},
      {{"--menu-look", " Terminal "}, [](const Settings& s) { EXPECT_EQ(s.menu_look, Look::Terminal); }},
      {{"--look", "nothing", "--anim-check"}, [](const Settings& s) { EXPECT_EQ(s.look, Look::Clean); }},
      {{"--look", "nothing"}, [](const Settings& s) { EXPECT_EQ(s.look, Look::Dither); }},
      {{"--benchmark"}, [](const Settings& s) { EXPECT_EQ(s.menu_look, Look::Clean); }},
      {{"--theme-check", "x", "--look", "dither"}, [](const Settings& s) { EXPECT_EQ(s.look, Look::Dither); }},
  };
  for (const auto& c : cases) {
    // The expectations sit in lambdas, so the trace names the first argument of the failing case.
    SCOPED_TRACE(*c.args.begin());
    c.check(settings(c.args, stored));
  }
}

// With no map asked for, a theme check runs on Switchyard; Gallery, when asked for, is kept.
TEST(RunSettings, ThemeCheckMovesFixedThemeMapsToSwitchyard) {
  EXPECT_EQ(settings({"--theme-check", "x"}).map, MapId::Switchyard);
  EXPECT_EQ(settings({"--theme-check", "x"}, {}, with_map(MapId::Gallery)).map, MapId::Gallery);
}

// Outside a check run, asking for an item the player doesn't own leaves the stored one in use.
// Each stored item is a non-default choice, so a refusal can be told from a reset.
TEST(RunSettings, CosmeticsNeedOwnershipOutsideCheckRuns) {
  StoredSettings stored;
  stored.rifle_model = RifleId::PolymerX;
  // Or-ing the bit in keeps the outfits that are unlocked by default.
  stored.unlocked_outfits |= bit_of(OutfitId::Canopy);
  stored.outfit = OutfitId::Canopy;
  stored.unlocked_decals.insert(5);
  stored.decal = 5;

  EXPECT_EQ(settings({"--rifle-model", "heirloom"}, stored).rifle_model, RifleId::PolymerX);
  // "--smoke-hero" sets its own rifle, which is neither the stored one nor the one asked for.
  EXPECT_EQ(settings({"--rifle-model", "heirloom", "--smoke-hero"}, stored).rifle_model, RifleId::Lunar50);
  EXPECT_EQ(settings({"--rifle-model", "heirloom"}, stored, check_run()).rifle_model, RifleId::Heirloom);
  EXPECT_EQ(settings({"--rifle-model", "shadow-50"}, stored).rifle_model, RifleId::Shadow50);
  // Even in a check run the rifle name must match in case, whereas the outfit " WRAITH" below is
  // trimmed and its case ignored.
  EXPECT_EQ(settings({"--rifle-model", "Heirloom"}, stored, check_run()).rifle_model, RifleId::PolymerX);

  EXPECT_EQ(settings({"--outfit", "wraith"}, stored).outfit, OutfitId::Canopy);
  EXPECT_EQ(settings({"--outfit", " WRAITH"}, stored, check_run()).outfit, OutfitId::Wraith);
  EXPECT_EQ(settings({"--outfit", "vanguard"}, stored).outfit, OutfitId::Vanguard);

  // "reaper" is decal 130, which isn't unlocked here, so decal 5 stays until the check run lifts
  // the rule.
  EXPECT_EQ(settings({"--decal", "reaper"}, stored).decal, std::optional<decals::DecalId>(5));
  EXPECT_EQ(settings({"--decal", "reaper"}, stored, check_run()).decal, std::optional<decals::DecalId>(130));
  EXPECT_EQ(settings({"--decal", "wrenches"}, stored).decal, std::optional<decals::DecalId>(5));  // beyond the set's words

  // A decal drop needs no ownership; an unknown or missing name means no drop.
  EXPECT_EQ(settings({"--decal-drop", "REAPER"}, stored).decal_drop, std::optional<decals::DecalId>(130));
  EXPECT_EQ(settings({"--decal-drop", "nothing"}, stored).decal_drop, std::nullopt);
  EXPECT_EQ(settings({"--decal-drop"}, stored).decal_drop, std::nullopt);
}

TEST(RunSettings, SmokeSkinsUnlocksEverything) {
  const Settings s = settings({"--smoke-skins", "out"});
  // 8191 is thirteen set bits in a row, as 15 is four and 255 eight, so the masks have no gaps.
  EXPECT_EQ(s.unlocked_rifles, 8191u);
  EXPECT_EQ(s.drone_skin, cargo::DroneSkin::Wraith);
  EXPECT_EQ(s.unlocked_drone_skins, 15);
  EXPECT_EQ(s.outfit, OutfitId::Glacier);
  EXPECT_EQ(s.unlocked_outfits, 255);
  EXPECT_EQ(s.unlocked_decals.count(), 200u);
  EXPECT_EQ(s.credits, 999u);
  // An outfit named on the command line replaces the Glacier that "--smoke-skins" would put on.
  EXPECT_EQ(settings({"--smoke-skins", "out", "--outfit", "freight"}, {}, check_run()).outfit, OutfitId::Freight);
}

TEST(RunSettings, ModeRules) {
  {
    // Valley is a Payload map, so survival moves to Courtyard and tells the player in a line for
    // standard output. Lantern Wilds below is accepted as it is and prints nothing.
    const RunStart r = run(args_of({"--survival"}), {}, with_map(MapId::Valley));
    EXPECT_EQ(r.settings.map, MapId::Courtyard);
    EXPECT_EQ(r.stdout_lines,
              std::vector<std::string>{"Survival is a Duel-map mode. VALLEY is Payload, so this session uses COURTYARD."});
  }
  {
    const RunStart r = run(args_of({"--survival"}), {}, with_map(MapId::LanternWilds));
    EXPECT_EQ(r.settings.map, MapId::LanternWilds);
    EXPECT_TRUE(r.settings.survival);
    EXPECT_TRUE(r.stdout_lines.empty());
  }
  {
    // "--hunt" brings both its map and survival with it, and switches off the deathmatch asked for
    // beside it.
    const Settings s = settings({"--hunt", "--deathmatch"});
    EXPECT_EQ(s.map, MapId::LanternWilds);
    EXPECT_TRUE(s.survival);
    EXPECT_FALSE(s.deathmatch);
  }
  // Deathmatch replaces a map it can't use with Grand Courtyard but keeps Breakwater; the connect
  // option alone is enough to apply this rule.
  EXPECT_EQ(settings({"--deathmatch"}, {}, with_map(MapId::Switchyard)).map, MapId::GrandCourtyard);
  EXPECT_EQ(settings({"--deathmatch"}, {}, with_map(MapId::Breakwater)).map, MapId::Breakwater);
  EXPECT_EQ(settings({"--deathmatch-connect", "1.2.3.4:9"}).map, MapId::GrandCourtyard);
  EXPECT_TRUE(settings({"--deathmatch-connect", "1.2.3.4:9", "--deathmatch-autopilot"}).deathmatch_autopilot);
  EXPECT_FALSE(settings({"--deathmatch-connect", "1.2.3.4:9"}).deathmatch_autopilot);
  EXPECT_FALSE(settings({"--practice", "--survival"}).practice);
  {
    // An online hunt outranks the local modes: its map is set and deathmatch, practice and
    // survival are all off, whatever the arguments say.
    LaunchFacts facts;
    facts.hunt_connect = "host:1";
    const Settings s = settings({"--deathmatch", "--practice"}, {}, facts);
    EXPECT_EQ(s.map, MapId::LanternWilds);
    EXPECT_FALSE(s.deathmatch || s.practice || s.survival);
  }
  {
    // The survival check folder alone turns survival on, with no "--survival" among the arguments.
    LaunchFacts facts;
    facts.survival_check_dir = "surv";
    const Settings s = settings({}, {}, facts);
    EXPECT_TRUE(s.survival);
    EXPECT_FALSE(s.splash);
    EXPECT_FALSE(s.fullscreen);
  }
  {
    // The hunt preview films the forest hunt from its first frame: no splash cover, no play mode.
    StoredSettings stored;
    // Stored as true so that the last expectation proves the preview turns full screen off.
    stored.fullscreen = true;
    LaunchFacts facts;
    facts.hunt_preview_dir = "preview";
    const Settings s = settings({"--practice", "--survival"}, stored, facts);
    EXPECT_EQ(s.map, MapId::LanternWilds);
    EXPECT_FALSE(s.deathmatch || s.practice || s.survival);
    EXPECT_FALSE(s.splash);
    EXPECT_FALSE(s.fullscreen);
  }
}

TEST(RunSettings, FlagsAndSplash) {
  // "--decal-tab" counts twice: "--connect" takes it as its value, and it is still found as a
  // flag.
  const Settings s = settings({"--connect", "--decal-tab", "--net-check"});
  EXPECT_EQ(s.connect, std::optional<std::string>("--decal-tab"));
  EXPECT_TRUE(s.decal_tab);
  EXPECT_TRUE(s.check_run);
  // "--net-check" marks the run as a check, yet the splash stays, because the facts hold no check
  // folder; the check_run() facts below remove it.
  EXPECT_TRUE(s.splash);
  EXPECT_FALSE(settings({"--capture"}).splash);
  EXPECT_FALSE(settings({}, {}, check_run()).splash);
  EXPECT_EQ(settings({"--connect"}).connect, std::nullopt);
}

TEST(RunSettings, AudioStartValues) {
  StoredSettings stored;
  stored.output_device = "Speakers";
  stored.theme = Theme::Classic;
  // Gallery gives the scene values here, while the device name comes from the stored settings.
  const AudioStart plain = run(args_of({}), stored, with_map(MapId::Gallery)).audio;
  EXPECT_TRUE(plain.audio_thread);
  EXPECT_EQ(plain.output_device, std::optional<std::string>("Speakers"));
  EXPECT_EQ(plain.scene_flag, 1);
  EXPECT_EQ(plain.scene_class, 0);
  EXPECT_EQ(plain.scene_level, 0.58f);
  EXPECT_EQ(plain.music_volume, 0.35f);

  // A check run starts without the audio thread and ignores the stored "Speakers" device.
  const AudioStart checked = run(args_of({"--practice"}), stored, check_run()).audio;
  EXPECT_FALSE(checked.audio_thread);
  EXPECT_EQ(checked.output_device, std::nullopt);
  EXPECT_EQ(checked.scene_flag, 0);  // courtyard
  EXPECT_EQ(checked.scene_level, 1.0f);
  EXPECT_EQ(run(args_of({"--hunt"})).audio.scene_flag, 1);
  EXPECT_EQ(run(args_of({}), {}, with_map(MapId::Breakwater)).audio.scene_class, 3);
}

TEST(PlayerSecretRepair, ValidSecretsAreKeptAndOthersReplacedAndSavedOnce) {
  // mkdtemp writes the unique name over the six X's in place, so it needs a writable buffer, and
  // the path must be taken from it afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "vantor-settings-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path path = dir / "preferences.json";

  // Upper-case hex digits are valid too, so this secret must come back unchanged, not put into
  // lower case.
  const std::string upper(64, 'E');
  // The raw strings end and begin with the quotes around the secret. The temporary stream closes
  // at the end of this statement, so load reads the complete file.
  std::ofstream(path) << R"({"player_secret": ")" << upper << R"(", "credits": 40})";
  preferences::PreferenceStore store = preferences::load(path);
  // An unchanged write time shows that a valid secret causes no save.
  const auto before = std::filesystem::last_write_time(path);
  EXPECT_EQ(repair_player_secret(store).player_secret, upper);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);

  // The first is one digit short of 64; the second has the right length but ends in a letter that
  // isn't a hex digit.
  for (const std::string& bad : {std::string(63, 'a'), std::string(63, 'a') + "g"}) {
    std::ofstream(path) << R"({"player_secret": ")" << bad << R"(", "credits": 40})";
    preferences::PreferenceStore damaged = preferences::load(path);
    const StoredSettings working = repair_player_secret(damaged);
    EXPECT_TRUE(preferences::valid_player_secret(working.player_secret));
    EXPECT_EQ(working.player_secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The repair replaces the secret and leaves the rest of the preferences alone.
    EXPECT_EQ(working.credits, 40u);
    // Loading the file again proves that the new secret reached the disk; otherwise the next start
    // would make yet another one.
    EXPECT_EQ(preferences::load(path).settings.player_secret, working.player_secret);
  }
  std::filesystem::remove_all(dir);
}

TEST(RunSettings, LaunchFactsComeFromTheClientStart) {
  launch::ClientStart start;
  start.args = args_of({"--survival-check", "surv"});
  start.options.map = MapId::Gallery;
  start.survival_check_folder = "surv";
  start.hunt_stills = false;
  // The hunt address is passed beside the client start, while the survival folder is taken out of
  // it and becomes a path.
  const LaunchFacts facts = launch_facts(start, std::string("h:1"), std::nullopt);
  EXPECT_EQ(facts.survival_check_dir, std::optional<std::filesystem::path>("surv"));
  EXPECT_EQ(facts.hunt_connect, std::optional<std::string>("h:1"));
  const Settings s = run(start.args, {}, facts).settings;
  EXPECT_EQ(s.map, MapId::LanternWilds);  // the online hunt wins over survival
  EXPECT_FALSE(s.survival);
}
