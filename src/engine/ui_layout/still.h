#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/ecs.h"
#include "engine/platform/window.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"

// Stills of a world's UI without the application loop: a hidden window and a renderer draw the quads
// that ui_layout::draw listed, over a plain backdrop, into a PNG. For the still driver and tests.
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

}  // namespace ui_layout
