/*
 * Checks how a timed capture reads its moments, steps through them and settles its exit status.
 * The capture is stepped once a frame with the current time, and a step may name a still to write
 * or ask to exit. The status is then judged from the files on disk and from the failures noted on
 * the capture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/main/client_capture.h"

namespace {

using Moments = std::vector<float>;

TEST(CaptureMoments, PiecesThatAreNotNumbersAreSkipped) {
  // A piece counts only if all of it, spaces aside, is a finite number: "3abc" is dropped whole,
  // -1 is kept. When no piece is left, the four default moments are used.
  const struct {
    std::optional<std::string> value;
    Moments moments;
  } cases[] = {
      {std::nullopt, {8, 11, 14, 17}},
      {"1.5, x ,3", {1.5f, 3}},
      {"x, y", {8, 11, 14, 17}},
      {"", {8, 11, 14, 17}},
      {"10,5", {10, 5}},  // used in the order given
      {" +2 ,\t4e0", {2, 4}},
      {"3abc,-1", {-1}},
      {"nan,inf,1", {1}},  // a moment that never comes would keep the run open for ever
  };
  for (const auto& c : cases) EXPECT_EQ(client::capture_moments(c.value), c.moments) << c.value.value_or("(none)");
}

TEST(TimedCapture, OneStillPerFrameThenExitTwoSecondsAfterTheLastMoment) {
  // Moments are taken in list order, so 5 waits behind 10 and nothing is due at 9.9. The exit
  // counts from the list's last entry, 5 + 2 = 7, yet is held back until both stills are out.
  client::TimedCapture capture{"out", {10, 5}, 0};
  auto step = [&](float t) { return client::step_capture(capture, t); };
  EXPECT_FALSE(step(9.9f).still);
  EXPECT_EQ(step(10.0f).still, std::filesystem::path("out/capture-1.png"));
  // The second moment has long passed: its still comes one frame later, the exit in the frame after.
  const client::CaptureStep second = step(10.02f);
  EXPECT_EQ(second.still, std::filesystem::path("out/capture-2.png"));
  EXPECT_FALSE(second.exit);
  const client::CaptureStep third = step(10.04f);
  EXPECT_FALSE(third.still);
  EXPECT_TRUE(third.exit);
}

TEST(TimedCapture, DefaultMomentsExitAtNineteenSeconds) {
  client::TimedCapture capture{"d", client::capture_moments(std::nullopt), 0};
  int stills = 0;
  float exit_at = -1;
  for (int frame = 0; frame < 60 * 25 && exit_at < 0; ++frame) {
    const float t = float(frame) / 60.0f;
    const client::CaptureStep s = client::step_capture(capture, t);
    stills += s.still.has_value();
    if (s.exit) exit_at = t;
  }
  EXPECT_EQ(stills, 4);
  // The last default moment is 17, and 17 + 2 = 19. A run that never asks to exit leaves -1 here
  // and fails.
  EXPECT_NEAR(exit_at, 19.0f, 1.0f / 60.0f);
}

TEST(TimedCapture, ARunEndsWithStatusOneWhenAStillFailedOrIsNotOnDisk) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vantor_timed_capture_status";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  client::TimedCapture capture{dir, {1, 2}, 2};
  std::ofstream(client::capture_file(dir, 1)) << "png";
  // A directory exists at the still's path but is no regular file, so mere existence must not
  // pass.
  std::filesystem::create_directory(client::capture_file(dir, 2));
  EXPECT_EQ(client::capture_status(capture), 1) << "a directory in a still's place";
  std::filesystem::remove(client::capture_file(dir, 2));
  std::ofstream(client::capture_file(dir, 2)) << "png";
  EXPECT_EQ(client::capture_status(capture), 0);

  client::note_failed_stills(capture, {render::ScreenshotResult{dir / "elsewhere.png", false, "x"}});
  EXPECT_EQ(client::capture_status(capture), 0) << "not one of the run's stills";
  // The file written above is still on disk, so the noted failure alone turns the status to 1.
  client::note_failed_stills(capture, {render::ScreenshotResult{client::capture_file(dir, 2), false, "cannot write"}});
  EXPECT_EQ(client::capture_status(capture), 1);
}

}  // namespace
