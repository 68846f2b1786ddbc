/*
 * Checks the knife held in the first-person hand, first as plain arithmetic and then in a running
 * app. The arithmetic tests feed the seconds left of a draw or a throw into the pose, the throw
 * weights and the serial of the knife in hand. The app tests share a small stage that spawns a
 * camera, hangs the held knife under it at Startup and poses it on each update. They change the
 * fighter or the view between updates and read the entities afterwards, so the first update has to
 * come before any entity is looked up.
 */
#include <gtest/gtest.h>

#include <numbers>

#include <glm/geometric.hpp>

#include "client/knife/held.h"

namespace knife {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The dot product of two unit quaternions is the cosine of half the angle. Its sign is dropped
// because q and -q are the same rotation, which also makes a full turn count as 0, and min keeps
// rounding above 1 from giving NaN. Near 1 acos is coarse: one float step below it already gives
// about 0.0007 rad, so tolerances much under 1e-3 would fail on rounding.
float angle_between(const glm::quat& a, const glm::quat& b) {
  return 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b)))));
}

TEST(HeldPose, RestAndDraw) {
  const HeldPose rest = held_pose(0.0f, 0.0f);
  EXPECT_EQ(rest.knife, rest_pose());
  EXPECT_EQ(rest.knife.translation, glm::vec3(0.215f, -0.185f, -0.558f));
  EXPECT_NEAR(glm::distance(rest.knife.rotation * glm::vec3(0, 0, -1),
                            glm::normalize(glm::vec3(-0.4202522f, 0.6003604f, -0.6804084f))), 0.0f, 1e-5f);
  EXPECT_NEAR(angle_between(rest.blade.rotation, glm::quat(1, 0, 0, 0)), 0.0f, 1e-3f);
  EXPECT_EQ(rest.blade.scale, glm::vec3(1.0f));
  EXPECT_TRUE(rest.blade_shown);

  // Draw just started: 0.26 lower, 0.04 right, 0.05 back, pitched by -0.6 about the camera's x.
  const HeldPose drawn = held_pose(0.25f, 0.0f);
  EXPECT_NEAR(glm::distance(drawn.knife.translation, rest.knife.translation + glm::vec3(0.04f, -0.26f, 0.05f)), 0.0f, 1e-6f);
  // Multiplying from the left tilts about the camera's x axis; from the right it would be the
  // knife's own axis.
  const glm::quat tilt = glm::angleAxis(-0.6f, glm::vec3(1, 0, 0)) * rest.knife.rotation;
  EXPECT_NEAR(angle_between(drawn.knife.rotation, tilt), 0.0f, 1e-3f);
  // Half way: m = 0.125, the blade turned by pi/4 about y.
  const HeldPose half = held_pose(0.125f, 0.0f);
  // With half the draw left the amount is 0.5 cubed = 0.125. An eighth of a full turn is pi/4, and
  // the drop below rest is 0.26 * 0.125 = 0.0325.
  EXPECT_NEAR(angle_between(half.blade.rotation, glm::angleAxis(PI / 4.0f, glm::vec3(0, 1, 0))), 0.0f, 1e-3f);
  EXPECT_NEAR(half.knife.translation.y, -0.185f - 0.26f * 0.125f, 1e-6f);
}

TEST(HeldPose, ThrowHidesAndRegrowsTheBlade) {
  struct Row {
    float throw_left;
    bool shown;
    float scale;
    float turn;  // about y
  };
  // Progress is p = 1 - throw_left / 0.55, so 0.2475 s left is p = 0.55 and 0.0825 s left is p =
  // 0.85.
  const Row rows[] = {
      {0.55f, true, 1.0f, 0.0f},        // p = 0
      {0.4951f, true, 1.0f, 0.0f},      // p just below 0.1
      {0.4949f, false, 1.0f, 0.0f},     // from p = 0.1 the blade is gone
      {0.2476f, false, 1.0f, 0.0f},     // just before p = 0.55
      {0.2475f, true, 0.35f, 2 * PI},   // the next knife: small, a full turn to unwind
      {0.0825f, true, 1.0f, 0.0f},      // grown at p = 0.85
      {0.0f, true, 1.0f, 0.0f},
  };
  for (const Row& r : rows) {
    const HeldPose pose = held_pose(0.0f, r.throw_left);
    EXPECT_EQ(pose.blade_shown, r.shown) << r.throw_left;
    EXPECT_NEAR(pose.blade.scale.x, r.scale, 2e-3f) << r.throw_left;
    EXPECT_NEAR(angle_between(pose.blade.rotation, glm::angleAxis(r.turn, glm::vec3(0, 1, 0))), 0.0f, 2e-2f) << r.throw_left;
  }
}

TEST(HeldPose, ThrowWeightsPeakWhereTheSwingNeedsThem) {
  // Turns progress back into the seconds left that throw_weights takes, so p = 0 is a whole throw
  // still to go. The whip holds its peak from at least 0.13 to 0.3 and is gone by 0.75.
  const auto at = [](float p) { return throw_weights(THROW_SECONDS * (1.0f - p)); };
  EXPECT_FLOAT_EQ(at(0.05f).wind, 1.0f);
  for (const float p : {0.13f, 0.2f, 0.3f}) EXPECT_NEAR(at(p).whip, 1.0f, 1e-5f) << p;
  EXPECT_NEAR(at(0.75f).whip, 0.0f, 1e-6f);
  EXPECT_NEAR(at(0.0f).wind, 0.0f, 1e-6f);
  const ThrowWeights none = throw_weights(0.0f);
  EXPECT_EQ(none.wind + none.whip + none.release, 0.0f);
  EXPECT_EQ(throw_weights(-1.0f).whip, 0.0f);
}

// knives_thrown already counts the knife whose throw is running, so the serial equals it during
// the first tenth and is one more afterwards. At the largest value adding one would wrap to 0, so
// the serial stays there.
TEST(HeldPose, HandSerialMovesOnAtATenthOfTheThrow) {
  struct Row {
    float throw_left;
    std::uint64_t thrown, serial;
  };
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  const Row rows[] = {
      {0.0f, 0, 1},      // nothing thrown: the hand shows the first knife
      {0.54f, 1, 1},     // the first tenth of a throw: the knife being thrown
      {0.49f, 1, 2},     // from a tenth on: the next
      {0.0f, MAX, MAX},  // saturates
  };
  for (const Row& r : rows) {
    simulation::Fighter f;
    f.throw_cooldown = r.throw_left;
    f.knives_thrown = r.thrown;
    EXPECT_EQ(held_serial(f), r.serial) << r.throw_left << " " << r.thrown;
  }
  simulation::Fighter f;
  EXPECT_EQ(kind_for(0, held_serial(f)), KnifeKind::Dirk);
  EXPECT_EQ(kind_for(1, held_serial(f)), KnifeKind::Stiletto);
  f.knives_thrown = 1;
  f.throw_cooldown = 0.3f;
  EXPECT_EQ(kind_for(0, held_serial(f)), KnifeKind::Karambit);
}

// The held knife under a gun camera, driven by animate_held and sync_held_scene.
struct HeldStage {
  ecs::App app;
  ecs::Entity camera;

  explicit HeldStage(bool with_files) {
    app.insert_resource(simulation::Simulation{});
    app.insert_resource(ViewState{});
    app.insert_resource(engine::Assets{});
    if (with_files) {
      gltf::EmbeddedFiles files;
      embed_assets(files);
      app.insert_resource(std::move(files));
    }
    ecs::World& w = app.world();
    // The Startup system hangs a knife under each entity that has a Transform, so this camera has
    // to be the only one when the first update begins.
    camera = w.spawn(math::Transform{}, ecs::GlobalTransform{});
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                                     ecs::Query<ecs::Entity, const math::Transform> cameras) {
      build_assets(commands, *assets);
      cameras.each([&](ecs::Entity e, const math::Transform&) { spawn_held_knife(commands, *assets, e); });
    });
    // The chain fixes the order: sync_held_scene runs after animate_held within the same update.
    app.add_systems(ecs::Update, ecs::systems(animate_held, sync_held_scene).chain());
    fighter().knife_out = true;
  }
  simulation::Fighter& fighter() { return app.world().resource_mut<simulation::Simulation>()->fighters[0]; }
  ViewState& view() { return *app.world().resource_mut<ViewState>(); }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    std::vector<ecs::Entity> out;
    app.world().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  engine::Visibility visibility(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
};

TEST(HeldKnifeWorld, TreeHangsUnderTheGunCameraOnTheWeaponLayer) {
  HeldStage stage(false);
  stage.app.update();
  const auto roots = stage.all<HeldKnife>();
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(stage.app.world().get<ecs::Parent>(roots[0])->entity, stage.camera);
  const auto blades = stage.all<HeldBlade>();
  ASSERT_EQ(blades.size(), 1u);
  EXPECT_EQ(stage.app.world().get<ecs::Parent>(blades[0])->entity, roots[0]);
  const auto parts = stage.all<HeldDirkPart>();
  ASSERT_EQ(parts.size(), 4u);
  for (const ecs::Entity p : parts) {
    const engine::Mesh3d& mesh = *stage.app.world().get<engine::Mesh3d>(p);
    EXPECT_FALSE(mesh.item.casts_shadows);
    EXPECT_FALSE(mesh.item.receives_shadows);
    EXPECT_EQ(stage.app.world().get<engine::RenderLayers>(p)->mask, WEAPON_LAYER);
    EXPECT_EQ(stage.visibility(p), engine::Visibility::Inherited);  // no files: the procedural dirk stays
  }
  EXPECT_EQ(stage.visibility(roots[0]), engine::Visibility::Visible);
  EXPECT_EQ(*stage.app.world().get<math::Transform>(roots[0]), rest_pose());
}

TEST(HeldKnifeWorld, ViewFlagsDeathAndSheathHideTheHeldKnife) {
  HeldStage stage(false);
  stage.app.update();
  const ecs::Entity root = stage.all<HeldKnife>()[0];
  struct Row {
    const char* what;
    void (*apply)(HeldStage&);
  };
  const Row rows[] = {
      {"knives hidden", [](HeldStage& s) { s.view().knives_hidden = true; }},
      {"held knife hidden", [](HeldStage& s) { s.view().held_knife_hidden = true; }},
      {"dead", [](HeldStage& s) { s.fighter().health = 0; }},
      {"rifle out", [](HeldStage& s) { s.fighter().knife_out = false; }},
  };
  for (const Row& r : rows) {
    stage.view() = ViewState{};
    // Each row starts from a default view and fighter, so only its own change can hide the knife.
    // Replacing the whole fighter also resets knife_out, which has to be set again.
    stage.fighter() = simulation::Simulation{}.fighters[0];
    stage.fighter().knife_out = true;
    stage.app.update();
    ASSERT_EQ(stage.visibility(root), engine::Visibility::Visible) << r.what;
    // The held motion carries the shown knife.
    const math::Transform moved{glm::vec3(0.0f, 0.01f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    stage.app.insert_resource(HeldMotion{moved});
    stage.app.update();
    EXPECT_NEAR(stage.app.world().get<math::Transform>(root)->translation.y, -0.175f, 1e-6f) << r.what;
    r.apply(stage);
    // Half a draw would lower a posed root by another 0.0325, to about -0.21. Staying at -0.175,
    // which is -0.185 plus the motion's 0.01, shows that a hidden root isn't moved.
    stage.fighter().swap_timer = 0.125f;
    stage.app.update();
    EXPECT_EQ(stage.visibility(root), engine::Visibility::Hidden) << r.what;
    // Hidden, the root keeps its last placement; the blade holder is still posed (the draw's turn).
    EXPECT_NEAR(stage.app.world().get<math::Transform>(root)->translation.y, -0.175f, 1e-6f) << r.what;
    const glm::quat turn = stage.app.world().get<math::Transform>(stage.all<HeldBlade>()[0])->rotation;
    EXPECT_NEAR(angle_between(turn, glm::angleAxis(PI / 4.0f, glm::vec3(0, 1, 0))), 0.0f, 1e-3f) << r.what;
    // The motion would otherwise still act in the next row's first update.
    stage.app.world().remove_resource<HeldMotion>();
  }
}

TEST(HeldKnifeWorld, TheHandSwapsToTheModelOfItsKind) {
  HeldStage stage(true);
  stage.app.update();
  const ecs::Entity blade = stage.all<HeldBlade>()[0];
  // Copied, not referenced: the throw below changes the component, and the old scene is then
  // compared with the new one.
  const HeldBladeState first = *stage.app.world().get<HeldBladeState>(blade);
  EXPECT_EQ(first.shown, static_cast<std::uint8_t>(KnifeKind::Dirk));
  ASSERT_TRUE(first.scene);
  EXPECT_EQ(stage.app.world().get<gltf::SceneRoot>(*first.scene)->path, "embedded://knives/dirk.glb#Scene0");
  EXPECT_TRUE(stage.app.world().get<KnifeOverlay>(*first.scene));
  EXPECT_EQ(stage.app.world().get<math::Transform>(*first.scene)->scale, glm::vec3(HELD_MODEL_SCALE));
  for (const ecs::Entity p : stage.all<HeldDirkPart>()) EXPECT_EQ(stage.visibility(p), engine::Visibility::Hidden);
  // The next throw's kind is asked for ahead.
  const KnifeAssets& assets = stage.app.world().resource<KnifeAssets>();
  EXPECT_TRUE(assets.scenes[1]);
  EXPECT_FALSE(assets.scenes[2]);

  // A throw: from a tenth of it on the hand shows the karambit, and the dirk's scene goes.
  stage.fighter().knives_thrown = 1;
  // 0.3 s left of 0.55 is p = 0.45, past the first tenth, so the serial in hand is 2.
  stage.fighter().throw_cooldown = 0.3f;
  stage.app.update();
  const HeldBladeState second = *stage.app.world().get<HeldBladeState>(blade);
  EXPECT_EQ(second.shown, static_cast<std::uint8_t>(KnifeKind::Karambit));
  EXPECT_NE(second.scene, first.scene);
  // The old scene entity is despawned, not just hidden, so models don't pile up under the blade.
  EXPECT_FALSE(stage.app.world().alive(*first.scene));
}

TEST(HeldKnifeWorld, KnivesHiddenAsksForNoModel) {
  // The files are present, so the empty scene slots below come from the view flag and not from
  // missing models.
  HeldStage stage(true);
  stage.view().knives_hidden = true;
  stage.app.update();
  const KnifeAssets& assets = stage.app.world().resource<KnifeAssets>();
  for (const auto& scene : assets.scenes) EXPECT_FALSE(scene);
  EXPECT_EQ(stage.app.world().get<HeldBladeState>(stage.all<HeldBlade>()[0])->shown, NO_KIND_SHOWN);
}

}  // namespace
}  // namespace knife
