// The kill-cam check's small systems on a bare world: the shot records, the victim's eye in the
// headshot stage only, and the walk over an actor's descendants.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "client/killcam_check/killcam_check.h"

namespace {

using namespace killcam_check;

// Fighter 1 is dead before any shot is read, so victim_dead must follow the health of the fighter
// who did not shoot: true for fighter 0's shot, false for fighter 1's. The Footstep between the
// shots must leave no record, hence two records from three events.
TEST(KillcamSystems, EachRifleShotIsRecordedWithTheVictimsHealthAfterTheStep) {
  ecs::World world;
  simulation::Simulation sim;
  sim.fighters[1].health = 0;
  simulation::event::Shot shot;
  shot.dealt_damage = true;
  shot.headshot = true;
  shot.from = glm::vec3(1.0f, 2.0f, 3.0f);
  shot.to = glm::vec3(4.0f, 5.0f, 6.0f);
  shot.shooter = 0;
  sim.events.emplace_back(shot);
  sim.events.emplace_back(simulation::event::Footstep{});
  shot.shooter = 1;
  shot.headshot = false;
  sim.events.emplace_back(shot);
  world.insert_resource(sim);
  world.insert_resource(KillcamCheck{});
  ecs::System observe = ecs::make_system(observe_shot);
  ecs::run_system(observe, world);
  const auto& shots = world.resource<KillcamCheck>().shots;
  ASSERT_EQ(shots.size(), 2u);
  const auto& first = std::get<report_json::Object>(shots[0].v);
  EXPECT_EQ(std::get<std::uint64_t>(first.at("player").v), 0u);
  EXPECT_TRUE(std::get<bool>(first.at("victim_dead").v));  // fighter 1's health
  EXPECT_TRUE(std::get<bool>(first.at("head").v));
  EXPECT_EQ(report_json::write(first.at("end")), "[\n  4.0,\n  5.0,\n  6.0\n]");
  const auto& second = std::get<report_json::Object>(shots[1].v);
  EXPECT_FALSE(std::get<bool>(second.at("victim_dead").v));  // fighter 0 lives
  // The first record alone is the right shot; both together fail because the verdict wants a
  // single one.
  EXPECT_TRUE(simulated_headshot({shots[0]}));
  EXPECT_FALSE(simulated_headshot(shots));
}

TEST(KillcamSystems, OnlyTheHeadshotStageTurnsTheCameraToTheShownFightersView) {
  const struct {
    std::uint32_t frame;
    bool turned;
  } cases[] = {{119, false}, {120, true}, {399, true}, {400, false}, {1000, false}, {1390, false}};
  for (const auto& c : cases) {
    // Each row gets a fresh world, so a rotation from an earlier frame can't carry over.
    ecs::World world;
    simulation::Simulation sim;
    sim.fighters[1].yaw = 0.5f;
    sim.fighters[1].pitch = -0.1f;
    world.insert_resource(sim);
    ViewState view;
    view.seat = 1;
    world.insert_resource(view);
    KillcamCheck check;
    check.frame = c.frame;
    world.insert_resource(std::move(check));
    const math::Transform placed{glm::vec3(1.0f, 2.0f, 3.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)};
    const ecs::Entity camera = world.spawn(placed, view::WorldCamera{});
    ecs::System eye = ecs::make_system(victim_eye);
    ecs::run_system(eye, world);
    const math::Transform& after = *world.get<math::Transform>(camera);
    EXPECT_EQ(after.translation, placed.translation) << c.frame;
    // Pitch acts first, about the camera's own x, then yaw about the vertical; the other order
    // would tilt the horizon. The comparison is exact, so victim_eye has to combine them in this
    // order too. In the rows outside frames 120 to 399 the camera keeps the identity rotation it
    // was spawned with.
    const glm::quat want = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(-0.1f, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(after.rotation == want, c.turned) << c.frame;
  }
}

TEST(KillcamSystems, DescendantsAreListedDepthFirst) {
  ecs::World world;
  const ecs::Entity root = world.spawn_empty();
  const ecs::Entity a = world.spawn_empty(), a1 = world.spawn_empty(), b = world.spawn_empty();
  world.set_parent(a, root);
  world.set_parent(a1, a);
  world.set_parent(b, root);
  std::vector<ecs::Entity> out;
  // The root itself isn't listed, a's child comes before a's sibling, and the siblings come in the
  // order they were attached.
  collect_descendants(world, root, out);
  EXPECT_EQ(out, (std::vector<ecs::Entity>{a, a1, b}));
  // Cleared so that entries of the first walk can't stand in the result for the leaf b.
  out.clear();
  collect_descendants(world, b, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
