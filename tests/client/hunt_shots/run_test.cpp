/*
 * Drives a timed series of stills with made-up clock times, so no window or waiting is needed.
 * run_of() builds a Shooting and at() hands it to hunt_shots::step, which updates it in place and
 * returns what to do now: a still to request, lines to print, or an exit status. Whether a
 * requested still exists is answered from the set in disk(), which the tests fill by hand. Time
 * must move forward between calls on the same run, as it would from frame to frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "client/hunt_shots/run.h"

namespace {

using hunt_shots::Shooting;
using hunt_shots::ShotStep;

// The files the fake disk holds.
std::set<std::filesystem::path>& disk() {
  // The set lives as long as the program, so files added by one test are still there in the next.
  // Tests whose outcome depends on it clear it first.
  static std::set<std::filesystem::path> files;
  return files;
}
bool on_fake_disk(const std::filesystem::path& p) { return disk().contains(p); }

Shooting run_of(std::uint64_t count, float every, float delay = 0.0f) {
  Shooting run;
  run.options.dir = "shots";
  run.options.count = count;
  run.options.every = every;
  run.options.delay = delay;
  return run;
}

// The failed flag tells step that a still was reported as not written, which shortens the wait at
// the end.
ShotStep at(Shooting& run, bool live, float t, bool failed = false) {
  return hunt_shots::step(run, live, t, failed, &on_fake_disk);
}

TEST(HuntShots, FileNamesHaveAtLeastTwoDigits) {
  // Two digits is a minimum width: 1 is padded to 01, while 100 keeps all three.
  EXPECT_EQ(hunt_shots::shot_path("d", 1), std::filesystem::path("d") / "hunt-01.png");
  EXPECT_EQ(hunt_shots::shot_path("d", 15), std::filesystem::path("d") / "hunt-15.png");
  EXPECT_EQ(hunt_shots::shot_path("d", 100), std::filesystem::path("d") / "hunt-100.png");
}

TEST(HuntShots, DefaultsShootAtTheFirstLiveFrameThenEveryTwoSecondsAndEndASecondAfterTheLast) {
  disk().clear();
  Shooting run = run_of(15, 2.0f);
  // A frame without a live hunt neither takes a still nor starts the clock, so the series begins
  // at 4.0 s and not at 3.0 s.
  EXPECT_FALSE(at(run, false, 3.0f).still);
  ShotStep first = at(run, true, 4.0f);
  ASSERT_EQ(first.out_lines.size(), 2u);
  EXPECT_EQ(first.out_lines[0], "hunt block arrived at 4.00 s");
  EXPECT_EQ(first.out_lines[1], "hunt shot 1 requested 4.00 s");
  EXPECT_EQ(first.still, std::filesystem::path("shots") / "hunt-01.png");
  float t = 4.0f;
  // The cap of 30 simulated seconds at 60 frames each leaves room for the 28 s series and still
  // ends the loop if the series stalls.
  for (int frame = 0; frame < 30 * 60 && !run.done; ++frame) {
    t += 1.0f / 60.0f;
    if (const ShotStep s = at(run, true, t); s.still) disk().insert(*s.still);
  }
  // The first still was requested before the loop, so the loop did not add it. Without this line
  // one file would be missing and the status could not be 0.
  disk().insert(run.requested.front());
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.taken, 15u);
  EXPECT_EQ(run.requested.back(), std::filesystem::path("shots") / "hunt-15.png");
  // Fifteen stills have 14 gaps of 2 s, so 28 s. Stills fall on whole frames, and 14 gaps each up
  // to 1/60 s late add about 0.23 s, hence the tolerance.
  EXPECT_NEAR(run.done_at - run.started_at, 28.0f, 0.3f);
  EXPECT_FALSE(at(run, true, run.done_at + 0.9f).exit_status);
  EXPECT_EQ(at(run, true, run.done_at + 1.0f).exit_status, 0);
}

TEST(HuntShots, TheDelayComesBeforeTheFirstShot) {
  Shooting run = run_of(2, 1.0f, 3.0f);
  // The delay counts from the first live frame: live at 1.0 s plus 3 s gives the first still at
  // 4.0 s.
  EXPECT_FALSE(at(run, true, 1.0f).still);
  EXPECT_FALSE(at(run, true, 3.9f).still);
  EXPECT_TRUE(at(run, true, 4.0f).still);
}

TEST(HuntShots, AHuntThatGoesAwayPausesTheSeriesWithoutCatchingUp) {
  Shooting run = run_of(5, 1.0f);
  EXPECT_TRUE(at(run, true, 1.0f).still);
  EXPECT_FALSE(at(run, false, 2.0f).still);
  EXPECT_FALSE(at(run, false, 5.0f).still);
  // Stills that fell due during the pause are dropped. The return at 6.0 s gives a single still
  // and sets the next for 7.0 s, so three are taken in all.
  EXPECT_TRUE(at(run, true, 6.0f).still);
  EXPECT_FALSE(at(run, true, 6.5f).still);  // the next one is a whole interval later
  EXPECT_TRUE(at(run, true, 7.0f).still);
  EXPECT_EQ(run.taken, 3u);
}

TEST(HuntShots, AHuntAt59SecondsStartsButNoneBy60EndsWithStatus1Once) {
  // The 60 s limit applies to waiting for the first live frame. A series that began at 59.0 s runs
  // on past it.
  Shooting late = run_of(3, 1.0f);
  EXPECT_FALSE(at(late, false, 58.9f).exit_status);
  EXPECT_TRUE(at(late, true, 59.0f).still);
  EXPECT_FALSE(at(late, true, 60.5f).exit_status);

  Shooting none = run_of(1, 1.0f);
  EXPECT_FALSE(at(none, false, 59.99f).exit_status);
  const ShotStep give_up = at(none, false, 60.0f);
  EXPECT_EQ(give_up.exit_status, 1);
  ASSERT_EQ(give_up.err_lines.size(), 1u);
  EXPECT_EQ(give_up.err_lines[0],
            "[Vantor] --shots: no hunt block in 60 s. Is the server up, is it the same build, and is --hunt-connect "
            "right? Giving up.");
  EXPECT_TRUE(none.warned);
  EXPECT_TRUE(at(none, false, 61.0f).err_lines.empty());  // printed once
}

TEST(HuntShots, AMissingStillEndsTheRunWithStatus1) {
  disk().clear();
  Shooting run = run_of(2, 1.0f);
  // The first still is put on disk as soon as it is requested, so the error at the end names just
  // the second.
  disk().insert(*at(run, true, 1.0f).still);
  ASSERT_TRUE(at(run, true, 2.0f).still);  // never written
  ASSERT_TRUE(run.done);
  // The last request is at 2.0 s and the files get 15 s from there, so 16.9 s still waits and 17.0
  // s gives up.
  EXPECT_FALSE(at(run, true, 3.0f).exit_status);
  EXPECT_FALSE(at(run, true, 16.9f).exit_status);
  const ShotStep end = at(run, true, 17.0f);
  EXPECT_EQ(end.exit_status, 1);
  ASSERT_EQ(end.err_lines.size(), 1u);
  EXPECT_EQ(end.err_lines[0], "--shots: not on disk after 15 s: [\"shots/hunt-02.png\"]");
}

TEST(HuntShots, AStillReportedAsNotWrittenFailsASecondAfterTheLast) {
  disk().clear();
  Shooting run = run_of(1, 1.0f);
  ASSERT_TRUE(at(run, true, 1.0f).still);
  // With a failure reported there is no point in the 15 s wait: the last request at 1.0 s leads to
  // status 1 at 2.0 s.
  EXPECT_FALSE(at(run, true, 1.5f, true).exit_status);
  EXPECT_EQ(at(run, true, 2.0f, true).exit_status, 1);
}

TEST(HuntShots, OnlyRegularFilesCountAsOnDisk) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hunt-shots-disk-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder.png");
  { std::FILE* f = std::fopen((dir / "file.png").c_str(), "wb"); std::fclose(f); }
  // The link points to a real file, so a check that followed links would wrongly accept it.
  std::filesystem::create_symlink(dir / "file.png", dir / "link.png");
  EXPECT_TRUE(hunt_shots::still_on_disk(dir / "file.png"));
  EXPECT_FALSE(hunt_shots::still_on_disk(dir / "folder.png"));
  EXPECT_FALSE(hunt_shots::still_on_disk(dir / "link.png"));
  EXPECT_FALSE(hunt_shots::still_on_disk(dir / "none.png"));
  std::filesystem::remove_all(dir);
}

TEST(HuntShots, TheCaptureLine) { EXPECT_EQ(hunt_shots::captured_line(3, 7.256f), "hunt shot 3 captured 7.26 s"); }

}  // namespace
