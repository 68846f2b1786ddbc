/*
 * Exercises the view-model gloves from small pure helpers up to a running app. The first tests
 * call the name parsers, the joint posing, the rig reader and the outfit dressing directly with
 * hand-picked values, then parse the embedded model and look for the node and material names the
 * gloves depend on. GloveStage runs the glove systems frame by frame until the scene is prepared,
 * sharing one ViewGpuShared with the test so that readiness can be held back. FixtureScene instead
 * builds a small node tree by hand and passes its world straight to prepare, which makes missing
 * nodes and stale scenes easy to stage. Throughout, side 0 is the left or off hand and side 1 the
 * right or trigger hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "client/body/mips.h"
#include "client/rifle/hands.h"
#include "client/rifle/spawn.h"
#include "client/view_gloves/view_gloves.h"
#include "engine/gltf/gltf.h"

namespace actors::view_gloves {
namespace {

// ---- names

TEST(GloveNames, JointNamesParseByTable) {
  struct Case {
    std::string_view name;
    std::optional<GloveJointKind> joint;
  };
  // The parser bounds the finger number (1 to 4) but not the segment number to the three segments
  // a digit has: "th.12" parses. The segment must still be a plain number that fits eight bits, so
  // "th.256" and "th.-1" give nothing. Matching is case-sensitive, and the finger field stays 0
  // for the thumb, palm and wrist.
  const Case cases[] = {
      {"palm", GloveJointKind{JointKind::Palm, 0, 0}},
      {"wrist", GloveJointKind{JointKind::Wrist, 0, 0}},
      {"f1.0", GloveJointKind{JointKind::Finger, 1, 0}},
      {"f4.2", GloveJointKind{JointKind::Finger, 4, 2}},
      {"th.2", GloveJointKind{JointKind::Thumb, 0, 2}},
      {"th.12", GloveJointKind{JointKind::Thumb, 0, 12}},
      {"f5.0", std::nullopt},   // finger 5 is no joint
      {"f0.1", std::nullopt},
      {"f1.", std::nullopt},
      {"f1.x", std::nullopt},
      {"th.256", std::nullopt},
      {"th.-1", std::nullopt},
      {"Palm", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_joint_name(c.name), c.joint) << c.name;
}

TEST(GloveNames, NodeNamesNeedASideLetterAndADot) {
  struct Case {
    std::string_view name;
    bool joint;
    std::uint8_t side;
  };
  // The side letter comes first, so "glove.R" is no joint although it ends in one. "R.leather" has
  // a good prefix, but what follows the dot must itself parse as a joint name. The side in the
  // refused rows is only a filler.
  const Case cases[] = {
      {"L.palm", true, 0}, {"R.f2.1", true, 1}, {"X.palm", false, 0}, {"Lpalm", false, 0},
      {"L-palm", false, 0}, {"R.f5.0", false, 0}, {"glove.R", false, 0}, {"R.leather", false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<SidedJoint> got = parse_node_name(c.name);
    EXPECT_EQ(got.has_value(), c.joint) << c.name;
    // The side is compared only when a joint was both found and expected, which keeps the empty
    // optional from being dereferenced.
    if (got && c.joint) EXPECT_EQ(got->side, c.side) << c.name;
  }
}

// The thumb's text leaves out its unused finger field. A file name is what follows the last slash,
// and an empty remainder gives nullopt rather than an empty name, so a folder path can't pass for
// a file.
TEST(GloveNames, LogFormsAndFileNames) {
  EXPECT_EQ(joint_text({JointKind::Palm, 0, 0}), "Palm");
  EXPECT_EQ(joint_text({JointKind::Thumb, 0, 2}), "Thumb(2)");
  EXPECT_EQ(joint_text({JointKind::Finger, 4, 2}), "Finger(4, 2)");
  EXPECT_EQ(file_name("gloves/gloves.glb"), "gloves.glb");
  EXPECT_EQ(file_name("gloves.glb"), "gloves.glb");
  EXPECT_EQ(file_name("gloves/"), std::nullopt);
  EXPECT_EQ(file_name(""), std::nullopt);
}

// ---- posing

GloveJoint wrist_joint() {
  // The quaternion takes w first, so this rest rotation is a half turn about x, which carries +y
  // to -y. The wrist tests measure their turns and offsets from this pose.
  GloveJoint j;
  j.joint = {JointKind::Wrist, 0, 0};
  j.side = 1;
  j.rest = {{0.0f, -0.085f, 0.0f}, glm::quat(0.0f, 1.0f, 0.0f, 0.0f), glm::vec3(1.0f)};
  return j;
}

TEST(GlovePose, AZeroWristDirectionKeepsTheRestTurnAndTheReachIsCapped) {
  const GloveJoint j = wrist_joint();
  HandRig rig;
  // The target lies one whole unit from rest along x, well past the reach, so the result must stop
  // WRIST_REACH away in that same direction.
  rig.wrist_point[1] = glm::vec3(0.0f, -0.085f, 0.0f) + glm::vec3(1.0f, 0.0f, 0.0f);
  // A zero vector can't be normalised; posing has to notice it and keep the rest rotation instead
  // of producing NaN.
  rig.wrist_direction[1] = glm::vec3(0.0f);
  const math::Transform t = posed_joint(j, rig);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1 rather than the components one by one.
  EXPECT_NEAR(std::abs(glm::dot(t.rotation, j.rest.rotation)), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(t.translation - j.rest.translation), WRIST_REACH, 1e-6f);
  EXPECT_NEAR(t.translation.x, WRIST_REACH, 1e-6f);
}

TEST(GlovePose, TheWristTurnsAtMostItsLimit) {
  const GloveJoint j = wrist_joint();
  HandRig rig;
  rig.wrist_point[1] = j.rest.translation;
  rig.wrist_direction[1] = glm::vec3(0.0f, 1.0f, 0.0f);  // the opposite of the rest axis (-y)
  const math::Transform t = posed_joint(j, rig);
  // The angle between two rotations is twice the arc cosine of their absolute dot product.
  // Rounding can push that product just above 1, where acos gives NaN, hence the min.
  const float angle = 2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(t.rotation, j.rest.rotation))));
  EXPECT_NEAR(angle, WRIST_TURN, 1e-4f);
  // A NaN direction must act like a zero one. NaN fails ordinary comparisons, so a length check
  // written the wrong way round would let it through into the pose.
  rig.wrist_direction[1] = glm::vec3(NAN, 0.0f, 0.0f);
  EXPECT_NEAR(std::abs(glm::dot(posed_joint(j, rig).rotation, j.rest.rotation)), 1.0f, 1e-6f);
}

TEST(GlovePose, DigitSegmentsShareTheCurls) {
  HandRig rig;
  // Curls are indexed by side, then digit with the thumb at 0 and the fingers at 1 to 4, then one
  // of two values. Making the finger's second curl 1.0 leaves its outer two segments at exactly
  // FINGER_MIDDLE and FINGER_TIP.
  rig.curls[0][4] = {0.5f, 1.0f};
  rig.curls[0][0] = {0.4f, 0.9f};
  struct Case {
    GloveJointKind joint;
    float angle;
  };
  // The two digits split their curls differently. A finger's first curl bends segment 0 alone,
  // while the thumb's first curl is shared by segments 0 and 1, e.g. 0.4 * THUMB_BASE and 0.4 *
  // THUMB_MIDDLE, and its second goes to the tip unscaled. The palm takes no curl.
  const Case cases[] = {
      {{JointKind::Finger, 4, 0}, 0.5f}, {{JointKind::Finger, 4, 1}, FINGER_MIDDLE}, {{JointKind::Finger, 4, 2}, FINGER_TIP},
      {{JointKind::Thumb, 0, 0}, 0.4f * THUMB_BASE}, {{JointKind::Thumb, 0, 1}, 0.4f * THUMB_MIDDLE}, {{JointKind::Thumb, 0, 2}, 0.9f},
      {{JointKind::Palm, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    GloveJoint j;
    j.joint = c.joint;
    j.side = 0;
    j.rest.translation = {0.01f, 0.02f, 0.0f};
    const math::Transform t = posed_joint(j, rig);
    EXPECT_NEAR(glm::angle(t.rotation), c.angle, 1e-5f) << joint_text(c.joint);
    // Curling only rotates a segment. Exact equality is right here because the rest translation
    // should be passed on untouched.
    EXPECT_EQ(t.translation, j.rest.translation);
  }
}

TEST(GlovePose, TheRigReadsTheOffHandAsTheLeft) {
  rifle::ViewGloveRig raw;
  // Each value equals its own index, so every expectation below reads directly as an offset into
  // the raw array.
  for (std::size_t i = 0; i < raw.values.size(); ++i) raw.values[i] = static_cast<float>(i);
  const HandRig rig = hand_rig(raw);
  EXPECT_EQ(rig.curls[0][0][0], 0.0f);
  // Curls fill the first twenty values as side * 10 + digit * 2 + part: the left little digit's
  // second curl is 0 + 8 + 1 = 9, and the right hand starts at 10. The wrist vectors follow from
  // 20.
  EXPECT_EQ(rig.curls[0][4][1], 9.0f);
  EXPECT_EQ(rig.curls[1][0][0], 10.0f);
  EXPECT_EQ(rig.wrist_point[0], glm::vec3(20, 21, 22));
  EXPECT_EQ(rig.wrist_direction[1], glm::vec3(29, 30, 31));
}

// ---- dressing

TEST(GloveDress, AppliesOncePerOutfitOnShow) {
  // With no outfits, or with an index past the end of the list (2 into two entries), the choice
  // falls back to Vanguard.
  EXPECT_EQ(shown_outfit(std::nullopt, 0), OutfitId::Vanguard);
  EXPECT_EQ(shown_outfit(std::array{OutfitId::Glacier, OutfitId::Wraith}, 1), OutfitId::Wraith);
  EXPECT_EQ(shown_outfit(std::array{OutfitId::Glacier, OutfitId::Wraith}, 2), OutfitId::Vanguard);
  DressMemory memory;
  render::StandardMaterial leather;
  // Starting from a dark colour makes the write visible: dressing must replace it with white.
  leather.base_color = {0.2f, 0.2f, 0.2f, 1.0f};
  EXPECT_TRUE(dress_leather(memory, OutfitId::Vanguard, &leather));
  EXPECT_EQ(leather.base_color, render::kWhite);
  // The return value tells whether the material was written. Asking again for the remembered
  // outfit must do nothing, and a change to another outfit must write once more.
  EXPECT_FALSE(dress_leather(memory, OutfitId::Vanguard, &leather));
  EXPECT_TRUE(dress_leather(memory, OutfitId::Canopy, &leather));
  EXPECT_TRUE(memory.written);
}

// ---- the shipped model

TEST(GloveModel, TheEmbeddedModelHasEveryNameTheGlovesNeed) {
  const EmbeddedModel model = embedded_model();
  EXPECT_EQ(model.path, "gloves/gloves.glb");
  const gltf::Parsed parsed = gltf::parse(model.bytes, 0);
  // An assert rather than an expect, because the lines below dereference the scene; on failure it
  // prints the parser's own message.
  ASSERT_TRUE(parsed.scene) << parsed.error;
  EXPECT_TRUE(parsed.scene->warnings.empty());
  std::set<std::string> names;
  for (const gltf::Node& n : parsed.scene->nodes) names.insert(n.name);
  // The loop variable is a std::string on purpose: the list holds plain literals, and the name
  // building below needs string concatenation.
  for (const std::string side : {"L", "R"}) {
    EXPECT_TRUE(names.contains("glove." + side));
    for (const std::string joint : {"palm", "wrist", "th.0", "th.1", "th.2", "f1.0", "f2.1", "f3.2", "f4.2"})
      EXPECT_TRUE(names.contains(side + "." + joint)) << side << "." << joint;
    EXPECT_TRUE(names.contains(side + ".leather"));
    EXPECT_TRUE(names.contains(side + ".plates"));
  }
  std::set<std::string> materials;
  for (const gltf::Material& m : parsed.scene->materials) materials.insert(m.name);
  EXPECT_TRUE(materials.contains("glove.leather"));
  EXPECT_TRUE(materials.contains("glove.plate"));
  EXPECT_EQ(parsed.scene->skins.size(), 2u);
}

// ---- the gloves on the view model

// The view model under a gun camera with the glove systems, the model in the registry and a warm-up
// record that a test may gate.
struct GloveStage {
  ecs::App app;
  // The test keeps its own share of this state, so it can set the renderer flag before the first
  // frame or mark a slot ready later and have the systems see it.
  std::shared_ptr<view_gpu::ViewGpuShared> shared = std::make_shared<view_gpu::ViewGpuShared>();

  GloveStage() {
    app.insert_resource(engine::Assets{});
    app.insert_resource(view::ViewState{});
    app.insert_resource(rifle::ViewGloveRig{});
    app.insert_resource(view_gpu::ViewGpu{shared});
    app.add_plugins(gltf::GltfPlugin{});
    embed_assets(app);
    // Stands in for the gun camera. The Startup system spawns a view model for each entity that
    // has a Transform, so another one spawned here beforehand would get a view model too.
    app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                                     ecs::Query<ecs::Entity, const math::Transform> cameras) {
      cameras.each([&](ecs::Entity e, const math::Transform&) { rifle::spawn_view_model(commands, *assets, e); });
    });
    // Chained, so that within a frame each system runs after the one before it: a scene is
    // prepared before it is posed and dressed.
    app.add_systems(ecs::Update, ecs::systems(swap, prepare, pose, dress).chain());
  }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    // Entities are collected first and returned, so callers can look up other components without
    // being inside the running query.
    std::vector<ecs::Entity> out;
    app.world().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  // Throws if no holder exists, so call it only after Startup has run, as it has once
  // run_until_prepared returns true.
  const rifle::ViewGloves& holder() { return *app.world().get<rifle::ViewGloves>(all<rifle::ViewGloves>().at(0)); }
  // Runs frames until the scene was prepared (the parse runs on a worker; bounded generously).
  bool run_until_prepared() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      app.update();
      if (!all<GlovesPrepared>().empty()) {
        // One further frame lets the whole chain run with the prepared scene in place before a
        // test looks at the result.
        app.update();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // The component is dereferenced unchecked, so the entity must carry a Visibility.
  engine::Visibility visibility(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
};

TEST(GloveWorld, TheShippedGlovesReplaceTheProceduralOnesOnTheHands) {
  GloveStage stage;
  ASSERT_TRUE(stage.run_until_prepared());
  const rifle::ViewGloves& gloves = stage.holder();
  EXPECT_TRUE(gloves.ready);
  ASSERT_TRUE(gloves.leather);
  // Every joint of both hands is tagged: palm, wrist and fifteen digit segments each.
  EXPECT_EQ(stage.all<GloveJoint>().size(), 34u);
  // Each hand root hangs under its hand of the view model, parked at its own place (no renderer: warm).
  for (const ecs::Entity root : stage.all<view_gpu::Parking>()) {
    const ecs::Entity hand = stage.app.world().get<ecs::Parent>(root)->entity;
    const rifle::HandPart* part = stage.app.world().get<rifle::HandPart>(hand);
    ASSERT_TRUE(part);
    const std::string& name = stage.app.world().get<ecs::Name>(root)->name;
    EXPECT_EQ(name, part->off_arm ? "glove.L" : "glove.R");
    EXPECT_EQ(*stage.app.world().get<math::Transform>(root), stage.app.world().get<view_gpu::Parking>(root)->place);
  }
  // The loop above would also pass over an empty list; this count makes sure that both hands were
  // really looked at.
  EXPECT_EQ(stage.all<view_gpu::Parking>().size(), 2u);
  for (const ecs::Entity e : stage.all<rifle::FallbackGlove>()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Hidden);
  // The meshes are on the gun camera's layer, the plates dressed as wrist wear; the leather is white.
  std::size_t meshes = 0;
  for (const ecs::Entity e : stage.all<view_gpu::ViewMesh>()) {
    const engine::Mesh3d* m = stage.app.world().get<engine::Mesh3d>(e);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->item.layers, view::WEAPON_LAYER);
    EXPECT_FALSE(m->item.frustum_culled);
    EXPECT_FALSE(m->item.casts_shadows);
    ++meshes;
    // Leather meshes are told from plates by material handle: whatever doesn't use the holder's
    // leather must carry ArmWear.
    if (m->item.material != *gloves.leather) EXPECT_TRUE(stage.app.world().has<rifle::ArmWear>(e));
  }
  EXPECT_EQ(meshes, 4u);
  EXPECT_EQ(stage.app.world().resource<engine::Assets>().materials.get(*gloves.leather)->base_color, render::kWhite);
  // The right wrist sits where the view model ends the trigger forearm on the bolt.
  std::size_t wrists = 0;
  for (const ecs::Entity e : stage.all<GloveJoint>()) {
    const GloveJoint& j = *stage.app.world().get<GloveJoint>(e);
    if (j.side != 1 || j.joint.kind != JointKind::Wrist) continue;
    ++wrists;
    // Two steps up the hierarchy, each applying scale, then rotation, then translation: first from
    // the wrist's parent into the glove root, then by the stored hand transform into the hand,
    // where the expected point is given.
    const glm::vec3 in_root = j.parent_rest.translation + j.parent_rest.rotation * (j.parent_rest.scale * j.rest.translation);
    const glm::vec3 in_hand = j.hand.translation + j.hand.rotation * (j.hand.scale * in_root);
    EXPECT_NEAR(glm::distance(in_hand, rifle::TRIGGER_WRIST_IN_HAND), 0.0f, 1e-5f);
  }
  EXPECT_EQ(wrists, 1u);
  // The leather's textures went to the mip queue, each image once.
  const std::vector<render::Handle<render::Image>> queued = actors::body::pending_mips(stage.app.world());
  const render::StandardMaterial& leather = *stage.app.world().resource<engine::Assets>().materials.get(*gloves.leather);
  for (const auto& texture : {leather.base_color_texture, leather.normal_map_texture, leather.metallic_roughness_texture}) {
    ASSERT_TRUE(texture);
    // Exactly one entry is wanted per handle, so a texture used by several meshes, or by two of
    // these slots, must still be queued only once.
    EXPECT_EQ(std::count(queued.begin(), queued.end(), *texture), 1);
  }
}

TEST(GloveWorld, ColdGlovesWaitParkedWhileTheProceduralOnesShow) {
  GloveStage stage;
  stage.shared->renderer = true;  // a render world gates the slot, which is not warm
  ASSERT_TRUE(stage.run_until_prepared());
  // Ready means the scene was prepared and found complete, not that it is on show. Here it is true
  // while the gloves are still parked.
  EXPECT_TRUE(stage.holder().ready);
  for (const ecs::Entity root : stage.all<view_gpu::Parking>()) {
    const auto& place = stage.app.world().get<view_gpu::Parking>(root)->place;
    // Parking shifts the root along z by PARK_DISTANCE from its recorded place, so the place
    // itself survives and can be restored.
    EXPECT_EQ(stage.app.world().get<math::Transform>(root)->translation, place.translation + glm::vec3(0, 0, view_gpu::PARK_DISTANCE));
  }
  for (const ecs::Entity e : stage.all<rifle::FallbackGlove>()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Inherited);
  {
    // The inner scope releases the lock before the next update; holding it there would block any
    // system that takes the same lock.
    const std::lock_guard guard(stage.shared->lock);
    stage.shared->slots[static_cast<std::size_t>(view_gpu::ViewSlot::Gloves)].state.ready = true;
  }
  // A single frame must do both halves of the exchange, moving the roots to their places and
  // hiding the procedural gloves, so that neither pair is missing nor doubled.
  stage.app.update();
  for (const ecs::Entity root : stage.all<view_gpu::Parking>())
    EXPECT_EQ(*stage.app.world().get<math::Transform>(root), stage.app.world().get<view_gpu::Parking>(root)->place);
  for (const ecs::Entity e : stage.all<rifle::FallbackGlove>()) EXPECT_EQ(stage.visibility(e), engine::Visibility::Hidden);
}

// A hand-made glove scene (no file): the named nodes of both hands, less what a case drops.
struct FixtureScene {
  ecs::World world;
  ecs::Entity holder, root;
  std::vector<ecs::Entity> fallback;

  explicit FixtureScene(const std::set<std::string>& dropped) {
    holder = world.spawn(rifle::ViewGloves{});
    root = world.spawn(math::Transform{}, gltf::SceneSpawned{true});
    world.set_parent(root, holder);
    // The holder has to name this root, and the root has to carry SceneSpawned, for prepare to
    // take the scene up.
    world.get_mut<rifle::ViewGloves>(holder).write().scene = root;
    for (const bool off : {true, false}) {
      const ecs::Entity hand = world.spawn(rifle::HandPart{off}, math::Transform{});
      const ecs::Entity glove = world.spawn(rifle::FallbackGlove{}, engine::Visibility::Inherited);
      world.set_parent(glove, hand);
      fallback.push_back(glove);
    }
    for (const std::string side : {"L", "R"}) {
      auto named = [&](const std::string& name, ecs::Entity parent) {
        const ecs::Entity e = world.spawn(math::Transform{}, ecs::Name{name});
        world.set_parent(e, parent);
        return e;
      };
      // Dropping a hand leaves out its whole subtree, joints and leather included.
      if (dropped.contains("glove." + side)) continue;
      const ecs::Entity hand = named("glove." + side, root);
      const ecs::Entity palm = named(side + ".palm", hand);
      named(side + ".wrist", palm);
      for (const std::string digit : {"th", "f1", "f2", "f3", "f4"}) {
        ecs::Entity parent = palm;
        for (int s = 0; s < 3; ++s) {
          const std::string name = side + "." + digit + "." + std::to_string(s);
          // Segments are nested, so leaving one out ends the digit: dropping "R.f1.0" would also
          // lose "R.f1.1" and "R.f1.2". The cases below drop last segments, so exactly one joint
          // is missing.
          if (dropped.contains(name)) break;
          parent = named(name, parent);
        }
      }
      const ecs::Entity leather = named(side + ".leather", hand);
      // The mesh hangs as an unnamed child below the named leather node, with default mesh and
      // material handles since nothing is drawn.
      const ecs::Entity mesh = world.spawn(engine::mesh3d({}, {}), math::Transform{});
      world.set_parent(mesh, leather);
    }
  }
};

TEST(GloveWorld, AnIncompleteSceneKeepsTheProceduralGlovesAndSaysWhy) {
  struct Case {
    std::set<std::string> dropped;
    std::string warning;
  };
  const Case cases[] = {
      {{"glove.L"}, "gloves scene lacks a hand; drawing the procedural gloves"},
      {{"R.th.2"}, "gloves scene lacks Thumb(2); drawing the procedural gloves"},
      {{"L.f4.2"}, "gloves scene lacks Finger(4, 2); drawing the procedural gloves"},
  };
  for (const Case& c : cases) {
    FixtureScene scene(c.dropped);
    // The warning is read from stderr, so capturing starts just before prepare and ends right
    // after it.
    testing::internal::CaptureStderr();
    prepare(scene.world);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    // A refused scene must leave the old gloves in use: ready stays false and the fallback
    // entities keep their inherited visibility.
    EXPECT_FALSE(scene.world.get<rifle::ViewGloves>(scene.holder)->ready);
    for (const ecs::Entity e : scene.fallback) EXPECT_EQ(*scene.world.get<engine::Visibility>(e), engine::Visibility::Inherited);
    // Prepared once: a second pass says nothing more.
    testing::internal::CaptureStderr();
    prepare(scene.world);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(GloveWorld, AStaleSceneLeavesTheHolderAlone) {
  FixtureScene scene({});
  const ecs::Entity newer = scene.world.spawn(math::Transform{});
  // The holder now points at a root without SceneSpawned, as when a newer scene is still loading,
  // while the old root reports itself spawned.
  scene.world.get_mut<rifle::ViewGloves>(scene.holder).write().scene = newer;
  scene.world.insert(scene.root, gltf::SceneSpawned{true});
  // The holder names another root now: the fixture's root is never looked at, the holder stays as is.
  prepare(scene.world);
  EXPECT_FALSE(scene.world.get<rifle::ViewGloves>(scene.holder)->ready);
  EXPECT_TRUE(scene.world.query<const GloveJoint>().count() == 0);
}

TEST(GloveWorld, ACompleteFixtureSceneIsReady) {
  // Nothing is dropped, which shows that the refusals above come from the missing nodes alone. The
  // fixture has no plates node, so being ready doesn't depend on one.
  FixtureScene scene({});
  prepare(scene.world);
  EXPECT_TRUE(scene.world.get<rifle::ViewGloves>(scene.holder)->ready);
  // Palm, wrist and five digits of three segments make 17 joints a hand, 34 in all; the leather
  // nodes and meshes are not tagged.
  EXPECT_EQ(scene.world.query<const GloveJoint>().count(), 34u);
}

}  // namespace
}  // namespace actors::view_gloves
