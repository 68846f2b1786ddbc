#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "base/report_json/json.h"
#include "client/rifle/motion.h"
#include "game/rifle/action.h"

// The "--view-strip" run: the first-person view model filmed through a fixed strip of poses (rest, kick,
// bolt, reload, walk, strafe, turn, landing, breath, a real scoped shot, the knife draw), one still a
// pose, with what the view model showed and where two fixed rifle points fell on the screen. These are
// its rules: the strip, its still names, the entries and the report.
namespace view_strip {

inline constexpr std::string_view OPTION = "--view-strip";

// Harness frames: the client warms up until the set-up frame, then waits for the first-person views.
inline constexpr std::uint32_t SET_UP_FRAME = 120;
inline constexpr std::uint32_t VIEWS_SETTLE_FRAMES = 60;   // after the set-up, all views up
inline constexpr std::uint32_t VIEWS_WAIT_FRAMES = 1800;   // after the set-up, some view down
inline constexpr std::uint32_t DISK_WAIT_FRAMES = 600;     // after the last hold
inline constexpr std::uint32_t HOLD_FRAMES = 20;
inline constexpr float SCOPED_LOOK_PITCH = 0.08f;

enum class Mode : std::uint32_t { Pinned = 0, Knife = 1, Scoped = 2 };

// One pose to film, held `hold` frames; its still is taken on the last of them.
struct StripFrame {
  std::string name;  // without number and extension: "rest", "kick-0.025", "scoped-f04"
  rifle::ViewPin pin;
  Mode mode = Mode::Pinned;
  std::uint32_t frames_after_shot = 0;  // scoped frames: frames from the shot to the still
  std::string group;
  std::uint32_t hold = HOLD_FRAMES;
};

// The run's state (a resource only in a view-strip run).
struct Strip {
  std::filesystem::path dir;
  std::vector<StripFrame> frames;
  std::vector<std::uint32_t> starts;  // each frame's first filming frame, counted from `start_frame`
  std::vector<std::string> views_down;
  std::vector<std::string> stills;  // file names, in the order requested
  std::vector<report_json::Value> entries;
  std::vector<std::string> scoped_without_shot;
  std::optional<std::uint32_t> set_up_at;
  bool started = false;
  std::uint32_t start_frame = 0;
  std::uint32_t frame = 0;
  bool reported = false;  // the report is written and the end asked for
};

// ---- the strip

// "kick-0.008": the prefix, "-" and the time with exactly three decimals.
std::string timed_name(std::string_view prefix, float t);
// The largest of the seven weights' differences and of the four support-hand states' shares.
float pose_distance(const rifle::ActionPose& a, const rifle::ActionPose& b);
// Splits every neighbouring pair more than 0.04 s apart whose poses lie more than 0.5 apart, until a
// pass splits none. Returns the refined times and the number of passes.
struct Refined {
  std::vector<float> times;
  std::uint32_t passes = 0;
};
Refined refine(std::vector<float> times, rifle::ViewPin::Clock clock);
// The twelve bolt times and the fourteen reload times the refinement starts from.
std::vector<float> bolt_seed();
std::vector<float> reload_seed();
// The whole strip in filming order.
std::vector<StripFrame> frame_list();
// 0 for the first frame, then the running sum of the holds before each.
std::vector<std::uint32_t> starts_of(const std::vector<StripFrame>& frames);
// Filming frames in all: the last start plus the last hold.
std::uint32_t strip_length(const std::vector<StripFrame>& frames, const std::vector<std::uint32_t>& starts);

// Frame `n` of filming: the strip frame and the frame within it; none once filming is over.
struct FrameAt {
  std::size_t index = 0;
  std::uint32_t within = 0;
};
std::optional<FrameAt> frame_at(const std::vector<StripFrame>& frames, const std::vector<std::uint32_t>& starts, std::uint32_t n);

// "01-rest.png": the number i + 1 padded to two digits (three past 99 frames), "-", the name.
std::string still_name(std::size_t index, std::size_t count, std::string_view name);

// ---- staging

// What the staging system does in one harness frame.
enum class Step : std::uint8_t { Idle, SetUp, Wait, BeginFilming, Film };
struct StageStep {
  Step step = Step::Idle;
  bool warn = false;  // the views-down warning goes out in this frame
};
// Frame `f` (already advanced) given the set-up, whether filming began and whether some view is down.
StageStep stage_step(std::uint32_t f, std::optional<std::uint32_t> set_up_at, bool started, bool views_down);
// "--view-strip: Rifle, Arms not up after 1800 frames; the stills will not show them".
std::string views_down_warning(const std::vector<std::string>& names);

// ---- the entries

// The two fixed points of the rifle root (its own space, x right, y up, z toward the viewer).
inline constexpr glm::vec3 EYEPIECE_POINT{0.0f, 0.225f, 0.242f};
inline constexpr glm::vec3 MUZZLE_POINT{0.0f, 0.16f, -0.943f};
// The view-model camera: tan of half its 45-degree vertical field, its near plane, the 16:9 default.
inline constexpr float TAN_HALF_FOV = 0.41421357f;
inline constexpr float NEAR_PLANE = 0.01f;
inline constexpr float DEFAULT_HALF_WIDTH = 0.7363797f;
inline constexpr float RING_SIZE = 0.054f;
inline constexpr float SCREEN_HEIGHT_AT_ONE = 0.82842714f;  // 2 tan 22.5 degrees

// The horizontal half-extent of the view at unit depth for a window of this size (none: 16:9).
float half_width(std::optional<glm::vec2> window);
// A root point in view space: the root's rotation of the scaled point plus its translation.
glm::vec3 view_point(const math::Transform& root, glm::vec3 point);
// Its place across the screen from the left and the top, 0 to 1; none when it is not in front of the
// near plane.
std::optional<glm::vec2> screen_at(glm::vec3 view, float half_width);
// Yaw, pitch and roll of a rotation taken in the order Y, X, Z.
glm::vec3 yaw_pitch_roll(const glm::quat& q);

// The weapon timers of a scoped frame: the fighter's bolt and reload timers, first and as the clocks.
rifle::ActionTimers played_timers(float bolt_timer, float reload_timer);

// What one still's entry says.
struct EntryFacts {
  std::string file;
  std::string group;
  rifle::ViewPin::Clock clock = rifle::ViewPin::Clock::Ready;
  float t = 0;
  float recoil = 0;
  std::optional<rifle::ViewPin> motion;  // pinned frames
  struct Played {
    std::uint32_t frames_after_shot = 0;
    bool scoped = false;
    std::uint16_t rival_health = 0;
  };
  std::optional<Played> played;  // scoped frames
  rifle::ActionPose pose;
  bool knife_out = false;
  float knife_draw = 0;
  math::Transform root;
  bool showroom = false;
  float half_width = DEFAULT_HALF_WIDTH;
};
report_json::Value entry(const EntryFacts& facts);
// "Fore->Well 0.25".
std::string support_text(const rifle::ActionPose& pose);

// ---- the report

inline constexpr std::string_view REFERENCE_POINTS =
    "root_eyepiece and root_muzzle are two fixed rifle-root points (OPTIC_AXIS + 0.237 z, and (0, 0.16, -0.943)), the "
    "ones rifle::tests measure, projected through each still's rifle root: the same for every model, not read from its "
    "GLB. root_eyepiece is computed from the rifle root, not seen: it is off-frame from 0 to 0.12 s of the shot, and n/a "
    "on the showroom chassis, whose own scope is not at that point. root_muzzle is the on-screen number. Null where the "
    "point is behind the viewmodel camera's near plane (0.01 m).";

struct ReportFacts {
  std::string rifle;
  std::string outfit;
  std::string map;
  float window_width = 0, window_height = 0;
  std::vector<std::string> missing;  // paths of stills not on disk
};
// Every still on disk, one still a frame, no view down and no scoped still without its shot.
bool passed(const Strip& strip, std::size_t missing);
report_json::Value report(const Strip& strip, const ReportFacts& facts);
// "View strip: 97 stills; passed=true; DIR".
std::string summary_line(std::size_t stills, bool passed, const std::filesystem::path& dir);
// "Vanguard" for "vanguard".
std::string capitalised(std::string_view word);

}  // namespace view_strip
