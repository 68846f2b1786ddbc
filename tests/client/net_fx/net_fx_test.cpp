/*
 * Tests the net visuals without a window: first the flight pose as a function of velocity and age,
 * then a small world where `fly` and `fall` run on each update at a fixed time step. The tests put
 * nets into the Simulation or DuelFlights resources, or call drop_net, then step the app and count
 * entities. Net assets come from `setup` at start-up, so they exist only after the first update.
 * Asset counts taken before and after show that a fallen net gives back what it added.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/net_fx/mesh.h"
#include "client/net_fx/net_fx.h"

namespace net_fx {
namespace {

// Compares rotations by where they send +z, the net's axis, so spin about that axis does not
// affect the result.
glm::vec3 forward_of(const glm::quat& q) { return q * glm::vec3(0, 0, 1); }

TEST(NetFlightPlacement, TurnsAlongTheVelocityOpensAndSpins) {
  // Zero velocity flies as along -z; the base turn maps +z onto the direction.
  for (const glm::vec3 v : {glm::vec3(0, 0, -3), glm::vec3(0, 0, 5), glm::vec3(4, 0, 0), glm::vec3(0, 0, 0)}) {
    const glm::vec3 dir = glm::length(v) > 0.0f ? glm::normalize(v) : glm::vec3(0, 0, -1);
    EXPECT_NEAR(glm::distance(forward_of(turn_from_z(dir)), dir), 0.0f, 1e-5f);
  }
  const math::Transform still = flight_placement({1, 2, 3}, {0, 0, 0}, 0.0f);
  EXPECT_EQ(still.translation, glm::vec3(1, 2, 3));
  EXPECT_NEAR(still.scale.x, BUNDLE_SCALE, 1e-6f);
  // The tilt leans the net's axis 0.55 rad off the flight axis.
  EXPECT_NEAR(glm::dot(forward_of(still.rotation), glm::vec3(0, 0, -1)), std::cos(0.55f), 1e-5f);
  // At 0.125 s, half of the 0.25 s opening, the scale is 0.16 + 0.84 x 0.5 = 0.58.
  EXPECT_NEAR(flight_placement({}, {0, 0, -1}, 0.125f).scale.x, 0.5f * 0.84f + 0.16f, 1e-6f);
  EXPECT_NEAR(flight_placement({}, {0, 0, -1}, 0.25f).scale.x, 1.0f, 1e-6f);
  // Long after opening the scale holds at 1 instead of growing on.
  EXPECT_NEAR(flight_placement({}, {0, 0, -1}, 3.0f).scale.x, 1.0f, 1e-6f);
}

// A windowless client world with the net systems after a duel flight step of its own.
struct NetWorld {
  ecs::App app;
  // With `with_assets` false, `setup` is left out and the systems run in a world that has no net
  // assets.
  explicit NetWorld(bool with_assets = true) {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.insert_resource(engine::Assets{});
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    app.insert_resource(sim);
    ViewState view;
    // The menu has to be closed, because an open one removes the flight visuals.
    view.menu_open = false;
    app.insert_resource(view);
    app.insert_resource(effects::DuelFlights{});
    if (with_assets) app.add_systems(ecs::Startup, setup);
    app.add_systems(ecs::Update, ecs::systems(fly, fall));
  }
  ecs::World& world() { return app.world(); }
  std::size_t count_flights() { return world().query<ecs::With<NetFlight>>().count(); }
  std::size_t count_fallen() { return world().query<ecs::With<FallenNet>>().count(); }
};

TEST(NetVisuals, OneVisualPerFlyingNetUntilItLandsOrAMenuOpens) {
  NetWorld w;
  // One net comes from the simulation and one from the duel flights, and each source must give a
  // visual. No simulation step is added to this app, so both entries stay listed until a test
  // clears them.
  w.world().resource_mut<simulation::Simulation>()->nets.push_back(simulation::Net{0, 4, {0, 3, 0}, {0, 0, -22}, 1.0f});
  w.world().resource_mut<effects::DuelFlights>()->nets.push_back(effects::Flight{1, 9, {2, 3, 0}, {0, 0, 22}, 1.0f});
  w.app.update();
  ASSERT_EQ(w.count_flights(), 2u);
  // At age 0 the net is a small bundle and its weights are at full size.
  w.world().query<const NetFlight, const math::Transform>().each([](const NetFlight&, const math::Transform& t) {
    EXPECT_NEAR(t.scale.x, BUNDLE_SCALE, 1e-6f);
  });
  // The weights undo the bundle's scale: 1 / 0.16 = 6.25. As the net opens to 1, their own scale
  // drops to 1 as well, so their size on screen stays the same.
  w.world().query<const math::Transform, ecs::With<FlightWeight>>().each(
      [](const math::Transform& t) { EXPECT_NEAR(t.scale.x, 6.25f, 1e-4f); });
  // Four weights for each of the two nets.
  EXPECT_EQ(w.world().query<ecs::With<FlightWeight>>().count(), 8u);
  for (int i = 0; i < 20; ++i) w.app.update();  // past 0.25 s: open
  EXPECT_EQ(w.count_flights(), 2u);
  w.world().query<const math::Transform, ecs::With<FlightWeight>>().each(
      [](const math::Transform& t) { EXPECT_NEAR(t.scale.x, 1.0f, 1e-4f); });

  w.world().resource_mut<simulation::Simulation>()->nets.clear();  // the simulation's net landed
  w.app.update();
  // The duel flight is still listed, so exactly one visual is left.
  EXPECT_EQ(w.count_flights(), 1u);
  w.world().resource_mut<ViewState>()->menu_open = true;
  w.app.update();
  // The duel flight was never cleared, so this zero comes from the menu alone. The weights must go
  // with their net.
  EXPECT_EQ(w.count_flights(), 0u);
  EXPECT_EQ(w.world().query<ecs::With<FlightWeight>>().count(), 0u);
}

TEST(NetVisuals, WithoutNetAssetsNothingIsMade) {
  NetWorld w(false);
  // A net is in flight, so the zero below can only come from the absent assets.
  w.world().resource_mut<simulation::Simulation>()->nets.push_back(simulation::Net{0, 4, {0, 3, 0}, {0, 0, -22}, 1.0f});
  w.app.update();
  EXPECT_EQ(w.count_flights(), 0u);
}

TEST(FallenNet, FallsFadesAndFreesWhatOnlyItUsed) {
  NetWorld w;
  w.app.update();  // the start-up builds the net assets
  const auto store = [&]() -> engine::Assets& { return w.world().resource_mut<engine::Assets>().bypass(); };
  engine::Assets& assets = store();
  // The baseline is taken after start-up and before the wrap mesh is added, so that the counts at
  // the end can be compared with it directly.
  const std::size_t meshes = assets.meshes.size(), materials = assets.materials.size();
  const render::Handle<render::Mesh> wrap = assets.meshes.add(build_mesh(net_buffers()));
  const NetAssets& net_assets = *w.world().get_resource<NetAssets>();
  const std::array<glm::vec3, 4> weights{glm::vec3(-0.5f, 1.0f, -0.5f), glm::vec3(0.5f, 1.0f, -0.5f), glm::vec3(0.5f, 1.0f, 0.5f),
                                         glm::vec3(-0.5f, 1.0f, 0.5f)};
  ecs::run_once(w.world(), [&](ecs::Commands commands, ecs::ResMut<engine::Assets> a) {
    drop_net(commands, net_assets, a.write().meshes, a.write().materials, wrap, math::Transform{}, weights);
  });
  assets.meshes.remove(wrap);  // the wrap's own mesh is not kept by the fallen copy
  ASSERT_EQ(w.count_fallen(), 1u);
  // The wrap mesh was added and removed again, so the one extra mesh is the fallen net's own.
  EXPECT_EQ(assets.meshes.size(), meshes + 1);
  // Fading changes a material's alpha, so the fallen net needs materials of its own; a shared one
  // would fade on everything that uses it.
  EXPECT_EQ(assets.materials.size(), materials + 2);
  const auto only = w.world().query<const FallenNet>().single();
  ASSERT_TRUE(only);
  // A copy, because later updates may move or remove the component while its handles are still
  // needed.
  const FallenNet fallen = std::get<0>(*only);
  EXPECT_EQ(assets.meshes.get(fallen.mesh)->positions.size(), 486u);
  EXPECT_EQ(assets.materials.get(fallen.cord_material)->alpha_mode, render::AlphaMode::Blend);

  // 0.45 s in (27 frames of 1/60 s): the weights have reached the floor, the net is fading.
  for (int i = 0; i < 27; ++i) w.app.update();
  // The reference taken before the updates is valid only while the resource stays at the same
  // address, so a move stops the test here.
  ASSERT_EQ(&store(), &assets);
  // The weights started at height 1 and must all rest at 0.05, not wherever the last time step
  // would have put them.
  w.world().query<const FallenWeight, const math::Transform>().each(
      [](const FallenWeight&, const math::Transform& t) { EXPECT_NEAR(t.translation.y, 0.05f, 1e-6f); });
  const float alpha = assets.materials.get(fallen.cord_material)->base_color.a;
  EXPECT_GT(alpha, 0.0f);
  EXPECT_LT(alpha, 1.0f);

  // The limit keeps the loop finite if the net never goes: 27 + 40 frames are about 1.1 s in all.
  for (int i = 0; i < 40 && w.count_fallen() > 0; ++i) w.app.update();
  EXPECT_EQ(w.count_fallen(), 0u);
  EXPECT_EQ(w.world().query<ecs::With<FallenWeight>>().count(), 0u);
  EXPECT_EQ(assets.meshes.size(), meshes);
  EXPECT_EQ(assets.materials.size(), materials);
}

TEST(FallenNet, ABlendedCopyOfNoMaterialIsTheDefault) {
  render::Store<render::StandardMaterial> materials;
  // The store is empty, so handle {7, 1} finds nothing and the copy is made from a default
  // material with only blending turned on.
  const render::Handle<render::StandardMaterial> copy = clone_blended_material(materials, render::Handle<render::StandardMaterial>{7, 1});
  ASSERT_NE(materials.get(copy), nullptr);
  EXPECT_EQ(materials.get(copy)->alpha_mode, render::AlphaMode::Blend);
  EXPECT_EQ(materials.get(copy)->perceptual_roughness, render::StandardMaterial{}.perceptual_roughness);
}

}  // namespace
}  // namespace net_fx
