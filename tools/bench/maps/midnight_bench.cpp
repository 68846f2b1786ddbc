// The night city's build: every mesh, material, batch and spawn of midnight::build, with the backdrop
// and sign pictures and the generated textures made beforehand (they are made once a run). The eight
// panel maps are decoded at every build: BM_PanelMaps is that share, and the build without it targets
// 50 ms. Its motion: one run of midnight::animate over the built city's hologram and eight cars, ten
// hours into the game. Target: 5 us.
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/level_surfaces/textures.h"
#include "client/midnight/animate.h"
#include "client/midnight/build.h"
#include "client/midnight/city_signs.h"
#include "client/midnight/panels.h"
#include "client/midnight/sky.h"
#include "engine/engine/engine.h"

namespace {

void BM_MidnightBuild(benchmark::State& state) {
  midnight::decode_backdrop_pictures();
  city_signs::decode_picture();
  level_surfaces::make_noise_fields();
  for (auto _ : state) {
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    midnight::build(commands, assets);
    queue.apply(app.world());
    benchmark::DoNotOptimize(app.world().entity_count());
  }
  state.SetLabel("courtyard, panel maps decoded");
}

// The panel maps decoded on their eight threads, added to the stores and made into three materials.
void BM_PanelMaps(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets assets;
    benchmark::DoNotOptimize(midnight::panels::load(assets.materials, assets.images));
  }
}

BENCHMARK(BM_MidnightBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelMaps)->Unit(benchmark::kMillisecond);

void BM_MidnightAnimate(benchmark::State& state) {
  ecs::World world;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  midnight::build(commands, assets);
  queue.apply(world);
  ecs::Time time;
  time.elapsed = std::chrono::hours(10);
  world.insert_resource(time);
  world.insert_resource(ViewState{.menu_open = true});
  ecs::System animate = ecs::make_system(midnight::animate);
  for (auto _ : state) {
    ecs::run_system(animate, world);
    world.resource_mut<ecs::Time>()->elapsed += std::chrono::microseconds(6944);
  }
  state.SetLabel("hologram and 8 cars");
}

BENCHMARK(BM_MidnightAnimate)->Unit(benchmark::kMicrosecond);

}  // namespace
