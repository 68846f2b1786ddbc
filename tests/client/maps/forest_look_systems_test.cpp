/*
 * Runs the three forest look systems, environment, drift and breathe, inside a small ecs world and
 * checks what they write to the light, fog, motes and lantern material. LookWorld builds that
 * world for one map; a test then calls update() once per frame and reads the results back from the
 * world. Starting values differ from what the systems write, so an untouched value shows that a
 * system held back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "client/maps/forest.h"
#include "client/maps/forest_life.h"

namespace {

Settings on_map(MapId map) {
  Settings s;
  s.map = map;
  return s;
}

// A world with the three forest look systems, a world camera with distance fog, a scene sun, a few
// motes and one lantern material in LanternGlow; the game clock moves 2 s a frame.
struct LookWorld {
  ecs::App app;
  render::Handle<render::StandardMaterial> lantern;
  ecs::Entity sun, camera;
  explicit LookWorld(MapId map) {
    engine::Assets assets;
    render::StandardMaterial m;
    // Emissive starts at 1 while the base in LanternGlow is 48, so a red of 1 later means that
    // breathe wrote nothing.
    m.emissive = render::Color{1, 1, 1, 1};
    lantern = assets.materials.add(m);
    app.insert_resource(std::move(assets));
    app.insert_resource(engine::ClearColor{});
    app.insert_resource(engine::AmbientLight{});
    app.insert_resource(on_map(map));
    app.insert_resource(maps::forest_life::LanternGlow{{{lantern, {48, 10, 0.75f, 1}}}});
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::seconds(2)));
    // The cap on one frame's time has to lie above the 2 s step, or the clock would advance by
    // less than that.
    app.world().resource_mut<ecs::VirtualTime>().write().max_delta = std::chrono::seconds(10);
    app.add_systems(ecs::Update, ecs::systems(maps::forest::environment, maps::forest_life::drift, maps::forest_life::breathe));
    render::Camera c;
    c.projection = render::Perspective{1.2f};
    c.fog = render::DistanceFog{};
    const math::Transform eye{{3, 10, -4}, {1, 0, 0, 0}, glm::vec3(1)};
    camera = app.world().spawn(engine::Camera{c}, WorldCamera{}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
    sun = app.world().spawn(engine::DirectionalLight{}, maps::sky::SceneLight{}, math::Transform{});
    for (std::uint32_t i = 0; i < 5; ++i) app.world().spawn(maps::forest_life::Mote{i}, math::Transform{{0, 0, 0}, {1, 0, 0, 0}, glm::vec3(0)});
  }
  ecs::World& world() { return app.world(); }
  float emissive_red() { return world().resource<engine::Assets>().materials.get(lantern)->emissive.r; }
  std::size_t placed_motes() {
    std::size_t n = 0;
    // Motes spawn at the origin, so a translation other than zero shows that drift has placed one.
    world().query<const maps::forest_life::Mote, const math::Transform>().each(
        [&](const maps::forest_life::Mote&, const math::Transform& t) { n += t.translation != glm::vec3(0.0f); });
    return n;
  }
};

TEST(ForestLookSystems, AwayFromTheForestNothingChanges) {
  LookWorld w(MapId::Gallery);
  w.app.update();
  w.app.update();
  EXPECT_EQ(w.emissive_red(), 1.0f);
  EXPECT_EQ(w.placed_motes(), 0u);
  EXPECT_EQ(w.world().resource<engine::ClearColor>().color, engine::ClearColor{}.color);
  // glm::quat takes w first, so this is the identity rotation the sun was spawned with.
  EXPECT_EQ(w.world().get<math::Transform>(w.sun)->rotation, glm::quat(1, 0, 0, 0));
}

TEST(ForestLookSystems, OnTheForestTheLightFogMotesAndLanternsFollow) {
  LookWorld w(MapId::LanternWilds);
  w.app.update();
  EXPECT_EQ(w.world().resource<engine::ClearColor>().color, maps::forest::fog_colour());
  EXPECT_EQ(w.world().resource<engine::AmbientLight>().brightness, 40.0f);
  const engine::DirectionalLight& sun = *w.world().get<engine::DirectionalLight>(w.sun);
  EXPECT_EQ(sun.light.illuminance, 20000.0f);
  EXPECT_EQ(w.world().get<math::Transform>(w.sun)->rotation, maps::forest::sun_rotation());
  const render::DistanceFog& fog = *w.world().get<engine::Camera>(w.camera)->camera.fog;
  EXPECT_EQ(fog.start, 90.0f);
  EXPECT_EQ(fog.end, 360.0f);
  EXPECT_EQ(fog.directional_light_exponent, 18.0f);
  EXPECT_EQ(w.placed_motes(), 5u);
  // Breathing scales the base emissive, never the current value.
  const float t = w.world().resource<ecs::Time>().elapsed_secs();
  EXPECT_FLOAT_EQ(w.emissive_red(), 48.0f * maps::forest_life::breath(t));
  // A second frame tells the two apart: scaling the current value would give 48 * breath(t) *
  // breath(later).
  w.app.update();
  const float later = w.world().resource<ecs::Time>().elapsed_secs();
  EXPECT_FLOAT_EQ(w.emissive_red(), 48.0f * maps::forest_life::breath(later));
}

TEST(ForestLookSystems, TheEnvironmentActsOnlyOnASettingsChange) {
  LookWorld w(MapId::LanternWilds);
  w.app.update();
  // Another system turns the sun; without a settings change it stays turned.
  const glm::quat turned = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  w.world().get_mut<math::Transform>(w.sun)->rotation = turned;
  w.app.update();
  EXPECT_EQ(w.world().get<math::Transform>(w.sun)->rotation, turned);
  // The map is the same as before; replacing the resource is enough to count as a change, even
  // with equal contents.
  w.world().insert_resource(on_map(MapId::LanternWilds));  // a change of the settings
  w.app.update();
  EXPECT_EQ(w.world().get<math::Transform>(w.sun)->rotation, maps::forest::sun_rotation());
}

TEST(ForestLookSystems, MotesWaitForExactlyOneWorldCamera) {
  LookWorld w(MapId::LanternWilds);
  const math::Transform eye{};
  // With two world cameras there is no single eye for the motes to drift around, so drift leaves
  // them where they spawned instead of picking one.
  w.world().spawn(engine::Camera{}, WorldCamera{}, eye, ecs::GlobalTransform{});
  w.app.update();
  EXPECT_EQ(w.placed_motes(), 0u);
}

}  // namespace
