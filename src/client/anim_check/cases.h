#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"

// The "--anim-check" run's rules: the twenty movement and action cases the rival figure (or the local
// first-person view) is posed through, the camera of each still, the still names, the held clock while
// decals are painted, the cosmetics read from the environment and the verdict.
namespace anim_check {

inline constexpr std::string_view OPTION = "--anim-check";

inline constexpr float HALF_PI = 1.5707964f;
inline constexpr float PI = 3.1415927f;
inline constexpr float FRAME_SECONDS = 1.0f / 60.0f;

// The pose of one frame of a case, for the posed fighter.
struct CasePose {
  std::uint64_t hits = 0;
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float bolt_timer = 0.0f;
  float reload_timer = 0.0f;
  glm::vec3 shooter_offset{0.0f};
  std::uint16_t health = 100;
  bool scoped = false;
  bool crouched = false;
  bool grounded = true;
};

// The eight camera views a still is filmed from.
enum class CameraView : std::uint8_t { Side = 0, Quarter, Front, Rear, BoltClose, ReloadClose, TurnHigh, FallLow };

struct AnimShot {
  std::string_view label;
  std::uint32_t frame = 0;  // within the case
  CameraView view = CameraView::Side;
};

struct AnimCase {
  std::string_view name;
  std::uint32_t start = 0;  // the check clock at the case's frame 0
  std::uint32_t frames = 0;
  bool first_person = false;
  CasePose (*pose)(float t) = nullptr;  // t: seconds since the case began
  std::span<const AnimShot> shots;
};

inline constexpr std::size_t CASE_COUNT = 20;
inline constexpr std::size_t SHOT_COUNT = 82;
inline constexpr std::uint32_t WARM_UP_END = 90;      // the first case's start
inline constexpr std::uint32_t CASES_END = 2980;      // no case from here on
inline constexpr std::uint32_t REPORT_AT = 3040;      // the report, once every still is on disk
inline constexpr std::uint32_t GIVE_UP_AT = 3280;     // the report whatever is on disk
inline constexpr std::uint32_t HOLD_FROM = 89;        // decal painting may hold the clock from here
inline constexpr std::uint32_t HOLD_FRAMES = 4000;    // frames the clock may be held in all

extern const std::array<AnimCase, CASE_COUNT> CASES;

// The distance covered by a figure that reaches speed `v` evenly in 0.25 s and keeps it.
float ramp(float v, float t);

// The case of a clock value and the frame within it; none in the warm-up and after the last case.
struct CaseFrame {
  std::size_t index = 0;
  std::uint32_t frame = 0;
};
std::optional<CaseFrame> case_at(std::uint32_t clock);

// The view of frame `frame` of a case: its first shot at or after the frame, side after the last.
CameraView view_at(const AnimCase& c, std::uint32_t frame);

// The camera of a view for a figure standing at `feet` with yaw `yaw`.
struct Eye {
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f};
};
Eye camera_eye(CameraView view, glm::vec3 feet, float yaw, bool crouched);

// Where the posed fighter stands for a pose position: the cases play out around (-8, 0, -12).
inline constexpr glm::vec3 STAGE_ORIGIN{-8.0f, 0.0f, -12.0f};
// Where the fighter that is not posed waits: the local one in the third-person cases, the rival in the
// first-person ones.
inline constexpr glm::vec3 LOCAL_WAIT{-8.0f, 0.0f, -6.0f};
inline constexpr glm::vec3 RIVAL_WAIT{-8.0f, 0.0f, 2.0f};
inline constexpr float FIRST_PERSON_PITCH = -0.04f;
inline constexpr float STILL_FOV = 0.6632251f;  // 38 degrees
inline constexpr float PHASE_SECONDS = 90.0f;

// Where the shooter stands for a pose's offset: beside or before the figure in its own facing, at its height.
glm::vec3 shooter_position(glm::vec3 figure, float yaw, glm::vec3 offset);

// "01-idle-quarter.png": the case number in two digits, the case name and the shot label.
std::string still_name(std::size_t case_index, const AnimShot& shot);

// The two ids of a cosmetics variable: the local one before the first comma, the rival's after it (up to
// the next comma); a rival id that is missing or unknown takes the local one; an unknown local id: none.
template <class Id, class Parse>
std::optional<std::pair<Id, Id>> parse_pair(std::string_view text, Parse parse) {
  const std::size_t comma = text.find(',');
  const std::optional<Id> local = parse(text.substr(0, comma));
  if (!local) return std::nullopt;
  if (comma == std::string_view::npos) return std::pair<Id, Id>{*local, *local};
  std::string_view rest = text.substr(comma + 1);
  rest = rest.substr(0, rest.find(','));
  const std::optional<Id> rival = parse(rest);
  return std::pair<Id, Id>{*local, rival.value_or(*local)};
}

// Whether the clock stands still this frame: from 89 on, while a decal is asked for, for at most 4000
// frames, until the bodies are painted.
bool clock_held(std::uint32_t clock, bool decal_asked, std::uint32_t held_frames, bool bodies_settled);
// Whether the clock waits for scenes still loading (a model's parse and spawn take wall time, more on a
// busy machine): while any asked-for scene is not spawned, within the same bound of held frames.
bool scenes_held(bool scenes_loading, std::uint32_t held_frames);

// A body's paint as the settled test reads it.
struct PaintState {
  bool wants = false;      // a decal is wanted
  bool matches = false;    // the applied decal is the wanted one
  bool pending = false;    // a paint job or a swap stage is under way
};
// At least one body wants a decal, and every body shows the one it wants with nothing pending.
bool bodies_settled(std::span<const PaintState> bodies);

// The lowest and highest of finite-or-infinite values; NaN ones are left out; none without any.
struct Span {
  float low = 0.0f;
  float high = 0.0f;
};
std::optional<Span> height_span(std::span<const float> heights);

// The record of one still.
report_json::Value capture_record(std::string_view file, std::string_view case_name, std::string_view stage, bool finite,
                                  std::optional<Span> parts);

// The idle figure's heights above its feet that the fighter's body gives: its soles on the ground and
// the top of its standing head sphere (1.66 + 0.19), each measured height within the tolerance (gear
// over the head and soles a little under the feet fit in it, a sunk, floating or squashed figure not).
inline constexpr float STANDING_LOW_EXPECTED = 0.0f;
inline constexpr float STANDING_TOLERANCE = 0.125f;
float standing_high_expected();
// Both heights finite and within the tolerance of the expected ones.
bool standing_heights_hold(float low, float high);

// The run passed: every still on disk, exactly 82 records, each of them finite, and the standing heights
// as the body gives them.
bool all_passed(bool files_complete, const std::vector<report_json::Value>& captures, bool standing_held);

inline constexpr std::string_view VISUAL_REVIEW =
    "Inspect the PNG strips for foot contact, joint bends, rifle hold, and silhouette.";
inline constexpr std::string_view DEFAULT_OUTFIT = "vanguard";
inline constexpr std::string_view DEFAULT_RIFLE = "classic";

}  // namespace anim_check
