#include <gtest/gtest.h>

#include "client/rifle/lighting.h"

namespace rifle {
namespace {

// The weapon layer's lights keep their rest directions on the held rifle: at rest they shine as the look
// placed them, a reload's roll carries them with the rifle, a turn the look writes later becomes their
// rest, and the world's lights are left alone.
TEST(ViewLights, TheWeaponLayersLightsTurnWithTheHeldRifle) {
  ecs::App app;
  app.insert_resource(HeldMotion{});
  const auto light = [&](glm::vec3 shines, render::RenderLayers layers) {
    return app.world().spawn(engine::DirectionalLight{}, engine::RenderLayers{layers},
                             math::Transform{glm::vec3(0.0f), math::look_rotation(shines), glm::vec3(1.0f)});
  };
  const glm::vec3 rim = glm::normalize(glm::vec3(1.0f, -0.25f, 0.45f)), sun{0.0f, -0.8f, -0.6f};
  const ecs::Entity view_rim = light(rim, view::WEAPON_LAYER);
  const ecs::Entity view_sun = light(sun, view::WEAPON_LAYER);
  const ecs::Entity world_sun = light(sun, view::WORLD_LAYER);
  app.add_systems(ecs::Update, follow_rims);
  const auto shines = [&](ecs::Entity e) { return app.world().get<math::Transform>(e)->rotation * glm::vec3(0, 0, -1); };
  app.update();
  EXPECT_NEAR(glm::distance(shines(view_rim), rim), 0.0f, 1e-5f);
  const glm::quat roll = glm::angleAxis(-0.38f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.14f, glm::vec3(1, 0, 0));
  app.world().resource_mut<HeldMotion>()->transform.rotation = roll;
  app.update();
  app.update();
  EXPECT_NEAR(glm::distance(shines(view_rim), roll * rim), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(shines(view_sun), roll * sun), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(shines(world_sun), sun), 0.0f, 1e-5f);
  // The look turns the weapon sun anew: that is its rest from then on.
  const glm::vec3 moon{0.6f, -0.8f, 0.0f};
  app.world().get_mut<math::Transform>(view_sun)->rotation = math::look_rotation(moon);
  app.update();
  EXPECT_NEAR(glm::distance(shines(view_sun), roll * moon), 0.0f, 1e-5f);
  app.world().resource_mut<HeldMotion>()->transform.rotation = glm::quat(1, 0, 0, 0);
  app.update();
  EXPECT_NEAR(glm::distance(shines(view_sun), moon), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace rifle
