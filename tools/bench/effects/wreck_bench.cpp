// The drone wrecks. Targets: wreck::tumble over 2,000 pieces (half in flight against the busiest arena,
// half lying still) within 0.1 ms a frame; a drone skin's wreck kit cut from its parsed model within
// 5 ms, once a run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>

#include "client/wreck/kit.h"
#include "client/wreck/scatter.h"
#include "engine/ecs/app.h"
#include "game/maps/assembly.h"

extern "C" const std::uint8_t vantor_embedded_drone_razor[], vantor_embedded_drone_razor_end[];

namespace {

constexpr int PIECES = 2000;
constexpr int FRAMES_BEFORE_RESET = 60;  // the flying half is thrown again before it lands for good

void throw_pieces(ecs::World& w) {
  int i = 0;
  w.query<wreck::Piece, math::Transform>().each([&](ecs::Mut<wreck::Piece> p, ecs::Mut<math::Transform> at) {
    const bool flying = i % 2 == 0;
    at->translation = glm::vec3(static_cast<float>(i % 40) - 20.0f, flying ? 3.0f : 0.05f, static_cast<float>(i / 40) - 25.0f);
    p->velocity = flying ? glm::vec3(1.5f, 2.0f, -1.0f) : glm::vec3(0.0f);
    p->spin = glm::vec3(3.0f, 5.0f, 1.0f);
    p->resting = !flying;
    p->age = 1.0f;
    ++i;
  });
}

void tumble_two_thousand_pieces(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(view::ViewState{});
  app.insert_resource(maps::build_arena(MapId::Switchyard));
  app.add_systems(ecs::Update, wreck::tumble);
  ecs::World& w = app.world();
  for (int i = 0; i < PIECES; ++i) {
    wreck::Piece p;
    p.rest = 0.05f;
    w.spawn(std::move(p), math::Transform{});
  }
  throw_pieces(w);
  app.update();
  int frames = 0;
  for (auto _ : state) {
    app.update();
    if (++frames % FRAMES_BEFORE_RESET == 0) {
      state.PauseTiming();
      throw_pieces(w);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(tumble_two_thousand_pieces)->Unit(benchmark::kMicrosecond);

void razor_wreck_kit(benchmark::State& state) {
  const gltf::Parsed parsed = gltf::parse(std::span<const std::uint8_t>(vantor_embedded_drone_razor, vantor_embedded_drone_razor_end));
  if (!parsed.scene) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    engine::Assets assets;
    gltf::SceneAssets shared;
    const auto held = gltf::hold_scene_assets(assets, *parsed.scene, shared);
    state.ResumeTiming();
    benchmark::DoNotOptimize(wreck::build_kit(wreck::Model{*parsed.scene, shared}, assets));
  }
}
BENCHMARK(razor_wreck_kit)->Unit(benchmark::kMillisecond);

}  // namespace
