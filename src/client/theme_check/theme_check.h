#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "base/report_json/json.h"
#include "client/preferences/stored.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "engine/render/frame.h"

// The theme check: the settings page's theme and reflection buttons pressed in a fixed order of ten
// stages, each stage measured (cameras, suns, equipment paint, labels, the city's content and the asset
// counts) with a still, then a local match under the open menu, "report.json" and the end of the run.
// Its clock is the fixed step: every count below is of fixed steps.
namespace theme_check {

inline constexpr std::string_view OPTION = "--theme-check";

struct ThemeStage {
  std::optional<ui::ActionKind> pressed_before;
  Theme theme;
  Quality reflections;
};
inline constexpr std::size_t STAGE_COUNT = 10;
inline constexpr std::array<ThemeStage, STAGE_COUNT> STAGES = {{
    {std::nullopt, Theme::Future, Quality::High},
    {ui::ActionKind::CycleTheme, Theme::Classic, Quality::High},
    {ui::ActionKind::CycleTheme, Theme::Future, Quality::High},
    {ui::ActionKind::CycleTheme, Theme::Classic, Quality::High},
    {ui::ActionKind::CycleTheme, Theme::Future, Quality::High},
    {ui::ActionKind::CycleReflections, Theme::Future, Quality::Low},
    {ui::ActionKind::CycleReflections, Theme::Future, Quality::Off},
    {ui::ActionKind::CycleTheme, Theme::Classic, Quality::Off},
    {ui::ActionKind::CycleTheme, Theme::Future, Quality::Off},
    {ui::ActionKind::CycleReflections, Theme::Future, Quality::High},
}};

// The steps of the script: stage w's button released at 320w - 35 and pressed at 320w - 20; stage k
// measured at 200 + 320k; the match shown at 3110, the menu opened over it at 3140, its still at 3190,
// the report from 3320 on, once every still is on disk (at most 300 frames later).
inline constexpr std::uint32_t STAGE_PERIOD = 320;
inline constexpr std::uint32_t RELEASE_BEFORE = 35;
inline constexpr std::uint32_t PRESS_BEFORE = 20;
inline constexpr std::uint32_t FIRST_RECORD = 200;
inline constexpr std::uint32_t SHOW_MATCH = 3110;
inline constexpr std::uint32_t OPEN_MENU = 3140;
inline constexpr std::uint32_t PAUSED_STILL_STEP = 3190;
inline constexpr std::uint32_t REPORT_STEP = 3320;
inline constexpr std::uint32_t STILLS_WAIT_FRAMES = 300;
inline constexpr std::string_view PAUSED_STILL = "11-paused-settings.png";

// What one step of the script does.
struct StepPlan {
  std::optional<ui::ActionKind> release, press;
  bool record = false;
  bool show_match = false, open_menu = false, paused_still = false;
  bool report = false;
};
StepPlan plan(std::uint32_t step);

inline constexpr std::array<std::string_view, 2> THEME_NAMES = {"FUTURE", "CLASSIC"};
inline constexpr std::array<std::string_view, 3> LEVEL_NAMES = {"HIGH", "LOW", "OFF"};
inline constexpr std::string_view FUTURE_ONLY = "FUTURE ONLY";

// FUTURE on courtyard, CLASSIC on lantern_wilds, else the theme flag.
Theme theme_in_force(MapId map, Theme flag);
// "01-FUTURE-HIGH.png": the stage's number from 1, the theme in force and the reflection level.
std::string still_name(std::size_t stage, Theme theme, Quality reflections);

// The camera test of one camera that carries the world camera's or the gun camera's marker (or both).
bool camera_passes(const render::Camera& camera, bool world_camera, bool gun_camera, Theme theme, Quality anti_aliasing,
                   Quality reflections);

// The far bounds of `count` cascades from `first` to `maximum`: first x q^i with q = (maximum / first)^(1 / (count - 1)).
std::vector<float> cascade_far_bounds(std::uint32_t count, float first, float maximum);
// The sun's cascades as the shadow level asks: 4 from 12 m at HIGH, 2 from 24 m at LOW, 0.1 .. 140 m, overlap 0.2.
bool sun_cascades_fit(const render::CascadeConfig& cascades, Shadows shadows);
inline constexpr std::uint32_t SHADOW_MAP_HIGH = 4096;
inline constexpr std::uint32_t SHADOW_MAP_LOW = 2048;

// One scene sun as the test reads it.
struct Sun {
  render::DirectionalLight light;
  render::RenderLayers layers = 0;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};
bool suns_pass(const std::vector<Sun>& suns, Shadows shadows, std::uint32_t shadow_map_size);

// The city's content: on courtyard one hologram, traffic and one night sky; elsewhere none of the
// first two and one night sky under FUTURE, none under CLASSIC.
struct SceneCounts {
  std::uint64_t holograms = 0, traffic = 0, night_skies = 0;
};
bool scene_content_ok(MapId map, Theme theme, const SceneCounts& counts);

bool label_ok(const std::string& theme_label, const std::string& reflections_label, Theme theme, Quality reflections);

// The report: every stage passed and the world entity count the same each time a theme came back.
bool stable_scene_counts(const report_json::Array& stages);
report_json::Value report(const report_json::Array& stages);

struct ThemeCheck {
  report_json::Array stages;
  std::uint32_t frame = 0;  // fixed steps of the run
  std::vector<std::string> stills;
  std::optional<std::uint32_t> waiting_since;  // the frame count when the report step first came
  bool reported = false;                       // the exit is sent: the steps until the end do nothing
};

// Measures the current stage, appends its record and asks for its still.
void record_stage(ecs::World& world);
// Fixed step, after the client tick, in every client: idle until the theme-check flag of `Settings` is set.
void run(ecs::World& world);

}  // namespace theme_check
