/*
 * Checks the camera placement for a view and the timing of its stills. capture_step is called with
 * chosen instants and frame counts; it changes the Stills it is given and reports a still to
 * request, a failure or the end. The tests set staged_frames by hand and use the set in disk() as
 * the file system.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>

#include "client/hunt_view/stills.h"

namespace {

using namespace std::chrono_literals;
using hunt_view::Stills;

std::set<std::filesystem::path>& disk() {
  static std::set<std::filesystem::path> files;
  return files;
}
bool on_fake_disk(const std::filesystem::path& p) { return disk().contains(p); }

TEST(HuntViewStills, TheScopesFieldsOfView) {
  // Degrees per radian, since field_of_view answers in radians.
  constexpr float DEG = 57.29578f;
  EXPECT_NEAR(hunt_view::field_of_view(0) * DEG, 73.74f, 0.05f);
  EXPECT_NEAR(hunt_view::field_of_view(1) * DEG, 30.54f, 0.05f);
  EXPECT_NEAR(hunt_view::field_of_view(2) * DEG, 7.50f, 0.05f);
}

TEST(HuntViewStills, TheCameraStandsEyeHighAndLooksAtTheTargetsHead) {
  const hunt_view::ViewSpec spec{"a", 1, 2, 1, -8, 1.7f, 0};
  const math::Transform at = hunt_view::camera_at(spec, nullptr);
  EXPECT_EQ(at.translation, glm::vec3(1.0f, 1.7f, 2.0f));
  const glm::vec3 forward = at.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  // The camera is at z = 2 and the target at z = -8, so the way is 10 m along -z, and the head at
  // 1.6 m is 0.1 m below the eye. Two unit vectors that agree have a dot product of 1.
  const glm::vec3 want = glm::normalize(glm::vec3(0.0f, 1.6f - 1.7f, -10.0f));
  EXPECT_NEAR(glm::dot(forward, want), 1.0f, 1e-5f);
}

// A plan of three: the first still after the 14 s warm-up and 60 staged frames, each further one 60
// frames later, then the end once all are on disk.
TEST(HuntViewStills, APlanOfThreeAfterItsWarmUpThenEvery60FramesThenTheEnd) {
  disk().clear();
  Stills st;
  st.dir = "out";
  st.specs = {{"a"}, {"b"}, {"c"}};
  const hunt_view::Instant t0 = std::chrono::steady_clock::now();
  st.started = t0;
  st.staged_frames = 200;  // frames before the warm-up ends do not count at index 0
  EXPECT_FALSE(hunt_view::capture_step(st, t0 + 13900ms, &on_fake_disk).still);
  st.staged_frames = 59;
  EXPECT_FALSE(hunt_view::capture_step(st, t0 + 15s, &on_fake_disk).still);
  st.staged_frames = 60;
  auto step = hunt_view::capture_step(st, t0 + 15s, &on_fake_disk);
  ASSERT_TRUE(step.still);
  EXPECT_EQ(*step.still, std::filesystem::path("out") / "a.png");
  // Requesting a still restarts the frame count, so the next view gets 60 frames of its own.
  EXPECT_EQ(st.staged_frames, 0u);
  for (const char* name : {"b", "c"}) {
    st.staged_frames = 60;
    // Both further stills come at the same instant, which shows that they wait for frames and not
    // for time.
    step = hunt_view::capture_step(st, t0 + 16s, &on_fake_disk);
    ASSERT_TRUE(step.still) << name;
    EXPECT_EQ(*step.still, std::filesystem::path("out") / (std::string(name) + ".png"));
  }
  EXPECT_TRUE(st.finished);
  disk().insert(st.requested[0]);
  disk().insert(st.requested[1]);
  // The last request was at 16 s and the files get 5 s from there, so at 20 s the missing c.png is
  // neither the end nor a failure.
  EXPECT_FALSE(hunt_view::capture_step(st, t0 + 20s, &on_fake_disk).done);
  EXPECT_FALSE(hunt_view::capture_step(st, t0 + 20s, &on_fake_disk).failure);
  const auto late = hunt_view::capture_step(st, t0 + 21s, &on_fake_disk);
  ASSERT_TRUE(late.failure);
  EXPECT_EQ(*late.failure, "not on disk after 5 s: [\"out/c.png\"]");
  // At the very instant that failed before, the run now ends well: complete files win over the
  // expired limit.
  disk().insert(st.requested[2]);
  EXPECT_TRUE(hunt_view::capture_step(st, t0 + 21s, &on_fake_disk).done);
}

}  // namespace
