#include <gtest/gtest.h>

#include "app/main/client_app.h"
#include "client/play/session.h"

namespace {

// The HUD's health number: the range drone's while the player flies the range, the fighter's otherwise.
TEST(PlayMirror, FlyingTheRangeShowsTheRangeDronesHealth) {
  struct Case {
    const char* name;
    bool range, piloting, two_vs_two_room;
    std::uint16_t vital;
  } cases[] = {
      {"flying the range", true, true, false, 3},
      {"on foot in the range", true, false, false, 80},
      {"piloting outside the range", false, true, false, 80},
      {"a two-against-two pilot", true, true, true, 80},
  };
  for (const Case& c : cases) {
    ecs::World world;
    Controls controls;
    if (c.range) play::start_session(controls, play::DroneRangeSession{});
    if (c.two_vs_two_room) {
      play::take_room(controls, network::RoomClient{});
      controls.room()->human_drone = true;
    }
    world.insert_resource(std::move(controls));
    ViewState view;
    view.piloting = c.piloting;
    world.insert_resource(view);
    simulation::Simulation sim;
    sim.fighters[0].health = 80;
    sim.drones[0].hit_points = 3;
    sim.drones[1].hit_points = 9;
    world.insert_resource(sim);
    world.insert_resource(ui::UiState{});
    ecs::System mirror = ecs::make_system(client::mirror_play_into_ui);
    ecs::run_system(mirror, world);
    EXPECT_EQ(world.resource<ui::UiState>().vital, c.vital) << c.name;
    // The drone falls: the number follows it down to 0.
    if (c.vital == 3) {
      world.resource_mut<simulation::Simulation>()->drones[0].hit_points = 0;
      ecs::run_system(mirror, world);
      EXPECT_EQ(world.resource<ui::UiState>().vital, 0) << c.name;
    }
  }
}

}  // namespace

namespace {

// The scope overlay: the killer's zoom through the kill-cam's lead-in, else the living local fighter's.
TEST(PlayMirror, TheScopeOverlayFollowsTheLeadInElseTheLivingLocalFighter) {
  simulation::Fighter local;
  local.scope = 2;
  EXPECT_EQ(client::scope_overlay_level(local, nullptr), 2);
  actors::killcam::Killcam k;
  EXPECT_EQ(client::scope_overlay_level(local, &k), 2);  // disarmed
  local.health = 0;
  EXPECT_EQ(client::scope_overlay_level(local, &k), 0);  // a dead fighter's scope shows nothing
  k.state = actors::killcam::ARMED;
  k.lead_in_target = 1;
  k.lead_in = 0.8f;
  k.scope_level = 1;
  k.time = actors::killcam::WAIT + 0.1f;
  EXPECT_EQ(client::scope_overlay_level(local, &k), 1);
  k.time = actors::killcam::WAIT + 0.9f;  // past the lead-in
  EXPECT_EQ(client::scope_overlay_level(local, &k), 0);
}

}  // namespace

namespace {

// The HUD's hand line: the knife while the local fighter has it out and lives, the rifle otherwise.
TEST(PlayMirror, TheKnifeInHandFollowsTheLivingLocalFighter) {
  struct Case {
    const char* name;
    std::uint8_t seat;
    bool knife_out;
    std::uint16_t health;
    bool knife_in_hand;
  } cases[] = {
      {"rifle in hand", 0, false, 100, false},
      {"knife out", 0, true, 100, true},
      {"knife out, dead", 0, true, 0, false},
      {"the rival's knife out", 1, false, 100, false},
  };
  for (const Case& c : cases) {
    ecs::World world;
    world.insert_resource(Controls{});
    ViewState view;
    view.seat = c.seat;
    world.insert_resource(view);
    simulation::Simulation sim;
    sim.fighters[c.seat].knife_out = c.knife_out;
    sim.fighters[c.seat].health = c.health;
    sim.fighters[1 - c.seat].knife_out = true;
    sim.fighters[1 - c.seat].health = 100;
    world.insert_resource(sim);
    world.insert_resource(ui::UiState{});
    ecs::System mirror = ecs::make_system(client::mirror_play_into_ui);
    ecs::run_system(mirror, world);
    EXPECT_EQ(world.resource<ui::UiState>().knife_in_hand, c.knife_in_hand) << c.name;
    // Putting the knife away takes the flag down on the next frame.
    world.resource_mut<simulation::Simulation>()->fighters[c.seat].knife_out = false;
    ecs::run_system(mirror, world);
    EXPECT_FALSE(world.resource<ui::UiState>().knife_in_hand) << c.name;
  }
}

}  // namespace
