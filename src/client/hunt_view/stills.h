#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/effects/hud.h"
#include "client/hunt_view/options.h"
#include "client/ui/widgets.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/world/arena.h"

// The hunt-view stills tool: the world camera held at each planned viewpoint in turn, the HUD and (unless
// asked) the weapon view hidden, one still a viewpoint, then the end of the run once all are on disk.
namespace hunt_view {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::string_view TAG = "--hunt-view";
inline constexpr float WARM_UP_SECONDS = 14.0f;   // before the first still's frames count
inline constexpr std::uint32_t STAGED_FRAMES = 60;  // frames a viewpoint is held before its still
inline constexpr float ON_DISK_WITHIN = 5.0f;     // seconds after the last request
inline constexpr float TARGET_HEIGHT = 1.6f;      // the camera looks this far above the target's ground
inline constexpr std::uint32_t HIDDEN_GUN_LAYER = 31;

struct Stills {
  std::filesystem::path dir;
  std::vector<ViewSpec> specs;
  bool rifle = false;
  std::optional<Instant> started;
  std::optional<Instant> finished;
  std::vector<std::filesystem::path> requested;
  std::size_t index = 0;
  std::uint32_t staged_frames = 0;
};

// The vertical field of view of a scope (0: 45° across, 1: 20°, 2: 5°), in radians.
float field_of_view(std::uint8_t scope);

// The camera of a viewpoint over `arena`'s ground (0 without a height field).
math::Transform camera_at(const ViewSpec& spec, const world::Arena* arena);

// Whether whole seconds `s` have passed from `from` to `now`.
bool seconds_passed(Instant from, Instant now, float s);

// What capture does in one frame at `now`: the still to request, or the end (success, or the missing
// stills' message).
struct CaptureStep {
  std::optional<std::filesystem::path> still;
  bool done = false;
  std::optional<std::string> failure;
};
CaptureStep capture_step(Stills& stills, Instant now, bool (*on_disk)(const std::filesystem::path&));

// Parses the plan again; with one, creates the folder, turns the frame-rate readout off, inserts
// `Stills` and adds `stage` and `capture`. `Settings` must be in place ("--hunt-view is installed after
// the settings").
void install(ecs::App& app, const std::vector<std::string>& args);

// Update, after the presentation and ui::update, before the monsters are drawn: the camera, the weapon view, the HUD and the pause menu.
void stage(ecs::ResMut<Stills> stills, ecs::OptRes<world::Arena> arena, ecs::ResMut<view::ViewState> view,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::RenderLayers, ecs::With<view::GunCamera>> guns,
           ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> hud, ecs::Query<ecs::Entity, ecs::Opt<ui_layout::Visible>, ecs::With<effects::DamageEdge>> edges,
           ecs::Commands commands);

// Post-update, after the transforms: the stills as their frames are staged, then the end of the run.
void capture(ecs::ResMut<Stills> stills, ecs::ResMut<engine::Screenshots> shots, ecs::EventWriter<ecs::AppExit> exit);

}  // namespace hunt_view
