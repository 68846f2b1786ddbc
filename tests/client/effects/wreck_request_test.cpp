#include <gtest/gtest.h>

#include "client/effects/effects.h"

namespace {

TEST(EffectRequests, ADronesWreckGoesOutAsADroneDownBurstEvenWithoutTheEffectAssets) {
  ecs::World world;
  world.insert_resource(ecs::Events<pyro::Burst>{});
  effects::Requests requests;
  requests.list.push_back(effects::Request{effects::Kind::Wreck, glm::vec3(1, 2, 3), glm::vec3(1, 2, 3), 0.5f, 1.3f, 99});
  world.insert_resource(std::move(requests));
  ecs::run_once(world, effects::spawn_requested);
  const auto& events = world.resource<ecs::Events<pyro::Burst>>();
  ASSERT_EQ(events.newer.size(), 1u);
  const auto* down = std::get_if<pyro::Burst::DroneDown>(&events.newer[0].event.value);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->position, glm::vec3(1, 2, 3));
  EXPECT_EQ(down->velocity, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(down->scale, 1.3f);
  EXPECT_EQ(down->seed, 99u);
  EXPECT_EQ(down->model, 0u);
  EXPECT_NEAR(glm::angle(down->rotation), 0.5f, 1e-6f);
  EXPECT_TRUE(world.resource<effects::Requests>().list.empty());
}

}  // namespace
