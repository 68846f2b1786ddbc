#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/deathmatch_play/offline.h"
#include "client/play/records.h"
#include "client/ui/widgets.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"
#include "proto/network_deathmatch/room_wire.h"

// The hunt preview run ("--hunt-preview DIR"): an offline hunt on the forest with the hunter standing
// where both monsters and three trophies are in clear view, three stills from the hunter's eye (the
// extract pad, the monsters, the monsters with the HUD), then the end of the run once they are on disk.
namespace hunt_preview {

inline constexpr std::string_view TAG = "--hunt-preview";
inline constexpr std::string_view NO_CLEAR_VIEW = "--hunt-preview: no clear view of both monsters; shooting anyway";
inline constexpr std::string_view STILLS_MISSING = "the stills did not reach disk";

// The fixed scene handed to the offline hunt: the hunt state a room would send.
using HuntPreset = network_deathmatch::HuntWire;

struct PreviewStill {
  std::string_view file;
  bool show_hud = false;
  bool look_at_pad = false;
};
// One still each FRAMES_PER_STILL frames from FIRST_STAGE_FRAME, taken in the last of its frames.
inline constexpr PreviewStill STILLS[] = {
    {"hunt-preview-1-pad.png", false, true},
    {"hunt-preview-2-monsters.png", false, false},
    {"hunt-preview-3-hud.png", true, false},
};
inline constexpr std::uint32_t FIRST_STAGE_FRAME = 30;
inline constexpr std::uint32_t FRAMES_PER_STILL = 4;
inline constexpr std::uint32_t DISK_DEADLINE = 642;  // the last frame that waits for the stills
inline constexpr float FIELD_OF_VIEW = 0.8726646f;   // 50°, vertical

// Where the scene stands, all on the ground but the matriarch (9 m up).
struct Spots {
  glm::vec3 camera_ground{0.0f};
  glm::vec3 strider{0.0f};
  glm::vec3 matriarch{0.0f};
  std::array<glm::vec3, 3> trophies{};
  bool clear = false;  // every target seen from the eye; else the fallback beside the pad
};

// Searches 8 camera spots 12 m round `pad` and 72 headings from each for the first from which both
// monsters and the three trophies are in the clear; none: the spot 12 m along +x looking back at the pad.
Spots find_spots(const world::Arena& arena, glm::vec3 pad);

// The preset of the spots: the strider walking and the matriarch flying at set moments of their clips,
// each turned to the camera, three trophies and three feed lines. A monster without its clip ends the
// program with the clip's name.
HuntPreset preset_for(const Spots& spots);

// Resource, inserted by the preview's own set-up once the client has built its scene.
struct HuntPreview {
  std::filesystem::path dir;
  HuntPreset preset;
  std::vector<std::string> stills;
  glm::vec3 camera_ground{0.0f};
  glm::vec3 pad{0.0f};
  glm::vec3 strider_at{0.0f};
  glm::vec3 matriarch_at{0.0f};
  std::array<glm::vec3, 3> trophies_at{};
  std::uint32_t frame = 0;
  bool started = false;  // the preset's feed lines are in the kill feed
};

struct Arranged {
  simulation::Simulation sim;
  HuntPreview preview;
};
// The scene on the client's forest arena: the spots, the preset and the offline hunt seated in `play`.
Arranged arrange(deathmatch_play::DeathmatchPlay& play, const world::Arena& arena, const std::filesystem::path& dir);

// The row of STILLS staged in `frame`, and the row whose still is taken in it.
std::optional<std::size_t> staged_row(std::uint32_t frame);
std::optional<std::size_t> still_row(std::uint32_t frame);

// What the run does once every still is asked for.
enum class Ending { Wait, Done, Failed };
Ending ending(std::uint32_t frame, bool stills_on_disk, std::size_t stills);

// The camera of a row: at the hunter's eye over `camera_ground`, toward the pad or above the monsters.
math::Transform camera_for(const HuntPreview& preview, const PreviewStill& row);

// With "--hunt-preview DIR" among `args`: the folder, the check clock, the set-up after the client's and
// the two systems (while the resource exists). Without it nothing changes.
void install(ecs::App& app, const std::vector<std::string>& args);

// Start-up, after the client's scene set-up: the hunt arranged on its arena and played offline.
void set_up(ecs::Commands commands, ecs::ResMut<Controls> controls, ecs::ResMut<ViewState> view,
            ecs::ResMut<simulation::Simulation> sim, ecs::Res<world::Arena> arena, ecs::ResMut<Feedback> feedback);

// Update, after the presentation and ui::update, before the monsters are drawn: the frame counted, the
// feed lines once, and in the shooting frames the camera, the rifle layer and the HUD.
void stage(ecs::ResMut<HuntPreview> preview, ecs::ResMut<Feedback> feedback, ecs::ResMut<ViewState> view,
           ecs::Res<Controls> controls,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::Camera, ecs::With<view::GunCamera>> guns,
           ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> hud);

// Post-update, after the transforms: the stills in their frames, then the end of the run.
void capture(ecs::World& world);

}  // namespace hunt_preview
