#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/preferences/run_settings.h"

// The smoke runs' scripts: the main walk through the menus and an offline duel, and its variants
// (settings, hero, skins, practice, intro; the respawn run is a state machine of its own). Each script is
// a table of steps on the script clock; what a step does is named by its operation and carried out by
// the run's system. A still row names the fact read in its frame that its check key needs.
namespace smoke {

enum class Variant : std::uint8_t { Main, Settings, Hero, Skins, Practice, Respawn, Intro };

// The run's variant, first match winning: hero, respawn, skins, intro, practice, settings, else main.
Variant variant_of(const Settings& settings);
// True while the smoke run acts: a smoke output directory and none of the other check runs.
bool smoke_active(const Settings& settings);

enum class Op : std::uint8_t {
  Still,               // a still (name, small-window name), with its fact
  Screen,              // value: the menu screen
  ScreenBeforeSettings,
  ScreenBeforeOnline,
  StatusText,          // name: the connection notice ("" clears it)
  FocusDefault,        // the pad's focus on the screen's default (the graphics page's button)
  FocusNone,
  MenuOpen,            // value 1 opens, 0 closes
  MatchStarted,        // value 1 sets, 0 clears
  StartOfflineMatch,   // `start_offline_match`
  NewMatch,            // value 1: fixed spawns; the match left in its phase
  StoreStart,
  Forward,             // value: forward movement
  StopAndCheckMovement,
  ScopeButton,         // value 1 on, 0 off
  CheckScope,
  QueueHiddenModels,
  Pitch,               // value: radians
  Fire,
  CheckShot,
  Reload,
  CheckReload,
  PlaceDuel,           // value: the local fighter's x
  ButtonsOff,
  RivalCrouch,
  RivalYaw,            // value: radians
  RivalVelocityZ,      // value: m/s
  RivalHealth,         // value
  LocalHealth,         // value
  LocalScoped,
  ParticleRequest,
  QueueSurfaceMark,
  Phase,               // value: the match phase
  Timer,               // value: seconds
  LocalWinsRound,      // the local side won the last round, no draw
  Wins,                // value: own wins × 10 + rival wins
  PracticeOff,
  PracticeOn,
  FinalMenuIfOver,     // only when the match is over: the pause menu over it
  QueueFinalResult,
  ResetControls,
  QueueTimeoutDraw,
  QueueDrawRestart,
  DedicatedLook,       // value 1 on, 0 off
  DropRoom,
  PointerSweep,        // the pointer probe along the scope sweep
  PointerClear,
  ArsenalTab,
  DropNotice,
  HoldForPaint,
  BoltTimer,           // value: seconds
  ReloadTimer,         // value: seconds
  PresentPeerRifle,
  Report,
};

// What a still's frame must show for its check key to hold.
enum class Fact : std::uint8_t {
  None,
  Screen,       // the menu screen on show is the still's (value)
  StatusShown,  // the still's notice (text) is drawn
  Dedicated,    // the dedicated-server look over a match waiting for its round
  MatchOver,    // the match over at the still's score (value: own × 10 + rival)
  Probe,        // the pointer probe is set
  LiveRifle,    // the match is live and the rifle is drawn
  PracticeEnd,  // the practice match is over
  Painted,      // the turntable wears the decal (or none is chosen)
  PeerRifle,    // the rival shows a rifle of its own
};

struct Step {
  std::uint32_t first = 0;
  std::uint32_t last = 0;  // the step acts on every frame first..last
  Op op = Op::Still;
  float value = 0.0f;
  std::string_view name{};   // a still's name, a notice's text
  std::string_view small{};  // a still's small-window name (empty: the same name)
  Fact fact = Fact::None;
  std::uint8_t key = 0;  // the check key a still feeds
};

std::span<const Step> script(Variant variant);
// The variant's check keys, in the order the steps' `key` counts them (empty for the main script).
std::span<const std::string_view> check_keys(Variant variant);
// The variant's report file name.
std::string_view report_file(Variant variant);

// A world check whose moment the main script times in frames after the step that stages it: at the check
// clock's 60 frames a second the moment holds through `first`..`last` and the check reads it after; on
// the benchmark's real clock a slow frame can carry the game past it first (the impact's particles have
// faded, the drawn round has restarted). `key` is the report key the check sets.
struct PacedWindow {
  std::string_view key;
  std::uint32_t first = 0, last = 0;
};
std::span<const PacedWindow> paced_windows(Variant variant);

// The steps that act on `frame`, in table order.
std::vector<const Step*> steps_at(std::span<const Step> steps, std::uint32_t frame);

// The still's file name for the window: its second name when the window is the variant's small size
// (960 × 540 for settings, practice and skins; 1920 × 1080 for the hero run), each side within 1 pixel.
std::string_view still_name(const Step& still, Variant variant, float width, float height);

// ---- the respawn run

inline constexpr std::uint32_t RESPAWN_GIVE_UP_FRAME = 60001;
inline constexpr std::uint32_t RESPAWN_AFTER_MARK = 30;
inline constexpr float TAKEOVER_WAIT = 2.7f;
inline constexpr float WAITING_WAIT = 1.5f;
// The frame on which the script downs the local fighter when no countdown has come by then.
inline constexpr std::uint32_t RESPAWN_DOWN_FRAME = 240;

struct RespawnShots {
  std::uint32_t first_mark = 0;
  std::uint32_t second_mark = 0;
  std::uint8_t stage = 0;
};
inline constexpr std::array<std::string_view, 3> RESPAWN_STILLS = {
    "respawn-01-takeover.png", "respawn-02-waiting.png", "respawn-03-first-person.png"};
struct RespawnStep {
  std::optional<std::string_view> still;
  bool report = false;
};
// One frame of the respawn run: `wait` is the local fighter's respawn wait (none while it lives).
RespawnStep respawn_step(RespawnShots& shots, std::uint32_t frame, std::optional<float> wait);

// ---- the intro run

inline constexpr std::uint32_t INTRO_START_FRAME = 120;
inline constexpr float INTRO_FREEZE_TIMER = 3.0f;
inline constexpr float INTRO_FADE_AFTER = 0.4f;
inline constexpr float INTRO_AFTER_AFTER = 1.5f;
inline constexpr float INTRO_REPORT_AFTER = 2.0f;
inline constexpr float INTRO_FADE_SECONDS = 1.2f;
inline constexpr std::array<std::string_view, 3> INTRO_STILLS = {"50-intro-freeze.png", "51-intro-fade.png",
                                                                 "52-intro-after.png"};

struct IntroShot {
  std::string file;
  std::string phase;
  std::optional<float> since_live;
  float terminal = 0.0f;
  float timer = 0.0f;
};
struct IntroShots {
  std::vector<IntroShot> shots;
  std::uint8_t stage = 0;
  bool armed = false;
  float armed_at = 0.0f;
  float last_shot_real = 0.0f;
};
// The intro cover's opacity: 1 while it holds, the smooth fade while it fades, else 0.
float intro_cover(std::uint32_t intro_state, float fade_start, float now);
// Exactly three shots reading 1.0, strictly between 0 and 1, then 0.0.
bool intro_passed(const std::vector<IntroShot>& shots);

// ---- numbers

struct Spread {
  float median = 0.0f, p95 = 0.0f, worst = 0.0f;
};
// The median (index n / 2), the 95th percentile (index n × 95 / 100) and the worst of a sorted copy.
Spread frame_spread(std::vector<float> values);

// The phase as the reports name it.
std::string_view phase_text(std::uint8_t phase);

}  // namespace smoke
