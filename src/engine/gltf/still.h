#pragma once

// Stills of a parsed scene without the application loop, for tools/engine_stills and the tests: the
// scene is spawned into a world of its own at the origin, posed by one of its clips when asked (a
// paused player sought to the time), propagated and extracted as the engine does, lit by a sun and
// seen from `eye` towards `target`.

#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gltf/gltf.h"
#include "engine/render/renderer.h"

namespace gltf {

struct StillView {
  glm::vec3 eye{0.0f, 1.0f, 4.0f};
  glm::vec3 target{0.0f};
  glm::uvec2 size{480, 360};
  std::string clip;  // empty: the scene as it comes
  float time = 0.0f;
  // Skinned meshes posed on the CPU (render::skinned_copy) and drawn as plain meshes.
  bool cpu_skinned = false;
};

struct Still {
  render::Pixels pixels;
  std::size_t skinned_items = 0;  // items the frame drew with joint matrices
  std::vector<std::string> renderer_errors;
};

Still draw_still(render::Renderer& renderer, const Scene& scene, const StillView& view);

}  // namespace gltf
