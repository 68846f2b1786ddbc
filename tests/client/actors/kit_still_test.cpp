// The soldier kit's two textured slots: slot 12 (the rifle's body and stock) and slot 13 draw the baked
// grid surface. The kit's rifle body and stock meshes in slot 12, and a sphere each in slots 13 and 14 (an
// untextured neighbour), drawn headless; the picture must change where the surface is taken away. With
// KIT_STILLS_DIR set, both pictures are written there as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/model.h"
#include "engine/ecs/ecs.h"
#include "engine/ui_layout/still.h"

namespace actors {
namespace {

constexpr glm::uvec2 SIZE{640, 360};
constexpr std::size_t COAT = 12, POLYMER = 13, FITTING = 14;
const glm::vec3 STAGE{0.0f, 1.0f, 50.0f};  // far from the duel figures the kit spawns at the origin

struct Kit {
  ecs::App app;
  Kit() {
    app.insert_resource(engine::Assets{});
    app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { build_soldier_kit(c, *a); });
    app.update();
  }
  const SoldierKit& kit() { return app.world().resource<SoldierKit>(); }
  engine::Assets& assets() { return *app.world().resource_mut<engine::Assets>(); }
};

TEST(SoldierKit, TheRifleSlotsDrawTheBakedSurface) {
  Kit k;
  const SoldierKit& kit = k.kit();
  ASSERT_EQ(kit.materials.size(), KIT_MATERIALS);
  const render::StandardMaterial* coat = k.assets().materials.get(kit.materials[COAT]);
  const render::StandardMaterial* polymer = k.assets().materials.get(kit.materials[POLYMER]);
  ASSERT_TRUE(coat && polymer);
  ASSERT_TRUE(coat->base_color_texture && polymer->base_color_texture);
  EXPECT_EQ(*coat->base_color_texture, *polymer->base_color_texture);
  const render::Image* surface = k.assets().images.get(*coat->base_color_texture);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->size, glm::uvec2(64, 64));
  const struct {
    std::size_t slot;
    float roughness, metallic;
  } rows[] = {{COAT, 0.4f, 0.18f}, {POLYMER, 0.62f, 0.05f}};
  for (const auto& r : rows) {
    const render::StandardMaterial& m = *k.assets().materials.get(kit.materials[r.slot]);
    EXPECT_FLOAT_EQ(m.perceptual_roughness, r.roughness) << r.slot;
    EXPECT_FLOAT_EQ(m.metallic, r.metallic) << r.slot;
  }
  for (std::size_t slot = 0; slot < KIT_MATERIALS; ++slot) {
    if (slot == COAT || slot == POLYMER) continue;
    EXPECT_FALSE(k.assets().materials.get(kit.materials[slot])->base_color_texture) << slot;
  }
  EXPECT_EQ(model::part_material(model::RifleBody, 0), COAT);
  EXPECT_EQ(model::part_material(model::RifleStock, 0), COAT);
  // The kit holds its materials past the frame's collection.
  k.assets().materials.collect();
  for (std::size_t slot = 0; slot < KIT_MATERIALS; ++slot) EXPECT_NE(k.assets().materials.get(kit.materials[slot]), nullptr) << slot;
}

void stage(ecs::World& world) {
  world.insert_resource(engine::ClearColor{render::srgb(0.55f, 0.62f, 0.68f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 1500.0f});
  render::DirectionalLight sun;
  sun.illuminance = 20000.0f;
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.6f, glm::vec3(1, 0, 0)) * glm::angleAxis(2.7f, glm::vec3(0, 1, 0)),
                               glm::vec3(1.0f)};
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{0.6f, 0.05f, 50.0f};
  const glm::vec3 eye = STAGE + glm::vec3(0.0f, 0.6f, -3.6f);
  const math::Transform at{eye, glm::quatLookAt(glm::normalize(STAGE - eye), glm::vec3(0, 1, 0)), glm::vec3(1.0f)};
  world.spawn(engine::Camera{camera}, at, ecs::GlobalTransform{math::to_matrix(at)});
}

render::Pixels draw(ui_layout::StillRig& rig, ecs::World& world) {
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::Frame frame = engine::extract_frame(world);
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, frame, SIZE);
  return render::read_pixels(rig.renderer);
}

TEST(SoldierKitStill, TheRifleSlotsShowTheirSurface) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  Kit k;
  ecs::World& w = k.app.world();
  const SoldierKit kit = k.kit();
  const struct {
    std::size_t mesh;
    std::size_t material;
    float x;
    glm::vec3 scale;
  } pieces[] = {
      // The camera looks along +Z: +X is the picture's left.
      {UnitSphere, FITTING, 1.35f, glm::vec3(0.8f)},
      {UnitSphere, POLYMER, 0.45f, glm::vec3(0.8f)},
      {model::part_mesh_slot(model::RifleBody, 0), COAT, -0.45f, glm::vec3(0.8f)},
      {model::part_mesh_slot(model::RifleStock, 0), COAT, -1.35f, glm::vec3(0.8f)},
  };
  for (const auto& p : pieces) {
    const math::Transform at{STAGE + glm::vec3(p.x, 0.0f, 0.0f), glm::angleAxis(0.5f, glm::vec3(0, 1, 0)), p.scale};
    w.spawn(engine::mesh3d(kit.meshes[p.mesh], kit.materials[p.material]), at, ecs::GlobalTransform{},
            engine::Visibility::Visible);
  }
  stage(w);
  const render::Pixels textured = draw(*rig, w);
  for (const std::size_t slot : {COAT, POLYMER}) k.assets().materials.edit(kit.materials[slot])->base_color_texture.reset();
  const render::Pixels plain = draw(*rig, w);
  EXPECT_TRUE(render::renderer_errors(rig->renderer).empty());

  // The surface changes the three textured pieces (the right three quarters of the picture), never the
  // untextured sphere on the left.
  ASSERT_EQ(textured.rgba.size(), plain.rgba.size());
  std::size_t changed = 0, changed_left = 0;
  for (std::size_t p = 0; p < textured.rgba.size() / 4; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(textured.rgba[4 * p + c]) - int(plain.rgba[4 * p + c])));
    if (worst <= 6) continue;
    ++changed;
    changed_left += (p % SIZE.x) < SIZE.x / 5;
  }
  EXPECT_GT(changed, 6000u);
  EXPECT_EQ(changed_left, 0u);

  if (const char* dir = std::getenv("KIT_STILLS_DIR")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(render::write_png(std::filesystem::path(dir) / "kit-textured-slots.png", textured, error)) << error;
    EXPECT_TRUE(render::write_png(std::filesystem::path(dir) / "kit-plain-slots.png", plain, error)) << error;
  }
}

}  // namespace
}  // namespace actors
