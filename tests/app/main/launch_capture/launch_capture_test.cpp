// The executable end to end in each launch mode: a capture run headless draws the arena and ends with
// status 0; against a real duel room the player joins and, once it has exited, the room is empty at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* WATCH_SECRET = "loopback-launch-watch-secret";

using still_check::drawn;

// One still a second in, small: the picture is slow to draw on a loaded machine.
void capture(const std::string& name, const std::vector<std::string>& launch) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-launch-capture-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
  std::vector<std::string> args = {"--capture", (dir / "stills").string(), "--capture-at", "1", "--window-size", "960x540",
                                   "--preferences-file", (dir / "preferences.json").string()};
  args.insert(args.end(), launch.begin(), launch.end());
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 0) << name << ": " << child::ending(r);
  EXPECT_TRUE(drawn(dir / "stills" / "capture-1.png")) << name;
  // The spectator key is never written to the log.
  EXPECT_EQ(r.err.find(WATCH_SECRET), std::string::npos);
  EXPECT_EQ(r.out.find(WATCH_SECRET), std::string::npos);
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS"); keep && std::filesystem::exists(dir / "stills" / "capture-1.png")) {
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(dir / "stills" / "capture-1.png", std::filesystem::path(keep) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove_all(dir);
}

TEST(LaunchCapture, OfflineModes) {
  capture("practice", {"--practice"});
  capture("survival", {"--survival"});
  capture("deathmatch", {"--deathmatch"});
}

TEST(LaunchCapture, DuelRoomPlayedThenWatched) {
  ::setenv("SPECTATOR_SECRET", WATCH_SECRET, 1);
  VantorProcess room({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = room.wait_for_port("listening on ", 20000ms);
  ASSERT_NE(port, 0) << room.out_text << "\n" << room.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);

  capture("connect", {"--connect", address});
  room.pump_output(100ms);
  EXPECT_NE(room.out_text.find("joined"), std::string::npos) << room.out_text;
  // The client said goodbye on its way out: the seat is free at once.
  VantorProcess status({"--status", address});
  ASSERT_EQ(status.wait_exit(10000ms), 0) << "\n" << status.ending();
  EXPECT_NE(status.out_text.find(": 0/2 players"), std::string::npos) << status.out_text;

  capture("spectate", {"--spectate", address, "--spectator-key", WATCH_SECRET});
}

}  // namespace
