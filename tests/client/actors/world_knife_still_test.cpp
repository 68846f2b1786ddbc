// Six figures in a row, each holding a different knife kind in its hand, drawn headless. The knives must
// show in the picture (it differs from the same row with the knives put away); with WORLD_KNIFE_STILLS_DIR
// set, both pictures are written there as PNGs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/world_knife.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/still.h"

namespace actors::world_knife {
namespace {

constexpr int FIGURES = 6;
constexpr glm::uvec2 SIZE{640, 360};

struct Row {
  ecs::App app;
  std::vector<ecs::Entity> figures, knives;
};

// Figures on slots 2..7 facing the camera; crowd records whose thrown knives give kinds 0..5 in order.
void build(Row& row) {
  ecs::App& app = row.app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  knife::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  app.insert_resource(knife::KnifeAssets{});
  app.insert_resource(simulation::Simulation{});
  Crowd crowd;
  crowd.fighters.resize(FIGURES);
  for (int i = 0; i < FIGURES; ++i) {
    const std::uint64_t slot = 2 + static_cast<std::uint64_t>(i);
    simulation::Fighter record;
    record.knives_thrown = (static_cast<std::uint64_t>(i) + 6 * 6 - 3 * slot) % 6;  // (m + 3 s) mod 6 = i
    crowd.fighters[static_cast<std::size_t>(i)] = record;
  }
  app.insert_resource(std::move(crowd));
  app.add_systems(ecs::Update, ecs::systems(follow).before(&gltf::spawn_scenes));

  ecs::World& w = app.world();
  engine::Assets& assets = *w.resource_mut<engine::Assets>();
  const auto body = assets.meshes.add(render::capsule(0.17f, 0.55f, 16, 8));
  render::StandardMaterial cloth;
  cloth.base_color = render::srgb(0.28f, 0.34f, 0.3f);
  cloth.perceptual_roughness = 0.9f;
  const auto cloth_material = assets.materials.add(cloth);
  for (int i = 0; i < FIGURES; ++i) {
    // The figure's root stands on the ground; the capsule is drawn from its middle.
    const math::Transform root{glm::vec3(1.375f - 0.55f * static_cast<float>(i), 0.0f, 0.0f),
                               glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    const ecs::Entity figure = w.spawn(Actor{2 + static_cast<std::uint64_t>(i)}, ActorPose{}, root,
                                       ecs::GlobalTransform{math::to_matrix(root)}, engine::Visibility::Inherited);
    const math::Transform middle{glm::vec3(0, 0.72f, 0), glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};
    const ecs::Entity capsule = w.spawn(engine::mesh3d(body, cloth_material), middle, ecs::GlobalTransform{},
                                        engine::Visibility::Inherited);
    w.set_parent(capsule, figure);
    const ecs::Entity knife = w.spawn(WorldKnife{2 + static_cast<std::uint64_t>(i)}, math::Transform{},
                                      ecs::GlobalTransform{}, engine::Visibility::Hidden);
    w.set_parent(knife, figure);
    row.figures.push_back(figure);
    row.knives.push_back(knife);
  }
}

// The hand held before the chest, turned so that the grip puts the blade up with its flat toward the camera
// (the figure faces -Z, the camera): the knife's frame is the hand's composed with the grip turn, and the
// knife frame has its blade along -z and its flats toward +-y.
ActorPose holding(bool out) {
  const glm::quat grip_turn(-0.5f, 0.5f, 0.5f, -0.5f);  // (x, y, z, w) = (0.5, 0.5, -0.5, -0.5)
  const glm::quat blade_up = glm::angleAxis(0.35f, glm::vec3(0, 0, 1)) * glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0));
  ActorPose pose;
  pose.present = true;
  pose.hand_position = glm::vec3(0.05f, 0.95f, -0.3f);
  pose.hand_rotation = blade_up * glm::inverse(grip_turn);
  pose.knife_out = out ? 1.0f : 0.0f;
  pose.knife_in_hand = 1.0f;
  return pose;
}

// Frames until every knife's model is spawned (the parse runs on a worker); false after 30 s.
bool settle(Row& row) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    row.app.update();
    ecs::World& w = row.app.world();
    const bool waiting = w.query<const gltf::SceneRoot, ecs::Without<gltf::SceneSpawned>>().count() > 0;
    if (!waiting && w.query<const gltf::SceneSpawned>().count() == FIGURES) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

render::Pixels draw(ui_layout::StillRig& rig, ecs::World& world) {
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::Frame frame = engine::extract_frame(world);
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, frame, SIZE);
  return render::read_pixels(rig.renderer);
}

void stage(ecs::World& world) {
  world.insert_resource(engine::ClearColor{render::srgb(0.55f, 0.62f, 0.68f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 900.0f});
  render::DirectionalLight sun;
  sun.illuminance = 16000.0f;
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.7f, glm::vec3(1, 0, 0)) * glm::angleAxis(0.5f, glm::vec3(0, 1, 0)),
                               glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{0.5f, 0.05f, 50.0f};
  const glm::vec3 eye(0.0f, 1.2f, -4.0f), target(0.0f, 0.9f, 0.0f);
  const math::Transform at{eye, glm::quatLookAt(glm::normalize(target - eye), glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  world.spawn(engine::Camera{camera}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

TEST(WorldKnifeStill, EachFigureHoldsItsKindInHand) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  Row row;
  build(row);
  for (const ecs::Entity f : row.figures) *row.app.world().get_mut<ActorPose>(f) = holding(true);
  ASSERT_TRUE(settle(row));
  for (int i = 0; i < FIGURES; ++i) {
    const WorldKnife& k = *row.app.world().get<WorldKnife>(row.knives[static_cast<std::size_t>(i)]);
    EXPECT_EQ(k.kind, i);
    ASSERT_TRUE(k.child);
    EXPECT_TRUE(row.app.world().get<gltf::SceneSpawned>(*k.child)->loaded);
  }
  stage(row.app.world());
  const render::Pixels shown = draw(*rig, row.app.world());

  for (const ecs::Entity f : row.figures) *row.app.world().get_mut<ActorPose>(f) = holding(false);
  row.app.update();
  const render::Pixels away = draw(*rig, row.app.world());
  EXPECT_TRUE(render::renderer_errors(rig->renderer).empty());

  ASSERT_EQ(shown.rgba.size(), away.rgba.size());
  // The knives cover pixels in front of the figures.
  std::size_t changed = 0;
  for (std::size_t p = 0; p < shown.rgba.size() / 4; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(shown.rgba[4 * p + c]) - int(away.rgba[4 * p + c])));
    changed += worst > 24;
  }
  EXPECT_GT(changed, FIGURES * 60u);

  if (const char* dir = std::getenv("WORLD_KNIFE_STILLS_DIR")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(render::write_png(std::filesystem::path(dir) / "world-knives.png", shown, error)) << error;
    EXPECT_TRUE(render::write_png(std::filesystem::path(dir) / "world-knives-away.png", away, error)) << error;
  }
}

}  // namespace
}  // namespace actors::world_knife
