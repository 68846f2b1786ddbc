#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "client/pyro/burst.h"
#include "engine/ecs/ecs.h"

// The "--pyro-check" run: a drone on the courtyard clanged, blown up and lying as a burning wreck, a
// rocket blast and a rocket in flight, each restaged from a clean scene, filmed once and counted: the
// pyrotechnic sprites and the wreck pieces each event raised.
namespace pyro_check {

inline constexpr std::string_view OPTION = "--pyro-check";

enum class PyroEvent : std::uint8_t { None = 0, Clang = 1, Down = 2, Rocket = 3, Flight = 4 };
inline constexpr std::array<std::string_view, 5> EVENT_NAMES = {"None", "Clang", "Down", "Rocket", "Flight"};
std::string_view event_name(PyroEvent event);

enum class PyroView : std::uint8_t { ScopedView = 0, WideView = 1, WreckView = 2 };
struct ViewRow {
  glm::vec3 eye;
  glm::vec3 target;
  float half_angle;  // radians across half the 4:3 view
};
inline constexpr std::array<ViewRow, 3> VIEWS = {{
    {{-18.4f, 2.3f, -15.17f}, {-21.9f, 2.37f, -15.42f}, 0.34906584f},
    {{-9.9f, 1.75f, -13.02f}, {-22.4f, 2.65f, -15.42f}, 0.7853982f},
    {{-16.4f, 1.7f, -14.22f}, {-22.3f, 0.25f, -15.42f}, 0.7853982f},
}};
const ViewRow& view_row(PyroView view);
// The vertical field of view of a half-angle: 2 atan(0.75 tan h).
float vertical_fov(float half_angle);

struct StillRow {
  std::string_view file;
  std::uint32_t frames_after;  // from the row's event to its still
  PyroEvent event;
  PyroView view;
};
inline constexpr std::size_t STILL_COUNT = 12;
inline constexpr std::array<StillRow, STILL_COUNT> STILLS = {{
    {"01-intact.png", 20, PyroEvent::None, PyroView::ScopedView},
    {"02-clang.png", 4, PyroEvent::Clang, PyroView::ScopedView},
    {"03-clang-smoke.png", 22, PyroEvent::Clang, PyroView::ScopedView},
    {"04-blast-0.05s.png", 3, PyroEvent::Down, PyroView::ScopedView},
    {"05-blast-0.2s.png", 12, PyroEvent::Down, PyroView::ScopedView},
    {"06-blast-0.45s.png", 27, PyroEvent::Down, PyroView::ScopedView},
    {"07-wreck-1.2s.png", 72, PyroEvent::Down, PyroView::ScopedView},
    {"08-wreck-4s.png", 240, PyroEvent::Down, PyroView::WreckView},
    {"09-wide-blast-0.25s.png", 15, PyroEvent::Down, PyroView::WideView},
    {"10-rocket-0.15s.png", 9, PyroEvent::Rocket, PyroView::WideView},
    {"11-rocket-flight-scoped.png", 3, PyroEvent::Flight, PyroView::ScopedView},
    {"12-rocket-flight-wide.png", 14, PyroEvent::Flight, PyroView::WideView},
}};

// Fixed points of the courtyard scene.
inline constexpr glm::vec3 DRONE_AT{-21.9f, 2.35f, -15.42f};
inline constexpr glm::vec3 FAR_FIGHTER_AT{24.0f, 0.0f, 14.0f};
inline constexpr float EYE_ABOVE_FEET = 1.6f;
inline constexpr glm::vec3 CLANG_AT{-21.78f, 2.38f, -15.28f};
inline constexpr glm::vec3 ROCKET_BLAST_AT{-22.6f, 1.1f, -13.7f};
inline constexpr glm::vec3 ROCKET_FLIGHT_AT{-21.489788f, 2.3376935f, -15.235405f};
inline constexpr glm::vec3 ROCKET_FLIGHT_VELOCITY{23.70109f, -0.7110327f, 10.66549f};

inline constexpr std::uint32_t SET_UP_FRAME = 90;
inline constexpr std::uint32_t READY_DEADLINE = 990;
inline constexpr std::uint32_t FIRST_EVENT_AFTER_READY = 30;
inline constexpr std::uint32_t CLEARED_AFTER_STILL = 2;
inline constexpr std::uint32_t NEXT_EVENT_AFTER_CLEAR = 20;
inline constexpr std::uint32_t DISK_WAIT_FRAMES = 300;
inline constexpr std::uint32_t READY_ROTORS = 4;
inline constexpr std::uint64_t MIN_WRECK_PIECES = 9;

// A destroyed row: the drone stands in the frame of its burst and is gone from the next.
bool down_row(std::size_t row);
// Drone B's yaw, facing the row's camera.
float drone_yaw(glm::vec3 eye);
// The burst a row sends (none for None and Flight); `still` is the row's index.
std::optional<pyro::Burst> burst_of(std::size_t still, float yaw);

// The harness resource.
struct PyroCheck {
  std::filesystem::path dir;
  std::vector<report_json::Value> captures;
  std::optional<std::uint32_t> ready_at;
  std::optional<std::uint32_t> wait_from;
  std::size_t still = 0;
  std::uint32_t frame = 0;
  std::uint32_t next_at = 0;
  bool fired = false;
  bool done = false;
  bool timed_out = false;
  std::vector<std::string> taken;  // the stills requested, for clearing their old files
};

// The frames of each row's event, still and clearing when the scene was first ready at `ready`.
struct RowFrames {
  std::uint32_t event, still, cleared;
};
std::array<RowFrames, STILL_COUNT> schedule(std::uint32_t ready);

// The record of a still and the report's rules over the records.
report_json::Value capture_record(const StillRow& row, std::uint64_t particles, std::uint64_t pieces);
bool bursts_drew(std::span<const report_json::Value> captures);
bool wrecks_drew(std::span<const report_json::Value> captures);
report_json::Value report(const PyroCheck& check, bool files_complete, std::string renderer);
// The "file" of each record, missing ones as empty names (never on disk).
std::vector<std::string> capture_files(std::span<const report_json::Value> captures);

// With "--pyro-check DIR": the folder, the courtyard offline, PyroCheck in, the check clock and its systems.
void install(ecs::App& app, const std::vector<std::string>& args);

// PreUpdate, after play::collect_input: the frame count.
void count(ecs::ResMut<PyroCheck> check);
// Update, after play::presentation, before actors::animate: the match, the drone, the events and the camera.
void direct(ecs::World& world);
// PostUpdate, after the transforms: the counts and the still of a row's frame.
void capture(ecs::World& world);
// From direct: the disk wait, the report and the end of the run.
void finish(ecs::World& world);

}  // namespace pyro_check
