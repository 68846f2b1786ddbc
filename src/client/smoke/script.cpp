/*
 * Holds the smoke runs' scripts as constant tables of frame-stamped steps, with the pure functions
 * that pick a run and read its table. The settings choose a variant, and the variant selects its
 * step table, check keys, report name and paced windows. Each frame's steps are then looked up by
 * number, and a still's file name depends on the window size. The respawn run has no table: a
 * small state machine, advanced by each call, decides its stills from the respawn wait. The
 * remaining helpers turn intro, frame time and phase values into results, and nothing here touches
 * the world.
 */
#include "client/smoke/script.h"

#include <algorithm>
#include <cmath>

namespace smoke {

namespace {

// The window sizes at which a still takes its second name. The hero run compares with the larger
// pair, the other runs with the smaller.
constexpr float SMALL_WIDTH = 960.0f, SMALL_HEIGHT = 540.0f;
constexpr float HERO_WIDTH = 1920.0f, HERO_HEIGHT = 1080.0f;
// Allowed difference on each axis, inclusive, so a window of 959 by 541 still counts as 960 by
// 540.
constexpr float SIZE_SLACK = 1.0f;

// The menu screens by number: 1 is the room browser, 9 the online hub.
constexpr float TITLE = 0, BROWSER = 1, SETTINGS = 2, CONTROLS = 3, ARSENAL = 4, GRAPHICS = 5, JOINING = 6, PAUSE = 7,
                MAPS = 8, ONLINE = 9, PLAY = 10, SOLO = 11;

// First and last frame are equal, so the step is due in exactly one frame.
constexpr Step at(std::uint32_t frame, Op op, float value = 0.0f) { return Step{frame, frame, op, value}; }
// Both ends are included: `span(1820, 1889, ...)` is due in 70 frames.
constexpr Step span(std::uint32_t first, std::uint32_t last, Op op, float value = 0.0f) {
  return Step{first, last, op, value};
}
// The text sits in the same position of `Step` as a still's name, so the op decides how that
// member is read.
constexpr Step notice(std::uint32_t frame, std::string_view text) { return Step{frame, frame, Op::StatusText, 0.0f, text}; }
// `value` is what the fact is compared with, and `key` is an index into the variant's check keys.
// The default key 0 suits the runs with a single key; the settings run has several and passes its
// key with each still.
constexpr Step still(std::uint32_t frame, std::string_view name, std::string_view small = {}, Fact fact = Fact::None,
                     float value = 0.0f, std::uint8_t key = 0) {
  return Step{frame, frame, Op::Still, value, name, small, fact, key};
}
// Steps of one frame are handed out in table order, so a frame's `NewMatch` stands before the
// phase, timer and wins meant to hold after it. A held pose must span its still: the crouch of
// 1820 to 1889 covers the still at 1870, the sideways velocity of 1900 to 1949 the one at 1940.
// Moving one means moving the other. These stills carry no fact, as this variant has no check
// keys.
constexpr Step MAIN[] = {
    still(300, "01-menu.png"),
    at(320, Op::ScreenBeforeSettings, TITLE), at(320, Op::Screen, SETTINGS),
    still(360, "22-settings.png"),
    at(375, Op::Screen, TITLE),
    at(385, Op::Screen, BROWSER), notice(385, ""),
    still(420, "26-browser.png"),
    at(430, Op::Screen, TITLE),
    at(440, Op::StartOfflineMatch), at(440, Op::StoreStart),
    still(560, "02-gameplay.png"),
    at(600, Op::Forward, 1.0f),
    at(680, Op::StopAndCheckMovement), at(680, Op::ScopeButton, 1.0f),
    at(780, Op::QueueHiddenModels), at(780, Op::CheckScope), still(780, "03-scope.png"),
    at(820, Op::Pitch, 0.06f), at(820, Op::Fire),
    at(850, Op::CheckShot), still(850, "04-shot.png"),
    at(1080, Op::Reload),
    still(1190, "06-reload-animation.png"),
    at(1680, Op::CheckReload), still(1680, "05-reloaded.png"),
    at(1730, Op::PlaceDuel, 9.0f), at(1730, Op::Pitch, -0.1f), at(1730, Op::ButtonsOff),
    still(1790, "07-character-front.png"),
    span(1820, 1889, Op::RivalCrouch),
    still(1870, "08-character-crouch.png"),
    at(1900, Op::RivalYaw, 0.25f),
    span(1900, 1949, Op::RivalVelocityZ, 3.0f),
    still(1940, "09-character-side.png"),
    at(1960, Op::RivalHealth, 0.0f),
    still(2020, "10-character-fall.png"),
    at(2110, Op::PlaceDuel, 9.0f), at(2110, Op::Pitch, 0.0f), at(2110, Op::ScopeButton, 1.0f),
    at(2150, Op::Fire),
    still(2165, "11-hit-feedback.png"),
    at(2270, Op::PlaceDuel, 27.0f), at(2270, Op::Pitch, -0.03f), at(2270, Op::ScopeButton, 1.0f),
    at(2310, Op::Fire),
    at(2320, Op::ParticleRequest), still(2320, "12-impact-chips.png"),
    at(2550, Op::QueueSurfaceMark), still(2550, "13-surface-mark.png"),
    at(2590, Op::MenuOpen, 1.0f), at(2590, Op::Screen, PAUSE),
    still(2630, "14-paused-menu.png"),
    at(2660, Op::MenuOpen, 0.0f), at(2660, Op::Phase, 1.0f), at(2660, Op::Timer, 9.4f),
    still(2710, "15-low-time.png"),
    at(2750, Op::Phase, 2.0f), at(2750, Op::LocalWinsRound), at(2750, Op::Wins, 10.0f), at(2750, Op::Timer, 2.5f),
    still(2800, "16-next-round.png"),
    at(2840, Op::Phase, 0.0f), at(2840, Op::Timer, 5.0f),
    still(2890, "17-ready.png"),
    at(2930, Op::PlaceDuel, 9.0f), at(2930, Op::LocalScoped), at(2930, Op::PracticeOff), at(2930, Op::Phase, 1.0f),
    at(2930, Op::Wins, 42.0f), at(2930, Op::Timer, 90.0f), at(2930, Op::Fire),
    still(3060, "19-winning-round.png"),
    at(3680, Op::FinalMenuIfOver),
    at(3700, Op::QueueFinalResult), still(3700, "18-final.png"),
    at(3780, Op::MenuOpen, 0.0f), at(3780, Op::NewMatch, 0.0f), at(3780, Op::Phase, 1.0f),
    at(3780, Op::Timer, 0.0034722f), at(3780, Op::Wins, 44.0f), at(3780, Op::ResetControls),
    at(3860, Op::QueueTimeoutDraw), still(3860, "20-timeout-draw.png"),
    at(4140, Op::QueueDrawRestart), still(4140, "21-after-draw.png"),
    at(4220, Op::Report),
};

// The impact shot of frame 2310 has its particles read at 2320 (drawn, so read a frame later); the round
// that times out at 3780 is read as drawn at 3860.
constexpr PacedWindow MAIN_PACED[] = {{"particles_visible", 2311, 2320}, {"timeout_draw_clean", 3781, 3859}};

// The settings run's keys, by the steps' `key`.
constexpr std::uint8_t SETTINGS_KEY = 0, BROWSER_KEY = 1, FUNNEL_KEY = 2, PLAY_AGAIN_KEY = 3, SCOPE_KEY = 4;
// The order must match the key constants above, which index this array. Reordering one alone would
// report a failed still under another check's name.
constexpr std::string_view SETTINGS_KEYS[] = {"settings_check", "browser_check", "funnel_check", "play_again_check",
                                              "scope_check"};

// The expected screen number travels in `value`, so the still checks that the menu is on that
// screen when the picture is taken.
constexpr Step screen_still(std::uint32_t frame, std::string_view name, std::string_view small, float screen,
                            std::uint8_t key) {
  return Step{frame, frame, Op::Still, screen, name, small, Fact::Screen, key};
}

// Several stills share a key, so one failed fact fails the whole check. The wins set at 930 and
// 980 are repeated as the value of the stills at 970 and 1020 (52 and 54) and must change with
// them. The pointer sweep ends at 1229, one frame before its still at 1230, and the pointer is
// cleared only at 1250.
constexpr Step SETTINGS_RUN[] = {
    screen_still(200, "25-title.png", "25-title-960x540.png", TITLE, SETTINGS_KEY),
    at(220, Op::ScreenBeforeSettings, TITLE), at(220, Op::Screen, SETTINGS), at(220, Op::FocusDefault),
    screen_still(280, "22-settings.png", "23-settings-960x540.png", SETTINGS, SETTINGS_KEY),
    at(300, Op::FocusNone), at(300, Op::Screen, GRAPHICS),
    screen_still(360, "36-graphics.png", "37-graphics-960x540.png", GRAPHICS, SETTINGS_KEY),
    at(400, Op::Screen, CONTROLS),
    screen_still(450, "32-controls.png", "33-controls-960x540.png", CONTROLS, SETTINGS_KEY),
    at(540, Op::MatchStarted, 1.0f), at(540, Op::MenuOpen, 1.0f), at(540, Op::ScreenBeforeSettings, PAUSE),
    at(540, Op::Screen, SETTINGS),
    screen_still(640, "24-settings-from-pause.png", {}, SETTINGS, SETTINGS_KEY),
    at(660, Op::Screen, BROWSER), notice(660, ""),
    screen_still(710, "26-browser.png", "27-browser-960x540.png", BROWSER, BROWSER_KEY),
    at(720, Op::Screen, JOINING), notice(720, ""),
    screen_still(760, "28-browser-connecting.png", "28-browser-connecting-960x540.png", JOINING, BROWSER_KEY),
    at(770, Op::Screen, BROWSER), notice(770, "TIMED OUT"),
    Step{810, 810, Op::Still, 0.0f, "29-browser-timeout.png", "29-browser-timeout-960x540.png", Fact::StatusShown,
         BROWSER_KEY},
    notice(820, "ROOM FULL"),
    Step{860, 860, Op::Still, 0.0f, "34-browser-roomfull.png", "34-browser-roomfull-960x540.png", Fact::StatusShown,
         BROWSER_KEY},
    at(870, Op::MenuOpen, 0.0f), at(870, Op::MatchStarted, 1.0f), notice(870, ""), at(870, Op::DedicatedLook, 1.0f),
    at(870, Op::NewMatch, 0.0f), at(870, Op::Phase, 0.0f), at(870, Op::Timer, 5.0f),
    still(920, "35-waiting.png", "35-waiting-960x540.png", Fact::Dedicated, 0.0f, PLAY_AGAIN_KEY),
    at(930, Op::DedicatedLook, 0.0f), at(930, Op::MenuOpen, 1.0f), at(930, Op::DropRoom), at(930, Op::Screen, PAUSE),
    at(930, Op::NewMatch, 0.0f), at(930, Op::Phase, 3.0f), at(930, Op::Wins, 52.0f), at(930, Op::LocalWinsRound),
    at(930, Op::RivalHealth, 0.0f),
    still(970, "39-play-again.png", "39-play-again-960x540.png", Fact::MatchOver, 52.0f, PLAY_AGAIN_KEY),
    at(980, Op::Wins, 54.0f), at(980, Op::LocalHealth, 100.0f), at(980, Op::RivalHealth, 85.0f),
    still(1020, "40-timeout-final.png", "40-timeout-final-960x540.png", Fact::MatchOver, 54.0f, PLAY_AGAIN_KEY),
    at(1030, Op::MenuOpen, 1.0f), at(1030, Op::MatchStarted, 0.0f), at(1030, Op::ScreenBeforeSettings, TITLE),
    at(1030, Op::ScreenBeforeOnline, PLAY), at(1030, Op::NewMatch, 1.0f), at(1030, Op::Screen, PLAY),
    screen_still(1060, "43-play.png", "43-play-960x540.png", PLAY, FUNNEL_KEY),
    at(1070, Op::Screen, SOLO),
    screen_still(1100, "44-solo.png", "44-solo-960x540.png", SOLO, FUNNEL_KEY),
    at(1110, Op::Screen, ONLINE),
    screen_still(1140, "45-online.png", "45-online-960x540.png", ONLINE, FUNNEL_KEY),
    at(1150, Op::Screen, MAPS),
    screen_still(1180, "46-maps.png", "46-maps-960x540.png", MAPS, FUNNEL_KEY),
    span(1190, 1229, Op::Screen, TITLE), span(1190, 1229, Op::PointerSweep),
    still(1230, "47-scope.png", "47-scope-960x540.png", Fact::Probe, 0.0f, SCOPE_KEY),
    at(1250, Op::PointerClear), at(1250, Op::Report),
};

constexpr std::string_view HERO_KEYS[] = {"hero_check"};
// Both stills use key 0, so `hero_check` needs the title screen at 200 and the live rifle at 400.
constexpr Step HERO_RUN[] = {
    screen_still(200, "30-title.png", "30-title-1920x1080.png", TITLE, 0),
    at(220, Op::StartOfflineMatch),
    still(400, "31-hipfire.png", "31-hipfire-1920x1080.png", Fact::LiveRifle),
    at(480, Op::Report),
};

constexpr std::string_view PRACTICE_KEYS[] = {"practice_check"};
// Practice is switched on ahead of the match start within frame 1. The match is then put straight
// into its end state at 180, leaving 80 frames before the still.
constexpr Step PRACTICE_RUN[] = {
    at(1, Op::PracticeOn), at(1, Op::StartOfflineMatch),
    at(180, Op::RivalHealth, 0.0f), at(180, Op::LocalWinsRound), at(180, Op::Wins, 10.0f), at(180, Op::Phase, 3.0f),
    at(180, Op::MenuOpen, 1.0f), at(180, Op::Screen, PAUSE),
    still(260, "42-practice-end.png", "42-practice-end-960x540.png", Fact::PracticeEnd),
    at(300, Op::Report),
};

constexpr std::string_view SKINS_KEYS[] = {"skins_check"};
// The hold for the paint is listed ahead of the still in frame 260, since that still's fact needs
// the paint to be done. Rifle timers are set a few frames before their stills, 440 for 444 and 460
// for 470, so moving either changes the pose pictured. The peer's rifle is presented from 500 to
// 600, around its still at 560.
constexpr Step SKINS_RUN[] = {
    at(180, Op::ScreenBeforeSettings, TITLE), at(180, Op::Screen, ARSENAL), at(180, Op::MenuOpen, 1.0f),
    at(180, Op::ArsenalTab),
    at(250, Op::DropNotice),
    at(260, Op::HoldForPaint), still(260, "36-skins.png", "36-skins-960x540.png", Fact::Painted),
    at(300, Op::StartOfflineMatch),
    at(410, Op::DropNotice),
    still(420, "37-skin-hipfire.png"),
    at(440, Op::BoltTimer, 0.9f),
    still(444, "37-skin-bolt.png"),
    at(460, Op::ReloadTimer, 3.1f),
    still(470, "37-skin-reload.png"),
    at(500, Op::PlaceDuel, 9.0f), at(500, Op::MenuOpen, 0.0f), at(500, Op::Pitch, -0.06f),
    span(500, 600, Op::PresentPeerRifle),
    still(560, "38-peer-skin.png", {}, Fact::PeerRifle),
    at(600, Op::Report),
};

// The respawn and intro runs have a key to report but no step table.
constexpr std::string_view RESPAWN_KEYS[] = {"respawn_check"};
constexpr std::string_view INTRO_KEYS[] = {"intro_check"};

}  // namespace

// A check directory alone is not enough: the map, theme and run checks each take precedence and
// turn the smoke run off.
bool smoke_active(const Settings& s) { return s.check_dir && !s.map_check && !s.theme_check && !s.check_run; }

// The first flag set wins, so hero together with settings gives the hero run. With none set the
// main run is chosen.
Variant variant_of(const Settings& s) {
  if (s.smoke_hero) return Variant::Hero;
  if (s.smoke_respawn) return Variant::Respawn;
  if (s.smoke_skins) return Variant::Skins;
  if (s.intro_check) return Variant::Intro;
  if (s.smoke_practice) return Variant::Practice;
  if (s.smoke_settings) return Variant::Settings;
  return Variant::Main;
}

// The spans point at constant tables with static storage, so they and pointers to their steps stay
// valid for the whole program.
std::span<const Step> script(Variant variant) {
  switch (variant) {
    case Variant::Main: return MAIN;
    case Variant::Settings: return SETTINGS_RUN;
    case Variant::Hero: return HERO_RUN;
    case Variant::Skins: return SKINS_RUN;
    case Variant::Practice: return PRACTICE_RUN;
    case Variant::Respawn:
    case Variant::Intro: return {};
  }
  return {};
}

// The position of a name is the number a step's `key` refers to. The main run gets an empty span,
// so its stills' default key 0 must not be used as an index.
std::span<const std::string_view> check_keys(Variant variant) {
  switch (variant) {
    case Variant::Main: return {};
    case Variant::Settings: return SETTINGS_KEYS;
    case Variant::Hero: return HERO_KEYS;
    case Variant::Skins: return SKINS_KEYS;
    case Variant::Practice: return PRACTICE_KEYS;
    case Variant::Respawn: return RESPAWN_KEYS;
    case Variant::Intro: return INTRO_KEYS;
  }
  return {};
}

// Each variant has its own name, so different runs can share a directory without overwriting each
// other's report.
std::string_view report_file(Variant variant) {
  switch (variant) {
    case Variant::Main: return "report.json";
    case Variant::Settings: return "settings-report.json";
    case Variant::Hero: return "hero-report.json";
    case Variant::Skins: return "skins-report.json";
    case Variant::Practice: return "practice-report.json";
    case Variant::Respawn: return "respawn-report.json";
    case Variant::Intro: return "intro-report.json";
  }
  return "report.json";
}

// Only the main run has windows, and their bounds follow its table. The particle window opens at
// 2311, one frame after the shot, and closes at 2320, where the check is requested. The draw
// window runs from 3781, after the timer is set, to 3859, just before its check is queued.
// Shifting those steps means shifting these bounds.
std::span<const PacedWindow> paced_windows(Variant variant) {
  if (variant == Variant::Main) return MAIN_PACED;
  return {};
}

// Scans the whole table, so entries need not be sorted by frame, and keeps their order in the
// result. In the main script frame 1900 gives the rival's yaw and velocity, 1949 the velocity
// alone and 1950 nothing. The pointers refer into `steps`, whose storage must outlive them.
std::vector<const Step*> steps_at(std::span<const Step> steps, std::uint32_t frame) {
  std::vector<const Step*> out;
  for (const Step& s : steps)
    if (s.first <= frame && frame <= s.last) out.push_back(&s);
  return out;
}

// Both axes must match for the second name. A hero still at 1920 by 1080 gets it, while a settings
// still at that size keeps its plain name.
std::string_view still_name(const Step& still, Variant variant, float width, float height) {
  if (still.small.empty()) return still.name;
  const bool hero = variant == Variant::Hero;
  const float w = hero ? HERO_WIDTH : SMALL_WIDTH, h = hero ? HERO_HEIGHT : SMALL_HEIGHT;
  const bool small = std::fabs(width - w) <= SIZE_SLACK && std::fabs(height - h) <= SIZE_SLACK;
  return small ? still.small : still.name;
}

// Call it once per frame with the same `shots`, which carries the progress, and with frame numbers
// that don't go back. An empty `wait` means no respawn wait is running. Each call moves at most
// one stage, so it asks for at most one still.
RespawnStep respawn_step(RespawnShots& shots, std::uint32_t frame, std::optional<float> wait) {
  RespawnStep out;
  switch (shots.stage) {
    case 0:
      // Only notes that a wait has begun; its length is first compared on the next call.
      if (wait) shots.stage = 1;
      break;
    case 1:
    case 2:
    case 3:
      // The wait's end is tested first and leaves from any of the three stages. If it ends early,
      // the stills not yet taken are skipped and the run goes on to the third.
      if (!wait) {
        shots.stage = 4;
        shots.first_mark = frame;
      } else if (shots.stage == 1 && *wait <= TAKEOVER_WAIT) {
        shots.stage = 2;
        out.still = RESPAWN_STILLS[0];
      } else if (shots.stage == 2 && *wait <= WAITING_WAIT) {
        // A wait already under both limits takes the first still in one call and this one in the
        // next, never both in one frame.
        shots.stage = 3;
        out.still = RESPAWN_STILLS[1];
      }
      break;
    case 4:
      // At or past the mark, not equal to it, so a skipped frame number can't stall the run.
      if (frame >= shots.first_mark + RESPAWN_AFTER_MARK) {
        shots.stage = 5;
        shots.second_mark = frame;
        out.still = RESPAWN_STILLS[2];
      }
      break;
    default:
      // The stage no longer changes, so `report` stays true on every later call.
      if (frame >= shots.second_mark + RESPAWN_AFTER_MARK) out.report = true;
      break;
  }
  return out;
}

// State 1 is fully covered, state 2 is fading and any other state is uncovered. A quarter of the
// way through the fade gives 1 - 0.0625 * 2.5 = 0.84375, halfway gives 0.5.
float intro_cover(std::uint32_t intro_state, float fade_start, float now) {
  if (intro_state == 1) return 1.0f;
  if (intro_state != 2) return 0.0f;
  // The clamp keeps the curve in its valid range: at twice the fade time it would otherwise yield
  // 5 instead of 0.
  const float u = std::clamp((now - fade_start) / INTRO_FADE_SECONDS, 0.0f, 1.0f);
  return 1.0f - u * u * (3.0f - 2.0f * u);
}

// Needs exactly three shots in order: covered, partly covered, uncovered. The size test comes
// first and guards the indexing. The ends are compared exactly, so 0.99 in the first shot fails.
bool intro_passed(const std::vector<IntroShot>& shots) {
  return shots.size() == 3 && shots[0].terminal == 1.0f && shots[1].terminal > 0.0f && shots[1].terminal < 1.0f &&
         shots[2].terminal == 0.0f;
}

// Takes its own copy because it sorts. The result is the middle value, the 95th percentile and the
// largest: for 100 values, sorted positions 50, 95 and 99. An even count uses the upper of the two
// middle values.
Spread frame_spread(std::vector<float> values) {
  // An empty list has no last element to read, so it gets a default `Spread`.
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // The division rounds down, so the index stays below `n` for any non-empty list; with one value
  // all three results are that value.
  return {values[n / 2], values[n * 95 / 100], values.back()};
}

std::string_view phase_text(std::uint8_t phase) {
  constexpr std::string_view NAMES[] = {"Warmup", "Active", "RoundOver", "MatchOver"};
  // The bound is the number of names, written by hand, and must grow with the array. A phase of 4
  // or more reads as unknown instead of indexing past the end.
  return phase < 4 ? NAMES[phase] : "Unknown";
}

}  // namespace smoke
