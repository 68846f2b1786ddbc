#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "engine/ecs/world.h"

// The "--death-check" run's rules: five kills of the rival, each fall filmed at its moments. These are
// its cases, its frame timeline, its still names, what each still measures and when the run passed.
namespace death_check {

inline constexpr std::string_view OPTION = "--death-check";
inline constexpr std::string_view CLIP_OPTION = "--death-clip";
inline constexpr std::string_view CLIP_DIR = "clip";
inline constexpr std::string_view CLIP_DIR_MESSAGE = "Cannot create death-clip directory";

struct Case {
  std::string_view name;
  glm::vec3 direction;  // the projectile's travel in the world; the rival faces -X
  bool headshot;
  bool crouched;
  bool gameplay;  // a real shot of the simulation; else the reaction is written directly
};
inline constexpr std::size_t CASE_COUNT = 5;
inline constexpr std::array<Case, CASE_COUNT> CASES = {{
    {"front-headshot", {1, 0, 0}, true, false, true},
    {"side-headshot", {0, 0, 1}, true, false, false},
    {"rear-headshot", {-1, 0, 0}, true, false, false},
    {"body-collapse", {1, 0, 0}, false, false, false},
    {"crouched-headshot", {1, 0, 0}, true, true, false},
}};

enum class Stage : std::uint8_t { Ready, Impact, Collapse, Contact, Settled, Held, Respawn };
inline constexpr std::size_t STAGE_COUNT = 7;
inline constexpr std::array<std::string_view, STAGE_COUNT> STAGE_NAMES = {"ready",   "impact", "collapse", "contact",
                                                                          "settled", "held",   "respawn"};
inline constexpr std::uint64_t EXPECTED_CAPTURES = CASE_COUNT * STAGE_COUNT;

// Frames, counted from the install: the warm-up, five cases of 200 frames, the last stills' way to
// disk, then the report from 1180 on, at the latest in 1420.
inline constexpr std::uint32_t FIRST_CASE_FRAME = 120;
inline constexpr std::uint32_t CASE_FRAMES = 200;
inline constexpr std::uint32_t CASES_END = FIRST_CASE_FRAME + CASE_FRAMES * CASE_COUNT;  // 1120
inline constexpr std::uint32_t REPORT_FRAME = 1180;
inline constexpr std::uint32_t DEADLINE_FRAME = 1420;
// Case frames: the "ready" still, the kill, the first frame the "respawn" still may be taken.
inline constexpr std::uint32_t READY_FRAME = 16;
inline constexpr std::uint32_t KILL_FRAME = 20;
inline constexpr std::uint32_t RESPAWN_FRAME = 185;
// The clip: 96 frames of the first case from case frame 10.
inline constexpr std::uint32_t CLIP_FIRST = 10;
inline constexpr std::uint32_t CLIP_FRAMES = 96;

// Seconds of the fall at which its stills are due; "held" is this long past the recording's end.
inline constexpr float IMPACT_SECONDS = 0.07f;
inline constexpr float COLLAPSE_SECONDS = 0.25f;
inline constexpr float CONTACT_SECONDS = 0.6f;
inline constexpr float HELD_AFTER = 0.5f;
inline constexpr float RECORDING_RATE = 120.0f;  // ragdoll samples a second

// Which case and case frame a frame stages; none outside the cases.
struct CaseFrame {
  std::size_t index = 0;
  std::uint32_t frame = 0;
};
std::optional<CaseFrame> case_frame(std::uint32_t frame);

// Whether the final step writes the report in `frame`: from 1180 on once every file is on disk, and
// from frame 1420 whatever is missing.
bool report_due(std::uint32_t frame, bool files_on_disk);

// "01-front-headshot-ready.png" … "35-crouched-headshot-respawn.png".
std::string still_name(std::size_t case_index, Stage stage);
// "clip/frame-000.png" … "clip/frame-095.png".
std::string clip_name(std::uint32_t index);

// What the rival's figure says of its fall this frame.
struct Fall {
  bool running = false;  // a death reaction plays
  float seconds = 0.0f;
  std::size_t samples = 0;  // of its ragdoll recording
  bool headshot = false;
};
// The stage whose still is due in case frame `f` (first match wins); none when nothing is due.
std::optional<Stage> due_stage(std::uint32_t f, const Fall& fall, bool respawned);

// A body part as measured in the frame of a still.
struct PartSample {
  ecs::Entity entity;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
inline constexpr float POSE_DISTANCE = 0.002f;  // m
inline constexpr float POSE_ANGLE = 0.002f;     // rad
// The same parts, in order, each within 0.002 m and 0.002 rad of where it was.
bool pose_unchanged(const std::vector<PartSample>& now, const std::vector<PartSample>& settled);

// What a still measured of the rival's parts.
struct Measure {
  std::uint64_t mesh_parts = 0;
  std::uint64_t visible_parts = 0;
  bool finite_transforms = false;
  glm::vec3 min{0.0f}, max{0.0f};  // per axis, NaN components skipped; ±infinity with no parts
};
Measure measure(const std::vector<PartSample>& parts, std::uint64_t visible);

// The body's height span needed: crouched "ready" above 0.7, else above 1.3.
inline constexpr float CROUCHED_SPAN = 0.7f;
inline constexpr float STANDING_SPAN = 1.3f;
inline constexpr std::uint64_t MIN_VISIBLE_PARTS = 21;
// The still shows the state of its moment: alive and upright before and after, fallen with the case's
// kind of blow in between.
bool correct_state(Stage stage, const Case& c, const Fall& fall, std::uint16_t health, const Measure& m);

// The facing of the rival, as the records carry it.
inline constexpr glm::vec3 VICTIM_FACING{-0.99999994f, 0.0f, 0.0f};
inline constexpr std::string_view GAMEPLAY_SOURCE = "gameplay shot";
inline constexpr std::string_view FIXTURE_SOURCE = "cosmetic reaction fixture";
inline constexpr std::string_view REVIEW_NOTE = "Inspect the ordered PNGs for anatomy, ground contact, framing, and impact quality.";

// One still's record, with its verdict ("passed").
struct Capture {
  std::size_t case_index = 0;
  Stage stage = Stage::Ready;
  Fall fall;
  std::uint16_t health = 0;
  Measure measure;
  bool pose_unchanged = true;
};
report_json::Value capture_record(const Capture& c);

// A rifle shot as the simulation fired it.
struct Shot {
  std::uint8_t player = 0;
  bool hit = false;
  bool head = false;
  bool victim_dead = false;
  glm::vec3 origin{0.0f}, end{0.0f};
};
report_json::Value shot_record(const Shot& s);

report_json::Value vector_value(glm::vec3 v);

// One shot in all: fighter 0's killing headshot (an integer "player" of 0, "hit" and "head" true, a
// boolean "victim_dead" that is true).
bool simulated_headshot(const std::vector<report_json::Value>& shots);
// Every file on disk, the real shot a killing headshot, all 35 records there and passed.
bool all_passed(bool files_complete, bool simulated_headshot, const std::vector<report_json::Value>& captures);
// The still names the records carry (a record without a string "file" gives none: never on disk).
std::vector<std::optional<std::string>> record_files(const std::vector<report_json::Value>& captures);

}  // namespace death_check
