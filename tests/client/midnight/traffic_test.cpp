#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/midnight/animate.h"
#include "engine/ecs/hierarchy.h"
#include "game/world/world_entity.h"

namespace midnight {
namespace {

constexpr double kTenHours = 36000.0;
constexpr double kFrame = 1.0 / 144.0;

void expect_near(glm::vec3 got, glm::vec3 want, float tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " [" << k << "]";
}

// The lane positions at chosen times: the table's first car at t = 0, and the wraps of both lane kinds
// (a negative remainder taken into the lane).
TEST(TrafficPose, AlongTheLanesAndAcrossTheirEnds) {
  const Traffic car1 = kCars[0].traffic;
  const float p = 0.35f;
  expect_near(traffic_pose(car1, 0.0).translation, {118.0f + 0.4f * std::sin(0.7f * p), 44.0f + 0.28f * std::sin(p), -8.0f},
              1e-4f, "car 1 at 0");
  const struct {
    Traffic car;
    double t;
    float along;  // z on a Z lane, x on an X lane
  } cases[] = {
      {{0, 10, 44.9f, 1.0f, 0, 1}, 0.2, -44.9f},   {{0, 10, 44.9f, 1.0f, 0, 1}, 0.05, 44.95f},
      {{0, 10, -46.0f, 1.0f, 0, 1}, 0.0, 44.0f},   {{0, 10, -45.0f, 0.0f, 0, 1}, 0.0, -45.0f},
      {{149.9f, 10, 0, 1.0f, 0, 0}, 0.2, -149.9f}, {{-151.0f, 10, 0, 1.0f, 0, 0}, 0.0, 149.0f},
      {{100.0f, 10, 0, -2.0f, 0, 0}, 150.0, 100.0f},
  };
  for (const auto& c : cases) {
    const glm::vec3 at = traffic_pose(c.car, c.t).translation;
    EXPECT_NEAR(c.car.lane == kZLane ? at.z : at.x, c.along, 2e-4f) << int(c.car.lane) << " " << c.t;
    EXPECT_NEAR(c.car.lane == kZLane ? at.x : at.z, c.car.lane == kZLane ? c.car.x : c.car.z, 0.56f);
  }
}

// Any lane byte other than 1 flies along X, like lane 0; a Z-lane car is turned a quarter about +Y.
TEST(TrafficPose, OtherLaneBytesAreXLanes) {
  Traffic x_lane = kCars[4].traffic;
  for (const std::uint8_t lane : {std::uint8_t{2}, std::uint8_t{7}, std::uint8_t{255}}) {
    Traffic odd = x_lane;
    odd.lane = lane;
    for (const double t : {0.0, 3.5, 400.0}) EXPECT_EQ(traffic_pose(odd, t), traffic_pose(x_lane, t)) << int(lane) << " " << t;
  }
  const glm::quat turn = traffic_pose(kCars[0].traffic, 0.0).rotation;
  expect_near(turn * glm::vec3(1, 0, 0), {0, 0, -1}, 0.04f, "Z lane's nose");
  const glm::quat roll = traffic_pose(x_lane, 0.0).rotation;
  EXPECT_NEAR(glm::angle(roll), 0.035f * std::abs(std::sin(0.8f * 0.6897688f)), 1e-5f);
}

// After ten hours the poses still step smoothly from frame to frame: each car moves speed / 144 along its
// lane and the hologram turns 0.16 / 144 rad, as the exact maths in double says.
TEST(TrafficPose, SmoothAfterTenHours) {
  for (const Car& car : kCars) {
    const bool z = car.traffic.lane == kZLane;
    for (int f = 0; f < 8; ++f) {
      const double t = kTenHours + f * kFrame;
      const glm::vec3 a = traffic_pose(car.traffic, t).translation, b = traffic_pose(car.traffic, t + kFrame).translation;
      const float step = z ? b.z - a.z : b.x - a.x;
      if (std::abs(step) > 10.0f) continue;  // the wrap
      EXPECT_NEAR(step, car.traffic.speed * kFrame, 5e-5) << car.traffic.x << " frame " << f;
      EXPECT_NEAR(b.y - a.y, 0.0f, 1e-3f);
    }
  }
  for (int f = 0; f < 8; ++f) {
    const double t = kTenHours + f * kFrame;
    const glm::quat a = hologram_pose(t).rotation, b = hologram_pose(t + kFrame).rotation;
    const glm::dquat turn = glm::dquat(b) * glm::inverse(glm::dquat(a));
    EXPECT_NEAR(2.0 * std::atan2(glm::length(glm::dvec3(turn.x, turn.y, turn.z)), std::abs(turn.w)), 0.16 * kFrame, 2e-6) << f;
    EXPECT_NEAR(hologram_pose(t).y, 4.25 + 0.06 * std::sin(1.2 * t), 1e-6);
  }
}

struct MovingWorld {
  ecs::App app;
  ecs::Entity hologram, car;
  MovingWorld() {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::milliseconds(500)));
    app.insert_resource(ViewState{});
    hologram = app.world().spawn(Hologram{}, math::Transform{kHologramPivot, glm::quat(1, 0, 0, 0), glm::vec3(2.38f)},
                                 engine::Visibility::Hidden);
    car = app.world().spawn(kCars[0].traffic, math::Transform{});
    app.add_systems(ecs::Update, animate);
  }
  const math::Transform& at(ecs::Entity e) { return *app.world().get<math::Transform>(e); }
  engine::Visibility visibility() { return *app.world().get<engine::Visibility>(hologram); }
};

// The hologram shows only over a menu but keeps turning and bobbing while hidden; x, z and the scale
// stay. The cars move every frame.
TEST(Animate, HologramShownOverMenusAndAlwaysTurning) {
  MovingWorld w;
  const struct {
    bool menu;
    engine::Visibility want;
  } frames[] = {{false, engine::Visibility::Hidden}, {false, engine::Visibility::Hidden}, {true, engine::Visibility::Visible},
                {true, engine::Visibility::Visible}, {false, engine::Visibility::Hidden}};
  glm::quat last_turn = w.at(w.hologram).rotation;
  glm::vec3 last_car = w.at(w.car).translation;
  for (const auto& f : frames) {
    w.app.world().resource_mut<ViewState>()->menu_open = f.menu;
    w.app.update();
    EXPECT_EQ(w.visibility(), f.want) << f.menu;
    const math::Transform& h = w.at(w.hologram);
    EXPECT_NE(h.rotation, last_turn);
    last_turn = h.rotation;
    EXPECT_EQ(h.scale, glm::vec3(2.38f));
    EXPECT_EQ(h.translation.x, 0.0f);
    EXPECT_NEAR(h.translation.y, 4.25f, 0.061f);
    EXPECT_NE(w.at(w.car).translation, last_car);
    last_car = w.at(w.car).translation;
  }
}

TEST(Traffic, EightCarsOfEightyThreeCubes) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  const auto cube = engine::add_scene_asset(assets.meshes, render::cube(1.0f));
  spawn_traffic(commands, assets, cube, CarMaterials{});
  queue.apply(world);
  std::vector<std::size_t> parts;
  world.query<const Traffic, const world::WorldEntity, const math::Transform, const ecs::Children>().each(
      [&](const Traffic& t, const world::WorldEntity&, const math::Transform& at, const ecs::Children& c) {
        EXPECT_EQ(at.translation, glm::vec3(t.x, t.y, t.z));
        parts.push_back(c.list.size());
      });
  EXPECT_EQ(parts, (std::vector<std::size_t>{11, 11, 11, 10, 10, 10, 10, 10}));
  std::size_t cubes = 0;
  float longest = 0.0f;
  world.query<const engine::Mesh3d, const ecs::Parent, const math::Transform>().each(
      [&](const engine::Mesh3d& m, const ecs::Parent&, const math::Transform& at) {
        EXPECT_EQ(m.item.mesh, cube);
        EXPECT_FALSE(m.item.casts_shadows);
        longest = std::max(longest, at.scale.x);
        ++cubes;
      });
  EXPECT_EQ(cubes, 83u);
  EXPECT_FLOAT_EQ(longest, 44.0f * 1.55f);  // the first car's far light bar
}

}  // namespace
}  // namespace midnight
