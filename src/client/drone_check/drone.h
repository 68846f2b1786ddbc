#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/cargo/drone_skin.h"
#include "base/report_json/json.h"
#include "engine/gltf/gltf.h"

// The "--drone-check" run: both match drones and the world camera held in ten fixed arrangements on the
// valley map, one still each, with what each frame showed (drone entities, visible drones, the skins
// the airframes wear, rotors and blur discs). These are its rules: the shots, the records and the verdict.
namespace drone_check {

inline constexpr std::string_view OPTION = "--drone-check";
inline constexpr std::string_view MODEL_VARIABLE = "DRONE_CHECK_MODEL";
inline constexpr std::uint8_t NO_MODEL = cargo::NO_DRONE_SKIN;

// Harness frames.
inline constexpr std::uint32_t SET_UP_FRAME = 90;
inline constexpr std::uint32_t LOAD_DEADLINE = 690;  // no drones ready by then: the run times out
inline constexpr std::uint32_t SETTLE_FRAMES = 24;   // after readiness, before the first shot
inline constexpr std::uint32_t DISK_FIRST_LOOK = 60;  // after the shots, before the first disk test
inline constexpr std::uint32_t DISK_DEADLINE = 300;   // after the shots
inline constexpr std::size_t SHOT_COUNT = 10;
inline constexpr std::size_t EXPECTED_ROTORS = 8;
inline constexpr std::size_t EXPECTED_BLUR_DISCS = 8;
inline constexpr std::size_t LEAST_BINDINGS = 6;
inline constexpr std::size_t EXPECTED_DRONES = 2;

inline constexpr std::string_view TIMEOUT_REASON = "drone glb never reached loaded+spawned state";
inline constexpr std::string_view VISUAL_REVIEW =
    "Inspect drone silhouette, materials, emblems, rotor motion, long-range readability, skin colors, and EMP dimming.";

// The fighters stand far off the drones while they pose.
inline constexpr glm::vec3 FIGHTER_A_FEET{-6.0f, 9.0f, -33.0f};
inline constexpr glm::vec3 FIGHTER_B_FEET{6.0f, 9.0f, 33.0f};
inline constexpr float FIGHTER_B_YAW = 3.1415927f;
inline constexpr float LIVE_ROUND_SECONDS = 90.0f;
inline constexpr float MATCH_CLOCK = 1.0f;
// Shot 8: drone A's EMP timer runs down from 2.8 s and stops at 0.8 s.
inline constexpr std::size_t EMP_SHOT = 8;
inline constexpr float EMP_START = 2.8f;
inline constexpr float EMP_FLOOR = 0.8f;
inline constexpr float FRAMES_PER_SECOND = 60.0f;

using cargo::DroneSkin;

struct Shot {
  std::string_view label;
  std::string_view file;
  std::uint32_t expected_visible;
  std::uint32_t capture_at;  // the frame within the shot whose still is taken
  std::uint32_t frames;
  glm::vec3 drone_a;
  float yaw_a;
  glm::vec3 drone_b;
  float yaw_b;
  glm::vec3 camera;
  glm::vec3 target;
  float fov_y;  // vertical, radians
  DroneSkin skin_a, skin_b;
};

inline constexpr float CLOSE_FOV = 0.6981317f;  // 40 degrees
inline constexpr float FAR_FOV = 1.2870022f;

inline constexpr std::array<Shot, SHOT_COUNT> SHOTS = {{
    {"1-front-quarter-close", "01-front-quarter-close.png", 1, 30, 56, {-0.4f, 11.4f, -1.0f}, -2.3561945f, {3.8f, 11.0f, 3.8f}, 0.7188299f,
     {0.65f, 11.95f, 0.05f}, {-0.4f, 11.48f, -1.0f}, CLOSE_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"2-side-profile", "02-side-profile.png", 1, 28, 52, {-0.3f, 11.2f, -0.4f}, 0.0f, {3.4f, 11.0f, 2.6f}, 0.8894981f,
     {1.3f, 11.25f, -0.4f}, {-0.3f, 11.25f, -0.4f}, CLOSE_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"3-underbelly", "03-underbelly.png", 1, 28, 52, {-0.1f, 11.3f, -0.4f}, -3.1415927f, {3.4f, 11.0f, 2.6f}, 0.86217f,
     {-0.1f, 9.95f, 1.05f}, {-0.1f, 11.2f, -0.4f}, CLOSE_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"4-top-down-rotors", "04-top-down-rotors.png", 1, 62, 80, {0.0f, 11.5f, 0.0f}, 0.4f, {2.6f, 11.2f, -1.8f}, -0.8f,
     {0.2f, 13.5f, 0.25f}, {0.0f, 11.5f, 0.0f}, CLOSE_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"5-front-20m", "05-front-20m.png", 1, 34, 60, {0.0f, 11.0f, 0.0f}, -3.1415927f, {4.6f, 11.0f, -3.6f}, 2.2348425f,
     {0.0f, 12.2f, 20.0f}, {0.0f, 11.2f, 0.0f}, FAR_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"6-front-40m", "06-front-40m.png", 1, 34, 60, {0.0f, 11.0f, 0.0f}, -3.1415927f, {5.2f, 11.0f, -4.2f}, 2.25021f,
     {0.0f, 12.5f, 40.0f}, {0.0f, 11.2f, 0.0f}, FAR_FOV, DroneSkin::Razor, DroneSkin::Razor},
    {"7a-lineup-razor-saber", "07a-lineup-razor-saber.png", 2, 30, 56, {-1.45f, 11.0f, 0.2f}, -2.6913671f, {1.45f, 11.0f, 0.2f}, 2.6913671f,
     {0.0f, 11.45f, 3.2f}, {0.0f, 11.05f, 0.2f}, CLOSE_FOV, DroneSkin::Razor, DroneSkin::Saber},
    {"7b-lineup-lumen-wraith", "07b-lineup-lumen-wraith.png", 2, 30, 56, {-1.45f, 11.0f, 0.2f}, -2.6913671f, {1.45f, 11.0f, 0.2f}, 2.6913671f,
     {0.0f, 11.45f, 3.2f}, {0.0f, 11.05f, 0.2f}, CLOSE_FOV, DroneSkin::Lumen, DroneSkin::Wraith},
    {"8-emp-disabled-close", "08-emp-disabled-close.png", 1, 56, 80, {-0.35f, 10.9f, -0.4f}, -2.3805799f, {3.5f, 11.1f, 2.8f}, 0.8773368f,
     {0.65f, 11.25f, 0.65f}, {-0.35f, 10.95f, -0.4f}, CLOSE_FOV, DroneSkin::Wraith, DroneSkin::Wraith},
    {"9-eye-tint-pair", "09-eye-tint-pair.png", 2, 30, 56, {-1.5f, 11.1f, 0.0f}, -2.720602f, {1.5f, 11.1f, 0.0f}, 2.720602f,
     {0.0f, 11.5f, 3.35f}, {0.0f, 11.1f, 0.0f}, CLOSE_FOV, DroneSkin::Lumen, DroneSkin::Lumen},
}};

// The first frame of each shot, counted from the first shot frame.
std::array<std::uint32_t, SHOT_COUNT> shot_starts();
// Frames of all ten shots (608).
std::uint32_t sequence_length();
// Shot-sequence frame `s`: the shot and the frame within it; none from the end of the last shot on.
struct ShotAt {
  std::size_t shot = 0;
  std::uint32_t within = 0;
};
std::optional<ShotAt> shot_at(std::uint32_t s);

// Drone A's EMP timer in frame `within` of shot `shot` (0 outside the EMP shot).
float emp_timer(std::size_t shot, std::uint32_t within);
// The skins on show: the shot's pair, or the forced skin on both.
std::array<DroneSkin, 2> shown_skins(const Shot& shot, std::uint8_t model);
// The forced skin named by the variable's text (none set: 255).
std::uint8_t forced_model(const char* text);

// What a still's frame showed.
struct Seen {
  std::size_t drone_entities = 0;
  std::size_t visible_drones = 0;
  std::vector<DroneSkin> airframes;
  std::size_t rotors = 0;
  std::size_t blur_discs = 0;
};
// Exactly two airframes wearing the two skins on show (in any order), eight rotors and eight discs.
bool model_matches(const Seen& seen, std::array<DroneSkin, 2> on_show);
report_json::Value capture_record(const Shot& shot, const Seen& seen, std::array<DroneSkin, 2> on_show);

// The run's state (a resource only in a drone-check run).
struct DroneCheck {
  std::filesystem::path dir;
  // The four model files' parses and their scenes' assets, in skin order; held while the run lasts.
  std::vector<std::shared_future<gltf::Parsed>> model_handles;
  std::vector<std::shared_ptr<const gltf::SceneHandles>> scene_handles;
  std::vector<report_json::Value> captures;
  std::vector<std::string> stills;  // the file names requested, in order
  std::optional<std::uint32_t> ready_at;
  std::optional<std::uint32_t> wait_from;
  std::optional<std::string> timeout_reason;
  std::uint32_t frame = 0;
  std::array<bool, SHOT_COUNT> taken{};
  bool timed_out = false;
  bool done = false;
  std::uint8_t model = NO_MODEL;
};

// What the finish does in one frame: wait, or report with the stills found complete or not.
enum class FinishStep : std::uint8_t { Wait, Report };
struct Finish {
  FinishStep step = FinishStep::Wait;
  bool files_complete = false;
};
Finish finish_step(std::uint32_t frame, std::uint32_t wait_from, bool timed_out, bool stills_on_disk);

// The stills named by the records' "file" values (a record without a text "file" names none).
std::vector<std::string> record_files(const std::vector<report_json::Value>& captures, bool& all_named);
// Readiness, no time-out, ten records, each with its drones there and visible, every still on disk.
bool all_pass(const DroneCheck& check, bool files_complete);
report_json::Value report(const DroneCheck& check, bool files_complete, std::string renderer);

}  // namespace drone_check
