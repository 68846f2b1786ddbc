/*
 * Checks that a drone's wreck request becomes a pyro DroneDown burst. The first test sends it
 * through spawn_requested and reads the event; the second calls wreck_burst directly to see how
 * the model and velocity are chosen.
 */
#include <gtest/gtest.h>

#include "client/effects/effects.h"

namespace {

TEST(EffectRequests, ADronesWreckGoesOutAsADroneDownBurstEvenWithoutTheEffectAssets) {
  ecs::World world;
  world.insert_resource(ecs::Events<pyro::Burst>{});
  effects::Requests requests;
  // The trailing numbers reappear in the burst as its turning angle 0.5, scale 1.3 and seed 99. No
  // drone or velocity is set, so model and velocity are expected to be 0.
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

TEST(EffectRequests, AMatchDronesWreckIsOfItsPresentedAirframeAndKeepsItsVelocity) {
  skins::PresentedDroneSkins presented;
  presented.pair = {cargo::DroneSkin::Lumen, cargo::DroneSkin::Wraith};
  effects::Request wreck{effects::Kind::Wreck, glm::vec3(0, 3, 0), glm::vec3(0, 3, 0), 0.0f, 1.0f, 5};
  // Writes to the shared request, so the drone set by the last call stays in place for the
  // velocity check.
  const auto model = [&](std::uint8_t drone, const skins::PresentedDroneSkins* skins) {
    wreck.drone = drone;
    return std::get<pyro::Burst::DroneDown>(effects::wreck_burst(wreck, skins).value).model;
  };
  // The drone number picks the entry of the pair, and its skin gives the model: drone 1 is Wraith,
  // model 3, and drone 0 is Lumen, model 2. Without a drone or without skins the model is 0.
  EXPECT_EQ(model(1, &presented), 3u);
  EXPECT_EQ(model(0, &presented), 2u);
  EXPECT_EQ(model(effects::NO_DRONE, &presented), 0u);  // a range drone
  EXPECT_EQ(model(1, nullptr), 0u);
  wreck.velocity = glm::vec3(4, 0, -1);
  EXPECT_EQ(std::get<pyro::Burst::DroneDown>(effects::wreck_burst(wreck, nullptr).value).velocity, glm::vec3(4, 0, -1));
}

}  // namespace
