// The net check's systems on a small world: what the controls, the match and the cameras get frame by frame.
#include <gtest/gtest.h>

#include "base/math/transform.h"
#include "client/net_check/net_check.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"

namespace {

// A marker, not a real aim: 9 radians is more than a full turn. A yaw that still reads 9 shows
// that the inputs were left alone.
constexpr float UNTOUCHED = 9.0f;

// Starts in a state the staging has to undo: the menu is open, seat 1 is being watched, practice
// is on and a server is set. A test can then tell a value that was written from one that was right
// by default.
struct NetWorld {
  ecs::World world;
  ecs::Entity camera;
  ecs::Entity gun;

  NetWorld() {
    world::Arena arena;
    arena.starts[0] = {glm::vec3(0, 0, 0)};
    arena.starts[1] = {glm::vec3(0, 0, -20)};
    // The simulation reads the arena here, before the next line moves it into the world.
    world.insert_resource(simulation::Simulation::create(arena, false, MapId::Courtyard));
    world.insert_resource(std::move(arena));
    world.insert_resource(net_check::NetCheck{});
    Controls controls;
    controls.frame_input.yaw = UNTOUCHED;
    world.insert_resource(std::move(controls));
    Settings settings;
    settings.practice = true;
    settings.connect = "10.0.0.1:4000";
    world.insert_resource(std::move(settings));
    view::ViewState view;
    view.menu_open = true;
    view.seat = 1;
    world.insert_resource(view);
    camera = world.spawn(view::WorldCamera{}, math::Transform{}, engine::Camera{});
    gun = world.spawn(view::GunCamera{}, engine::Camera{});
  }

  // One frame of the harness: inputs, the tick's button clearing, then direct.
  void frame() {
    // The inputs run before the cameras are directed. No simulation tick runs in between, so a
    // button press has no effect on the fighters unless a test writes it in by hand.
    ecs::run_once(world, &net_check::inputs);
    ecs::run_once(world, &net_check::direct);
  }
  // Returns once frame n has run, so what a test reads next is the state that frame left behind.
  // It only goes forward, and a frame already reached does nothing.
  void run_to(std::uint32_t n) {
    while (check().frame < n) frame();
  }
  const net_check::NetCheck& check() { return world.resource<net_check::NetCheck>(); }
  const simulation::FighterInput& input() { return world.resource<Controls>().frame_input; }
  const simulation::Simulation& sim() { return world.resource<simulation::Simulation>(); }
  bool gun_active() { return world.get<engine::Camera>(gun)->camera.active; }
  glm::vec3 camera_at() { return world.get<math::Transform>(camera)->translation; }
};

// Frames 149 and 150 are the two sides of the first stage. Until then the player's settings and
// inputs stay as they were, and the first staged frame replaces all of them at once.
TEST(NetCheckSystems, NothingIsDrivenBeforeFrame150ThenTheMatchIsRebuiltAndAimed) {
  NetWorld w;
  w.run_to(149);
  EXPECT_EQ(w.input().yaw, UNTOUCHED);
  EXPECT_FALSE(w.check().arrangement);
  EXPECT_TRUE(w.world.resource<view::ViewState>().menu_open);
  w.frame();
  ASSERT_TRUE(w.check().arrangement);
  EXPECT_EQ(w.input().yaw, net_check::aim(*w.check().arrangement).first);
  EXPECT_EQ(w.input().drone_mode, 1);
  EXPECT_EQ(w.sim().phase, simulation::MatchPhase::Active);
  EXPECT_EQ(w.sim().timer, 90.0f);
  EXPECT_EQ(w.sim().fighters[1].feet, w.check().arrangement->rival);
  const view::ViewState& view = w.world.resource<view::ViewState>();
  EXPECT_FALSE(view.menu_open);
  EXPECT_EQ(view.seat, 0u);
  const Settings& settings = w.world.resource<Settings>();
  EXPECT_FALSE(settings.practice);
  EXPECT_FALSE(settings.connect);
}

// The net is thrown at frame 5 of Near. One frame earlier there is nothing to follow, so the view
// stays in first person with the gun drawn.
TEST(NetCheckSystems, TheNearCameraFollowsTheNetOnlyOnceItIsThrown) {
  NetWorld w;
  w.run_to(349);  // Near, frame 4
  EXPECT_TRUE(w.sim().nets.empty());
  EXPECT_TRUE(w.gun_active());
  // A copy of the position, kept to compare with after the camera has moved.
  const glm::vec3 first_person = w.camera_at();
  w.frame();  // Near, frame 5
  ASSERT_EQ(w.sim().nets.size(), 1u);
  EXPECT_FALSE(w.gun_active());
  EXPECT_NE(w.camera_at(), first_person);
  EXPECT_GT(w.camera_at().y, w.sim().nets.front().position.y) << "half a metre above the net";
  w.run_to(390);  // Caught: no net in flight, the caught camera
  EXPECT_TRUE(w.sim().nets.empty());
  EXPECT_EQ(w.camera_at(), w.check().arrangement->caught_eye);
  EXPECT_TRUE(w.sim().fighters[1].netted);
}

// The camera and the net change at different times: the rival is free from frame 40 of Cut, but
// the outside view lasts through the falling net, and the gun stays hidden until Rest.
TEST(NetCheckSystems, TheRivalIsCutFreeAtFrame40OfTheCutAndTheGunCameraComesBack) {
  NetWorld w;
  w.run_to(624);  // Cut, frame 39
  EXPECT_TRUE(w.sim().fighters[1].netted);
  w.frame();
  EXPECT_FALSE(w.sim().fighters[1].netted);
  EXPECT_FALSE(w.gun_active()) << "still the caught camera";
  w.run_to(685);  // Rest: first person again
  EXPECT_TRUE(w.gun_active());
}

// The scope input is a press that toggles the zoom. It is sent only while the fighter's zoom
// differs from what the stage wants, so a press in every frame would flip the zoom back and forth.
TEST(NetCheckSystems, TheKnifeIsPressedInOneFrameAndTheScopeIsHeldUp) {
  NetWorld w;
  w.run_to(754);
  EXPECT_EQ(w.input().scope, 0);
  w.frame();  // Shooter: the zoom is down, so the press raises it
  EXPECT_EQ(w.input().scope, 1);
  // Stands in for the tick that would have answered the press. The value stays until it is written
  // again, which is why the zoom is still up when Hip begins.
  w.world.resource_mut<simulation::Simulation>()->fighters[0].scope = 1;
  w.frame();
  EXPECT_EQ(w.input().scope, 0) << "held up: no press";
  w.run_to(815);  // Hip with the zoom still up: a press lowers it
  EXPECT_EQ(w.input().scope, 1);
  w.world.resource_mut<simulation::Simulation>()->fighters[0].scope = 0;
  w.frame();
  EXPECT_EQ(w.input().scope, 0);
  EXPECT_TRUE(w.sim().fighters[0].netted);
  w.run_to(970);
  EXPECT_EQ(w.input().swap, 0);
  w.frame();
  EXPECT_EQ(w.check().frame, 971u);
  EXPECT_EQ(w.input().swap, 1);
  w.frame();
  EXPECT_EQ(w.input().swap, 0);
  w.run_to(1144);
  // Puts the marker back after the last staged frame, since the stages before it wrote their own
  // yaw.
  w.world.resource_mut<Controls>()->frame_input.yaw = UNTOUCHED;
  w.frame();  // 1145: nothing is staged or driven any more
  EXPECT_EQ(w.input().yaw, UNTOUCHED);
}

}  // namespace
