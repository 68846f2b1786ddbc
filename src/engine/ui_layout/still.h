#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs/ecs.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

// Stills of a world's UI without the application loop: a hidden window and a renderer draw the quads
// that ui_layout::draw listed, over a plain backdrop, into a PNG. For the still driver and tests.
namespace ui_layout {

struct StillRig {
  platform::Window window;
  render::Renderer renderer;
};

std::optional<StillRig> open_still_rig(std::string& error);

// Draws engine::SpriteList of `world` at `size` pixels and writes the PNG; false with the reason.
bool write_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path,
                 std::string& error);

}  // namespace ui_layout
