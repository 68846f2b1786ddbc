// The pyrotechnics check's systems on a small world: readiness, the rows' events and clearing, the timeout.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/math/transform.h"
#include "client/cargo/cargo.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/pyro/pyro.h"
#include "client/pyro_check/pyro_check.h"
#include "client/view/records.h"
#include "client/wreck/kit.h"
#include "engine/engine/engine.h"

namespace {

// Holds just the resources and the camera that the two systems work on, with no app around them.
// Nothing here swaps the event buffers, so events already sent stay in `newer` and can be counted
// across frames.
struct PyroWorld {
  ecs::World world;
  std::filesystem::path dir;

  explicit PyroWorld(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("vantor-pyro-systems-" + name + "-" + std::to_string(::getpid()))) {
    // Clears what an earlier run with the same process id may have left, so an old report.json
    // cannot satisfy the timeout test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    world::Arena arena;
    // The simulation is built from the arena before the arena is moved into the world; the other
    // way round it would read a moved-from object.
    world.insert_resource(simulation::Simulation::create(arena, false, MapId::Courtyard));
    world.insert_resource(std::move(arena));
    pyro_check::PyroCheck check;
    check.dir = dir;
    world.insert_resource(std::move(check));
    world.insert_resource(Controls{});
    world.insert_resource(Settings{});
    world.insert_resource(view::ViewState{});
    world.insert_resource(wreck::WreckKit{});
    world.insert_resource(ecs::Events<pyro::Burst>{});
    world.insert_resource(ecs::Events<ecs::AppExit>{});
    world.spawn(view::WorldCamera{}, math::Transform{}, engine::Camera{});
  }
  ~PyroWorld() { std::filesystem::remove_all(dir); }

  // Supplies the two things the check waits for: the wreck kit of model 0 and four drone rotors.
  void make_ready() {
    world.resource_mut<wreck::WreckKit>()->models[0].emplace();
    for (int i = 0; i < 4; ++i) world.spawn(cargo::DroneRotor{});
  }
  // One frame of the check. count goes first, so direct acts on the new frame number: after frame
  // 95, the next call records readiness at 96.
  void frame() {
    ecs::run_once(world, &pyro_check::count);
    ecs::run_once(world, &pyro_check::direct);
  }
  // Returns once frame n has been run in full, and does nothing if the check is already there.
  void run_to(std::uint32_t n) {
    while (check().frame < n) frame();
  }
  const pyro_check::PyroCheck& check() { return world.resource<pyro_check::PyroCheck>(); }
  std::size_t bursts() { return world.resource<ecs::Events<pyro::Burst>>().newer.size(); }
  const simulation::Drone& drone_b() { return world.resource<simulation::Simulation>().drones[1]; }
};

TEST(PyroCheckSystems, WaitsForTheWreckKitAndRotorsThenFiresEachRowOnceAndClearsIt) {
  PyroWorld w("rows");
  w.run_to(95);
  EXPECT_FALSE(w.check().ready_at);
  EXPECT_TRUE(w.world.resource<wreck::WreckKit>().wanted[0]) << "the razor's kit is asked for";
  w.make_ready();
  w.frame();
  ASSERT_EQ(w.check().ready_at, 96u);
  // The indices count from 0, so frames[1] is the second row. Its event falls on 96 + 72 = 168,
  // and running to 167 stops just short of it.
  const auto frames = pyro_check::schedule(96);
  // Row 1 sends nothing; row 2's clang is sent once, at its event frame.
  w.run_to(frames[1].event - 1);
  EXPECT_EQ(w.check().still, 1u);
  EXPECT_EQ(w.bursts(), 0u);
  w.frame();
  EXPECT_EQ(w.bursts(), 1u);
  w.frame();
  EXPECT_EQ(w.bursts(), 1u) << "fired once";
  // A sprite left from the row goes when the row is cleared.
  w.world.spawn(pyro::Particle{});
  w.run_to(frames[1].cleared);
  EXPECT_EQ(w.check().still, 2u);
  EXPECT_EQ(w.world.query<const pyro::Particle>().count(), 0u);
  // A destroyed drone stands in the frame of its burst, then is gone until its row is cleared.
  w.run_to(frames[3].event);
  // The event frame is 96 + 142 = 238: the drone is still active there and inactive from 239.
  EXPECT_TRUE(w.drone_b().active);
  w.frame();
  EXPECT_FALSE(w.drone_b().active);
  w.run_to(frames[9].event);
  EXPECT_TRUE(w.drone_b().active) << "the rocket rows keep it";
  // The rocket in flight is a rocket of the match.
  w.run_to(frames[10].event);
  // The rocket is looked for in the simulation's own list, since this row sends no burst.
  ASSERT_EQ(w.world.resource<simulation::Simulation>().rockets.size(), 1u);
  EXPECT_EQ(w.world.resource<simulation::Simulation>().rockets[0].serial, 910u);
  const glm::vec3 eye = pyro_check::VIEWS[0].eye;
  // The constructor spawned one world camera, so the check inside the lambda does run.
  w.world.query<const math::Transform, ecs::With<view::WorldCamera>>().each(
      [&](const math::Transform& t) { EXPECT_EQ(t.translation, eye); });
  EXPECT_EQ(w.world.resource<simulation::Simulation>().fighters[0].scope, 1) << "a scoped row";
}

TEST(PyroCheckSystems, ASceneThatNeverComesUpReportsAtFrame990AndFails) {
  PyroWorld w("timeout");
  // make_ready is not called, so ready_at is never set and the check runs into its limit. Frame
  // 989 is the last one before it gives up; at 60 frames a second, 990 frames are 16.5 seconds.
  w.run_to(989);
  EXPECT_FALSE(w.check().done);
  w.frame();
  EXPECT_TRUE(w.check().done);
  EXPECT_TRUE(w.check().timed_out);
  EXPECT_TRUE(std::filesystem::is_regular_file(w.dir / "report.json"));
  const auto& exits = w.world.resource<ecs::Events<ecs::AppExit>>().newer;
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].event.code, 1);
  // One frame beyond the end: a second report would add another exit event to the same buffer.
  w.frame();
  EXPECT_EQ(w.world.resource<ecs::Events<ecs::AppExit>>().newer.size(), 1u) << "the report is written once";
}

}  // namespace
