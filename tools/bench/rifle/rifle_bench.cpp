// The held weapons' frame: rifle::animate, rifle::stow and the held and thrown knives' systems over a
// first-person tree of the view model's size (root, bolt, both hands with 15 digit segments each, two
// sets of five arm pieces, five magazine pieces, the procedural rifle's pieces, one parked model), the
// local fighter walking, turning and working the bolt. Target: within 30 us a frame.
#include <benchmark/benchmark.h>

#include "client/knife/held.h"
#include "client/knife/thrown.h"
#include "client/rifle/animate.h"
#include "client/rifle/stow.h"
#include "engine/ecs/app.h"

namespace {

constexpr int DIGIT_SEGMENTS = 15;  // per hand
constexpr int MAGAZINE_PIECES = 5;
constexpr int CLASSIC_PIECES = 22;

template <class... C>
ecs::Entity child(ecs::World& w, ecs::Entity parent, C... c) {
  const ecs::Entity e = w.spawn(math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited, std::move(c)...);
  w.set_parent(e, parent);
  return e;
}

void spawn_tree(ecs::World& w, ecs::Entity camera) {
  const ecs::Entity root = child(w, camera, rifle::RifleModel{});
  child(w, root, rifle::BoltPart{});
  for (const bool off : {false, true}) {
    const ecs::Entity hand = child(w, root, rifle::HandPart{off});
    for (int i = 0; i < DIGIT_SEGMENTS; ++i) {
      rifle::GloveDigit d;
      d.digit = static_cast<std::uint8_t>(i % 5);
      d.tip = i >= 5;
      d.trigger_hand = !off;
      d.pivot = 0.01f;
      child(w, hand, d);
    }
    child(w, root, rifle::UpperArmPart{off});
    child(w, root, rifle::SleevePart{off});
    child(w, root, rifle::CuffPart{off});
    child(w, root, rifle::ElbowPart{off});
    child(w, root, rifle::ShoulderPart{off});
  }
  for (int i = 0; i < MAGAZINE_PIECES; ++i) child(w, root, rifle::ClassicPart{}, rifle::MagazinePart{});
  for (int i = 0; i < CLASSIC_PIECES; ++i) child(w, root, rifle::ClassicPart{});
  const ecs::Entity model = child(w, root, rifle_models::ModelScene{}, view_gpu::Parking{rifle_models::MODEL_PLACE, view_gpu::ViewSlot::Rifle});
  w.resource_mut<rifle_models::ActiveModel>()->model = model;
}

void held_weapons_frame(benchmark::State& state) {
  ecs::App app;
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(engine::Assets{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(HeldMotion{});
  app.insert_resource(rifle::ViewArmJoints{});
  app.insert_resource(rifle::ViewGloveRig{});
  app.insert_resource(rifle_models::ModelPose{});
  app.insert_resource(rifle_models::ActiveModel{});
  const ecs::Entity camera = app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
  spawn_tree(app.world(), camera);
  app.add_systems(ecs::Startup, [camera](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
    knife::build_assets(commands, *assets);
    knife::spawn_held_knife(commands, *assets, camera);
  });
  app.add_systems(ecs::Update, ecs::systems(rifle::animate, rifle::stow, knife::animate_held, knife::sync_held_scene, knife::animate).chain());
  app.update();
  float t = 0.0f;
  for (auto _ : state) {
    simulation::Fighter& f = app.world().resource_mut<simulation::Simulation>().bypass().fighters[0];
    t += 1.0f / 60.0f;
    f.velocity = glm::vec3(3.0f, 0.0f, -2.0f);
    f.feet += f.velocity * (1.0f / 60.0f);
    f.yaw += 0.01f;
    f.bolt_timer = f.bolt_timer > 0.0f ? std::max(f.bolt_timer - 1.0f / 60.0f, 0.0f) : 1.455f;
    app.update();
  }
}
BENCHMARK(held_weapons_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
