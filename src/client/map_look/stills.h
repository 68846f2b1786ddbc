#pragma once

// Stills of the layout maps' scenes, drawn in-process: the map's scene under the game's sun from a
// camera, read back, halved and compared with a reference picture. tools/map_stills writes them;
// tests/client/map_look compares them with the references it keeps.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/maps/catalogue.h"
#include "engine/render/renderer.h"
#include "base/math/transform.h"

namespace map_look {

inline constexpr glm::uvec2 still_size{960, 540};
// The game time (seconds) a forest still shows: the motes' drift and the birds' flight at it.
inline constexpr float STILL_TIME = 0.0f;

struct Still {
  render::Pixels pixels;
  std::vector<std::string> renderer_errors;  // shader and image failures while drawing
  std::size_t non_finite = 0;                // scene vertices or materials holding NaN or infinity
  bool models_dressed = false;               // the map model (where the map has one) loaded and painted
  std::size_t held_triangles = 0;            // in the meshes of the shown mesh entities (one count each)
  std::size_t submitted_triangles = 0;       // the shading pass drew (after culling and levels of detail)
};

// Builds the map's scene in the theme, lets its model load (frames of the kit's systems, at most 30 s of
// wall time) and draws it from `eye` at `size` pixels.
Still draw_still(render::Renderer& renderer, MapId map, bool classic, const math::Transform& eye, glm::uvec2 size = still_size);

// The same from the map's overview camera.
Still overview_still(render::Renderer& renderer, MapId map, bool classic);

// lantern_wilds from one of its views under the forest's own light and fog, its motes and den birds
// placed as the first frame's drift and flock place them.
Still forest_still(render::Renderer& renderer, std::size_t view, glm::uvec2 size = still_size);
// "lantern_wilds-<view>.png".
std::string forest_still_name(std::size_t view);

// "<slug>-classic.png" or "<slug>-future.png".
std::string still_name(MapId map, bool classic);

// Each pixel the mean of a 2 x 2 block (an odd last row or column dropped).
render::Pixels half_size(const render::Pixels& pixels);

struct Difference {
  double mean = 0.0;          // mean absolute difference of R, G, B, in [0, 1]
  double share_off = 0.0;     // share of pixels with a channel off by more than `far`
  bool same_size = false;
};
inline constexpr int far_off = 8;  // of 255
Difference compare(const render::Pixels& a, const render::Pixels& b);

// A PNG as RGBA pixels; nothing when the file is missing or does not decode.
std::optional<render::Pixels> read_png(const std::filesystem::path& path);

}  // namespace map_look
