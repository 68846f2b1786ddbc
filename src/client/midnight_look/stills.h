#pragma once

// The courtyard's night city drawn headless at 960 x 540, 40 s into the game, from a few fixed cameras.
// The scene is the one the game builds; the look is put on by the game's own systems (the night-city
// look, the equipment colours, the baked light and the sky light, the hologram's and the cars' motion,
// the single tonemapping), with the settings at LOW shadows, reflections and anti-aliasing. The door
// fields, shafts and windows get their shader materials from their own dressing systems.

#include <span>
#include <string>
#include <vector>

#include "base/math/transform.h"
#include "engine/ecs/ecs.h"
#include "engine/render/renderer.h"

namespace midnight_look {

inline constexpr glm::uvec2 still_size{960, 540};

struct Row {
  const char* name;  // the still's file is "<name>.png"
  bool overview;     // the map's overview camera; otherwise from `eye` towards `target`
  glm::vec3 eye, target;
  bool menu_open;
};

// Overview with the menu open (the hologram shows) and without; the plaza's +X corridor towards the two
// billboards; the hologram close by; the hover cars of the first Z lane; a tower face with its door
// field and light shafts; the skyline's lit rooms near by and far off; the wall and deck panels close.
std::span<const Row> rows();

// The renderer's ids of the night city's shader materials.
struct Shaders {
  render::ExtensionId door_field, shaft, windows;
};

// Registers the door field, shaft and window materials with the renderer.
Shaders register_shaders(render::Renderer& renderer);

// Registers the door field, shaft and window materials and the tonemapping volume with the renderer;
// false (with the renderer's errors saying why) when the volume does not load.
bool prepare(render::Renderer& renderer, Shaders& shaders);

// The courtyard built into `world` as the game builds it, 40 s into the game, with the game's look systems
// run over it once under the LOW (with `high`, HIGH) shadows, reflections and anti-aliasing, the menu
// open or not, the world and weapon cameras at `eye`, and the transforms propagated.
void stage(ecs::World& world, const Shaders& shaders, bool high, bool menu_open, const math::Transform& eye);

struct Still {
  render::Pixels pixels;
  std::vector<std::string> renderer_errors;  // shader and image failures while drawing
};

// One still: the scene built and dressed as the game does it, then drawn once.
Still draw(render::Renderer& renderer, const Shaders& shaders, const Row& row);

}  // namespace midnight_look
