#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "client/body/mips.h"
#include "client/rifle/animate.h"
#include "client/rifle_models/presented_model.h"
#include "client/rifle/spawn.h"
#include "client/rifle/stow.h"
#include "client/rifle_look/finishes.h"
#include "engine/gltf/gltf.h"

namespace rifle {
namespace {

// Whether the model pose was marked changed by the frame's motion.
struct PoseChanges {
  int frames_changed = 0;
};
void note_pose_change(ecs::Res<rifle_models::ModelPose> pose, ecs::ResMut<PoseChanges> changes) {
  if (pose.is_changed()) ++changes->frames_changed;
}

// A small rifle tree under a camera: the root, the bolt node, both hands, an arm piece per arm, one
// magazine piece, one procedural rifle piece and one digit; the held rifle's systems over it.
struct RifleStage {
  ecs::App app;
  ecs::Entity camera, root, bolt, trigger_hand, off_hand, trigger_sleeve, off_upper, magazine, classic, digit;
  static constexpr glm::vec3 MAGAZINE_REST{0.0f, -0.02f, -0.09f};

  RifleStage() {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.insert_resource(simulation::Simulation{});
    app.insert_resource(ViewState{});
    app.insert_resource(HeldMotion{});
    app.insert_resource(ViewArmJoints{});
    app.insert_resource(ViewGloveRig{});
    app.insert_resource(rifle_models::ModelPose{});
    app.insert_resource(rifle_models::ActiveModel{});
    app.insert_resource(PoseChanges{});
    ecs::World& w = app.world();
    camera = w.spawn(math::Transform{}, ecs::GlobalTransform{});
    root = child(camera, RifleModel{});
    bolt = child(root, BoltPart{});
    trigger_hand = child(root, HandPart{false});
    off_hand = child(root, HandPart{true});
    trigger_sleeve = child(root, SleevePart{false});
    off_upper = child(root, UpperArmPart{true});
    magazine = child(root, ClassicPart{}, MagazinePart{MAGAZINE_REST});
    w.get_mut<math::Transform>(magazine)->translation = MAGAZINE_REST;
    classic = child(root, ClassicPart{});
    GloveDigit d;
    d.rest = math::Transform{glm::vec3(0.01f, 0.02f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    d.pivot = 0.01f;
    d.digit = 2;
    d.trigger_hand = true;
    digit = child(trigger_hand, d);
    app.add_systems(ecs::Update, ecs::systems(animate, note_pose_change, stow).chain());
    fighter().grounded = true;
  }
  template <class... C>
  ecs::Entity child(ecs::Entity parent, C... c) {
    const ecs::Entity e = app.world().spawn(math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited, std::move(c)...);
    app.world().set_parent(e, parent);
    return e;
  }
  simulation::Fighter& fighter() { return app.world().resource_mut<simulation::Simulation>()->fighters[0]; }
  const math::Transform& at(ecs::Entity e) { return *app.world().get<math::Transform>(e); }
  engine::Visibility visibility(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
  template <class T>
  const T& res() { return app.world().resource<T>(); }
};

TEST(RifleWorld, AnIdleRifleRestsAtTheHipAndLeavesItsModelPoseUnmarked) {
  RifleStage stage;
  stage.app.update();
  stage.app.update();
  const int marked = stage.res<PoseChanges>().frames_changed;
  for (int i = 0; i < 30; ++i) stage.app.update();
  EXPECT_EQ(stage.res<PoseChanges>().frames_changed, marked);
  EXPECT_NEAR(glm::distance(stage.at(stage.root).translation, hip_pose().translation), 0.0f, 2e-3f);
  EXPECT_EQ(stage.at(stage.bolt).translation, glm::vec3(0.0f));
  EXPECT_EQ(stage.res<rifle_models::ModelPose>(), rifle_models::ModelPose{});
  EXPECT_LT(glm::length(stage.res<HeldMotion>().transform.translation), 5e-3f);
  // The hands, the arm pieces, the joints and the digit are placed.
  EXPECT_EQ(stage.at(stage.off_hand).translation, FORE_HAND);
  EXPECT_FLOAT_EQ(stage.at(stage.trigger_hand).scale.x, 0.72f);
  EXPECT_FLOAT_EQ(stage.at(stage.off_upper).scale.x, 0.162f);
  EXPECT_FLOAT_EQ(stage.at(stage.trigger_sleeve).scale.x, 0.145f);
  EXPECT_NE(stage.res<ViewArmJoints>(), ViewArmJoints{});
  EXPECT_NEAR(glm::distance(stage.at(stage.digit).translation, glm::vec3(0.01f, 0.02f, 0.0f)), 0.0f, 1e-6f);
  EXPECT_EQ(stage.at(stage.magazine).translation, RifleStage::MAGAZINE_REST);
}

TEST(RifleWorld, TheBoltCycleTurnsTheBoltAndTheReloadCarriesTheMagazine) {
  RifleStage stage;
  stage.fighter().bolt_timer = 1.455f - 0.6f;
  stage.app.update();
  const rifle_models::ModelPose bolt = stage.res<rifle_models::ModelPose>();
  EXPECT_FLOAT_EQ(bolt.bolt_angle, 1.05f);
  EXPECT_FLOAT_EQ(bolt.bolt_travel, 0.075f);
  EXPECT_NEAR(glm::distance(apply(stage.at(stage.bolt), BOLT_PIVOT), BOLT_PIVOT + glm::vec3(0, 0, 0.075f)), 0.0f, 1e-6f);
  EXPECT_NEAR(std::abs(stage.at(stage.bolt).rotation.z), std::sin(1.05f / 2), 1e-6f);

  RifleStage reload;
  reload.fighter().reload_timer = 3.7f - 1.2f;  // the off hand at the pouch with the magazine
  reload.app.update();
  const glm::vec3 offset = reload.res<rifle_models::ModelPose>().magazine_offset;
  EXPECT_NEAR(glm::distance(offset, glm::vec3(-0.28f, -0.38f - 0.026f, 0.16f + 0.056f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(reload.at(reload.magazine).translation, RifleStage::MAGAZINE_REST + offset), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(reload.at(reload.off_hand).translation, glm::vec3(-0.28f, -0.38f, 0.16f)), 0.0f, 1e-5f);
}

TEST(RifleWorld, WithoutItsRecordsTheMotionStandsStill) {
  RifleStage stage;
  stage.app.world().remove_resource<ViewGloveRig>();
  stage.fighter().bolt_timer = 1.0f;
  stage.app.update();
  EXPECT_EQ(stage.at(stage.root), math::Transform{});
  EXPECT_EQ(stage.at(stage.bolt), math::Transform{});
}

TEST(RifleWorld, TheKnifeStowsTheOffHandAndTheModelOnceDrawn) {
  RifleStage stage;
  const ecs::Entity model = stage.child(stage.root, rifle_models::ModelScene{});
  stage.app.world().resource_mut<rifle_models::ActiveModel>()->model = model;
  stage.app.update();
  EXPECT_EQ(stage.visibility(stage.off_hand), engine::Visibility::Inherited);
  stage.fighter().knife_out = true;
  stage.fighter().swap_timer = 0.25f;
  stage.app.update();
  EXPECT_EQ(stage.visibility(stage.off_hand), engine::Visibility::Inherited);  // still drawing
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Inherited);
  stage.fighter().swap_timer = 0.0f;
  stage.app.update();
  EXPECT_EQ(stage.visibility(stage.off_hand), engine::Visibility::Hidden);
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Hidden);
  EXPECT_EQ(stage.visibility(stage.trigger_hand), engine::Visibility::Inherited);  // it holds the knife
  stage.fighter().knife_out = false;
  stage.app.update();
  EXPECT_EQ(stage.visibility(stage.off_hand), engine::Visibility::Inherited);
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Inherited);
}

TEST(RifleWorld, ParkedMeshesWaitBehindTheViewWhileWarming) {
  RifleStage stage;
  auto shared = std::make_shared<view_gpu::ViewGpuShared>();
  shared->renderer = true;
  stage.app.insert_resource(view_gpu::ViewGpu{shared});
  const ecs::Entity model = stage.child(stage.root, rifle_models::ModelScene{},
                                        view_gpu::Parking{rifle_models::MODEL_PLACE, view_gpu::ViewSlot::Rifle});
  stage.app.world().resource_mut<rifle_models::ActiveModel>()->model = model;
  stage.fighter().knife_out = true;
  stage.app.update();
  // Warming: 10000 behind, and drawn even with the knife out.
  math::Transform far = rifle_models::MODEL_PLACE;
  far.translation.z += view_gpu::PARK_DISTANCE;
  EXPECT_EQ(stage.at(model), far);
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Inherited);
  shared->slots[static_cast<std::size_t>(view_gpu::ViewSlot::Rifle)].state.ready = true;
  stage.app.update();
  EXPECT_EQ(stage.at(model), rifle_models::MODEL_PLACE);
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Hidden);
  // Without warm-up tracking the meshes count as ready.
  shared->renderer = false;
  shared->slots[static_cast<std::size_t>(view_gpu::ViewSlot::Rifle)].state.ready = false;
  stage.fighter().knife_out = false;
  stage.app.update();
  EXPECT_EQ(stage.at(model), rifle_models::MODEL_PLACE);
  EXPECT_EQ(stage.visibility(model), engine::Visibility::Inherited);
}

// Out of sight (drawn only to warm up), the whole tree stands far behind the view; seen, where the motion puts it.
TEST(RifleWorld, OutOfSightTheTreeStandsBehindTheView) {
  RifleStage stage;
  stage.app.insert_resource(OutOfSight{true});
  stage.app.update();
  const math::Transform placed = stage.at(stage.root);
  EXPECT_NEAR(placed.translation.z, hip_pose().translation.z + view_gpu::PARK_DISTANCE, 1e-3f);
  stage.app.insert_resource(OutOfSight{false});
  stage.app.update();
  EXPECT_NEAR(glm::distance(stage.at(stage.root).translation, hip_pose().translation), 0.0f, 0.01f);
}

// A shot out of the scope: the scope drops, the kick throws the rifle back, and for the first frames the
// pose would put the eye inside the receiver; the rifle waits out of sight until the pose clears the eye.
TEST(RifleWorld, AScopedShotKeepsTheRifleOffTheEye) {
  RifleStage stage;
  stage.fighter().scope = 1;
  for (int i = 0; i < 60; ++i) stage.app.update();
  stage.fighter().scope = 0;
  stage.fighter().recoil = 0.97f;
  stage.fighter().bolt_timer = BOLT_CYCLE;
  int hidden = 0, shown_from = -1;
  for (int i = 0; i < 40; ++i) {
    stage.app.update();
    const bool far = stage.at(stage.root).translation.z > view_gpu::PARK_DISTANCE / 2;
    if (far) ++hidden;
    if (far) EXPECT_EQ(shown_from, -1) << "hidden again on frame " << i;
    if (!far && shown_from < 0) shown_from = i;
    stage.fighter().recoil = std::max(stage.fighter().recoil - 0.05f, 0.0f);
    stage.fighter().bolt_timer -= 1.0f / 60.0f;
  }
  EXPECT_GT(hidden, 0);
  EXPECT_LE(shown_from, 8);
  // Once clear it is where the motion puts it, on its way to the hip.
  EXPECT_LT(stage.at(stage.root).translation.z, -0.3f);
}

TEST(RifleStow, ShowsUnlessTheKnifeIsFullyDrawn) {
  struct Row {
    bool knife_out;
    float draw_left;
    bool warm;
    bool shown;
    engine::Visibility model;
  };
  using V = engine::Visibility;
  const Row rows[] = {
      {false, 0.0f, true, true, V::Inherited},  {false, 0.3f, true, true, V::Inherited}, {true, 0.25f, true, true, V::Inherited},
      {true, 0.0f, true, false, V::Hidden},     {true, 0.0f, false, false, V::Inherited},
  };
  for (const Row& r : rows) {
    simulation::Fighter f;
    f.knife_out = r.knife_out;
    f.swap_timer = r.draw_left;
    EXPECT_EQ(rifle_shown(f), r.shown) << r.knife_out << r.draw_left;
    EXPECT_EQ(model_visibility(rifle_shown(f), r.warm), r.model) << r.knife_out << r.draw_left << r.warm;
  }
}

// The view model's own tree under a gun camera, moved by a frame of the bolt cycle and of the reload.
TEST(RifleWorld, TheViewModelTreeIsDrivenWhole) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(ViewState{});
  app.insert_resource(HeldMotion{});
  app.insert_resource(ViewArmJoints{});
  app.insert_resource(ViewGloveRig{});
  app.insert_resource(rifle_models::ModelPose{});
  app.insert_resource(rifle_models::ActiveModel{});
  app.world().spawn(view::GunCamera{}, math::Transform{}, ecs::GlobalTransform{});
  app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                                   ecs::Query<ecs::Entity, ecs::With<view::GunCamera>> cameras) {
    cameras.each([&](ecs::Entity e) { spawn_view_model(commands, *assets, e); });
  });
  app.add_systems(ecs::Update, ecs::systems(animate, stow).chain());
  ecs::World& w = app.world();
  simulation::Fighter& f = w.resource_mut<simulation::Simulation>()->fighters[0];
  f.grounded = true;
  f.reload_timer = 3.7f - 0.32f;  // the magazine at the drop point
  app.update();
  ASSERT_EQ(w.query<const RifleModel>().count(), 1u);
  const auto finite = [](const math::Transform& t) {
    return std::isfinite(t.translation.x + t.translation.y + t.translation.z + t.rotation.x + t.rotation.y + t.rotation.z +
                         t.rotation.w + t.scale.x + t.scale.y + t.scale.z);
  };
  std::size_t magazines = 0;
  w.query<const MagazinePart, const math::Transform>().each([&](const MagazinePart& m, const math::Transform& t) {
    ++magazines;
    EXPECT_NEAR(glm::distance(t.translation, m.rest + w.resource<rifle_models::ModelPose>().magazine_offset), 0.0f, 1e-6f);
  });
  EXPECT_GT(magazines, 0u);
  EXPECT_NE(w.resource<rifle_models::ModelPose>().magazine_offset, glm::vec3(0.0f));
  std::size_t hands = 0;
  w.query<const HandPart, const math::Transform>().each([&](const HandPart& h, const math::Transform& t) {
    ++hands;
    EXPECT_TRUE(finite(t));
    if (h.off_arm) EXPECT_NEAR(glm::distance(t.translation, glm::vec3(-0.14f, -0.06f, -0.02f)), 0.0f, 1e-4f);
  });
  EXPECT_EQ(hands, 2u);
  std::size_t digits = 0, turned = 0;
  w.query<const GloveDigit, const math::Transform>().each([&](const GloveDigit& d, const math::Transform& t) {
    ++digits;
    EXPECT_TRUE(finite(t));
    if (t.rotation != d.rest.rotation) ++turned;
  });
  EXPECT_GT(digits, 0u);
  EXPECT_GT(turned, 0u);  // the off hand's fingers take the magazine's grip
  w.query<const UpperArmPart, const math::Transform>().each([&](const UpperArmPart&, const math::Transform& t) {
    EXPECT_TRUE(finite(t));
    EXPECT_FLOAT_EQ(t.scale.x, 0.162f);
  });
  // Then the bolt cycle: the bolt node turns and slides.
  f.reload_timer = 0.0f;
  f.bolt_timer = 1.455f - 0.6f;
  app.update();
  w.query<const BoltPart, const math::Transform>().each([&](const BoltPart&, const math::Transform& t) {
    EXPECT_NEAR(glm::distance(apply(t, BOLT_PIVOT), BOLT_PIVOT + glm::vec3(0.0f, 0.0f, 0.075f)), 0.0f, 1e-6f);
  });
}

// The model systems over the real embedded models, headless.
struct ModelStage {
  ecs::App app;
  ecs::Entity root, classic;

  explicit ModelStage(RifleId rifle, bool two_roots = false) {
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
    Settings settings;
    settings.rifle_model = rifle;
    app.insert_resource(settings);
    app.init_resource<rifle_models::ActiveModel>();
    app.add_systems(ecs::Update, ecs::systems(rifle_models::sync_model, rifle_models::prepare_models).chain().after(&gltf::spawn_scenes));
    ecs::World& w = app.world();
    root = w.spawn(RifleModel{}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
    if (two_roots) w.spawn(RifleModel{}, math::Transform{}, ecs::GlobalTransform{});
    classic = w.spawn(ClassicPart{}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
    w.set_parent(classic, root);
  }
  ecs::World& world() { return app.world(); }
  const rifle_models::ActiveModel& active() { return world().resource<rifle_models::ActiveModel>(); }
  // Runs frames until the active model is prepared.
  bool until_prepared() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      app.update();
      if (active().model && world().get<rifle_models::ModelPrepared>(*active().model)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  std::size_t count_models() { return world().query<const rifle_models::ModelScene>().count(); }
  template <class T>
  std::size_t count_under(ecs::Entity top) {
    std::size_t n = 0;
    std::vector<ecs::Entity> open{top};
    while (!open.empty()) {
      const ecs::Entity e = open.back();
      open.pop_back();
      if (world().get<T>(e)) ++n;
      if (const ecs::Children* c = world().get<ecs::Children>(e)) open.insert(open.end(), c->list.begin(), c->list.end());
    }
    return n;
  }
};

TEST(RifleModelWorld, OneModelUnderTheRootTaggedLayeredAndTheClassicRifleHidden) {
  ModelStage stage(RifleId::ShowroomBlue);
  stage.app.update();
  ASSERT_TRUE(stage.active().model);
  EXPECT_EQ(stage.active().rifle, 8);
  EXPECT_EQ(stage.world().get<ecs::Parent>(*stage.active().model)->entity, stage.root);
  EXPECT_EQ(*stage.world().get<math::Transform>(*stage.active().model), rifle_models::MODEL_PLACE);
  EXPECT_EQ(stage.world().get<gltf::SceneRoot>(*stage.active().model)->path, "embedded://rifles/lunar-50.glb#Scene0");
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Inherited);  // not in yet
  ASSERT_TRUE(stage.until_prepared());
  const ecs::Entity model = *stage.active().model;
  EXPECT_EQ(stage.count_models(), 1u);
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Hidden);
  EXPECT_GT(stage.count_under<rifle_look::ModelBolt>(model), 0u);
  EXPECT_GT(stage.count_under<rifle_look::ModelMagazine>(model), 0u);
  EXPECT_GT(stage.count_under<rifle_look::OcularLens>(model), 0u);
  const std::size_t meshes = stage.count_under<engine::Mesh3d>(model);
  EXPECT_GT(meshes, 0u);
  EXPECT_EQ(stage.count_under<view_gpu::ViewMesh>(model), meshes);
  // The showroom finish: the atlas material replaced by its finished copy.
  bool finished = false;
  stage.world().query<const gltf::MaterialName, const engine::Mesh3d>().each([&](const gltf::MaterialName& name, const engine::Mesh3d& mesh) {
    if (!name.name.ends_with(rifle_look::ATLAS_SUFFIX)) return;
    const render::StandardMaterial* m = stage.world().resource<engine::Assets>().materials.get(mesh.item.material);
    finished = finished || (m && m->base_color.r < 0.2f && m->base_color.b < 0.3f);
  });
  EXPECT_TRUE(finished);
  // Every mesh is on the weapon layer, out of the shadows, never culled.
  stage.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& mesh) {
    EXPECT_EQ(mesh.item.layers, view::WEAPON_LAYER);
    EXPECT_FALSE(mesh.item.casts_shadows);
    EXPECT_FALSE(mesh.item.frustum_culled);
  });
}

// With the view warm-up tracked, the procedural rifle stands in until the loaded model is warm too: a
// frame never goes without a rifle while the model waits out of sight.
TEST(RifleModelWorld, TheClassicRifleStandsInUntilTheModelIsWarm) {
  ModelStage stage(RifleId::Shadow50);
  auto shared = std::make_shared<view_gpu::ViewGpuShared>();
  shared->renderer = true;
  stage.app.insert_resource(view_gpu::ViewGpu{shared});
  ASSERT_TRUE(stage.until_prepared());
  stage.app.update();
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Inherited);
  shared->slots[static_cast<std::size_t>(view_gpu::ViewSlot::Rifle)].state.ready = true;
  stage.app.update();
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Hidden);
}

TEST(RifleModelWorld, TheModelsTexturesGetTheirFullMipChains) {
  ModelStage stage(RifleId::PolymerX);
  stage.app.add_systems(ecs::Update, actors::body::finish_mips);
  ASSERT_TRUE(stage.until_prepared());
  ecs::World& w = stage.world();
  EXPECT_GT(w.query<const view_gpu::BodyMips>().count(), 0u);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (w.query<const view_gpu::BodyMips>().count() > 0 && std::chrono::steady_clock::now() < until) {
    stage.app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(w.query<const view_gpu::BodyMips>().count(), 0u);
  // Every 8-bit colour, normal and data texture of the model's materials has its chain down to 1 x 1.
  std::size_t textures = 0;
  const engine::Assets& assets = w.resource<engine::Assets>();
  w.query<const engine::Mesh3d>().each([&](const engine::Mesh3d& mesh) {
    const render::StandardMaterial* m = assets.materials.get(mesh.item.material);
    if (!m) return;
    for (const auto& slot : {m->base_color_texture, m->normal_map_texture, m->metallic_roughness_texture, m->occlusion_texture}) {
      const render::Image* image = slot ? assets.images.get(*slot) : nullptr;
      if (!image || image->size.x < 2) continue;
      ++textures;
      const std::uint32_t full = 1 + std::uint32_t(std::floor(std::log2(double(std::max(image->size.x, image->size.y)))));
      EXPECT_EQ(image->mip_levels, full) << image->size.x << " x " << image->size.y;
    }
  });
  EXPECT_GT(textures, 0u);
}

TEST(RifleModelWorld, ANewChoiceReplacesTheModelAndTheSameChoiceKeepsIt) {
  ModelStage stage(RifleId::PolymerX);
  ASSERT_TRUE(stage.until_prepared());
  const ecs::Entity first = *stage.active().model;
  stage.world().resource_mut<Settings>()->rifle_model = RifleId::PolymerX;
  stage.app.update();
  EXPECT_EQ(stage.active().model, first);
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Hidden);
  stage.world().resource_mut<Settings>()->rifle_model = RifleId::Wraith50;
  stage.app.update();
  EXPECT_FALSE(stage.world().alive(first));
  // The procedural rifle stands in while the new model loads.
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Inherited);
  ASSERT_TRUE(stage.active().model);
  EXPECT_EQ(stage.active().rifle, 4);
  EXPECT_EQ(stage.count_models(), 1u);
  EXPECT_EQ(stage.world().get<gltf::SceneRoot>(*stage.active().model)->path, "embedded://rifles/wraith-50.glb#Scene0");
  ASSERT_TRUE(stage.until_prepared());
  EXPECT_EQ(stage.count_models(), 1u);
  EXPECT_EQ(*stage.world().get<engine::Visibility>(stage.classic), engine::Visibility::Hidden);
}

TEST(RifleModelWorld, TwoRootsOrAnUnknownRifle) {
  ModelStage two(RifleId::Lunar50, true);
  two.app.update();
  EXPECT_FALSE(two.active().model);
  EXPECT_EQ(two.active().rifle, 0);
  EXPECT_EQ(two.count_models(), 0u);
  // A rifle byte outside the catalogue shows arctic-50, unfinished.
  ModelStage odd(static_cast<RifleId>(40));
  odd.app.update();
  ASSERT_TRUE(odd.active().model);
  EXPECT_EQ(odd.world().get<gltf::SceneRoot>(*odd.active().model)->path, "embedded://rifles/arctic-50.glb#Scene0");
}

TEST(RifleModelWorld, TheRearLensIsLitWhileTheGunCameraHasAnEnvironmentLight) {
  ModelStage stage(RifleId::Lunar50);
  ASSERT_TRUE(stage.until_prepared());
  render::Camera lens_camera;
  const ecs::Entity gun = stage.world().spawn(view::GunCamera{}, engine::Camera{lens_camera});
  const auto lit_lenses = [&] {
    std::size_t lit = 0, all = 0;
    stage.world().query<const rifle_look::OcularLens, const engine::Mesh3d>().each(
        [&](const rifle_look::OcularLens& looks, const engine::Mesh3d& mesh) {
          ++all;
          if (mesh.item.mesh == looks.lit_mesh && mesh.item.material == looks.lit_material) ++lit;
          else EXPECT_TRUE(mesh.item.mesh == looks.plain_mesh && mesh.item.material == looks.plain_material);
        });
    EXPECT_GT(all, 0u);
    return lit == all;
  };
  rifle_models::show_ocular(stage.world());
  EXPECT_FALSE(rifle_models::gun_camera_lit(stage.world()));
  EXPECT_FALSE(lit_lenses());
  stage.world().get_mut<engine::Camera>(gun)->camera.environment = render::EnvironmentMap{};
  rifle_models::show_ocular(stage.world());
  EXPECT_TRUE(lit_lenses());
  stage.world().get_mut<engine::Camera>(gun)->camera.environment.reset();
  rifle_models::show_ocular(stage.world());
  EXPECT_FALSE(lit_lenses());
}

TEST(RifleModelWorld, TheModelsMagazineMovesWithTheProceduralOne) {
  ModelStage stage(RifleId::Shadow50);
  stage.app.init_resource<rifle_models::ModelPose>();
  stage.app.add_systems(ecs::Update, ecs::systems(rifle_models::drive_model).after(&rifle_models::prepare_models));
  ASSERT_TRUE(stage.until_prepared());
  const auto magazine_at = [&] {
    std::vector<glm::vec3> at;
    stage.world().query<const ecs::GlobalTransform, ecs::With<rifle_look::ModelMagazine>>().each(
        [&](const ecs::GlobalTransform& g) { at.push_back(glm::vec3(g.matrix[3])); });
    return at;
  };
  stage.app.update();
  const std::vector<glm::vec3> rest = magazine_at();
  ASSERT_FALSE(rest.empty());
  const glm::vec3 offset{-0.14f, -0.086f, 0.036f};  // the off hand's drop point, the magazine in it
  stage.world().resource_mut<rifle_models::ModelPose>()->magazine_offset = offset;
  stage.app.update();
  const std::vector<glm::vec3> moved = magazine_at();
  ASSERT_EQ(moved.size(), rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_NEAR(glm::distance(moved[i] - rest[i], offset), 0.0f, 1e-5f);
}

TEST(RifleModelWorld, TheGunCamerasSkyTurnsAgainstTheWorldCamera) {
  ecs::App app;
  const glm::quat quarter = glm::angleAxis(1.5707964f, glm::vec3(0.0f, 1.0f, 0.0f));
  const ecs::Entity world = app.world().spawn(view::WorldCamera{}, math::Transform{glm::vec3(3.0f), quarter, glm::vec3(1.0f)});
  render::Camera lit;
  lit.environment = render::EnvironmentMap{};
  const ecs::Entity gun = app.world().spawn(view::GunCamera{}, engine::Camera{lit});
  const ecs::Entity plain = app.world().spawn(view::GunCamera{}, engine::Camera{});
  app.add_systems(ecs::PostUpdate, rifle_models::turn_sky);
  app.update();
  const glm::quat turned = app.world().get<engine::Camera>(gun)->camera.environment->rotation;
  EXPECT_EQ(turned, glm::conjugate(quarter));
  EXPECT_NEAR(glm::distance(turned * glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);  // the other way
  EXPECT_FALSE(app.world().get<engine::Camera>(plain)->camera.environment.has_value());
  // With a second world camera nothing turns.
  app.world().spawn(view::WorldCamera{}, math::Transform{});
  app.world().get_mut<math::Transform>(world)->rotation = glm::quat(1, 0, 0, 0);
  app.update();
  EXPECT_EQ(app.world().get<engine::Camera>(gun)->camera.environment->rotation, glm::conjugate(quarter));
}

TEST(RifleModelWorld, DriveModelMovesTheTaggedNodes) {
  ecs::App app;
  app.insert_resource(rifle_models::ModelPose{1.5707964f, 0.0f, glm::vec3(0.01f, -0.02f, 0.03f)});
  const ecs::Entity bolt = app.world().spawn(math::Transform{}, rifle_look::ModelBolt{});
  const ecs::Entity mag = app.world().spawn(math::Transform{glm::vec3(0), glm::quat(1, 0, 0, 0), glm::vec3(2.0f)}, rifle_look::ModelMagazine{});
  app.add_systems(ecs::Update, rifle_models::drive_model);
  app.update();
  EXPECT_NEAR(glm::distance(app.world().get<math::Transform>(bolt)->translation, glm::vec3(0.048f, 0.048f, 0.0f)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(app.world().get<math::Transform>(mag)->translation, glm::vec3(-0.01f, -0.02f, -0.03f)), 0.0f, 1e-7f);
  EXPECT_EQ(app.world().get<math::Transform>(mag)->scale, glm::vec3(2.0f));
}

TEST(RifleModelWorld, TaggedPartsTakeTheirTransformsAndOthersStay) {
  ecs::App app;
  app.insert_resource(rifle_models::ModelPose{0.3f, 0.05f, glm::vec3(0.01f, -0.02f, 0.03f)});
  ecs::World& world = app.world();
  const math::Transform scaled{glm::vec3(1.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(2.0f)};
  const ecs::Entity knob = world.spawn(scaled, rifle_look::ModelBolt{});
  const ecs::Entity handle = world.spawn(math::Transform{}, rifle_look::ModelBolt{});
  const ecs::Entity magazine = world.spawn(scaled, rifle_look::ModelMagazine{});
  const ecs::Entity stock = world.spawn(scaled);
  app.add_systems(ecs::Update, rifle_models::drive_model);
  app.update();
  EXPECT_EQ(*world.get<math::Transform>(knob), rifle_look::bolt_transform(0.3f, 0.05f));
  EXPECT_EQ(*world.get<math::Transform>(handle), rifle_look::bolt_transform(0.3f, 0.05f));
  EXPECT_EQ(world.get<math::Transform>(magazine)->translation, glm::vec3(-0.01f, -0.02f, -0.03f));
  EXPECT_EQ(world.get<math::Transform>(magazine)->scale, glm::vec3(2.0f));
  EXPECT_EQ(*world.get<math::Transform>(stock), scaled);
}

TEST(PresentedRifleWorld, OfflineFollowsTheSettingsUntilARoomSuppliesThePair) {
  ecs::App app;
  Settings settings;
  settings.rifle_model = RifleId::ShowroomEmber;
  app.insert_resource(settings);
  app.insert_resource(rifle_models::PresentedRifles{});
  app.add_systems(ecs::Update, rifle_models::present_offline_rifles);
  app.update();
  EXPECT_EQ(app.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{false, 12, 0}));
  app.world().resource_mut<Settings>()->practice = true;
  app.update();
  EXPECT_EQ(app.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{false, 12, 12}));
  *app.world().resource_mut<rifle_models::PresentedRifles>() = {true, 3, 5};
  app.world().resource_mut<Settings>()->rifle_model = RifleId::Lunar50;
  app.update();
  EXPECT_EQ(app.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{true, 3, 5}));
}

}  // namespace
}  // namespace rifle
