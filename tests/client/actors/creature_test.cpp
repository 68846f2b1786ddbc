/*
 * Checks the two monster models and the code that draws them. The model tests parse the embedded
 * glTF bytes and compare bones, clips and posed capsules with the contract text and motion tables
 * of the simulation, using posed_nodes to work out the pose without an app. The visual tests run a
 * windowless app: a test replaces the Creatures list, steps a frame so that draw reacts, and then
 * settles until the scenes are loaded and bound. Only after that can the animation player, the
 * meshes and the final visibility be examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "base/math/transform.h"
#include "client/actors/creature.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/render/clusters.h"
#include "game/simulation/monster.h"

namespace {

using actors::creature::CreaturePose;
using actors::creature::CreatureVisual;

constexpr auto SETTLE = std::chrono::seconds(60);

// ---- the generated models

// Every node's world matrix with the clip sampled at `t` (nodes the clip leaves keep their rest).
std::vector<glm::mat4> posed_nodes(const gltf::Scene& scene, const animation::AnimationClip* clip, float t) {
  // Starts from the rest transforms, so a curve overwrites just the one property it drives and the
  // rest of the node stays as modelled.
  std::vector<math::Transform> local;
  for (const gltf::Node& n : scene.nodes) local.push_back(n.transform);
  if (clip) {
    std::map<std::string, std::uint32_t> by_path;
    // Builds the key of a node from the names on the way down from its root, as in
    // "root/hip/knee". Each stack entry carries its full path, so the order of the walk does not
    // matter. Siblings of the same name would share a key, and the one visited last would keep it.
    std::vector<std::pair<std::uint32_t, std::string>> open;
    for (const std::uint32_t r : scene.roots) open.push_back({r, scene.nodes[r].name});
    while (!open.empty()) {
      const auto [n, path] = open.back();
      open.pop_back();
      by_path[path] = n;
      for (const std::uint32_t c : scene.nodes[n].children) open.push_back({c, path + "/" + scene.nodes[c].name});
    }
    for (const animation::Curve& curve : clip->curves) {
      const auto it = by_path.find(animation::path_key(clip->targets[curve.target]));
      // A curve whose target path names no node in this scene is passed over, without failing the
      // test.
      if (it == by_path.end()) continue;
      const glm::vec4 v = animation::sample(curve, t);
      if (curve.property == animation::Property::Translation) local[it->second].translation = glm::vec3(v);
      // The sampled vector holds the quaternion as x, y, z, w, while the glm constructor takes w
      // first.
      if (curve.property == animation::Property::Rotation) local[it->second].rotation = glm::quat(v.w, v.x, v.y, v.z);
      if (curve.property == animation::Property::Scale) local[it->second].scale = glm::vec3(v);
    }
  }
  // A child is pushed only once its parent's world matrix is known, so one pass composes the whole
  // tree. A node that no root reaches keeps the identity.
  std::vector<glm::mat4> world(scene.nodes.size(), glm::mat4(1.0f));
  std::vector<std::pair<std::uint32_t, glm::mat4>> open;
  for (const std::uint32_t r : scene.roots) open.push_back({r, glm::mat4(1.0f)});
  while (!open.empty()) {
    const auto [n, parent] = open.back();
    open.pop_back();
    world[n] = parent * math::to_matrix(local[n]);
    for (const std::uint32_t c : scene.nodes[n].children) open.push_back({c, world[n]});
  }
  return world;
}

// Uses EXPECT because a gtest ASSERT cannot return from a function with a result. A failed parse
// therefore hands back a null scene, and callers must assert on it before using it.
std::shared_ptr<const gltf::Scene> parsed_model(MonsterKind kind) {
  const gltf::Parsed parsed = gltf::parse(actors::creature::model_asset(kind).bytes, 0);
  EXPECT_TRUE(parsed.scene) << parsed.error;
  return parsed.scene;
}

TEST(CreatureModels, CarryTheContractsBonesAndClipsWithinTheirTriangleBudgets) {
  for (const MonsterKind kind : {MonsterKind::Strider, MonsterKind::Matriarch}) {
    const auto scene = parsed_model(kind);
    ASSERT_TRUE(scene);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(scene->warnings.empty()) << scene->warnings.front();
    const nlohmann::json contract = nlohmann::json::parse(simulation::monster::contract_text(kind));
    std::map<std::string, std::uint32_t> node_of;
    for (std::uint32_t i = 0; i < scene->nodes.size(); ++i) node_of[scene->nodes[i].name] = i;
    for (const auto& [bone, record] : contract["bones"].items()) {
      ASSERT_TRUE(node_of.contains(bone)) << bone;
      // A bone with a null parent is the top of the skeleton and has no link to check. For the
      // others the contract's parent must hold the bone as a direct child; a node in between would
      // fail.
      if (record["parent"].is_null()) continue;
      const auto& children = scene->nodes[node_of.at(record["parent"].get<std::string>())].children;
      EXPECT_NE(std::find(children.begin(), children.end(), node_of.at(bone)), children.end()) << bone;
    }
    ASSERT_EQ(scene->skins.size(), 1u);
    EXPECT_EQ(scene->skins[0].joints.size(), contract["bones"].size());
    std::size_t triangles = 0;
    bool glows = false;
    for (const gltf::Primitive& p : scene->primitives) triangles += p.mesh.indices.size() / 3;
    for (const gltf::Material& m : scene->materials) glows |= m.textures[std::size_t(gltf::TextureSlot::Emissive)].has_value();
    EXPECT_LE(triangles, kind == MonsterKind::Strider ? 16000u : 8000u);
    EXPECT_TRUE(glows);
    const simulation::monster::MonsterModel& model = simulation::monster::model(kind);
    // Must stop the test on a mismatch, since the loop below indexes both clip lists with the same
    // number. Clips are matched by position, so their order counts as well as their names.
    ASSERT_EQ(scene->clips.size(), model.clips.size());
    for (std::size_t c = 0; c < model.clips.size(); ++c) {
      EXPECT_EQ(scene->clips[c].name, model.clips[c].name);
      EXPECT_NEAR(scene->clips[c].clip.duration, model.clips[c].seconds, 1e-4f) << model.clips[c].name;
    }
  }
}

// The body is rigid on its bones: each zone's capsule carried from the rest pose by its bone lands
// within the zone's radius + 0.25 m of the motion table's capsule, in every clip at every table frame.
TEST(CreatureModels, BodiesFollowTheirZonesInEveryClipFrame) {
  for (const MonsterKind kind : {MonsterKind::Strider, MonsterKind::Matriarch}) {
    const auto scene = parsed_model(kind);
    ASSERT_TRUE(scene);
    const nlohmann::json contract = nlohmann::json::parse(simulation::monster::contract_text(kind));
    const simulation::monster::MonsterModel& model = simulation::monster::model(kind);
    const gltf::Skin& skin = scene->skins[0];
    std::map<std::string, std::size_t> joint_of;
    // Maps a bone's name to its place in the skin, not to its node index, because inverse_binds is
    // indexed by that place.
    for (std::size_t j = 0; j < skin.joints.size(); ++j) joint_of[scene->nodes[skin.joints[j]].name] = j;
    for (std::size_t c = 0; c < model.clips.size(); ++c) {
      const simulation::monster::ClipMotion& motion = model.motion[c];
      for (std::uint16_t f = 0; f < motion.frames; ++f) {
        // Table frames are 1/30 s apart: frame 45 samples the clip at 1.5 s.
        const std::vector<glm::mat4> world = posed_nodes(*scene, &scene->clips[c].clip, float(f) / 30.0f);
        for (std::size_t z = 0; z < model.zones.size(); ++z) {
          const std::size_t j = joint_of.at(contract["zones"][z]["bone"].get<std::string>());
          // The inverse bind takes a point of the rest pose into the bone's own space, and the
          // bone's posed world matrix brings it back out where the clip has moved it.
          const glm::mat4 carry = world[skin.joints[j]] * skin.inverse_binds[j];
          // The first frame of the first clip serves as the rest position of the zones.
          const simulation::monster::Sample& rest = model.motion[0].samples[z];
          // Samples are stored frame by frame with the zones side by side: with 5 zones, frame 2
          // and zone 3 give entry 2 * 5 + 3 = 13.
          const simulation::monster::Sample& now = motion.samples[std::size_t(f) * model.zones.size() + z];
          for (int end = 0; end < 2; ++end) {
            // A sample holds the capsule's two end points one after the other, numbers 0 to 2 and
            // 3 to 5, in centimetres: 150 becomes 1.5 m.
            const glm::vec3 at_rest(rest[3 * end] / 100.0f, rest[3 * end + 1] / 100.0f, rest[3 * end + 2] / 100.0f);
            const glm::vec3 wanted(now[3 * end] / 100.0f, now[3 * end + 1] / 100.0f, now[3 * end + 2] / 100.0f);
            const glm::vec3 carried = glm::vec3(carry * glm::vec4(at_rest, 1.0f));
            ASSERT_LE(glm::distance(carried, wanted), model.zones[z].radius + 0.25f)
                << simulation::monster_slug(kind) << " " << model.clips[c].name << " frame " << f << " zone " << z;
          }
        }
      }
    }
  }
}

// ---- the visuals

TEST(CreatureVisuals, ClipNodesFallBackToTheRestingClipAndSeeksStayInTheClip) {
  actors::creature::LoadedKind loaded;
  EXPECT_FALSE(actors::creature::clip_node(loaded, MonsterKind::Strider, "walk"));
  loaded.clips["idle"] = {render::Handle<animation::AnimationClip>{}, 1};
  loaded.clips["walk"] = {render::Handle<animation::AnimationClip>{}, 2};
  EXPECT_EQ(actors::creature::clip_node(loaded, MonsterKind::Strider, "walk"), 2u);
  EXPECT_EQ(actors::creature::clip_node(loaded, MonsterKind::Strider, "no such clip"), 1u);
  // The fallback belongs to the kind: the loaded "idle" does not serve a Matriarch, which rests in
  // "hover", so there is no node to play.
  EXPECT_FALSE(actors::creature::clip_node(loaded, MonsterKind::Matriarch, "no such clip")) << "no hover";
  // Times are clamped to the clip, so 99 in a 3 s clip gives 3. A time that is not finite gives 0,
  // and infinity is not clamped to the end. With no known duration there is no upper limit and 99
  // stays 99.
  struct Case {
    float time;
    std::optional<float> duration;
    float seek;
  } cases[] = {
      {-0.5f, 3.0f, 0.0f},
      {99.0f, 3.0f, 3.0f},
      {1.25f, 3.0f, 1.25f},
      {std::numeric_limits<float>::quiet_NaN(), 3.0f, 0.0f},
      {std::numeric_limits<float>::infinity(), 3.0f, 0.0f},
      {99.0f, std::nullopt, 99.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(actors::creature::seek_time(c.time, c.duration), c.seek) << c.time;
}

struct CreatureWorld : testing::Test {
  ecs::App app;
  void SetUp() override {
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    app.init_resource<actors::creature::Creatures>();
    actors::creature::embed_assets(app);
    // Each update advances the clock by a fixed step, so the tests do not depend on how fast the
    // machine runs.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.add_systems(ecs::Update, ecs::systems(actors::creature::draw).before(&gltf::spawn_scenes));
  }
  ecs::World& world() { return app.world(); }
  // Replaces the whole list; the visuals follow at the next app.update().
  void list(std::vector<CreaturePose> poses) { world().resource_mut<actors::creature::Creatures>()->list = std::move(poses); }
  std::vector<ecs::Entity> visuals() { return world().query<ecs::Entity, const CreatureVisual>().entities(); }
  // Frames until both kinds' scenes are spawned and bound.
  void settle() {
    // Call this after at least one update with the list in place, so that draw has already asked
    // for the models. A failed assertion here leaves only this helper, and the calling test
    // carries on.
    ASSERT_TRUE(gltf::settle_scenes(app, SETTLE));
    app.update();
    app.update();
  }
};

// Stands away from the origin so that a visual left at the default transform is noticed.
CreaturePose strider(std::uint8_t slot, std::string clip = "idle", float time = 0.0f) {
  return {std::move(clip), time, glm::vec3(10.0f, 0.0f, -20.0f), 0.0f, 1.0f, slot, MonsterKind::Strider};
}

TEST_F(CreatureWorld, AListedStriderLoadsOnlyItsModelAndSpawnsOnceHiddenAtItsPlace) {
  list({strider(0)});
  app.update();
  const auto& scenes = world().resource<gltf::SceneLoader>().scenes;
  EXPECT_TRUE(scenes.contains(gltf::scene_path(actors::creature::STRIDER_MODEL, 0)));
  EXPECT_FALSE(scenes.contains(gltf::scene_path(actors::creature::MATRIARCH_MODEL, 0)));
  // The visual exists after a single frame, before its model is bound, which is why it must start
  // hidden.
  ASSERT_EQ(visuals().size(), 1u);
  const ecs::Entity visual = visuals().front();
  EXPECT_EQ(world().get<math::Transform>(visual)->translation, glm::vec3(10.0f, 0.0f, -20.0f)) << "not at the map origin";
  EXPECT_EQ(*world().get<engine::Visibility>(visual), engine::Visibility::Hidden) << "not in its rest pose";
  settle();
  ASSERT_EQ(visuals().size(), 1u) << "the same list spawns its visual once";
  EXPECT_EQ(visuals().front(), visual);
  EXPECT_EQ(*world().get<engine::Visibility>(visual), engine::Visibility::Inherited);
}

TEST_F(CreatureWorld, PosesBySeekingAPausedPlayerAndTurnsByYaw) {
  // The time lies far past the clip's end, so the seek checked below must come out at the clip's 3
  // s.
  CreaturePose pose = strider(0, "stomp_l", 99.0f);
  pose.yaw = 1.5707964f;
  list({pose});
  app.update();
  settle();
  const ecs::Entity visual = visuals().front();
  const auto player_entity = world().get<CreatureVisual>(visual)->player;
  ASSERT_TRUE(player_entity);
  const auto& loaded = world().resource<actors::creature::Loaded>().kinds[0];
  const std::uint32_t stomp = loaded.clips.at("stomp_l").second;
  const animation::AnimationPlayer* player = world().get<animation::AnimationPlayer>(*player_entity);
  ASSERT_EQ(player->playing.size(), 1u);
  EXPECT_EQ(player->playing[0].node, stomp);
  // Paused, the player does not advance by itself, so the pose shown depends only on the time in
  // the list.
  EXPECT_TRUE(player->playing[0].paused);
  EXPECT_FLOAT_EQ(player->playing[0].seek_time, 3.0f);
  const glm::quat turn = world().get<math::Transform>(visual)->rotation;
  // A quaternion holds half the angle: a yaw of 1.5708 gives y = sin(0.7854) and w = cos(0.7854),
  // both about 0.7071.
  EXPECT_NEAR(turn.y, std::sin(0.7853982f), 1e-5f);
  EXPECT_NEAR(turn.w, std::cos(0.7853982f), 1e-5f);
  // A quarter turn counter-clockwise seen from above: the model's forward (-Z) faces -X.
  const glm::vec3 forward = turn * glm::vec3(0.0f, 0.0f, -1.0f);
  EXPECT_NEAR(forward.x, -1.0f, 1e-5f);

  // An unknown clip shows the resting clip, clamped to it; a clip time before the start, its first frame.
  list({strider(0, "no such clip", -0.5f)});
  app.update();
  // Looked up again after the update instead of trusting a component pointer held across it.
  player = world().get<animation::AnimationPlayer>(*player_entity);
  EXPECT_EQ(player->playing[0].node, loaded.clips.at("idle").second);
  EXPECT_EQ(player->playing[0].seek_time, 0.0f);
  // A skin moved by its joints can reach outside the bounds of its rest shape, so culling by those
  // bounds could drop a visible creature.
  for (const ecs::Entity e : world().query<ecs::Entity, const engine::Mesh3d>().entities())
    EXPECT_FALSE(world().get<engine::Mesh3d>(e)->item.frustum_culled);
}

TEST_F(CreatureWorld, ANewSlotReplacesTheVisualAndAnEmptyListRemovesEverything) {
  list({strider(0), {"hover", 0.0f, glm::vec3(0.0f, 9.0f, 0.0f), 0.0f, 1.0f, 1, MonsterKind::Matriarch}});
  app.update();
  settle();
  ASSERT_EQ(visuals().size(), 2u);
  std::vector<ecs::Entity> scene_entities;
  // Gathers the parented entities while both creatures are alive, so the last check covers the
  // spawned scene nodes and not just the visuals. The assertion after it keeps that check from
  // passing on an empty list.
  for (const ecs::Entity e : world().query<ecs::Entity, const ecs::Parent>().entities()) scene_entities.push_back(e);
  ASSERT_FALSE(scene_entities.empty());

  ecs::Entity old_strider = ecs::Entity::null();
  for (const ecs::Entity e : visuals())
    if (world().get<CreatureVisual>(e)->kind == MonsterKind::Strider) old_strider = e;
  // Only the Strider's slot changes, from 0 to 2. One update must both remove the old visual and
  // spawn the new one, with no settling between.
  list({strider(2), {"hover", 0.0f, glm::vec3(0.0f, 9.0f, 0.0f), 0.0f, 1.0f, 1, MonsterKind::Matriarch}});
  app.update();
  EXPECT_FALSE(world().alive(old_strider));
  // Adds one for a Strider in slot 2 and nothing for a Strider in another slot.
  std::size_t striders = 0;
  for (const ecs::Entity e : visuals())
    if (world().get<CreatureVisual>(e)->kind == MonsterKind::Strider) striders += world().get<CreatureVisual>(e)->slot == 2;
  EXPECT_EQ(striders, 1u) << "the new slot's visual spawned in the same frame";

  list({});
  app.update();
  EXPECT_TRUE(visuals().empty());
  for (const ecs::Entity e : scene_entities) EXPECT_FALSE(world().alive(e));
}

// The monsters' skinned meshes reach the stores, and so their upload, with their levels of detail made
// on the loader's worker, the very levels the upload would otherwise make on the frame thread.
TEST_F(CreatureWorld, TheModelsMeshesReachTheStoresWithTheirLevelsMade) {
  list({strider(0), {"hover", 0.0f, glm::vec3(0.0f, 9.0f, 0.0f), 0.0f, 1.0f, 1, MonsterKind::Matriarch}});
  app.update();
  settle();
  std::size_t with_levels = 0;
  for (const auto& slot : world().resource<engine::Assets>().meshes.slots) {
    // Leaves out empty store slots, meshes without joints and meshes without level distances.
    if (!slot.value || slot.value->joints.empty() || slot.value->lod_distances.empty()) continue;
    const render::Mesh& mesh = *slot.value;
    EXPECT_FALSE(mesh.joint_levels.empty());
    // A copy without its prepared levels makes cluster_mesh build them itself, which gives the
    // result to compare against.
    render::Mesh bare = mesh;
    bare.joint_levels.clear();
    const std::optional<render::ClusteredMesh> made = render::cluster_mesh(mesh), at_upload = render::cluster_mesh(bare);
    ASSERT_TRUE(made && at_upload);
    EXPECT_EQ(made->indices, at_upload->indices);
    EXPECT_EQ(made->clusters.front().coarser_count, at_upload->clusters.front().coarser_count);
    // The first cluster's coarser_count equals the number of prepared levels, one for each coarser
    // level of detail.
    EXPECT_EQ(mesh.joint_levels.size(), at_upload->clusters.front().coarser_count);
    ++with_levels;
  }
  // The exact count also catches a loop that skipped the meshes and so compared nothing.
  EXPECT_EQ(with_levels, 3u) << "the Strider's hide, the Matriarch's hide and membrane";
}

}  // namespace
