/*
 * Builds a small skinned-body glTF file in memory and drives the body systems with it, from file
 * loading to posing. body_file writes the rig and meshes as JSON plus binary data and glb packs
 * both into one file, which Stage registers for every outfit before it runs frames until a
 * holder's scene has been examined. CoverStage and PoseStage skip loading: they spawn holders
 * already marked ready, so cover and pose can be checked alone. Two further tests parse the
 * program's own embedded models instead of the fixture. JOINT_NAMES, REST and the fixture's skin
 * share one joint order, and much of the checking relies on it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/decals/projectors.h"
#include "client/actors/body.h"
#include "client/view/records.h"
#include "engine/ecs/hierarchy.h"
#include "engine/gltf/gltf.h"

namespace actors::body {
namespace {

// Ordered by joint index, the same order as REST and as the skin's joint list in body_file. Moving
// one entry alone would give a joint another joint's rest point.
constexpr std::array<std::string_view, JOINT_COUNT> JOINT_NAMES = {
    "pelvis",    "spine",     "chest",   "neck",    "head",    "upper_arm.L", "upper_arm.R", "forearm.L", "forearm.R",
    "hand.L",    "hand.R",    "thigh.L", "thigh.R", "shin.L",  "shin.R",      "foot.L",      "foot.R",
};
// Rest points by joint index.
const std::array<glm::vec3, JOINT_COUNT> REST = {{
    {0, 1.0f, 0},     {0, 1.15f, 0},    {0, 1.32f, 0},     {0, 1.5f, 0},     {0, 1.7f, 0},     {-0.19f, 1.45f, 0},
    {0.19f, 1.45f, 0}, {-0.24f, 1.16f, 0}, {0.24f, 1.16f, 0}, {-0.26f, 0.9f, 0}, {0.26f, 0.9f, 0}, {-0.1f, 0.95f, 0},
    {0.1f, 0.95f, 0}, {-0.1f, 0.5f, 0},  {0.1f, 0.5f, 0},   {-0.1f, 0.08f, 0}, {0.1f, 0.08f, 0},
}};

struct Fixture {
  bool repeat_joint = false;   // an eighteenth node named like a joint
  // Anything but 1 makes the vertex's weights uneven. The value goes into the first component
  // alone, the other three stay 0.
  float weight_sum = 1.0f;     // of the body mesh's first vertex
};

// Packs the document and its buffer into one binary glTF: a 12-byte header, then a JSON chunk and
// a binary chunk, each behind an 8-byte chunk header. The buffer is taken by value because it is
// padded here.
std::vector<std::uint8_t> glb(const nlohmann::json& doc, std::vector<std::uint8_t> bin) {
  // Both chunks are padded to a multiple of 4 before any length is written, so the lengths include
  // the padding. JSON is filled with spaces, which a parser skips. With 10 bytes of JSON and 5 of
  // data, the chunks become 12 and 8 bytes and the file 12 + 8 + 12 + 8 + 8 = 48.
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> out;
  // Writes the lowest byte first whatever the host's byte order, as binary glTF requires.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i))); };
  u32(0x46546C67), u32(2), u32(std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
  u32(std::uint32_t(json.size())), u32(0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  u32(std::uint32_t(bin.size())), u32(0x004E4942);
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

// A rig of seventeen joints under one root, a body mesh and a "hands" mesh on one skin: a small
// triangle at every joint, bound to it.
std::vector<std::uint8_t> body_file(const Fixture& f) {
  nlohmann::json doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}};
  std::vector<std::uint8_t> bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  // Appends one array to the buffer, with its own view and accessor, and returns the accessor's
  // index for use in attributes and skins.
  auto add = [&](const void* data, std::size_t bytes, int type_size, const char* type, int component, std::size_t count) {
    while (bin.size() % 4) bin.push_back(0);
    // The offset is read after the padding and before the bytes are inserted, so it is a multiple
    // of 4 and points at the array's first byte.
    views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}});
    const auto* p = static_cast<const std::uint8_t*>(data);
    bin.insert(bin.end(), p, p + bytes);
    accessors.push_back({{"bufferView", views.size() - 1}, {"componentType", component}, {"count", count}, {"type", type}});
    (void)type_size;
    return int(accessors.size() - 1);
  };
  std::vector<glm::vec3> pos;
  std::vector<glm::u16vec4> joints;
  std::vector<glm::vec4> weights;
  // Each joint adds three vertices, so vertices 3j to 3j + 2 belong to joint j, 51 in all. The
  // primitive has no indices, so each run of three is one triangle.
  for (std::uint16_t j = 0; j < JOINT_COUNT; ++j) {
    for (const glm::vec3 off : {glm::vec3(0.03f, 0, 0), glm::vec3(0, 0.03f, 0), glm::vec3(0, 0, 0.03f)}) {
      pos.push_back(REST[j] + off);
      joints.push_back({j, 0, 0, 0});
      weights.push_back({1, 0, 0, 0});
    }
  }
  // Vertex 0 belongs to the pelvis triangle. The other 50 vertices keep a weight of exactly 1.
  weights[0] = {f.weight_sum, 0, 0, 0};
  const int a_pos = add(pos.data(), pos.size() * 12, 12, "VEC3", 5126, pos.size());
  // glTF requires min and max on a position accessor. The start values lie far outside the rig, so
  // the first vertex replaces both.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& p : pos) lo = glm::min(lo, p), hi = glm::max(hi, p);
  accessors[a_pos]["min"] = {lo.x, lo.y, lo.z};
  accessors[a_pos]["max"] = {hi.x, hi.y, hi.z};
  const int a_joints = add(joints.data(), joints.size() * 8, 8, "VEC4", 5123, joints.size());
  const int a_weights = add(weights.data(), weights.size() * 16, 16, "VEC4", 5126, weights.size());
  // Identity matrices, not the inverses of the joints' rest transforms: the file carries the rest
  // points in its node translations and vertex positions, not in its binds.
  std::vector<glm::mat4> binds(JOINT_COUNT, glm::mat4(1.0f));
  const int a_binds = add(binds.data(), binds.size() * 64, 64, "MAT4", 5126, binds.size());
  // Both meshes use this one primitive and so the same accessors. An uneven weight therefore
  // affects the body and the hands alike.
  const nlohmann::json prim = {{"attributes", {{"POSITION", a_pos}, {"JOINTS_0", a_joints}, {"WEIGHTS_0", a_weights}}},
                               {"material", 0}};
  doc["meshes"] = {{{"name", "body"}, {"primitives", {prim}}}, {{"name", "hands"}, {"primitives", {prim}}}};
  doc["materials"] = {{{"name", "skin"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.5, 0.5, 0.5, 1}}}}}};
  nlohmann::json nodes = nlohmann::json::array();
  nodes.push_back({{"name", "rig"}, {"children", nlohmann::json::array()}});
  // The root takes node 0, so joint j is node j + 1, here and in the skin's list below.
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    nodes.push_back({{"name", JOINT_NAMES[j]}, {"translation", {REST[j].x, REST[j].y, REST[j].z}}});
    // Every joint hangs directly under the root, with no chain between joints, and the root has no
    // transform. A joint's own translation is thus its rest point and can be compared with REST as
    // it stands.
    nodes[0]["children"].push_back(j + 1);
  }
  // The extra node joins the hierarchy but not the skin, whose list stays at seventeen. It can
  // only be noticed by looking at node names.
  if (f.repeat_joint) {
    nodes.push_back({{"name", "hand.L"}, {"translation", {0, 0, 0}}});
    nodes[0]["children"].push_back(nodes.size() - 1);
  }
  // The list position is what the vertices' joint numbers refer to: entry j is node j + 1, so a
  // vertex bound to j follows joint j.
  nlohmann::json skin_joints = nlohmann::json::array();
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) skin_joints.push_back(j + 1);
  doc["skins"] = {{{"joints", skin_joints}, {"inverseBindMatrices", a_binds}}};
  nodes.push_back({{"name", "vanguard"}, {"mesh", 0}, {"skin", 0}});
  nodes.push_back({{"name", "hands"}, {"mesh", 1}, {"skin", 0}});
  doc["nodes"] = nodes;
  // The mesh nodes are counted from the end because the repeated joint shifts them: they are nodes
  // 18 and 19 without it, 19 and 20 with it.
  doc["scenes"] = {{{"nodes", {0, nodes.size() - 2, nodes.size() - 1}}}};
  // Rounded up as glb pads the data, so the declared length equals the chunk's: 5 bytes give 8.
  doc["buffers"] = {{{"byteLength", (bin.size() + 3) / 4 * 4}}};
  doc["bufferViews"] = views;
  doc["accessors"] = accessors;
  return glb(doc, bin);
}

// The two duel fighters' holders with every outfit's model replaced by one fixture.
struct Stage {
  ecs::App app;
  std::vector<std::uint8_t> file;
  std::vector<EmbeddedBody> models;
  ecs::Entity holder0, holder1;

  explicit Stage(const Fixture& f) : file(body_file(f)) {
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    // Every outfit gets the same file, so a test may switch to any outfit and still find a model.
    for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) models.push_back({static_cast<OutfitId>(i), file});
    embed_assets(app.world(), models, {});
    app.add_systems(ecs::Update, swap);
    app.add_systems(ecs::Update, prepare_bodies);
    // Both holders start hidden and stay out of the cover system, which this stage does not add.
    holder0 = app.world().spawn(BodyHolder{0}, math::Transform{}, engine::Visibility::Hidden);
    holder1 = app.world().spawn(BodyHolder{1}, math::Transform{}, engine::Visibility::Hidden);
  }
  BodyHolder& holder(ecs::Entity e) { return *app.world().get<BodyHolder>(e); }
  // Runs frames until the holder's scene was examined (a generous bound).
  void settle(ecs::Entity e) {
    // Running out of time is not reported here. The loop simply ends and the caller's own
    // expectations on the holder fail.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first frame: a holder already examined and without a job
    // returns at once, with no frame run.
    while (!(holder(e).examined && !holder(e).job) && std::chrono::steady_clock::now() < until) {
      app.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST(BodyScene, APreparedBodyIsTaggedMeasuredAndItsHandsHidden) {
  Stage stage({});
  stage.settle(stage.holder0);
  const BodyHolder& h = stage.holder(stage.holder0);
  ASSERT_TRUE(h.ready);
  EXPECT_EQ(h.shown, OutfitId::Vanguard);  // no presented pair: vanguard
  EXPECT_TRUE(h.measure.has_value());
  // The two sides are indexed differently: rest_points by pose point, where the pelvis is 12, and
  // REST by joint, where it is 0.
  EXPECT_EQ(h.rest_points[12], REST[0]);  // the pelvis point
  // Only the first holder was waited for, yet the joints of both fighters must be tagged by then:
  // 2 * 17 = 34.
  EXPECT_EQ(stage.app.world().query<const BodyJoint>().count(), 2 * JOINT_COUNT);
  // The body mesh is bounded; the hands node is hidden.
  std::size_t bounded = 0;
  stage.app.world().query<const BodyBounds>().each([&](const BodyBounds& b) {
    ++bounded;
    EXPECT_TRUE(b.boxes[4].present);
  });
  EXPECT_EQ(bounded, 4u);  // body and hands of both fighters
  std::size_t hidden_hands = 0;
  stage.app.world().query<const ecs::Name, const engine::Visibility>().each([&](const ecs::Name& n, const engine::Visibility& v) {
    if (n.name == "hands" && v == engine::Visibility::Hidden) ++hidden_hands;
  });
  EXPECT_EQ(hidden_hands, 2u);
}

// Every triangle of the program's own body models faces the way its vertices' normals point (outwards):
// a surface wound the other way shows its far inside, and what it covers (the jacket under the plate
// carrier) seems to lie over it.
TEST(BodyScene, TheBuiltInBodiesFaceOutwards) {
  // Compared with the squared length of the cross product, which is four times the squared area.
  // The limit 1e-10 thus means a cross product of length 1e-5, or an area of 5e-6.
  constexpr float DEGENERATE_AREA = 1e-10f;
  for (std::size_t o = 0; o < outfit::OUTFIT_COUNT; ++o) {
    const gltf::Parsed parsed = gltf::parse(embedded_model(static_cast<OutfitId>(o)).bytes);
    ASSERT_TRUE(parsed.scene) << parsed.error;
    std::size_t triangles = 0, inward = 0;
    for (const gltf::Primitive& prim : parsed.scene->primitives) {
      const render::Mesh& m = prim.mesh;
      // The loop below uses one index for both arrays, so a shorter normal array would be read
      // past its end.
      ASSERT_EQ(m.normals.size(), m.positions.size());
      for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        // The cross product points to the side from which a, b, c run counter-clockwise: (0,0,0),
        // (1,0,0), (0,1,0) gives (0,0,1).
        const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        if (glm::dot(face, face) < DEGENERATE_AREA) continue;
        ++triangles;
        // Only the sign matters, so the three normals are summed without normalizing. A zero
        // result counts as inward, so missing or cancelling normals fail too.
        if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) <= 0.0f) ++inward;
      }
    }
    // Without this, a model with no usable triangles would pass the next check with zero inward
    // faces.
    EXPECT_GT(triangles, 0u) << o;
    EXPECT_EQ(inward, 0u) << "outfit " << o << ": " << inward << " of " << triangles << " triangles face inwards";
  }
}

// A body's colour and metallic-roughness pictures are square maps of the side the decal paint maps were
// baked for (else no decal can be painted on it), and its normal texture the stand-in the shared map
// replaces. The generator makes every body alike: one of them stands for all.
TEST(BodyScene, TheBuiltInBodysPicturesAreTheAtlasTheDecalsArePaintedFor) {
  const auto& maps = decals::projectors();
  ASSERT_TRUE(maps);
  const gltf::Parsed parsed = gltf::parse(embedded_model(OutfitId::Vanguard).bytes);
  ASSERT_TRUE(parsed.scene) << parsed.error;
  ASSERT_EQ(parsed.scene->materials.size(), 1u);
  const auto& textures = parsed.scene->materials[0].textures;
  // The result refers into parsed and is valid only as long as parsed lives.
  const auto image = [&](gltf::TextureSlot slot) -> const render::Image& {
    return parsed.scene->images.at(textures[static_cast<std::size_t>(slot)].value());
  };
  for (const gltf::TextureSlot slot : {gltf::TextureSlot::BaseColor, gltf::TextureSlot::MetallicRoughness}) {
    // The single atlas side fills both components, so this checks the size and the squareness
    // together.
    EXPECT_EQ(image(slot).size, glm::uvec2(maps->atlas)) << int(slot);
  }
  // Colour is stored as sRGB, while metallic and roughness are plain numbers that must be read
  // without that conversion.
  EXPECT_EQ(image(gltf::TextureSlot::BaseColor).format, render::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(image(gltf::TextureSlot::MetallicRoughness).format, render::TextureFormat::Rgba8Unorm);
  EXPECT_LT(image(gltf::TextureSlot::Normal).size.x, 5u);
}

// A re-bound skin's matrices outlive the frame's collection of unheld assets: without a holder the
// body would be drawn unposed from the next frame on.
TEST(BodyScene, AReboundSkinKeepsItsMatricesPastTheFrame) {
  Stage stage({});
  stage.settle(stage.holder0);
  // Added only once the body is prepared, so the collection does not run during loading. Of the
  // two frames that follow, the second shows that the matrices also survive a repeated collection.
  stage.app.add_systems(ecs::Last, engine::collect_unused_assets);
  stage.app.update();
  stage.app.update();
  std::size_t skins = 0;
  const engine::Assets& assets = stage.app.world().resource<engine::Assets>();
  // The query requires HeldBinds, so a skin that lacks its holder is not visited and shows up as a
  // count below 4.
  stage.app.world().query<const engine::SkinnedMesh, const HeldBinds>().each([&](const engine::SkinnedMesh& skin, const HeldBinds& held) {
    ++skins;
    EXPECT_EQ(held.binds.id(), skin.inverse_binds);
    EXPECT_TRUE(assets.inverse_binds.contains(skin.inverse_binds));
  });
  EXPECT_EQ(skins, 4u);  // body and hands of both fighters
}

TEST(BodyScene, ARepeatedJointNameLeavesTheSoldier) {
  Stage stage({.repeat_joint = true});
  // The message is written while the scene is examined, so the capture has to start before settle.
  testing::internal::CaptureStderr();
  stage.settle(stage.holder0);
  const std::string err = testing::internal::GetCapturedStderr();
  // Refusal is a finished state: the holder was examined and has no job left, but it is not ready.
  EXPECT_FALSE(stage.holder(stage.holder0).ready);
  EXPECT_FALSE(stage.holder(stage.holder0).job.has_value());
  // 18 is the seventeen joint nodes plus the repeated one.
  EXPECT_NE(err.find("skinned body has 18 of 17 bones; drawing the soldier"), std::string::npos) << err;
}

TEST(BodyScene, AnUnevenWeightLeavesThatMeshUnboundedButTheBodyReady) {
  // The sum is off by only 0.0001, and that already counts as uneven.
  Stage stage({.weight_sum = 0.9999f});
  stage.settle(stage.holder0);
  EXPECT_TRUE(stage.holder(stage.holder0).ready);
  std::size_t unculled = 0;
  // A mesh without bounds must not be culled, since nothing says where its posed vertices are.
  // Body and hands share the uneven vertex, so two meshes on each of two fighters give 4.
  stage.app.world().query<const engine::Mesh3d, const engine::SkinnedMesh>().each(
      [&](const engine::Mesh3d& m, const engine::SkinnedMesh&) { unculled += m.item.frustum_culled ? 0 : 1; });
  EXPECT_EQ(unculled, 4u);
  EXPECT_EQ(stage.app.world().query<const BodyBounds>().count(), 0u);
}

TEST(BodyScene, WantedOutfits) {
  const skins::PresentedOutfits pair{true, {OutfitId::Canopy, OutfitId::Arctic}};
  const std::vector<std::uint8_t> crowd = {3, 5};
  EXPECT_EQ(wanted_outfit(0, nullptr, nullptr), OutfitId::Vanguard);
  EXPECT_EQ(wanted_outfit(1, nullptr, nullptr), OutfitId::Vanguard);
  EXPECT_EQ(wanted_outfit(1, &pair, nullptr), OutfitId::Arctic);
  // Actors 0 and 1 take the pair, and the crowd list starts at actor 2. Actor 3 reads entry 3 - 2
  // = 1, which holds 5, the number of Heirloom.
  EXPECT_EQ(wanted_outfit(3, &pair, &crowd), OutfitId::Heirloom);
  EXPECT_EQ(wanted_outfit(4, &pair, &crowd), std::nullopt);  // past the crowd's list
  // The fallback to Vanguard is for the two duel actors only. A crowd actor without a list wants
  // nothing.
  EXPECT_EQ(wanted_outfit(2, &pair, nullptr), std::nullopt);
}

TEST(BodyScene, AChangedOutfitSwapsTheSceneAndACrowdSlotPastTheListDropsIt) {
  Stage stage({});
  stage.settle(stage.holder0);
  // A copy, because the swap puts another entity into the holder and the old one is still needed
  // to check that it is gone.
  const auto first = stage.holder(stage.holder0).scene;
  stage.app.insert_resource(skins::PresentedOutfits{true, {OutfitId::Glacier, OutfitId::Vanguard}});
  // This frame cannot be left to settle: the holder still counts as examined from the first
  // outfit, so settle would return before swap saw the change.
  stage.app.update();
  EXPECT_EQ(stage.holder(stage.holder0).shown, OutfitId::Glacier);
  EXPECT_FALSE(stage.holder(stage.holder0).ready);  // the procedural figure until the new scene is prepared
  EXPECT_NE(stage.holder(stage.holder0).scene, first);
  EXPECT_FALSE(stage.app.world().alive(*first));
  stage.settle(stage.holder0);
  EXPECT_TRUE(stage.holder(stage.holder0).ready);

  // Actor 5 reads crowd entry 3. The list of four has it, the later list of two does not.
  const ecs::Entity crowd = stage.app.world().spawn(BodyHolder{5}, math::Transform{}, engine::Visibility::Hidden);
  stage.app.insert_resource(view::Crowd{{}, {1, 2, 3, 4}});
  stage.app.update();
  ASSERT_TRUE(stage.holder(crowd).scene.has_value());
  // Copied before the next frame, which empties the holder's scene.
  const ecs::Entity scene = *stage.holder(crowd).scene;
  stage.app.insert_resource(view::Crowd{{}, {1, 2}});
  stage.app.update();
  EXPECT_FALSE(stage.holder(crowd).shown.has_value());
  EXPECT_FALSE(stage.holder(crowd).scene.has_value());
  EXPECT_FALSE(stage.app.world().alive(scene));
}

// Actor 0 wants Vanguard even with no resources present, so swap does reach for a model here and
// has to cope with the loader's absence.
TEST(BodyScene, WithoutALoaderNoSceneIsSpawned) {
  ecs::App app;
  app.add_systems(ecs::Update, swap);
  const ecs::Entity h = app.world().spawn(BodyHolder{0});
  app.update();
  EXPECT_FALSE(app.world().get<BodyHolder>(h)->scene.has_value());
}

TEST(BodyPose, ThePreparedBodyFollowsThePoseAndReusesItsCache) {
  Stage stage({});
  stage.settle(stage.holder0);
  BodyHolder& h = stage.holder(stage.holder0);
  PoseInput input;
  input.tag = PointsTag::Posed;
  input.pose.pelvis = {0, 0.9f, 0.1f};
  input.pose.head = {0, 1.6f, 0.1f};
  const auto joints = pose_holder(h, input, {});
  EXPECT_EQ(joints[0].translation, input.pose.pelvis);
  EXPECT_EQ(h.cache.tag, 0);
  // Posing and writing are separate steps: pose_holder only returns the joints, and this call
  // writes them to the nodes tagged with slot 0.
  apply_joints(stage.app.world(), 0, joints);
  stage.app.world().query<const BodyJoint, const math::Transform>().each([&](const BodyJoint& j, const math::Transform& t) {
    if (j.slot == 0 && j.joint.kind == Pelvis) EXPECT_EQ(t.translation, input.pose.pelvis);
    if (j.slot == 1 && j.joint.kind == Pelvis) EXPECT_EQ(t.translation, REST[0]);  // the other body is untouched
  });
  // 7 does not occur in the input, so reading it back shows that the same input was answered from
  // the cache and not computed again.
  h.cache.joints[0].translation.x = 7.0f;  // marks the cached answer
  EXPECT_EQ(pose_holder(h, input, {})[0].translation.x, 7.0f);
  PoseInput empty;
  EXPECT_EQ(pose_holder(h, empty, {})[0].translation.x, 7.0f);  // empty points keep the last joints
}

}  // namespace
}  // namespace actors::body

namespace actors::body {
namespace {

// Two duel figures and a crowd figure: a torso part, a glove and a gear piece each, under a holder.
struct CoverStage {
  ecs::App app;
  std::array<ecs::Entity, 3> holders{}, torsos{}, gloves{}, gear{};
  CoverStage() {
    app.add_systems(ecs::Update, cover);
    // Actors 0 and 1 are the duel fighters, 2 is the first crowd actor.
    const std::array<std::uint64_t, 3> actors = {0, 1, 2};
    for (std::size_t i = 0; i < 3; ++i) {
      BodyHolder h{actors[i]};
      // ready and shown are set by hand in place of a loaded scene. They are the holder state that
      // the test below varies against the presented outfits.
      h.ready = true;
      h.shown = OutfitId::Vanguard;
      holders[i] = app.world().spawn(std::move(h), engine::Visibility::Hidden);
      torsos[i] = app.world().spawn(ActorPart{actors[i], 2, 0}, outfit::Role{outfit::BodyShell}, engine::Visibility::Inherited);
      gloves[i] = app.world().spawn(ActorPart{actors[i], 19, 0}, outfit::Role{outfit::Glove}, engine::Visibility::Inherited);
      gear[i] = app.world().spawn(outfit::OutfitGear{actors[i], OutfitId::Canopy}, engine::Visibility::Inherited);
    }
  }
  engine::Visibility vis(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
};

TEST(BodyCover, ADuelFightersShownBodyHidesItsPartsButTheHands) {
  CoverStage stage;
  // All three holders show Vanguard, so fighter 1, who is presented in Canopy, has a model that
  // does not match and must keep its parts.
  stage.app.insert_resource(skins::PresentedOutfits{true, {OutfitId::Vanguard, OutfitId::Canopy}});
  stage.app.update();
  using V = engine::Visibility;
  // Fighter 0 wears its model; fighter 1's model is of another outfit; the crowd never shows one.
  EXPECT_EQ(stage.vis(stage.holders[0]), V::Inherited);
  EXPECT_EQ(stage.vis(stage.torsos[0]), V::Hidden);
  EXPECT_EQ(stage.vis(stage.gear[0]), V::Hidden);
  // The prepared model's own hands are hidden, so the glove parts must stay visible or the figure
  // would have no hands.
  EXPECT_EQ(stage.vis(stage.gloves[0]), V::Inherited);
  EXPECT_EQ(stage.vis(stage.holders[1]), V::Hidden);
  EXPECT_EQ(stage.vis(stage.torsos[1]), V::Inherited);
  EXPECT_EQ(stage.vis(stage.holders[2]), V::Hidden);
  EXPECT_EQ(stage.vis(stage.torsos[2]), V::Inherited);
  EXPECT_EQ(stage.vis(stage.gear[2]), V::Inherited);
  // A holder not ready (its new scene still loading) shows the soldier again.
  stage.app.world().get<BodyHolder>(stage.holders[0])->ready = false;
  stage.app.update();
  EXPECT_EQ(stage.vis(stage.holders[0]), V::Hidden);
}

}  // namespace
}  // namespace actors::body

namespace actors::body {
namespace {

// One prepared body (its joints tagged, its skin measured) on an actor, and the actor's left hand part.
struct PoseStage {
  ecs::App app;
  ecs::Entity actor, hand, pelvis_node;
  PoseStage() {
    // The pose system runs against an arena. It starts empty here, and the test adds the floor
    // later.
    app.insert_resource(world::Arena{});
    app.add_systems(ecs::Update, pose);
    BodyHolder h{1};
    h.ready = true;
    // JOINT_POINT turns a joint index into its pose point index, since rest_points is ordered by
    // point.
    for (std::size_t j = 0; j < JOINT_COUNT; ++j) h.rest_points[JOINT_POINT[j]] = REST[j];
    SkinMeshRecord m;
    for (const JointId j : JOINTS) m.skin_joints.push_back(j);
    for (std::uint16_t j = 0; j < JOINT_COUNT; ++j) {
      // One vertex per joint, 0.06 off along z, gives the measurement a distance between skin and
      // joint to find.
      m.positions.push_back(REST[j] + glm::vec3(0, 0, 0.06f));
      m.joints.push_back({j, 0, 0, 0});
      m.weights.push_back({1, 0, 0, 0});
    }
    // Measured against the rest pose, so rest_points must be complete before this call.
    h.measure = measure_skin(rest_pose(h.rest_points), std::vector<SkinMeshRecord>{m});
    ecs::World& w = app.world();
    w.spawn(std::move(h));
    // The holder, this joint, the actor and the hand part all carry number 1, which is how they
    // are matched. Only the pelvis gets a node, so it is the one joint a test can read back.
    pelvis_node = w.spawn(BodyJoint{{Pelvis, 0}, 1}, math::Transform{});
    ActorPose p;
    p.joints.tag = JointTag::Posed;
    p.joints.pose.pelvis = {0, 0.97f, 0};
    actor = w.spawn(Actor{1}, p);
    hand = w.spawn(ActorPart{1, 19, 0}, math::Transform{glm::vec3(0.3f, 0.05f, 0.0f), glm::quat(1, 0, 0, 0), glm::vec3(1)});
  }
  ActorPose& actor_pose() { return *app.world().get<ActorPose>(actor); }
  glm::vec3 hand_at() { return app.world().get<math::Transform>(hand)->translation; }
};

TEST(BodyPoseSystem, JointsFollowThePoseAndAFallenBodysHandCorrectionIsAppliedOnce) {
  PoseStage stage;
  stage.app.update();
  EXPECT_EQ(stage.app.world().get<math::Transform>(stage.pelvis_node)->translation, glm::vec3(0, 0.97f, 0));

  // Fallen on its back, sunk into the floor: the settle lifts the body and moves the hand part with it.
  ActorPose& p = stage.actor_pose();
  // The fallen state is made of two parts, this tag and the ragdoll put in place below.
  p.joints.tag = JointTag::Ragdoll;
  poses::FigurePose& f = p.joints.pose;
  // Every point lies at y = -0.02, which is 0.02 below the top of the floor box added further
  // down.
  f.pelvis = {0, -0.02f, 0}, f.abdomen = {0, -0.02f, -0.16f}, f.chest = {0, -0.02f, -0.34f}, f.head = {0, -0.02f, -0.67f};
  f.wrist_l = {-0.3f, -0.02f, -0.1f}, f.wrist_r = {0.3f, -0.02f, -0.1f}, f.elbow_l = {-0.25f, -0.02f, -0.3f};
  f.elbow_r = {0.25f, -0.02f, -0.3f}, f.hip_l = {-0.1f, -0.02f, 0.05f}, f.hip_r = {0.1f, -0.02f, 0.05f};
  f.knee_l = {-0.1f, -0.02f, 0.49f}, f.knee_r = {0.1f, -0.02f, 0.49f}, f.ankle_l = {-0.1f, -0.02f, 0.91f};
  f.ankle_r = {0.1f, -0.02f, 0.91f};
  p.ragdoll.emplace();
  world::Arena& arena = stage.app.world().resource_mut<world::Arena>().write();
  // The box spans y from -1 to 0, so its upper face is the floor at height 0.
  arena.boxes.push_back({glm::vec3(-5, -1, -5), glm::vec3(5, 0, 5)});
  const glm::vec3 before = stage.hand_at();
  *stage.app.world().get_mut<math::Transform>(stage.hand) = math::Transform{before, glm::quat(1, 0, 0, 0), glm::vec3(1)};  // placed anew
  stage.app.update();
  const glm::vec3 corrected = stage.hand_at();
  EXPECT_NE(corrected, before);
  // Nothing placed the hand anew: the next frame leaves it where the correction put it.
  stage.app.update();
  // Exact equality is intended: a correction applied again each frame would move the hand a little
  // further every time.
  EXPECT_EQ(stage.hand_at(), corrected);
}

}  // namespace
}  // namespace actors::body
