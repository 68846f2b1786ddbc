#pragma once

// The hidden window and renderer every render benchmark draws with (offscreen video driver).

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace bench {

// The asset stores a benchmark's frame draws from.
struct Stores {
  render::Store<render::Mesh> meshes;
  render::Store<render::Image> images;
  render::Store<render::StandardMaterial> materials;

  render::AssetRefs refs() const { return {meshes, images, materials}; }
};

// The renderer is destroyed before the window that holds its context.
struct GlRig {
  platform::Window window;
  render::Renderer renderer;
};

// A hidden window of `size` without vertical sync and a renderer in it that knows the window's size
// (frames of that size are drawn straight into it, as the game's are); none (the benchmark skipped
// with the reason) when either fails.
inline std::optional<GlRig> open_gl_rig(benchmark::State& state, glm::uvec2 size) {
  platform::WindowDesc desc;
  desc.size = size;
  desc.visible = false;
  desc.present = platform::PresentMode::AutoNoVsync;
  auto opened = platform::open_window(desc);
  if (!opened.window) {
    state.SkipWithError(opened.error.c_str());
    return std::nullopt;
  }
  auto created = render::create_renderer({});
  if (!created.renderer) {
    state.SkipWithError(created.error.c_str());
    return std::nullopt;
  }
  render::set_window_size(*created.renderer, size);
  return GlRig{std::move(*opened.window), std::move(*created.renderer)};
}

}  // namespace bench
