/*
 * Checks the view model's arms from their embedded models to the shown frame: that the models have
 * the joints, weights and pictures the code relies on, that the pose maths turns six live arm
 * points into joint transforms, and that the systems swap, prepare and pose work together. swap
 * asks for the outfits' scenes, prepare finds a loaded scene's joints and marks the holder ready,
 * and pose moves them. Until the arms are ready and warm the plain sleeves stay visible. Scenes
 * parse on a worker, so tests that need a finished one poll for it or build one by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "client/rifle/spawn.h"
#include "client/actors/body.h"
#include "client/view_arms/view_arms.h"
#include "engine/gltf/gltf.h"

namespace actors::view_arms {
namespace {

constexpr float EPS = 1e-5f;

// ---- the embedded models

TEST(ArmsModel, EveryOutfitHasItsPath) {
  // Listed in OutfitId order, since the index is cast straight to the enum; an outfit added in the
  // middle shifts every path after it. At least OUTFIT_COUNT paths must stand here.
  const char* paths[] = {"viewarms/vanguard.glb", "viewarms/canopy.glb", "viewarms/glacier.glb", "viewarms/nightfall.glb",
                         "viewarms/freight.glb",  "viewarms/heirloom.glb", "viewarms/wraith.glb", "viewarms/arctic.glb"};
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) {
    const ArmsAsset asset = arms_asset(static_cast<OutfitId>(i));
    EXPECT_EQ(asset.path, paths[i]);
    EXPECT_FALSE(asset.bytes.empty()) << asset.path;
  }
}

// Every model keeps the contract the preparation relies on: one rig root whose children are the six joint
// nodes at their rest points and one skinned mesh bound to them (weights summing to 1), a material with
// colour, metallic-roughness, occlusion and emissive pictures and a stand-in normal map.
TEST(ArmsModel, EveryModelHasTheJointsAndTheStandInTheArmsNeed) {
  // Left and right differ only in the sign of x. The names are the lookup key below, so a renamed
  // joint isn't found and lands in the mesh branch.
  const std::map<std::string, glm::vec3> joints = {
      {"upper_arm.L", {-0.24f, 1.49f, 0.03f}},        {"upper_arm.R", {0.24f, 1.49f, 0.03f}},
      {"forearm.L", {-0.3927f, 1.2213f, 0.0544f}},    {"forearm.R", {0.3927f, 1.2213f, 0.0544f}},
      {"hand.L", {-0.5099f, 0.9868f, -0.0573f}},      {"hand.R", {0.5099f, 0.9868f, -0.0573f}},
  };
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) {
    const ArmsAsset asset = arms_asset(static_cast<OutfitId>(i));
    const gltf::Parsed parsed = gltf::parse(asset.bytes, 0);
    ASSERT_TRUE(parsed.scene) << parsed.error;
    const gltf::Scene& scene = *parsed.scene;
    EXPECT_TRUE(scene.warnings.empty()) << asset.path;
    ASSERT_EQ(scene.roots.size(), 2u);  // the rig, and the skinned mesh beside it (its joints place it)
    const gltf::Node& rig = scene.nodes[scene.roots[0]];
    // The rig's children and the second root are sorted in one loop: a node with a joint's name
    // counts as a joint, anything else as a mesh. Ending with exactly 6 and 1 rules out stray
    // nodes.
    std::vector<std::uint32_t> listed = rig.children;
    listed.push_back(scene.roots[1]);
    std::size_t found = 0, meshes = 0;
    for (const std::uint32_t c : listed) {
      const gltf::Node& n = scene.nodes[c];
      if (const auto it = joints.find(n.name); it != joints.end()) {
        ++found;
        EXPECT_LT(glm::length(n.transform.translation - it->second), EPS) << n.name;
        EXPECT_EQ(n.transform.rotation, glm::quat(1, 0, 0, 0)) << n.name;
        EXPECT_TRUE(n.primitives.empty());
      } else {
        ++meshes;
        EXPECT_GE(n.skin, 0) << n.name;
        ASSERT_EQ(scene.skins.size(), 1u);
        EXPECT_EQ(scene.skins[0].joints.size(), 6u);
        for (const std::uint32_t p : n.primitives) {
          const render::Mesh& mesh = scene.primitives[p].mesh;
          // One weight vector and one tangent per vertex. The four weights are a blend and must
          // sum to 1, or the vertex would be scaled towards or away from the origin as it follows
          // its joints.
          ASSERT_EQ(mesh.weights.size(), mesh.positions.size());
          for (const glm::vec4& w : mesh.weights) EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-6f);
          EXPECT_EQ(mesh.tangents.size(), mesh.positions.size());
        }
      }
    }
    EXPECT_EQ(found, 6u) << asset.path;
    EXPECT_EQ(meshes, 1u) << asset.path;
    ASSERT_EQ(scene.materials.size(), 1u);
    const auto& slots = scene.materials[0].textures;
    for (const gltf::TextureSlot slot : {gltf::TextureSlot::BaseColor, gltf::TextureSlot::MetallicRoughness,
                                         gltf::TextureSlot::Occlusion, gltf::TextureSlot::Emissive})
      EXPECT_TRUE(slots[static_cast<std::size_t>(slot)]) << asset.path;
    const auto normal = slots[static_cast<std::size_t>(gltf::TextureSlot::Normal)];
    ASSERT_TRUE(normal);
    EXPECT_LE(scene.images[*normal].size.x, STAND_IN_NORMAL_WIDTH);
  }
}

// ---- posing

// The rest skeleton of the shipped models.
std::array<glm::vec3, rifle::BODY_POINTS> model_rest() {
  // Points run shoulders, elbows, wrists, left before right, so even indexes are left and odd ones
  // right. The points past 5 stay at zero, as the models have no joints for them.
  std::array<glm::vec3, rifle::BODY_POINTS> rest{};
  rest[0] = {-0.24f, 1.49f, 0.03f};
  rest[1] = {0.24f, 1.49f, 0.03f};
  rest[2] = {-0.3927f, 1.2213f, 0.0544f};
  rest[3] = {0.3927f, 1.2213f, 0.0544f};
  rest[4] = {-0.5099f, 0.9868f, -0.0573f};
  rest[5] = {0.5099f, 0.9868f, -0.0573f};
  return rest;
}

// Flattens the points to x, y, z runs: point i fills values 3i to 3i + 2, so the left wrist, point
// 4, is at 12 to 14. The order of the points must match model_rest().
rifle::ViewArmJoints arm_points(const std::array<glm::vec3, 6>& points) {
  rifle::ViewArmJoints out;
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 3; ++j) out.values[3 * i + j] = points[i][j];
  return out;
}

TEST(ArmsPose, SegmentsFollowTheLivePointsStretchedAndSlimmed) {
  const auto rest = model_rest();
  // The off arm (left) reaching forward, the trigger arm hanging down; each segment twice its rest length
  // on the left, as long as at rest on the right.
  const glm::vec3 ls{-0.2f, 0.0f, 0.3f};
  // The rest lengths come to about 0.31 for the upper arm and 0.285 for the forearm. Doubled on
  // the left, the elbow lies 0.62 in front of the shoulder and the wrist 0.57 beyond it, so each
  // ratio of live to rest is 2; on the right it is 1.
  const float upper = glm::length(rest[2] - rest[0]), fore = glm::length(rest[4] - rest[2]);
  const glm::vec3 le = ls + glm::vec3(0, 0, -2.0f * upper), lw = le + glm::vec3(0, 0, -2.0f * fore);
  const glm::vec3 rs{0.2f, 0.0f, 0.3f}, re = rs + glm::vec3(0, -upper, 0), rw = re + glm::vec3(0, -fore, 0);
  const body::BodyPoseRecord live = live_skeleton(arm_points({ls, rs, le, re, lw, rw}), rest);
  const body::BodyPoseRecord at_rest = body::rest_pose(rest);
  struct Case {
    body::JointId joint;
    glm::vec3 origin, along;
    float stretch, girth;
  };
  // The along column is where the joint's +Y axis must point after the turn: down the segment for
  // the arm parts, still straight up for the hands. Stretch acts on Y alone and the sleeve girth
  // on X and Z, so a longer arm does not get thicker.
  const Case cases[] = {
      {{body::UpperArm, 0}, ls, {0, 0, -1}, 2.0f, SLEEVE_GIRTH},
      {{body::Forearm, 0}, le, {0, 0, -1}, 2.0f, SLEEVE_GIRTH},
      {{body::Hand, 0}, lw, {0, 1, 0}, 1.0f, 1.0f},  // the hand keeps the identity turn
      {{body::UpperArm, 1}, rs, {0, -1, 0}, 1.0f, SLEEVE_GIRTH},
      {{body::Forearm, 1}, re, {0, -1, 0}, 1.0f, SLEEVE_GIRTH},
      {{body::Hand, 1}, rw, {0, 1, 0}, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const math::Transform t = posed_joint(live, at_rest, c.joint);
    EXPECT_LT(glm::length(t.translation - c.origin), EPS) << int(c.joint.kind) << "/" << int(c.joint.side);
    EXPECT_LT(glm::length(t.rotation * glm::vec3(0, 1, 0) - c.along), EPS) << int(c.joint.kind);
    EXPECT_NEAR(t.scale.y, c.stretch, EPS) << int(c.joint.kind);
    EXPECT_NEAR(t.scale.x, c.girth, EPS);
    EXPECT_NEAR(t.scale.z, c.girth, EPS);
  }
}

TEST(ArmsPose, ARestSegmentUnderAMillimetreIsNotStretched) {
  auto rest = model_rest();
  rest[2] = rest[0] + glm::vec3(0, -0.0005f, 0);  // the left upper arm 0.5 mm long at rest
  // Live length 0.3 over rest length 0.0005 would be a stretch of 600; below a millimetre the
  // ratio is dropped and the scale stays 1.
  const body::BodyPoseRecord live = live_skeleton(arm_points({glm::vec3(0), rest[1], glm::vec3(0, -0.3f, 0), rest[3], rest[4], rest[5]}), rest);
  EXPECT_EQ(posed_joint(live, body::rest_pose(rest), {body::UpperArm, 0}).scale.y, 1.0f);
}

TEST(ArmsPose, TransformsAreWrittenOnlyWhenANumberDiffers) {
  const math::Transform a{glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), glm::vec3(1)};
  math::Transform b = a;
  EXPECT_FALSE(differs(a, b));
  b.scale.y = 1.0001f;
  EXPECT_TRUE(differs(a, b));
  b = a;
  b.translation.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(differs(b, b));  // a NaN always differs, even from itself
}

TEST(ArmsSwap, TheWantedOutfitIsTheLocalSeatsOfThePair) {
  const skins::PresentedOutfits pair{true, {OutfitId::Glacier, OutfitId::Heirloom}};
  struct Case {
    const skins::PresentedOutfits* presented;
    std::uint64_t seat;
    OutfitId wanted;
  };
  // Without a presented pair, or with a seat past its two entries, the answer is Vanguard, the
  // first outfit; seats 2 and 99 check that the pair is not indexed out of range.
  const Case cases[] = {
      {nullptr, 0, OutfitId::Vanguard}, {nullptr, 1, OutfitId::Vanguard}, {&pair, 0, OutfitId::Glacier},
      {&pair, 1, OutfitId::Heirloom},   {&pair, 2, OutfitId::Vanguard},   {&pair, 99, OutfitId::Vanguard},
  };
  for (const Case& c : cases) EXPECT_EQ(wanted_outfit(c.presented, c.seat), c.wanted) << c.seat;
}

// ---- the arms on the view model

// The view model under a gun camera with the arms systems, the models in the registry and a warm-up record
// that a test may gate.
struct ArmsStage {
  ecs::App app;
  std::shared_ptr<view_gpu::ViewGpuShared> shared = std::make_shared<view_gpu::ViewGpuShared>();

  ArmsStage() {
    app.insert_resource(engine::Assets{});
    app.insert_resource(view::ViewState{});
    app.insert_resource(rifle::ViewArmJoints{});
    // The test and the ViewGpu resource share one ViewGpuShared, so a test can change the warm-up
    // state from outside while the systems read it.
    app.insert_resource(view_gpu::ViewGpu{shared});
    app.add_plugins(gltf::GltfPlugin{});
    embed_assets(app.world());
    // This entity plays the camera. The Startup system below spawns a view model for each entity
    // with a Transform, so a second one added before the first update would get a view model too,
    // and holder_entity() would pick just one of the holders.
    app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                                     ecs::Query<ecs::Entity, const math::Transform> cameras) {
      cameras.each([&](ecs::Entity e, const math::Transform&) { rifle::spawn_view_model(commands, *assets, e); });
    });
    // chain() fixes the order within a frame: the scene is chosen, then prepared, then posed, so
    // joints prepared in a frame can be posed in the same one.
    app.add_systems(ecs::Update, ecs::systems(swap, prepare, pose).chain());
  }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    std::vector<ecs::Entity> out;
    app.world().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  ecs::Entity holder_entity() { return all<rifle::ViewArms>().at(0); }
  const rifle::ViewArms& holder() { return *app.world().get<rifle::ViewArms>(holder_entity()); }
  // Runs frames until the scene on show was prepared (the parse runs on a worker; bounded generously).
  bool run_until_prepared() {
    // Runs on wall-clock time, since the parse ends whenever the worker does, and returns false at
    // the deadline, so callers must ASSERT on it. The holder is fetched anew after each update.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      app.update();
      const rifle::ViewArms& arms = holder();
      if (arms.scene && app.world().has<ArmsPrepared>(*arms.scene)) {
        // One more frame after the scene is marked prepared, so that what follows from readiness,
        // such as hiding the sleeves, has happened before the test reads it.
        app.update();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  engine::Visibility visibility(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
  std::vector<ecs::Entity> sleeves() {
    std::vector<ecs::Entity> out;
    for (auto list : {all<rifle::UpperArmPart>(), all<rifle::SleevePart>(), all<rifle::ElbowPart>(), all<rifle::ShoulderPart>()})
      out.insert(out.end(), list.begin(), list.end());
    return out;
  }
};

TEST(ArmsWorld, WithoutPresentedOutfitsTheFirstOutfitIsAskedForOnce) {
  ArmsStage stage;
  stage.app.update();
  // The second update shows that a frame with nothing changed does not ask for the scene again:
  // the list still holds one entry.
  stage.app.update();
  const rifle::ViewArms& arms = stage.holder();
  ASSERT_EQ(arms.scenes.size(), 1u);
  EXPECT_EQ(arms.scenes[0].first, OutfitId::Vanguard);
  EXPECT_EQ(arms.outfit, static_cast<std::uint8_t>(OutfitId::Vanguard));
  EXPECT_TRUE(arms.scene);
}

TEST(ArmsWorld, BothOutfitsOfThePairAreAskedForAndTheSeatPicksTheOneShown) {
  ArmsStage stage;
  stage.app.insert_resource(skins::PresentedOutfits{true, {OutfitId::Glacier, OutfitId::Heirloom}});
  stage.app.world().resource_mut<view::ViewState>()->seat = 1;
  stage.app.update();
  const rifle::ViewArms& arms = stage.holder();
  ASSERT_EQ(arms.scenes.size(), 2u);
  EXPECT_EQ(arms.scenes[0].first, OutfitId::Glacier);
  EXPECT_EQ(arms.scenes[1].first, OutfitId::Heirloom);
  EXPECT_EQ(arms.outfit, static_cast<std::uint8_t>(OutfitId::Heirloom));
  // Both are parsing already, the one not on show too.
  const gltf::SceneLoader& loader = stage.app.world().resource<gltf::SceneLoader>();
  EXPECT_TRUE(loader.scenes.contains(gltf::scene_path("viewarms/glacier.glb", 0)));
  EXPECT_TRUE(loader.scenes.contains(gltf::scene_path("viewarms/heirloom.glb", 0)));
  // Copied out, because the holder's scene is replaced at the next update and the old entity has
  // to be checked for removal.
  const ecs::Entity first = *arms.scene;
  // The other seat shows the other outfit without a new request; the first scene goes.
  stage.app.world().resource_mut<view::ViewState>()->seat = 0;
  stage.app.update();
  EXPECT_EQ(stage.holder().scenes.size(), 2u);
  EXPECT_EQ(stage.holder().outfit, static_cast<std::uint8_t>(OutfitId::Glacier));
  EXPECT_NE(*stage.holder().scene, first);
  EXPECT_FALSE(stage.app.world().alive(first));
  // A seat past the pair shows the first outfit, which the pair does not hold: no scene, the sleeves stay.
  stage.app.world().resource_mut<view::ViewState>()->seat = 2;
  stage.app.update();
  EXPECT_FALSE(stage.holder().scene);
  EXPECT_FALSE(stage.holder().ready);
  for (const ecs::Entity e : stage.sleeves()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Inherited);
}

TEST(ArmsWorld, TheShippedArmsReplaceTheSleevesOnceReady) {
  ArmsStage stage;
  ASSERT_TRUE(stage.run_until_prepared());
  const rifle::ViewArms& arms = stage.holder();
  // No renderer was announced on the shared record, so nothing gates the slot and the arms show
  // once they are prepared; ColdArmsWaitParkedWhileTheSleevesShow covers the gated path.
  EXPECT_TRUE(arms.ready);
  EXPECT_EQ(arms.rest[0], glm::vec3(-0.24f, 1.49f, 0.03f));
  EXPECT_EQ(stage.visibility(stage.holder_entity()), engine::Visibility::Inherited);
  EXPECT_EQ(stage.all<ViewArmJoint>().size(), 6u);
  for (const ecs::Entity e : stage.sleeves()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Hidden);
  std::size_t meshes = 0;
  const engine::Assets& assets = stage.app.world().resource<engine::Assets>();
  for (const ecs::Entity e : stage.all<view_gpu::ViewMesh>()) {
    if (stage.app.world().get<view_gpu::ViewMesh>(e)->slot != view_gpu::ViewSlot::Arms) continue;
    ++meshes;
    const engine::Mesh3d* m = stage.app.world().get<engine::Mesh3d>(e);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->item.layers, view::WEAPON_LAYER);
    EXPECT_FALSE(m->item.frustum_culled);
    EXPECT_FALSE(m->item.casts_shadows);
    EXPECT_FALSE(m->item.receives_shadows);
    // The shared normal map stands in the material, the glow six times over.
    const render::StandardMaterial* material = assets.materials.get(m->item.material);
    ASSERT_TRUE(material && material->normal_map_texture);
    EXPECT_EQ(assets.images.get(*material->normal_map_texture)->size.x, 2048u);
    EXPECT_EQ(material->emissive, render::linear(GLOW, GLOW, GLOW));
    const auto* shared = stage.app.world().get_resource<SharedArmsNormal>();
    ASSERT_TRUE(shared && shared->image);
    EXPECT_EQ(*shared->image, *material->normal_map_texture);
  }
  EXPECT_EQ(meshes, 1u);
  // The joints follow the arm points of the frame: the left upper arm starts at the off shoulder.
  const glm::vec3 shoulder{-0.26f, -0.11f, 0.31f};
  rifle::ViewArmJoints points;
  for (std::size_t j = 0; j < 3; ++j) points.values[j] = shoulder[j];
  stage.app.insert_resource(points);
  stage.app.update();
  bool seen = false;
  stage.app.world().query<const ViewArmJoint, const math::Transform>().each([&](const ViewArmJoint& j, const math::Transform& t) {
    if (j.joint == body::JointId{body::UpperArm, 0}) {
      seen = true;
      EXPECT_LT(glm::length(t.translation - shoulder), EPS);
    }
  });
  EXPECT_TRUE(seen);
}

// The re-bound skin's matrices outlive the frame's collection of unheld assets (the arms would be drawn
// unposed, above the view, otherwise).
TEST(ArmsWorld, TheReboundSkinKeepsItsMatricesPastTheFrame) {
  ArmsStage stage;
  stage.app.add_systems(ecs::Last, engine::collect_unused_assets);
  ASSERT_TRUE(stage.run_until_prepared());
  stage.app.update();
  std::size_t skins = 0;
  const engine::Assets& assets = stage.app.world().resource<engine::Assets>();
  stage.app.world().query<const engine::SkinnedMesh, const body::HeldBinds>().each(
      [&](const engine::SkinnedMesh& skin, const body::HeldBinds& held) {
        ++skins;
        // SkinnedMesh names the matrices by id, while HeldBinds keeps the handle that holds them.
        // Both must refer to the same asset, or the one in use would be collected while another is
        // kept.
        EXPECT_EQ(held.binds.id(), skin.inverse_binds);
        EXPECT_TRUE(assets.inverse_binds.contains(skin.inverse_binds));
      });
  EXPECT_EQ(skins, 1u);
}

TEST(ArmsWorld, ColdArmsWaitParkedWhileTheSleevesShow) {
  ArmsStage stage;
  stage.shared->renderer = true;  // a render world gates the slot, which is not warm
  ASSERT_TRUE(stage.run_until_prepared());
  EXPECT_TRUE(stage.holder().ready);
  // Ready here means prepared, not on show: the holder is ready while the root is moved
  // PARK_DISTANCE along +Z from its proper place, and Parking remembers that place.
  const ecs::Entity root = *stage.holder().scene;
  const auto& place = stage.app.world().get<view_gpu::Parking>(root)->place;
  EXPECT_EQ(stage.app.world().get<math::Transform>(root)->translation, place.translation + glm::vec3(0, 0, view_gpu::PARK_DISTANCE));
  for (const ecs::Entity e : stage.sleeves()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Inherited);
  {
    const std::lock_guard guard(stage.shared->lock);
    stage.shared->slots[static_cast<std::size_t>(view_gpu::ViewSlot::Arms)].state.ready = true;
  }
  stage.app.update();
  EXPECT_EQ(*stage.app.world().get<math::Transform>(root), place);
  for (const ecs::Entity e : stage.sleeves()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Hidden);
}

// A hand-made arms scene (no file): a rig root with the six joint nodes, less what a case drops.
struct FixtureScene {
  ecs::World world;
  ecs::Entity holder, root;

  // Builds holder, scene root, rig and joints as a chain of parents, with the root marked as
  // spawned and set as the holder's scene. With that no loader, worker or app is needed and
  // prepare() can be called directly on the world.
  explicit FixtureScene(const std::set<std::string>& dropped) {
    holder = world.spawn(rifle::ViewArms{});
    root = world.spawn(math::Transform{}, gltf::SceneSpawned{true});
    world.set_parent(root, holder);
    world.get_mut<rifle::ViewArms>(holder).write().scene = root;
    const ecs::Entity rig = world.spawn(math::Transform{}, ecs::Name{"arms_rig"});
    world.set_parent(rig, root);
    const auto rest = model_rest();
    const char* names[] = {"upper_arm.L", "upper_arm.R", "forearm.L", "forearm.R", "hand.L", "hand.R"};
    for (std::size_t i = 0; i < 6; ++i) {
      if (dropped.contains(names[i])) continue;
      const ecs::Entity e = world.spawn(math::Transform{rest[i], glm::quat(1, 0, 0, 0), glm::vec3(1)}, ecs::Name{names[i]});
      world.set_parent(e, rig);
    }
  }
};

TEST(ArmsPrepare, AnArmsSceneLackingAJointKeepsTheSleevesAndSaysSoOnce) {
  for (const std::string dropped : {"hand.R", "upper_arm.L", "forearm.R"}) {
    FixtureScene scene({dropped});
    testing::internal::CaptureStderr();
    prepare(scene.world);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(MISSING_JOINT), std::string::npos) << err;
    EXPECT_FALSE(scene.world.get<rifle::ViewArms>(scene.holder)->ready);
    // The second call must be silent: prepare would otherwise repeat the message each frame while
    // the scene stays in use.
    testing::internal::CaptureStderr();
    prepare(scene.world);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(ArmsPrepare, ACompleteSceneIsReadyAndAStaleOneLeavesTheHolderAlone) {
  {
    FixtureScene scene({});
    prepare(scene.world);
    const rifle::ViewArms& arms = *scene.world.get<rifle::ViewArms>(scene.holder);
    EXPECT_TRUE(arms.ready);
    EXPECT_EQ(arms.rest[5], model_rest()[5]);
    EXPECT_EQ(arms.rest[16], glm::vec3(0.0f));  // joints the model lacks stay at zero
  }
  FixtureScene scene({});
  // The holder now points at a bare entity while the complete fixture scene is still its child, so
  // prepare must go by the holder's scene and not by parentage. The right side of an assignment is
  // evaluated first since C++17, so the spawn is done before the holder is borrowed.
  scene.world.get_mut<rifle::ViewArms>(scene.holder).write().scene = scene.world.spawn(math::Transform{});
  prepare(scene.world);
  EXPECT_FALSE(scene.world.get<rifle::ViewArms>(scene.holder)->ready);
}

}  // namespace
}  // namespace actors::view_arms
