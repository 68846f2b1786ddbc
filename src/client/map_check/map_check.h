#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "base/report_json/json.h"
#include "client/preferences/stored.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// The map check: the chosen maps walked through the title, play, the scope and the return to the title
// under each theme they offer, by pressing the menu's own buttons and placing the first fighter; one
// still and one row of measurements a case, then "report.json" and the end of the run.
namespace map_check {

inline constexpr std::string_view OPTION = "--map-check";
inline constexpr std::string_view MAPS_VARIABLE = "MAP_CHECK_MAPS";

enum class Mode : std::uint8_t { Title, Gameplay, Scoped, ScopedFar, RestoredTitle, CompactTitle };
inline constexpr std::array<std::string_view, 6> MODE_NAMES = {"title",     "gameplay",       "scoped",
                                                               "scoped-far", "restored-title", "compact-title"};
inline constexpr std::array<std::string_view, 2> THEME_NAMES = {"FUTURE", "CLASSIC"};

struct Case {
  Theme theme = Theme::Future;
  Mode mode = Mode::Title;
  MapId map = MapId::Courtyard;
  bool operator==(const Case&) const = default;
};

// Frames of a case (F frames in all, F at least 72): the buttons released and the window sized at 0,
// the menu driven from 3, the map picker stepped every third frame from 6 to 47, the fighter posed from
// 4 on, the row and the still at F - 24; the report 24 frames after the last case.
inline constexpr std::uint32_t MENU_FRAME = 3;
inline constexpr std::uint32_t LAST_SELECTION_FRAME = 5;
inline constexpr std::uint32_t FIRST_STEP_FRAME = 6;
inline constexpr std::uint32_t LAST_STEP_FRAME = 47;
inline constexpr std::uint32_t STEP_EVERY = 3;
inline constexpr std::uint32_t FIRST_POSE_FRAME = 4;
inline constexpr std::uint32_t STILL_BEFORE_END = 24;
inline constexpr std::uint32_t REPORT_AFTER_LAST = 24;
inline constexpr glm::vec2 COMPACT_WINDOW{960.0f, 540.0f};
inline constexpr std::uint8_t SCOPE_IN = 2;

// The wanted slugs of a MAP_CHECK_MAPS value: split at ",", trimmed, empty pieces dropped. None (unset
// or not UTF-8) wants nothing.
std::vector<std::string> wanted_slugs(std::optional<std::string_view> value);

// The cases, in order: per taken map (all when nothing is wanted, else the maps whose slug is wanted
// exactly, in map order) and per theme it offers, title, gameplay, scoped, scoped-far (breakwater and
// night_shuttle), restored-title; then the compact titles, the last one first.
std::vector<Case> build_cases(const std::vector<std::string>& wanted);

// "01-courtyard-future-title.png": the case's position from 1, at least two digits.
std::string still_name(std::size_t position, const Case& c);

// The theme a map shows: FUTURE on courtyard, CLASSIC on lantern_wilds, else the theme flag.
Theme theme_in_force(MapId map, Theme flag);

// Where the first fighter and the rival stand and what the first fighter looks at (modes gameplay,
// scoped and scoped-far); a scoped-far case on a map without a far pose ends the program.
struct Pose {
  glm::vec3 first{0.0f};
  glm::vec3 rival{0.0f};
  glm::vec3 target{0.0f};
};
Pose pose_for(const Case& c);

// The yaw and pitch (radians) that look from `eye` at `target`: yaw 0 along -Z, positive toward -X.
glm::vec2 look_angles(glm::vec3 eye, glm::vec3 target);
inline constexpr float EYE_RISE = 1.65f;

// The world's collision matches the map's: bounds, boxes' corners and the number of ramps equal.
bool same_arena(const world::Arena& built, const world::Arena& world);

// A vertical field of view fits the mode: 2 atan(0.75 tan(b)), b 45° open and 5° scoped, within 0.0001.
bool field_of_view_ok(float fov_y, Mode mode);

// The menu is open (and the UI shows its title) in the title modes.
bool menu_mode(Mode mode);

// What a case measured in its still's frame; `row` turns it into the report's row.
struct Measured {
  MapId selected = MapId::Courtyard;
  Theme theme_flag = Theme::Future;
  bool shadows_low = false;
  MapId simulation_map = MapId::Courtyard;
  bool collision_ok = false;
  std::uint8_t first_scope = 0;
  bool menu_open = false;
  bool cameras_ok = false;
  std::uint8_t ui_map = 0;
  std::string ui_theme_label;
  bool ui_title = false;
  std::uint64_t world_entities = 0;
  float rival_distance = 0.0f;
};
report_json::Value row(const Case& c, const std::string& file, const Measured& m);

// Every restored-title row has a title row with equal map, theme and world entity count.
bool restored_scene_counts(const report_json::Array& rows);
// The report object: the rows, their count and the verdicts.
report_json::Value report(const report_json::Array& rows, std::size_t case_count, bool images_saved);

struct MapCheck {
  std::filesystem::path dir;
  std::vector<Case> cases;
  report_json::Array entries;
  std::vector<std::string> stills;
  float window_width = 0.0f;
  float window_height = 0.0f;
  std::uint32_t frame = 0;
};

// With the map-check flag of `Settings` set: courtyard, FUTURE, no fixed spawns and no server join in
// `Settings`, the cases from MAP_CHECK_MAPS, the check clock, `direct` and `capture`. A MAP_CHECK_MAPS that
// names no map ends the run with status 1.
void install(ecs::App& app);

// Pre-update, after the UI's pointer step: the case's menu presses, window size and pose.
void direct(ecs::World& world);
// Post-update, after the transforms: the case's row and still, then the report and the end of the run.
void capture(ecs::World& world);
// Presses every menu button that carries `kind` for this frame.
void press(ecs::World& world, ui::ActionKind kind);

}  // namespace map_check
