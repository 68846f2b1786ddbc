#pragma once

// Stills of the layout maps' scenes, drawn in-process: the map's scene under the game's sun from a
// camera (lantern_wilds in the game's own frame), read back, halved and compared with a reference picture. tools/map_stills writes them;
// tests/client/map_look compares them with the references it keeps.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/maps/catalogue.h"
#include "client/forest_look/look.h"
#include "client/preferences/stored.h"
#include "engine/ecs/ecs.h"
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

// The renderer readied for the forest's stills as the game readies its own: the tonemapping volume set
// and the forest detail material registered. Nothing when the volume does not load.
struct ForestShaders {
  maps::forest_look::ForestDetailShader detail;
};
std::optional<ForestShaders> prepare_forest(render::Renderer& renderer);

// The stills' own cameras near den 0, which no view comes close to: beside one of its birds as the flock
// poses it at the still's time, a few metres off, and over the ring pebbles that stand out of its floor
// where most of them lie together, near enough to make them out.
enum class ForestCloseUp : std::uint8_t { None, DenBird, DenFloor };
inline constexpr std::uint64_t CLOSE_UP_DEN = 0;
inline constexpr std::uint32_t CLOSE_UP_BIRD = 0;

// One still of lantern_wilds: a view, or a close-up in place of it, under a shadow setting (anti-aliasing
// LOW: a single frame has no temporal history).
struct ForestStill {
  std::size_t view = 0;  // into maps::forest::forest_views; unused by a close-up
  Shadows shadows = Shadows::Low;
  ForestCloseUp close_up = ForestCloseUp::None;
};
// Every view at LOW, then the start at HIGH (its ground fog volume drawn), then the close-ups at LOW.
std::span<const ForestStill> forest_stills();

// Where a still's world camera stands and its vertical field (radians).
struct StillCamera {
  math::Transform eye;
  float fov = 1.0f;
};
StillCamera forest_still_camera(const ForestStill& still);

// The (x, z) of the close-up den's ring pebbles whose tops stand out of its floor's lifted skin.
std::vector<glm::vec2> standing_pebbles();

// lantern_wilds staged in the game's own frame at the still's time: the scene, the game's world and
// weapon cameras at the view, its sun, and one run of the look systems the game runs on the forest (the
// night city's and then the forest's light and fog, the forest's camera look, the detail dressing, the
// lanterns' breathing, the motes' drift, the flock, the single tonemapping), the hierarchies placed. The
// systems are kept with the world: their state holds the sky cubes and the detail materials.
struct ForestStage {
  ecs::World world;
  std::vector<ecs::System> systems;
};
std::unique_ptr<ForestStage> stage_forest(const ForestShaders& shaders, const ForestStill& still);

// The staged forest drawn, with the renderer's filters of the setting (they stay set).
// `models_dressed`: every forest surface has its detail material.
Still forest_still(render::Renderer& renderer, const ForestShaders& shaders, const ForestStill& still,
                   glm::uvec2 size = still_size);
// "lantern_wilds-<view>.png" at LOW, "lantern_wilds-<view>-high.png" at HIGH; a close-up
// "lantern_wilds-den0-bird.png" or "lantern_wilds-den0-floor.png".
std::string forest_still_name(const ForestStill& still);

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
