#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "client/actors/body.h"

namespace actors::body {
namespace {

constexpr float EPS = 1e-5f;

// A body lying on its back along -Z with everything 0.1 above the ground.
std::array<glm::vec3, JOINT_COUNT> lying_points() {
  std::array<glm::vec3, JOINT_COUNT> p{};
  const float h = 0.1f;
  p[0] = {-0.19f, h, -0.45f}, p[1] = {0.19f, h, -0.45f};   // shoulders
  p[2] = {-0.24f, h, -0.16f}, p[3] = {0.24f, h, -0.16f};   // elbows
  p[4] = {-0.26f, h, 0.1f}, p[5] = {0.26f, h, 0.1f};       // wrists
  p[6] = {-0.1f, h, 0.05f}, p[7] = {0.1f, h, 0.05f};       // hips
  p[8] = {-0.1f, h, 0.5f}, p[9] = {0.1f, h, 0.5f};         // knees
  p[10] = {-0.1f, h, 0.92f}, p[11] = {0.1f, h, 0.92f};     // ankles
  p[12] = {0, h, 0}, p[13] = {0, h, -0.15f}, p[14] = {0, h, -0.32f}, p[15] = {0, h, -0.5f}, p[16] = {0, h, -0.7f};
  return p;
}

// The same body standing, as its model rests.
std::array<glm::vec3, JOINT_COUNT> standing_points() {
  return {{{-0.19f, 1.45f, 0.0f}, {0.19f, 1.45f, 0.0f}, {-0.24f, 1.16f, 0.0f}, {0.24f, 1.16f, 0.0f},
           {-0.26f, 0.9f, 0.0f},  {0.26f, 0.9f, 0.0f},  {-0.1f, 0.95f, 0.0f},  {0.1f, 0.95f, 0.0f},
           {-0.1f, 0.5f, 0.0f},   {0.1f, 0.5f, 0.0f},   {-0.1f, 0.08f, 0.0f},  {0.1f, 0.08f, 0.0f},
           {0.0f, 1.0f, 0.0f},    {0.0f, 1.15f, 0.0f},  {0.0f, 1.32f, 0.0f},   {0.0f, 1.5f, 0.0f},
           {0.0f, 1.7f, 0.0f}}};
}

// A skin measured from a vertex at each joint's rest point and one 5 cm behind it (the back of the body).
SkinMeasure measured(const BodyPoseRecord& rest) {
  SkinMeshRecord m;
  for (const JointId j : JOINTS) m.skin_joints.push_back(j);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) {
    for (const glm::vec3 off : {glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 0.05f)}) {
      m.positions.push_back(rest.points[JOINT_POINT[j]] + off);
      m.joints.push_back({std::uint16_t(j), 0, 0, 0});
      m.weights.push_back({1, 0, 0, 0});
    }
  }
  auto measure = measure_skin(rest, std::vector<SkinMeshRecord>{m});
  EXPECT_TRUE(measure.has_value());
  return *measure;
}

const std::array<glm::vec3, JOINT_COUNT> NO_OFFSETS{};

TEST(BodyPoseRecord, KeepsTheModelsShoulderWidthAndTheNeckOverTheChest) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  poses::FigurePose pose;
  pose.chest = {0.0f, 1.2f, 0.0f};
  pose.chest_rot = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
  pose.head = {0.0f, 1.6f, 0.0f};
  const BodyPoseRecord r = body_pose_record(pose, rest);
  EXPECT_NEAR(glm::distance(r.points[0], r.points[1]), 0.38f, EPS);
  EXPECT_NEAR(r.points[0].z, 0.19f, EPS);  // a quarter turn about +Y takes the left shoulder to +Z
  EXPECT_NEAR(r.points[15].y, 1.5f, EPS);
  EXPECT_EQ(r.points[16], pose.head);
}

TEST(BodyPoseCache, Reuse) {
  PoseCache cache;
  PoseInput input;
  input.tag = PointsTag::Posed;
  EXPECT_FALSE(cache_holds(cache, input));  // never filled
  cache.tag = 0;
  cache.input = input;
  EXPECT_TRUE(cache_holds(cache, input));
  PoseInput moved = input;
  moved.pose.head.x = 0.01f;
  EXPECT_FALSE(cache_holds(cache, moved));
  PoseInput nan = input;
  nan.pose.head.x = std::numeric_limits<float>::quiet_NaN();
  cache.input = nan;
  EXPECT_FALSE(cache_holds(cache, nan));  // a NaN pose is posed afresh every frame
  PoseInput fallen = input;
  fallen.tag = PointsTag::Ragdoll;
  cache.input = fallen;
  cache.tag = 1;
  EXPECT_TRUE(cache_holds(cache, fallen));
  fallen.ragdoll[3].y = 0.2f;
  EXPECT_FALSE(cache_holds(cache, fallen));
}

TEST(BodySettle, NoLiftsLeaveThePoseButTheShoulderClamp) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const BodyPoseRecord lying = rest_pose(lying_points());
  const FloorQuery deep = [](glm::vec3) { return -10.0f; };
  const auto t = settle_pose(lying, rest, NO_OFFSETS, deep, Lifts{});
  const auto plain = joint_transforms(lying, rest);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) EXPECT_NEAR(glm::distance(t[j].translation, plain[j].translation), 0.0f, EPS) << j;
  // A floor at the shoulders' height lifts only the shoulders, to 0.1 above it.
  const FloorQuery high = [](glm::vec3) { return 0.1f; };
  const auto clamped = settle_pose(lying, rest, NO_OFFSETS, high, Lifts{});
  EXPECT_NEAR(clamped[5].translation.y, 0.2f, EPS);
  EXPECT_NEAR(clamped[0].translation.y, 0.1f, EPS);
}

TEST(BodySettle, AFallenLegWithItsKneeOnTheHipKeepsItsKnee) {
  // A fallen pose can fold a knee onto its hip: a leg of no thigh cannot be solved, and a knee lift
  // leaves that knee where the pose put it (raised by the lift) instead of ending the program.
  const BodyPoseRecord rest = rest_pose(standing_points());
  BodyPoseRecord lying = rest_pose(lying_points());
  lying.points[8] = lying.points[6];  // the left knee on the left hip
  Lifts lifts{};
  lifts[5] = 0.05f;  // the left knee's lift
  lifts[0] = 0.02f;  // the torso's at the pelvis
  const auto t = settle_pose(lying, rest, NO_OFFSETS, [](glm::vec3) { return -10.0f; }, lifts);
  for (const math::Transform& joint : t) EXPECT_TRUE(std::isfinite(joint.translation.y));
  EXPECT_FALSE(two_bone_solvable(0.0f, 0.45f));
  EXPECT_FALSE(two_bone_solvable(std::numeric_limits<float>::quiet_NaN(), 0.45f));
  EXPECT_TRUE(two_bone_solvable(0.45f, 0.45f));
}

TEST(BodySettle, LiftsTheSunkBodyClearOfTheFloor) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SkinMeasure measure = measured(rest);
  BodyPoseRecord lying = rest_pose(lying_points());
  lying.rotations[4] = lying.rotations[5] = lying.rotations[6] = lying.rotations[7] =
      glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0));  // the trunk on its back
  const FloorQuery floor = [](glm::vec3) { return 0.12f; };  // the body lies 2 cm into the floor
  const auto t = settle(lying, rest, NO_OFFSETS, measure, floor);
  EXPECT_GT(t[0].translation.y, lying.points[12].y + 0.01f);  // the pelvis rose
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) EXPECT_LE(t[j].translation.y, lying.points[JOINT_POINT[j]].y + 0.5f + 0.2f) << j;
}

TEST(BodySettle, ProbesDeepUnderALedgeAreIgnoredAndLiftsStayUnderTheirCap) {
  const BodyPoseRecord rest = rest_pose(standing_points());
  const SkinMeasure measure = measured(rest);
  const BodyPoseRecord lying = rest_pose(lying_points());
  const auto plain = settle_pose(lying, rest, NO_OFFSETS, [](glm::vec3) { return -1.0f; }, Lifts{});
  // A floor 0.6 above the body: every probe lies past a ledge, nothing is lifted.
  const FloorQuery ledge = [](glm::vec3 p) { return p.y > 0.5f ? -1.0f : 0.7f; };
  const auto t = settle(lying, rest, NO_OFFSETS, measure, ledge);
  EXPECT_NEAR(t[0].translation.y, plain[0].translation.y, EPS);
  EXPECT_NEAR(t[15].translation.y, plain[15].translation.y, EPS);
}

render::Image rgba(render::TextureFormat format, std::uint32_t size, std::uint8_t value) {
  render::Image image;
  image.size = {size, size};
  image.format = format;
  image.data.assign(std::size_t(size) * size * 4, value);
  return image;
}

TEST(BodyMipChain, ByFormatAndSlot) {
  const struct {
    render::TextureFormat format;
    bool linear;
    std::uint32_t levels;
  } cases[] = {
      {render::TextureFormat::Rgba8Unorm, true, 4},   // plain data
      {render::TextureFormat::Rgba8Unorm, false, 4},  // a normal map
      {render::TextureFormat::Rgba8Srgb, false, 4},   // colour
      {render::TextureFormat::Rgba8Srgb, true, 1},    // sRGB in a data slot: left alone
      {render::TextureFormat::R8Unorm, false, 1},
  };
  for (const auto& c : cases) {
    render::Image in = rgba(c.format, 8, 200);
    if (c.format == render::TextureFormat::R8Unorm) in.data.resize(64);
    EXPECT_EQ(generate_mips(c.linear, render::share_pixels(in)).mip_levels, c.levels) << int(c.format) << c.linear;
  }
  // A normal map's average is renormalised: (200, 200, 200) points along (1, 1, 1) at every level.
  const render::Image normals = generate_mips(false, rgba(render::TextureFormat::Rgba8Unorm, 2, 200));
  ASSERT_EQ(normals.data.size(), 2u * 2u * 4u + 4u);
  EXPECT_EQ(normals.data[16 + 3], 255);
}

struct MipStage {
  ecs::App app;
  MipStage() {
    app.insert_resource(engine::Assets{});
    app.add_systems(ecs::Update, finish_mips);
  }
  engine::Assets& assets() { return app.world().resource_mut<engine::Assets>().write(); }
  // Queues a material's textures as one preparation pass does.
  void queue(const render::StandardMaterial& material, std::unordered_set<std::uint64_t>& pass) {
    ecs::World& w = app.world();
    std::vector<render::Handle<render::Image>> pending;
    w.query<const view_gpu::BodyMips>().each([&](const view_gpu::BodyMips& m) { pending.push_back(m.image); });
    ecs::CommandQueue queue;
    ecs::Commands commands(w, queue);
    queue_material_mips(material, assets(), pending, pass, commands);
    queue.apply(w);
  }
  std::size_t jobs() { return app.world().query<const view_gpu::BodyMips>().count(); }
  // Runs frames until every job's entity is gone (a generous bound).
  void drain() {
    for (int i = 0; i < 2000 && jobs() > 0; ++i) {
      app.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST(BodyMipQueue, SharedSlotsQueueOnceAndFinishedChainsAreNeverQueuedAgain) {
  MipStage stage;
  auto& a = stage.assets();
  const auto data = a.images.add(rgba(render::TextureFormat::Rgba8Unorm, 16, 128));
  const auto colour = a.images.add(render::share_pixels(rgba(render::TextureFormat::Rgba8Srgb, 16, 90)));
  render::StandardMaterial material;
  material.base_color_texture = colour;
  material.metallic_roughness_texture = data;
  material.occlusion_texture = data;
  const auto handle = a.materials.add(material);
  std::unordered_set<std::uint64_t> pass;
  stage.queue(material, pass);
  EXPECT_EQ(stage.jobs(), 2u);  // occlusion and metallic-roughness share one image
  std::unordered_set<std::uint64_t> next_pass;
  stage.queue(material, next_pass);  // a second body while the jobs run
  EXPECT_EQ(stage.jobs(), 2u);
  const std::uint64_t before = stage.assets().materials.version_of(handle);
  stage.drain();
  EXPECT_EQ(stage.jobs(), 0u);
  EXPECT_EQ(stage.assets().images.get(data)->mip_levels, 5u);
  EXPECT_EQ(stage.assets().images.get(colour)->mip_levels, 5u);
  EXPECT_GT(stage.assets().materials.version_of(handle), before);  // refreshed to show the chains
  std::unordered_set<std::uint64_t> later;
  stage.queue(material, later);
  EXPECT_EQ(stage.jobs(), 0u);
}

TEST(BodyMipQueue, AnImageChangedWhileItsJobRanKeepsItsState) {
  MipStage stage;
  const auto image = stage.assets().images.add(rgba(render::TextureFormat::Rgba8Unorm, 16, 128));
  render::StandardMaterial material;
  material.normal_map_texture = image;
  std::unordered_set<std::uint64_t> pass;
  stage.queue(material, pass);
  *stage.assets().images.edit(image) = rgba(render::TextureFormat::Rgba8Unorm, 8, 10);
  stage.drain();
  EXPECT_EQ(stage.assets().images.get(image)->mip_levels, 1u);
  EXPECT_EQ(stage.assets().images.get(image)->size.x, 8u);
}

}  // namespace
}  // namespace actors::body

namespace actors::body {
namespace {

TEST(BodyFloorBelow, FlatFloorsTurnedFramesAndRamps) {
  world::Arena arena;
  arena.boxes.push_back({glm::vec3(-5, -1, -5), glm::vec3(5, 0.2f, 5)});
  death::DeathReaction fall;
  fall.root = {1.0f, 0.2f, 0.0f};
  fall.yaw = glm::half_pi<float>();
  EXPECT_NEAR(floor_below(fall, arena, {0, 0.3f, 0}), 0.0f, EPS);
  // Turned a quarter, the point 7 m along the fall's +X lies 7 m along -Z, past the box: the ground below.
  EXPECT_NEAR(floor_below(fall, arena, {7.0f, 0, 0}), -0.2f, EPS);
  EXPECT_NEAR(floor_below(fall, arena, {0, 0, 3.0f}), 0.0f, EPS);
  // A wedge rising along +x from 0.2 to 1.2 over 2 m under a body lying on it.
  world::Arena slope;
  slope.boxes = arena.boxes;
  world::Ramp r;
  r.x0 = 0, r.x1 = 2, r.z0 = -1, r.z1 = 1, r.y0 = 0.2f, r.y1 = 1.2f;
  slope.ramps.push_back(r);
  death::DeathReaction on_ramp;
  on_ramp.root = {1.0f, 0.7f, 0.0f};
  const float up_slope = floor_below(on_ramp, slope, {0.8f, 0, 0});
  EXPECT_GT(up_slope, 0.3f);  // the ramp's surface 0.4 above the fall's origin there
}

}  // namespace
}  // namespace actors::body
