// The steady shot effects of a frame. Targets: spawn_shot_effects (a surface impact with its spawns
// applied) on the kit map with the most box surfaces within 0.1 ms; effects::animate over 2,000 pieces
// within 0.1 ms a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/effects/effects.h"
#include "engine/ecs/app.h"
#include "engine/ecs/command_queue.h"
#include "game/maps/assembly.h"
#include "game/maps/layout.h"

namespace {

constexpr int PIECES = 2000;
constexpr int MARKS = 200;  // of them: marks lying on the walls, the rest flying

// The layout map with the most boxes, with each box's placement of the unit cube and its floor.
struct BusiestMap {
  MapId map = MapId::Switchyard;
  std::vector<glm::mat4> boxes;
};

BusiestMap busiest_map() {
  BusiestMap best;
  for (std::size_t i = 1; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (map == MapId::LanternWilds) continue;
    const maps::layout::Layout layout = maps::layout::build(map);
    if (layout.pieces.size() + 1 <= best.boxes.size()) continue;
    best.map = map;
    best.boxes.clear();
    for (const maps::layout::LayoutPiece& p : layout.pieces)
      best.boxes.push_back(math::to_matrix(math::Transform{p.centre, glm::quat(1, 0, 0, 0), p.size}));
    const glm::vec2 h = layout.half_extents;
    best.boxes.push_back(math::to_matrix(math::Transform{{0, -0.2f, 0}, glm::quat(1, 0, 0, 0), {2 * h.x, 0.4f, 2 * h.y}}));
  }
  return best;
}

void shot_effects_on_busiest_map(benchmark::State& state) {
  const BusiestMap busy = busiest_map();
  const world::Arena arena = maps::build_arena(busy.map);
  engine::Assets assets;
  const effects::EffectAssets a = effects::make_assets(assets.meshes, assets.materials);
  // From side A's first start towards the middle, to the first thing hit.
  const glm::vec3 eye = (arena.starts[0].empty() ? arena.side_spawns[0] : arena.starts[0][0]) + glm::vec3(0, 1.6256f, 0);
  const glm::vec3 dir = glm::normalize(glm::vec3(-eye.x, 0.0f, -eye.z) + glm::vec3(0.0f, -0.05f, 0.0f));
  const float reach = arena.ray_cast(eye, dir, 149.0f, true).value_or(60.0f);
  effects::ShotEffect shot{eye, eye + dir * reach, false, false, 41, true, static_cast<std::uint8_t>(busy.map), eye};
  ecs::World world;
  for (auto _ : state) {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    ++shot.seed;
    benchmark::DoNotOptimize(effects::spawn_shot_effects(commands, a, arena, busy.boxes, shot));
    queue.apply(world);
    state.PauseTiming();
    std::vector<ecs::Entity> spawned;
    world.query<ecs::Entity, const engine::Mesh3d>().each([&](ecs::Entity e, const engine::Mesh3d&) { spawned.push_back(e); });
    for (const ecs::Entity e : spawned) world.despawn(e);
    state.ResumeTiming();
  }
  state.counters["box_surfaces"] = static_cast<double>(busy.boxes.size());
}
BENCHMARK(shot_effects_on_busiest_map)->Unit(benchmark::kMicrosecond);

void animate_two_thousand_pieces(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(view::ViewState{});
  app.add_systems(ecs::Update, effects::animate);
  ecs::World& w = app.world();
  for (int i = 0; i < PIECES; ++i) {
    const math::Transform at{{static_cast<float>(i % 40), 1.0f, static_cast<float>(i / 40)}, glm::quat(1, 0, 0, 0), glm::vec3(0.02f)};
    if (i < MARKS) {
      w.spawn(effects::Mark{1e9f}, at);
    } else {
      w.spawn(effects::Particle{{0.5f, 2.0f, -0.3f}, {0.0f, 9.0f, 0.0f}, 1e9f, 1e9f}, at);
    }
  }
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(animate_two_thousand_pieces)->Unit(benchmark::kMicrosecond);

}  // namespace
