// The held weapons' frame: rifle::animate, rifle::stow and the held and thrown knives' systems over the
// view model's own tree and one parked model, the local fighter walking, turning and working the bolt.
// Target: within 30 us a frame.
#include <benchmark/benchmark.h>

#include "client/knife/held.h"
#include "client/knife/thrown.h"
#include "client/rifle/animate.h"
#include "client/rifle/spawn.h"
#include "client/rifle/stow.h"
#include "client/rifle_models/presented_model.h"
#include "engine/ecs/app.h"

namespace {

void held_weapons_frame(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(engine::Assets{});
  // Each update advances the app's clock by the same fixed step, however long the frame really
  // took, so the animation does not depend on the machine's speed.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(HeldMotion{});
  app.insert_resource(rifle::ViewArmJoints{});
  app.insert_resource(rifle::ViewGloveRig{});
  app.insert_resource(rifle_models::ModelPose{});
  app.insert_resource(rifle_models::ActiveModel{});
  // Spawned ahead of the startup system, which captures the entity to hang the view model and the
  // held knife on it.
  const ecs::Entity camera = app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
  app.add_systems(ecs::Startup, [camera](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    const ecs::Entity root = rifle::spawn_view_model(commands, *assets, camera);
    const ecs::Entity model = commands
                                  .spawn(rifle_models::ModelScene{}, math::Transform{}, ecs::GlobalTransform{},
                                         view_gpu::Parking{rifle_models::MODEL_PLACE, view_gpu::ViewSlot::Rifle},
                                         engine::Visibility::Inherited)
                                  .set_parent(root)
                                  .id();
    // Replaces the default inserted above, since the model entity exists only once this system has
    // spawned it.
    commands.insert_resource(rifle_models::ActiveModel{model, static_cast<std::uint8_t>(RifleId::Shadow50)});
    knife::build_assets(commands, *assets);
    knife::spawn_held_knife(commands, *assets, camera);
  });
  // Chained, so the five systems run one after another in this order and the timing shows their
  // sum, with no overlap between them.
  app.add_systems(ecs::Update, ecs::systems(rifle::animate, rifle::stow, knife::animate_held, knife::sync_held_scene, knife::animate).chain());
  // Runs the startup system and a first frame outside the timing.
  app.update();
  float t = 0.0f;
  for (auto _ : state) {
    simulation::Fighter& f = app.world().resource_mut<simulation::Simulation>().bypass().fighters[0];
    t += 1.0f / 60.0f;
    f.velocity = glm::vec3(3.0f, 0.0f, -2.0f);
    // The loop moves the fighter by hand, as no system stepping the match is added to this app.
    f.feet += f.velocity * (1.0f / 60.0f);
    f.yaw += 0.01f;
    // Counts down to exactly 0, rests there for one frame, then starts again. From 1.455 that
    // takes 88 steps of 1/60, so a cycle is 89 frames and a long run averages over the whole bolt
    // motion.
    f.bolt_timer = f.bolt_timer > 0.0f ? std::max(f.bolt_timer - 1.0f / 60.0f, 0.0f) : 1.455f;
    app.update();
  }
}
BENCHMARK(held_weapons_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
