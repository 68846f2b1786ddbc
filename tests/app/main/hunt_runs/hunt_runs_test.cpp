// The executable's hunt stills runs end to end: a `--shots` run joined to a real staged hunt room
// reports its shots, writes them and ends; a still it cannot write fails the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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
    std::vector<std::string> args = {"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(),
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

}  // namespace
