#include "client/rifle/world_rifle.h"

#include <gtest/gtest.h>

#include "base/math/transform.h"
#include "engine/engine/engine.h"

namespace {

TEST(WorldRifle, SpawnsAtTheParentsOriginAfterTheChildrenBefore) {
  ecs::App app;
  ecs::World& w = app.world();
  const ecs::Entity figure = w.spawn(math::Transform{glm::vec3(3, 0, 1), glm::quat(1, 0, 0, 0), glm::vec3(1)});
  const ecs::Entity earlier = w.spawn(math::Transform{});
  app.add_systems(ecs::Update, [](ecs::Commands commands, ecs::Query<ecs::Entity, const math::Transform, ecs::Without<ecs::Parent>> figures) {
    figures.each([&](ecs::Entity e, const math::Transform& at) {
      if (at.translation.x != 3.0f) return;
      commands.entity(e).with_children([](ecs::ChildBuilder& children) { rifle::spawn_child_at_origin(children, 0x1234'5678'9abc'def0ULL); });
    });
  });
  w.set_parent(earlier, figure);
  app.update();
  const std::vector<ecs::Entity>& kids = w.get<ecs::Children>(figure)->list;
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0], earlier);
  const ecs::Entity rifle = kids[1];
  EXPECT_EQ(*w.get<rifle::WorldRifle>(rifle), (rifle::WorldRifle{0x1234'5678'9abc'def0ULL}));
  EXPECT_EQ(*w.get<math::Transform>(rifle), math::Transform{});
  EXPECT_EQ(*w.get<engine::Visibility>(rifle), engine::Visibility::Inherited);
}

}  // namespace
