// The executable's hunt stills runs end to end: a `--shots` run joined to a real staged hunt room
// reports its shots, writes them and ends; a still it cannot write fails the run. A `--hunt-view` plan
// writes its named stills and ends; its option errors end the run at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;

struct HuntRoom : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-runs-" + std::to_string(::getpid()));
  std::unique_ptr<VantorProcess> room;
  std::uint16_t port = 0;

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
    room = std::make_unique<VantorProcess>(
        std::vector<std::string>{"--server", ANY_LOOPBACK_PORT, "--mode", "hunt", "--hunt-stage"});
    port = room->wait_for_port(" on ", 20000ms);
    ASSERT_NE(port, 0) << room->out_text << room->err_text;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result client(std::vector<std::string> run) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    // Anti-aliasing LOW, as in every check run: temporal anti-aliasing would draw every frame whole.
    std::vector<std::string> args = {"--window-size", "960x540", "--anti-aliasing", "low", "--preferences-file", (dir / "preferences.json").string(),
                                     "--hunt-connect", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), run.begin(), run.end());
    return child::run_vantor(args, setup);
  }
};

TEST_F(HuntRoom, AShotsRunReportsWritesFourStillsAndEndsAndAStillItCannotWriteFailsIt) {
  const std::filesystem::path shots = dir / "shots" / "deeper";
  const child::Result r = client({"--shots", shots.string(), "--shots-count", "4", "--shots-every", "1"});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("hunt block arrived at "), std::string::npos) << r.out;
  for (int n = 1; n <= 4; ++n) {
    const std::string shot = "hunt shot " + std::to_string(n);
    EXPECT_NE(r.out.find(shot + " requested "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(shot + " captured "), std::string::npos) << r.out;
    EXPECT_TRUE(still_check::drawn(shots / ("hunt-0" + std::to_string(n) + ".png"))) << n;
  }
  EXPECT_FALSE(std::filesystem::exists(shots / "hunt-05.png"));
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (int n = 1; n <= 4; ++n) {
      const std::string name = "hunt-0" + std::to_string(n) + ".png";
      std::filesystem::copy_file(shots / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // The second still's name is taken by a folder: it is never written, and the run fails.
  const std::filesystem::path blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / "hunt-02.png");
  const child::Result failed = client({"--shots", blocked.string(), "--shots-count", "2", "--shots-every", "1"});
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--shots: not on disk after "), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("hunt-02.png"), std::string::npos) << failed.err;
  EXPECT_TRUE(still_check::drawn(blocked / "hunt-01.png"));
}

TEST(HuntView, OptionErrorsEndTheRunBeforeTheWindowOpens) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--hunt-view-rifle"}, 2, "--hunt-view-rifle needs --hunt-view <directory>"},
      {{"--hunt-view", "out"}, 2, "--hunt-view needs --hunt-view-at \"name:x,z,tx,tz,eye[,scope];...\""},
      {{"--hunt-view", "out", "--hunt-view-at", "a:1,2,3,4,5,7"}, 101,
       "--hunt-view-at: entry \"a:1,2,3,4,5,7\": scope \"7\" must be 0, 1 or 2"},
  };
  for (const Case& c : cases) {
    const child::Result r = child::run_vantor(c.args);
    EXPECT_EQ(r.status, c.status) << child::ending(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A plan of three viewpoints over the offline hunt: three stills named after them, then the end.
TEST(HuntView, APlanOfThreeWritesItsStillsAndEnds) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-view-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const std::filesystem::path out = dir / "stills" / "view";
  std::filesystem::create_directories(out);
  std::FILE* old = std::fopen((out / "pad.png").c_str(), "wb");  // an old still of the same name is replaced
  ASSERT_NE(old, nullptr);
  std::fclose(old);
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
  const child::Result r = child::run_vantor(
      {"--window-size", "960x540", "--anti-aliasing", "low", "--preferences-file", (dir / "preferences.json").string(),
       "--hunt-view", out.string(),
       "--hunt-view-at", "pad:-10,70,-10,50,1.7; wide:0,20,10,-40,2 ;near:-5,60,-15,40,1.7,1;"},
      setup);
  EXPECT_EQ(r.status, 0) << child::ending(r);
  for (const char* name : {"pad", "wide", "near"})
    EXPECT_TRUE(still_check::drawn(out / (std::string(name) + ".png"))) << name;
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const char* name : {"pad", "wide", "near"})
      std::filesystem::copy_file(out / (std::string(name) + ".png"), std::filesystem::path(keep) / ("view-" + std::string(name) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
