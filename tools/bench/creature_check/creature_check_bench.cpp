// The creature check and the hunt preview on the forest: their one-time searches (the creature check's
// view in its first frame, the preview's spots at start-up) and a steady frame of each run's systems
// besides its stills, which stays within 0.2 ms.

#include <benchmark/benchmark.h>

#include "client/creature_check/check.h"
#include "client/hunt_preview/preview.h"
#include "engine/animation/animation.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"

namespace {

const world::Arena& forest() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

void spawn_cameras(ecs::World& world) {
  render::Camera camera;
  camera.projection = render::Perspective{};
  world.spawn(view::WorldCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
  world.spawn(view::GunCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
}

void CreatureViewSearch(benchmark::State& state) {
  const world::Arena& arena = forest();
  for (auto _ : state) benchmark::DoNotOptimize(creature_check::search_view(arena));
}
BENCHMARK(CreatureViewSearch)->Unit(benchmark::kMillisecond);

void HuntPreviewSpots(benchmark::State& state) {
  const world::Arena& arena = forest();
  const glm::vec3 pad = maps::forest_start_point();
  for (auto _ : state) benchmark::DoNotOptimize(hunt_preview::find_spots(arena, pad));
}
BENCHMARK(HuntPreviewSpots)->Unit(benchmark::kMillisecond);

// A frame with a pose on show between its stills: the monsters written, the cameras held.
void CreatureCheckFrame(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(forest());
  app.insert_resource(actors::creature::Creatures{});
  app.insert_resource(view::ViewState{});
  app.insert_resource(engine::Screenshots{});
  creature_check::CreatureCheck check;
  check.dir = "unused";
  check.poses = std::get<std::vector<creature_check::CreaturePose>>(creature_check::read_poses(
      simulation::monster::contract_text(MonsterKind::Strider), simulation::monster::contract_text(MonsterKind::Matriarch)));
  check.view = creature_check::search_view(forest()).view;
  check.posed_from = 1;
  app.insert_resource(std::move(check));
  ecs::World& world = app.world();
  spawn_cameras(world);
  for (const MonsterKind kind : {MonsterKind::Strider, MonsterKind::Matriarch}) {
    const ecs::Entity player = world.spawn(animation::AnimationPlayer{});
    world.spawn(actors::creature::CreatureVisual{player, static_cast<std::uint8_t>(kind), kind, true});
  }
  app.add_systems(ecs::Update, creature_check::stage);
  app.add_systems(ecs::PostUpdate, creature_check::capture);
  // Frame 32: the first pose's second frame (its still comes in frame 34).
  const auto to_frame_31 = [&] { world.resource_mut<creature_check::CreatureCheck>()->frame = 31; };
  to_frame_31();
  app.update();
  for (auto _ : state) {
    to_frame_31();
    app.update();
  }
}
BENCHMARK(CreatureCheckFrame)->Unit(benchmark::kMicrosecond);

// A shooting frame between stills: the camera on the pad, the rifle layer off, the HUD hidden.
void HuntPreviewFrame(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(Feedback{});
  app.insert_resource(view::ViewState{});
  app.insert_resource(Controls{});
  app.insert_resource(engine::Screenshots{});
  hunt_preview::HuntPreview preview;
  preview.dir = "unused";
  const hunt_preview::Spots spots = hunt_preview::find_spots(forest(), maps::forest_start_point());
  preview.preset = hunt_preview::preset_for(spots);
  preview.camera_ground = spots.camera_ground;
  preview.pad = maps::forest_start_point();
  preview.strider_at = spots.strider;
  preview.matriarch_at = spots.matriarch;
  preview.started = true;
  app.insert_resource(std::move(preview));
  ecs::World& world = app.world();
  spawn_cameras(world);
  world.spawn(ui::HudRoot{}, ui_layout::Visible{});
  app.add_systems(ecs::Update, hunt_preview::stage);
  app.add_systems(ecs::PostUpdate, hunt_preview::capture);
  // Frame 31: the pad's shot, two frames before its still.
  const auto to_frame_30 = [&] { world.resource_mut<hunt_preview::HuntPreview>()->frame = 30; };
  to_frame_30();
  app.update();
  for (auto _ : state) {
    to_frame_30();
    app.update();
  }
}
BENCHMARK(HuntPreviewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
