#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec4.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/image.h"

namespace splash {

// The coin animation: a greyscale atlas of 12 x 13 cells of 288 x 288 pixels, of which the first 145
// (row by row) are the frames, shown 24 a second.
struct AtlasLayout {
  std::uint32_t cell = 288;
  std::uint32_t columns = 12;
  std::uint32_t rows = 13;
};
inline constexpr AtlasLayout COIN_ATLAS{};
inline constexpr std::uint32_t COIN_FRAMES = 145;
inline constexpr float COIN_FRAMES_PER_SECOND = 24.0f;

// Texture coordinates (min u, min v, max u, max v) of one cell.
glm::vec4 cell_uv(const AtlasLayout& layout, std::uint32_t index);
// The coin frames drawn into the atlas image (8-bit greyscale).
render::Image draw_coin_atlas();
// Cell shown `shown` seconds after the cover began counting.
std::uint32_t coin_cell(float shown);

// The number of shader programs the renderer still waits for, shared by the main and render worlds.
struct PipelineWatch {
  std::shared_ptr<std::atomic<std::size_t>> waiting;
};

// On the cover's root entity. Times are real-time seconds.
struct Splash {
  std::optional<float> shown_since;
  std::optional<float> ready_since;
  std::optional<float> fading_since;
  std::uint32_t frames = 0;
  std::uint32_t ready_frames = 0;
};
// On the coin image, with the atlas cell it shows.
struct SplashCoin {
  render::Handle<render::Image> atlas;
  std::uint32_t index = 0;
};
// A window the desktop was asked to hide until the third frame (only where the desktop can).
struct Cloaked {
  void* handle = nullptr;
};

// Registers the cover's systems; `cloak` hides the window from start-up until the third update.
struct SplashPlugin : ecs::Plugin {
  bool cloak = false;
  explicit SplashPlugin(bool cloak_window = false) : cloak(cloak_window) {}
  void build(ecs::App& app) override;
};

// Spawns the cover: the black root in front of the interface and the coin in its middle.
void load_coin_atlas(ecs::Commands& commands, engine::Assets& assets);

// Systems.
void cloak_window(ecs::Commands commands, ecs::OptRes<engine::PrimaryWindow> window);
void reveal_window(ecs::Commands commands, ecs::OptRes<Cloaked> cloaked, ecs::OptResMut<engine::PrimaryWindow> window,
                   ecs::Local<std::uint32_t> runs);
void run_splash(ecs::Commands commands, ecs::Res<ecs::RealTime> clock, ecs::Res<PipelineWatch> watch,
                ecs::Query<ecs::Entity, Splash, engine::ScreenSprite> cover,
                ecs::Query<SplashCoin, engine::ScreenSprite> coin);
// Places the cover over the whole window and the coin in its middle, 26% of the window's height.
void layout_cover(ecs::OptRes<engine::PrimaryWindow> window, ecs::Query<engine::ScreenSprite, ecs::With<Splash>> cover,
                  ecs::Query<engine::ScreenSprite, ecs::With<SplashCoin>> coin);
// Render world, clean-up set: stores the renderer's count of programs still compiling.
void count_waiting_pipelines(ecs::OptRes<engine::RenderDevice> device, ecs::Res<PipelineWatch> watch);

// The cover's decision for one run, apart from the world: what run_splash does to a Splash record at
// real time `now` with the load complete or not. Returns the alpha to show, or none for "despawn".
struct CoverStep {
  std::optional<float> alpha;  // none: the cover is gone
  std::optional<std::uint32_t> coin_cell;
};
CoverStep step_cover(Splash& splash, float now, bool load_complete);

}  // namespace splash
