// The staging of two check runs in one frame, stills aside: the animation check's direct (a walk frame
// and a third-person camera on a figure of twenty parts) and capture on a frame without a still, and the
// knife check's direct while it places the rival. Target: each within 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include "client/actors/actor.h"
#include "client/anim_check/run.h"
#include "client/knife_check/run.h"
#include "client/knife_check/script.h"
#include "client/play/records.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace {

constexpr int PARTS = 20;
constexpr std::uint32_t WALK_FRAME = 300;    // frame 60 of the walk
constexpr std::uint32_t RIVAL_FRAME = 370;   // script time 250: the rival placed, no input

void client_world(ecs::World& world) {
  world.insert_resource(simulation::Simulation{});
  world.insert_resource(world::Arena{});
  world.insert_resource(Settings{});
  world.insert_resource(ViewState{});
  world.insert_resource(Controls{});
  world.insert_resource(engine::Screenshots{});
  world.insert_resource(engine::Assets{});
  world.insert_resource(ecs::Events<ecs::AppExit>{});
  world.spawn(view::WorldCamera{}, engine::Camera{}, math::Transform{});
  world.spawn(view::GunCamera{}, engine::Camera{}, math::Transform{});
  const ecs::Entity figure = world.spawn(actors::Actor{1}, math::Transform{}, ecs::GlobalTransform{});
  for (int i = 0; i < PARTS; ++i) {
    const ecs::Entity part = world.spawn(math::Transform{}, ecs::GlobalTransform{});
    world.set_parent(part, figure);
  }
}

void anim_check_frame(benchmark::State& state) {
  ecs::World world;
  client_world(world);
  anim_check::AnimCheck check;
  check.dir = "unused";
  world.insert_resource(std::move(check));
  for (auto _ : state) {
    world.resource_mut<anim_check::AnimCheck>()->clock = WALK_FRAME;
    anim_check::direct(world);
    anim_check::capture(world);
  }
}
BENCHMARK(anim_check_frame)->Unit(benchmark::kMicrosecond);

void knife_check_frame(benchmark::State& state) {
  ecs::World world;
  client_world(world);
  world.insert_resource(knife_check::KnifeCheck{});
  for (auto _ : state) {
    world.resource_mut<knife_check::KnifeCheck>()->frame = RIVAL_FRAME - 1;
    knife_check::direct(world);
  }
}
BENCHMARK(knife_check_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

