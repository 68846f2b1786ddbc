/*
 * Checks what the player's camera shows: the field of view per scope level, the far plane per map,
 * the pose for each kind of view, the run-down of feedback timers, and when a killcam may play.
 * camera_pose is called again after each change to the Simulation, ViewState or Controls, so the
 * order of the steps within that test matters.
 */
#include <gtest/gtest.h>

#include "client/play/camera.h"
#include "client/play/session.h"
#include "game/maps/assembly.h"

namespace {

TEST(Camera, ScopeLevelsNarrowTheView) {
  // The angles are in radians: about 73.7 degrees with no scope, then 30.5 and 7.5.
  EXPECT_NEAR(play::vertical_fov(play::HALF_ANGLE_OPEN), 1.2870022f, 1e-5f);
  EXPECT_NEAR(play::vertical_fov(play::HALF_ANGLE_SCOPE_1), 0.53297f, 1e-4f);
  EXPECT_NEAR(play::vertical_fov(play::HALF_ANGLE_SCOPE_2), 0.13105f, 1e-4f);
  EXPECT_EQ(play::far_plane(MapId::Courtyard), 350.0f);
  EXPECT_EQ(play::far_plane(MapId::Valley), 550.0f);
}

TEST(Camera, FirstPersonEyeMenuBackdropAndWaitingOrbit) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, true, MapId::Courtyard);
  Controls controls;
  ViewState view;
  sim.fighters[0].feet = glm::vec3(1, 0, 2);
  sim.fighters[0].crouched = true;
  sim.fighters[0].scope = 1;
  play::CameraPose pose = play::camera_pose(sim, view, controls, MapId::Courtyard, 0.0f);
  // The eye is straight above the feet, 1.05 up while crouched.
  EXPECT_EQ(pose.eye, glm::vec3(1, 1.05f, 2));
  EXPECT_NEAR(pose.fov, play::vertical_fov(play::HALF_ANGLE_SCOPE_1), 1e-6f);
  EXPECT_FALSE(pose.view_model_visible);  // scoped
  sim.fighters[0].scope = 0;
  EXPECT_TRUE(play::camera_pose(sim, view, controls, MapId::Courtyard, 0.0f).view_model_visible);
  view.menu_open = true;
  pose = play::camera_pose(sim, view, controls, MapId::Courtyard, 0.0f);
  // An open menu takes over from the first-person view, though the fighter is unchanged.
  EXPECT_EQ(pose.eye, maps::overview_camera(MapId::Courtyard).translation);
  EXPECT_FALSE(pose.view_model_visible);
  EXPECT_EQ(pose.far, 350.0f);
  // The menu is closed first so that the spectator's orbit is tested and not the menu backdrop.
  view.menu_open = false;
  play::start_session(controls, play::SpectatorSession{});
  pose = play::camera_pose(sim, view, controls, MapId::Courtyard, 0.0f);
  // Only the horizontal distance from the origin counts, and the 1e-4 absorbs rounding.
  EXPECT_GE(glm::length(glm::vec2(pose.eye.x, pose.eye.z)), 14.0f - 1e-4f);
  EXPECT_FALSE(pose.view_model_visible);
}

TEST(Camera, FeedbackTimersRunDownAndTheKillFlagEndsWithItsFlash) {
  Feedback f;
  f.hit_marker = 0.1f;
  f.outcome_flash = 0.2f;
  f.outcome_is_kill = 1;
  play::run_down_feedback(f, 0.15f);
  // 0.1 - 0.15 stops at 0 and does not go negative. The flash still has 0.05 left, so the kill
  // flag must hold.
  EXPECT_EQ(f.hit_marker, 0.0f);
  EXPECT_EQ(f.outcome_is_kill, 1);
  // This step uses up the flash's last 0.05, and the flag is cleared along with it.
  play::run_down_feedback(f, 0.15f);
  EXPECT_EQ(f.outcome_flash, 0.0f);
  EXPECT_EQ(f.outcome_is_kill, 0);
}

}  // namespace

namespace {

TEST(Killcam, AllowedExceptInDronesSpectatingRangesSurvivalPracticeAndPayload) {
  struct Case {
    const char* name;
    bool piloting, watching, range, survival, payload, allowed;
    // Comes after `allowed` and has a default, so only the row that needs it has to give it.
    bool drone_practice = false;
  };
  const Case cases[] = {
      {"a duel", false, false, false, false, false, true},   {"flying the drone", true, false, false, false, false, false},
      {"spectating", false, true, false, false, false, false}, {"the warm-up range", false, false, true, false, false, false},
      {"a survival run", false, false, false, true, false, false}, {"a payload match", false, false, false, false, true, false},
      {"drone practice, off the drone", false, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    // The state is built anew for each row, so a session started by one cannot leak into the next.
    ViewState view;
    view.piloting = c.piloting;
    Controls controls;
    if (c.watching) play::start_session(controls, play::SpectatorSession{});
    controls.warmup.active = c.range;
    controls.survival.active = c.survival ? 1 : 0;
    if (c.drone_practice) play::start_session(controls, play::DroneRangeSession{});
    simulation::Simulation sim;
    sim.payload = c.payload;
    EXPECT_EQ(play::killcam_allowed(view, controls, sim), c.allowed) << c.name;
  }
}

}  // namespace
