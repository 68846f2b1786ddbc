/*
 * Works out the settings of one client run by laying the command line over the stored preferences.
 * build_settings starts from a clone of the stored record, adds the launch facts and option flags,
 * then settles window, map, looks and cosmetics. Only after that do the mode rules resolve
 * conflicting modes and maps, and the audio start values are taken from the outcome. Each stage
 * reads what earlier ones wrote into the same Settings, so their order matters. Nothing here
 * writes the overrides back to the stored record.
 */
#include "app/main/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

#include "base/actors/outfit.h"
#include "client/menu/mixer.h"
#include "client/preferences/look_names.h"
#include "game/simulation/deathmatch.h"
#include "client/sound/music.h"

const std::string_view WINDOW_SIZE_MESSAGE = "--window-size requires WIDTHxHEIGHT, from 960x540 up to 7680x4320.";

namespace {

// Both limits of each range are allowed, so 960x540 and 7680x4320 pass.
constexpr std::uint32_t WINDOW_WIDTH_MIN = 960, WINDOW_WIDTH_MAX = 7680;
constexpr std::uint32_t WINDOW_HEIGHT_MIN = 540, WINDOW_HEIGHT_MAX = 4320;
constexpr float SPECTATE_WIDTH = 1920.0f, SPECTATE_HEIGHT = 1080.0f;
constexpr float MENU_CHECK_WIDTH = 960.0f, MENU_CHECK_HEIGHT = 540.0f;

// Sets one bit per rifle: a count of 3 would give binary 111. The count must stay below 32, or the
// shift is undefined.
constexpr std::uint32_t ALL_RIFLES = (std::uint32_t{1} << preferences::RIFLE_COUNT) - 1;
constexpr cargo::DroneSkin SMOKE_DRONE_SKIN = cargo::DroneSkin::Wraith;
constexpr std::uint8_t ALL_DRONE_SKINS = (1u << cargo::DRONE_SKIN_COUNT) - 1;
constexpr OutfitId SMOKE_OUTFIT = OutfitId::Glacier;
constexpr std::uint8_t ALL_OUTFITS = 0xFF;
constexpr std::uint32_t SMOKE_CREDITS = 999;

constexpr float PLAIN_OFFLINE_SCENE_LEVEL = 0.58f;
constexpr float SCENE_LEVEL = 1.0f;

// Check runs that force the clean looks when no look is given.
constexpr std::array<std::string_view, 13> LOOK_RESET_CHECKS = {
    "--theme-check", "--map-check", "--death-check", "--killcam-check", "--impact-check", "--knife-check", "--view-strip",
    "--net-check",   "--creature-check", "--anim-check", "--drone-check", "--pyro-check", "--benchmark",
};

// The scene check runs that `check_run` stands for.
constexpr std::array<std::string_view, 10> SCENE_CHECKS = {
    "--net-check",   "--anim-check", "--pyro-check",   "--view-strip",   "--death-check",
    "--drone-check", "--knife-check", "--impact-check", "--creature-check", "--killcam-check",
};

bool any_present(const Args& args, std::span<const std::string_view> names) {
  return std::ranges::any_of(names, [&](std::string_view name) { return has_arg(args, name); });
}

// Takes one optional leading "+" and then digits up to the end of the text. Empty text, trailing
// characters and values beyond 32 bits give none: "+960" reads as 960, "960px" does not read.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Anything other than the exact names of Off and Low gives High, so a misspelt value raises the
// quality and is not reported.
Quality quality_option(const std::string& value) {
  if (value == QUALITY_NAMES[static_cast<std::size_t>(Quality::Off)]) return Quality::Off;
  if (value == QUALITY_NAMES[static_cast<std::size_t>(Quality::Low)]) return Quality::Low;
  return Quality::High;
}

// An unknown look gives none, the same as an absent option, so the caller's fallback applies in
// both cases.
std::optional<Look> look_option(const Args& args, std::string_view name) {
  const auto value = arg_value(args, name);
  if (!value) return std::nullopt;
  const auto look = parse_menu_look(*value);
  if (!look) return std::nullopt;
  return static_cast<Look>(*look);
}

void apply_window_size(Settings& s, const std::pair<std::uint32_t, std::uint32_t>& size) {
  s.window_width = static_cast<float>(size.first);
  s.window_height = static_cast<float>(size.second);
}

// Applies the rifle, outfit and decal options. Outside a check run each must be unlocked in
// `stored`; with a check folder the unlock test is skipped. A locked or unknown name falls through
// to the smoke look if one is asked for, else the stored choice stays.
void apply_cosmetics(Settings& s, const StoredSettings& stored, const Args& args) {
  const bool check = s.check_dir.has_value();

  std::optional<RifleId> rifle;
  if (const auto value = arg_value(args, "--rifle-model")) rifle = preferences::rifle_from_id(*value);
  if (rifle && (check || (stored.unlocked_rifles & bit_of(*rifle)))) {
    s.rifle_model = *rifle;
  } else if (s.smoke_hero) {
    s.rifle_model = RifleId::Lunar50;
  }

  std::optional<OutfitId> outfit;
  if (const auto value = arg_value(args, "--outfit")) outfit = actors::outfit::parse_outfit(*value);
  // Tests `stored`, not `s`, so the unlocks that "--smoke-skins" grants below do not count. With
  // that option, a locked "--outfit" still ends as SMOKE_OUTFIT.
  if (outfit && (check || (stored.unlocked_outfits & bit_of(*outfit)))) {
    s.outfit = *outfit;
  } else if (s.smoke_skins) {
    s.outfit = SMOKE_OUTFIT;
  }

  std::optional<decals::DecalId> decal;
  if (const auto value = arg_value(args, "--decal")) decal = decals::find_decal(*value);
  if (decal && (check || stored.unlocked_decals.contains(decal))) s.decal = decal;

  // No unlock is needed for this one, unlike the decal above.
  if (const auto value = arg_value(args, "--decal-drop")) s.decal_drop = decals::find_decal(*value);

  // These unlocks and credits go into the run's settings only; `stored` is const and keeps the
  // player's real ones.
  if (s.smoke_skins) {
    s.unlocked_rifles = ALL_RIFLES;
    s.drone_skin = SMOKE_DRONE_SKIN;
    s.unlocked_drone_skins = ALL_DRONE_SKINS;
    s.unlocked_outfits = ALL_OUTFITS;
    s.unlocked_decals = decals::all_owned();
    s.credits = SMOKE_CREDITS;
  }
}

// Leaves one consistent mode and a map that fits it. The second block runs after the first and
// overrides it, so a hunt connection or preview beats everything, then deathmatch, then the hunt
// start, then survival. Messages for the player are added to `lines`, not printed here.
void apply_mode_rules(Settings& s, const Args& args, const LaunchFacts& facts, std::vector<std::string>& lines) {
  // Survival on LanternWilds without practice counts as a hunt start even without "--hunt".
  const bool hunt_start = has_arg(args, "--hunt") || facts.hunt_view || has_arg(args, "--creature-check") ||
                          (s.map == MapId::LanternWilds && !s.practice && s.survival);
  if (hunt_start) {
    s.map = MapId::LanternWilds;
    s.practice = false;
    s.survival = true;
    // Clearing this makes "--hunt" win over "--deathmatch". A "--deathmatch-connect" address is
    // not cleared and still takes over in the block below.
    s.deathmatch = false;
  } else if (s.survival) {
    s.practice = false;
    // LanternWilds gets here only when practice was also asked for, since without it the hunt
    // start above has taken the run. Both maps are replaced by Courtyard.
    if (s.map == MapId::Valley || s.map == MapId::LanternWilds) {
      lines.push_back("Survival is a Duel-map mode. " + std::string(maps::display_name(s.map)) +
                      " is Payload, so this session uses " + std::string(maps::display_name(MapId::Courtyard)) + ".");
      s.map = MapId::Courtyard;
    }
  }

  if (s.hunt_connect || facts.hunt_preview_dir) {
    s.practice = false;
    s.survival = false;
    s.deathmatch = false;
    s.map = MapId::LanternWilds;
  } else if (s.deathmatch || s.deathmatch_connect) {
    s.practice = false;
    s.survival = false;
    // Uses the map as the rules above left it: survival with deathmatch on Valley passes Courtyard
    // here, not Valley.
    s.map = simulation::deathmatch::deathmatch_map(s.map);
  }
}

// Needs the settings after apply_mode_rules, because the final map and modes choose the scene
// values.
AudioStart audio_start_for(const Settings& s, const LaunchFacts& facts) {
  AudioStart audio;
  audio.audio_thread = !s.check_dir;
  if (audio.audio_thread) audio.output_device = s.output_device;
  // NaN is handled apart because std::clamp would pass it through. Otherwise 1.4 becomes 1.0 and
  // -0.2 becomes 0.0.
  audio.master_volume = std::isnan(s.volume) ? 1.0f : std::clamp(s.volume, 0.0f, 1.0f);
  audio.music_volume = sound::music_volume_or_default(s.music_volume);
  if (s.map == MapId::Courtyard) {
    audio.scene_flag = 0;
  } else if (s.map == MapId::LanternWilds) {
    audio.scene_flag = 1;
  } else {
    audio.scene_flag = static_cast<std::uint8_t>(s.theme);
  }
  audio.scene_class = menu::ambience_preset(s.map);
  // True only when no mode, connection, preview or spectating is set. Such a run gets scene level
  // 0.58, while adding "--practice" gives 1.0.
  const bool plain_offline = !s.practice && !s.survival && !s.deathmatch && !s.deathmatch_connect && !s.hunt_connect &&
                             !facts.hunt_preview_dir && !s.connect && !s.spectate;
  audio.scene_level = plain_offline ? PLAIN_OFFLINE_SCENE_LEVEL : SCENE_LEVEL;
  return audio;
}

}  // namespace

// Splits at the first lower-case "x". "1280x720" gives 1280 and 720, while "1280x720x2" fails
// because "720x2" is not a number.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = parse_unsigned(text.substr(0, x));
  const auto height = parse_unsigned(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  if (*width < WINDOW_WIDTH_MIN || *width > WINDOW_WIDTH_MAX) return std::nullopt;
  if (*height < WINDOW_HEIGHT_MIN || *height > WINDOW_HEIGHT_MAX) return std::nullopt;
  return std::pair{*width, *height};
}

LaunchFacts launch_facts(const launch::ClientStart& start, std::optional<std::string> hunt_connect,
                         std::optional<std::filesystem::path> hunt_preview_dir) {
  // Only a missing text gives none; an empty one still gives a present, empty path, which counts
  // as a folder in the has_value tests.
  const auto folder = [](const std::optional<std::string>& text) -> std::optional<std::filesystem::path> {
    if (!text) return std::nullopt;
    return std::filesystem::path(*text);
  };
  LaunchFacts facts;
  facts.shared = start.options;
  facts.check_dir = folder(start.check_folder);
  facts.menu_check_dir = folder(start.menu_check_folder);
  facts.survival_check_dir = folder(start.survival_check_folder);
  facts.window_position = start.window_position;
  facts.hunt_connect = std::move(hunt_connect);
  facts.hunt_preview_dir = std::move(hunt_preview_dir);
  facts.hunt_view = start.hunt_stills;
  facts.hunt_shots = start.shots.has_value();
  return facts;
}

// Works on a clone. A valid secret means no save at all; otherwise the whole record is saved, not
// the secret alone.
StoredSettings repair_player_secret(preferences::PreferenceStore& store) {
  StoredSettings working = store.settings.clone();
  if (!preferences::valid_player_secret(working.player_secret)) {
    working.player_secret = preferences::new_player_secret();
    // The run goes on with the new secret even when it could not be stored.
    (void)preferences::save(store, working.clone());
  }
  return working;
}

// The only error it returns is a bad "--window-size"; other unreadable values fall back without a
// message. The steps run from plain flags to derived values, and apply_mode_rules and
// audio_start_for must stay near the end.
std::variant<RunStart, RunOptionError> build_settings(const StoredSettings& stored, const Args& args,
                                                      const LaunchFacts& facts) {
  RunStart run;
  Settings& s = run.settings;
  // Assigns just the stored part of Settings; the run-only fields keep their defaults until they
  // are set below.
  static_cast<StoredSettings&>(s) = stored.clone();

  s.seat = facts.shared.drone_seat;
  s.party = facts.shared.party;
  s.spectator_key = facts.shared.spectator_key;
  s.spectate = facts.shared.spectate;
  s.human_drone = facts.shared.human_drone;
  s.connect = arg_value(args, "--connect");
  s.deathmatch_connect = arg_value(args, "--deathmatch-connect");
  s.hunt_connect = facts.hunt_connect;
  s.check_dir = facts.check_dir;
  s.menu_check_dir = facts.menu_check_dir;
  s.survival_check_dir = facts.survival_check_dir;
  s.window_position = facts.window_position;
  s.practice = has_arg(args, "--practice");
  // A survival check folder turns survival on by itself, so the mode rules treat that run like
  // "--survival".
  s.survival = has_arg(args, "--survival") || facts.survival_check_dir.has_value();
  s.deathmatch = has_arg(args, "--deathmatch");
  s.deathmatch_autopilot = has_arg(args, "--deathmatch-autopilot");
  s.decal_tab = has_arg(args, "--decal-tab");
  s.benchmark = has_arg(args, "--benchmark");
  s.theme_check = has_arg(args, "--theme-check");
  s.map_check = has_arg(args, "--map-check");
  // "--theme-check", "--map-check" and "--benchmark" have flags of their own and do not set this
  // one, although they do reset the looks.
  s.check_run = any_present(args, SCENE_CHECKS);
  s.smoke_settings = has_arg(args, "--smoke-settings");
  s.smoke_hero = has_arg(args, "--smoke-hero");
  s.smoke_skins = has_arg(args, "--smoke-skins");
  s.smoke_practice = has_arg(args, "--smoke-practice");
  s.smoke_respawn = has_arg(args, "--smoke-respawn");
  s.intro_check = has_arg(args, "--intro-check");

  // An explicit size wins over the fixed spectating and menu check sizes, and the option without a
  // value is an error. With none of the three, the stored size stays.
  if (has_arg(args, "--window-size")) {
    const auto value = arg_value(args, "--window-size");
    const auto size = value ? parse_window_size(*value) : std::nullopt;
    if (!size) return RunOptionError{std::string(WINDOW_SIZE_MESSAGE)};
    apply_window_size(s, *size);
  } else if (s.spectate) {
    s.window_width = SPECTATE_WIDTH;
    s.window_height = SPECTATE_HEIGHT;
  } else if (s.menu_check_dir) {
    s.window_width = MENU_CHECK_WIDTH;
    s.window_height = MENU_CHECK_HEIGHT;
  }

  if (facts.shared.map) s.map = *facts.shared.map;
  // Compares by enumerator order, so reordering MapId would change which maps a theme check
  // accepts. It follows "--map" so that it can correct that choice.
  if (s.theme_check && (s.map < MapId::Switchyard || s.map > MapId::Valley)) s.map = MapId::Switchyard;
  if (const auto value = arg_value(args, "--theme")) {
    // Any value but the Classic name selects Future.
    s.theme = *value == THEME_NAMES[static_cast<std::size_t>(Theme::Classic)] ? Theme::Classic : Theme::Future;
  }
  if (const auto value = arg_value(args, "--reflections")) s.reflections = quality_option(*value);
  if (const auto value = arg_value(args, "--anti-aliasing")) s.anti_aliasing = quality_option(*value);
  if (const auto value = arg_value(args, "--shadows")) {
    s.shadows = *value == SHADOWS_NAMES[static_cast<std::size_t>(Shadows::Low)] ? Shadows::Low : Shadows::High;
  }

  // Shared by both looks below: a named look wins, then the reset to Clean, then the stored look.
  const bool clean_looks = any_present(args, LOOK_RESET_CHECKS);
  if (const auto look = look_option(args, "--look")) {
    s.look = *look;
  } else if (clean_looks) {
    s.look = Look::Clean;
  }
  // The scene itself only has the clean and dither looks.
  if (s.look == Look::Terminal || s.look == Look::Unscoped) s.look = Look::Clean;
  // Unlike the scene look, the menu look keeps Terminal and Unscoped.
  if (const auto look = look_option(args, "--menu-look")) {
    s.menu_look = *look;
  } else if (clean_looks) {
    s.menu_look = Look::Clean;
  }

  s.kill_music = std::string(sound::music_id(s.kill_music));
  apply_cosmetics(s, stored, args);

  // Overrides a stored fullscreen choice, so the window sizes set above are used as a window in
  // these runs.
  if (s.check_dir || s.menu_check_dir || s.survival_check_dir || facts.hunt_preview_dir || s.spectate) s.fullscreen = false;
  s.splash = !(s.check_dir || has_arg(args, "--capture") || facts.hunt_view || s.menu_check_dir || facts.hunt_shots ||
               s.survival_check_dir || facts.hunt_preview_dir);

  apply_mode_rules(s, args, facts, run.stdout_lines);
  // Taken after the mode rules: if survival moved the run from Valley to Courtyard, the sound must
  // be Courtyard's.
  run.audio = audio_start_for(s, facts);
  // Comes after the stored choice was normalised above, so that spectating replaces it.
  if (s.spectate) s.kill_music = std::string(sound::MUSIC_OFF);
  return run;
}
