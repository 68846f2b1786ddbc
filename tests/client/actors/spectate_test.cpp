/*
 * Tests the spectator camera, which drive advances by one frame and returns as a Shot, or as
 * nothing when the world camera should be left alone. SpectateCam carries the eased placement from
 * frame to frame, and the camera's current transform is passed in as well. The run helper closes
 * that loop by writing each shot back, so long runs show where the camera comes to rest and single
 * calls show one step.
 */
#include "client/actors/spectate.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace actors::spectate;

constexpr float FRAME = 1.0f / 60.0f;
const world::Arena OPEN{};
const math::Transform START{{0.0f, 5.0f, 10.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)};

Following following_at(glm::vec3 feet, float yaw = 0.0f) {
  Following f;
  f.spectating = true;
  f.usable = FollowedView{feet, yaw, 0.0f, false};
  return f;
}

// Runs `frames` frames with the same following, the camera written back each frame.
std::optional<Shot> run(SpectateCam& cam, const Following& f, int frames, const actors::killcam::Killcam& replay = {},
                        const world::Arena& arena = OPEN) {
  math::Transform at = START;
  std::optional<Shot> last;
  for (int i = 0; i < frames; ++i) {
    last = drive(cam, f, replay, false, arena, FRAME, at);
    // Without a shot the transform stays as it was, just as the world camera would.
    if (last) at = math::Transform{last->camera, last->rotation, glm::vec3(1.0f)};
  }
  return last;
}

TEST(SpectateCamera, RidesOverTheRightShoulderLookingWhereThePlayerAims) {
  SpectateCam cam;
  // 600 frames are 10 s, long enough for the easing to die out, so the resting place can be
  // compared to within a millimetre.
  const std::optional<Shot> shot = run(cam, following_at({4.0f, 0.0f, 0.0f}), 600);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(cam.active);
  const glm::vec3 eye{4.0f, STANDING_EYE - EYE_DROP, 0.0f};
  const glm::vec3 wanted = eye + glm::vec3(RIGHT, ABOVE, BEHIND);  // facing -Z: behind is +Z, right +X
  EXPECT_NEAR(glm::distance(shot->camera, wanted), 0.0f, 1e-3f);
  const glm::vec3 looking = shot->rotation * glm::vec3(0, 0, -1);
  // The camera aims at a point LOOK_REACH ahead of the eye. Sitting to the right and above, it is
  // therefore turned slightly inward and not parallel to the player's aim.
  EXPECT_NEAR(glm::distance(glm::normalize(eye + glm::vec3(0, 0, -LOOK_REACH) - shot->camera), looking), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(shot->fov, 1.2870022f);
}

TEST(SpectateCamera, FollowsHoldsOrLetsGo) {
  struct Case {
    const char* name;
    Following following;
    bool active;    // the camera record afterwards
    bool written;   // the world camera moved
    bool frozen;    // it kept its last placement
  };
  Following dead = following_at({4, 0, 0});
  // Still spectating, but with nothing to follow: the camera must hold its place. That differs
  // from view_missing, which lets go of it.
  dead.usable.reset();  // dead, out, gone or on hold: no usable view
  Following missing;
  missing.spectating = true;
  missing.view_missing = true;
  const Case cases[] = {
      {"following", following_at({4, 0, 0}, 1.0f), true, true, false},
      {"the followed player died or left", dead, true, true, true},
      {"its view is missing", missing, false, false, true},
      {"not spectating", Following{}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectateCam cam;
    // Each case starts from a camera that has been following for 2 s, so there is a placement to
    // hold or to give up.
    const std::optional<Shot> before = run(cam, following_at({4, 0, 0}), 120);
    ASSERT_TRUE(before);
    const SpectateCam held = cam;
    const math::Transform at{before->camera, before->rotation, glm::vec3(1.0f)};
    const std::optional<Shot> after = drive(cam, c.following, {}, false, OPEN, FRAME, at);
    EXPECT_EQ(cam.active, c.active);
    EXPECT_EQ(after.has_value(), c.written);
    if (c.frozen && after) {
      // Compared exactly: a held camera must not go on easing even a little.
      EXPECT_EQ(after->camera, held.camera);
      EXPECT_EQ(cam.look_target, held.look_target);
    }
    // Only the turned player gets here: a yaw of 1 swings the shoulder offset round the same feet,
    // so the camera has to move.
    if (!c.frozen) EXPECT_NE(cam.camera, held.camera);
  }
}

TEST(SpectateCamera, StandsStillForTheMenuAndARunningReplay) {
  SpectateCam cam;
  run(cam, following_at({4, 0, 0}), 30);
  const SpectateCam held = cam;
  // The player has moved to x = 9, so a camera that was not standing still would show it. The flag
  // set to true is the open menu.
  EXPECT_FALSE(drive(cam, following_at({9, 0, 0}), {}, true, OPEN, FRAME, START));
  actors::killcam::Killcam replay;
  replay.state = actors::killcam::ARMED;
  replay.time = 0.12f;
  EXPECT_FALSE(drive(cam, following_at({9, 0, 0}), replay, false, OPEN, FRAME, START));
  EXPECT_EQ(cam.camera, held.camera);
  // Standing still is a pause and not a release: the record stays active and picks up from the
  // same placement.
  EXPECT_TRUE(cam.active);
  replay.time = 0.1f;  // the replay's first moments leave the camera to the spectator
  EXPECT_TRUE(drive(cam, following_at({9, 0, 0}), replay, false, OPEN, FRAME, START));
}

TEST(SpectateCamera, TheFirstFrameEasesFromWhereTheCameraIs) {
  SpectateCam cam;
  const std::optional<Shot> first = drive(cam, following_at({4, 0, 0}), {}, false, OPEN, FRAME, START);
  ASSERT_TRUE(first);
  // At 60 frames a second k = 1 - exp(-0.2), about 0.18, so the first shot lies 18% of the way
  // from START to the wanted place. A jump straight to the shoulder would fail here.
  const float k = 1.0f - std::exp(-12.0f * FRAME);
  const glm::vec3 wanted{4.0f + RIGHT, STANDING_EYE - EYE_DROP + ABOVE, BEHIND};
  EXPECT_NEAR(glm::distance(first->camera, k * wanted + (1.0f - k) * START.translation), 0.0f, 1e-4f);
}

TEST(SpectateCamera, AWallPullsTheCameraIn) {
  world::Arena wall;
  wall.boxes.push_back({{-5.0f, 0.0f, 1.0f}, {10.0f, 5.0f, 2.0f}, false});  // 1 m behind the player
  SpectateCam cam;
  const std::optional<Shot> shot = run(cam, following_at({0, 0, 0}), 600, {}, wall);
  ASSERT_TRUE(shot);
  // The wall's near face is at z = 1, so the camera must come to rest below 0.85, keeping more
  // than 0.15 m clear of it.
  EXPECT_LT(shot->camera.z, 1.0f - 0.15f);  // in front of the wall
  Following crouched = following_at({0, 0, 0});
  crouched.usable->crouched = true;
  SpectateCam low;
  // Run in the open arena, so the height is set by the lower crouched eye alone, with the same
  // drop and rise as when standing.
  EXPECT_NEAR(run(low, crouched, 600)->camera.y, CROUCHED_EYE - EYE_DROP + ABOVE, 1e-3f);
}

}  // namespace
