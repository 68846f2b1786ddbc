#include <gtest/gtest.h>

#include "client/effects/effects.h"
#include "client/play/camera.h"
#include "client/play/setup.h"
#include "client/rifle/parts.h"

namespace {

// The client's set-up run headless: one view model tree under the gun camera, which the presentation
// shows while the local fighter is alive and unscoped.
TEST(ViewModelSetUp, OneTreeUnderTheGunCameraShownByThePresentation) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.insert_resource(Settings{});
  app.insert_resource(servers::ServerList{});
  app.insert_resource(ecs::Time{});
  app.init_resource<Controls>();
  app.init_resource<ViewState>();
  app.init_resource<simulation::Simulation>();
  app.init_resource<world::Arena>();
  app.init_resource<Feedback>();
  app.init_resource<effects::EffectAssets>();
  app.add_systems(ecs::Startup, play::setup);
  app.add_systems(ecs::Update, play::presentation);
  app.world().resource_mut<Settings>()->practice = true;
  app.update();

  ecs::World& w = app.world();
  std::vector<ecs::Entity> roots;
  w.query<ecs::Entity, const rifle::RifleModel>().each([&](ecs::Entity e, const rifle::RifleModel&) { roots.push_back(e); });
  ASSERT_EQ(roots.size(), 1u);
  const ecs::Entity parent = w.get<ecs::Parent>(roots[0])->entity;
  EXPECT_TRUE(w.has<GunCamera>(parent));
  EXPECT_EQ(w.query<const rifle::ViewArms>().count(), 1u);
  EXPECT_EQ(w.query<const rifle::ViewGloves>().count(), 1u);
  EXPECT_EQ(w.query<const rifle::HandPart>().count(), 2u);

  simulation::Simulation& sim = *w.resource_mut<simulation::Simulation>();
  sim.fighters[0].health = 100;
  sim.fighters[0].scope = 0;
  app.update();
  EXPECT_EQ(*w.get<engine::Visibility>(roots[0]), engine::Visibility::Inherited);
  w.resource_mut<simulation::Simulation>()->fighters[0].scope = 1;
  app.update();
  EXPECT_EQ(*w.get<engine::Visibility>(roots[0]), engine::Visibility::Hidden);
  // Scoped before the first-person pieces are warm: drawn, held out of sight.
  auto shared = std::make_shared<view_gpu::ViewGpuShared>();
  shared->renderer = true;
  w.insert_resource(view_gpu::ViewGpu{shared});
  w.insert_resource(rifle::OutOfSight{});
  app.update();
  EXPECT_EQ(*w.get<engine::Visibility>(roots[0]), engine::Visibility::Inherited);
  EXPECT_TRUE(w.resource<rifle::OutOfSight>().parked);
  for (view_gpu::SharedSlot& slot : shared->slots) slot.state.ready = true;
  app.update();
  EXPECT_EQ(*w.get<engine::Visibility>(roots[0]), engine::Visibility::Hidden);
  EXPECT_FALSE(w.resource<rifle::OutOfSight>().parked);
}

// Unseen (scoped, dead, in a menu) the view model is hidden once its pieces are warm; before that it is
// drawn out of sight so that they warm up before the first frame that shows them.
TEST(ViewModelLook, DrawnOutOfSightWhileThePiecesWarm) {
  struct Case {
    bool seen, warm;
    engine::Visibility visibility;
    bool out_of_sight;
  } cases[] = {
      {true, true, engine::Visibility::Inherited, false},
      {true, false, engine::Visibility::Inherited, false},
      {false, true, engine::Visibility::Hidden, false},
      {false, false, engine::Visibility::Inherited, true},
  };
  for (const Case& c : cases) {
    const play::ViewModelLook look = play::view_model_look(c.seen, c.warm);
    EXPECT_EQ(look.visibility, c.visibility) << c.seen << c.warm;
    EXPECT_EQ(look.out_of_sight, c.out_of_sight) << c.seen << c.warm;
  }
}

}  // namespace
