#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/ecs.h"
#include "engine/platform/window.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"

// Stills without the application loop: a hidden window and a renderer draw the quads that
// ui_layout::draw listed, over a plain backdrop, or what a world's cameras see, into a PNG. For the still
// driver, the still tools and tests.
namespace ui_layout {

struct StillRig {
  platform::Window window;
  render::Renderer renderer;
};

std::optional<StillRig> open_still_rig(std::string& error);

// The start of a still tool: makes the folder the stills go to and opens the rig; nothing, with one line
// naming the tool and the reason on standard error, when either fails.
std::optional<StillRig> open_still_folder(const std::filesystem::path& dir, const char* tool);

// The plain backdrop of a still, a dark slate like the menus' scene.
inline const render::Color STILL_BACKDROP = render::srgb(0.11f, 0.14f, 0.16f);

// Draws engine::SpriteList of `world` at `size` pixels over `backdrop` and writes the PNG; false with the
// reason.
bool write_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path,
                 std::string& error, render::Color backdrop = STILL_BACKDROP);

// Draws `world` as its cameras see it at `size` pixels and writes the PNG. The renderer's errors, and the
// reason when the PNG is not written, go to standard error as lines naming `tool`; false when not written.
bool write_world_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path, const char* tool);

// The daylight of the figure and weapon stills: a pale sky clear colour, a white ambient and a sun from
// above the front left that lights `layers`.
void light_still_day(ecs::World& world, bool shadows, render::RenderLayers layers = render::kDefaultLayers);

// A flat grey ground of the figure stills: a box of `size` metres about `centre`.
void spawn_still_ground(ecs::World& world, glm::vec3 centre, glm::vec3 size);

// The figure stills' stage: the daylight with shadows over a 30 m square ground whose top is at y 0.
void stage_figure_still(ecs::World& world);

// A still's camera at `eye` looking at `target`, `fov` radians high, seeing from 0.05 to 80 metres.
void spawn_still_camera(ecs::World& world, glm::vec3 eye, glm::vec3 target, float fov);

}  // namespace ui_layout
