// The executable end to end against real rooms on loopback: a `--deathmatch-connect` run (the
// scripted fighter playing) and a `--hunt-connect` run capture stills of the room's match, and each
// room sees the client join.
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

using still_check::drawn;

// One still a second in (the picture is slow to draw on a loaded machine, so one is enough).
void capture_in_room(const std::string& mode, const std::string& connect_flag, std::vector<std::string> room_options,
                     std::vector<std::string> extra) {
  std::vector<std::string> room_args{"--server", ANY_LOOPBACK_PORT, "--mode", mode};
  room_args.insert(room_args.end(), room_options.begin(), room_options.end());
  VantorProcess room(room_args);
  const std::uint16_t port = room.wait_for_port(" on ", 20000ms);  // "Vantor deathmatch on …", "Vantor Hunt on …"
  ASSERT_NE(port, 0) << room.out_text << room.err_text;

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-room-capture-" + mode + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
  std::vector<std::string> args = {"--capture", (dir / "stills").string(), "--capture-at", "1", "--window-size", "960x540",
                                   "--preferences-file", (dir / "preferences.json").string(), connect_flag,
                                   "127.0.0.1:" + std::to_string(port)};
  args.insert(args.end(), extra.begin(), extra.end());
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("Could not reach"), std::string::npos) << r.err;
  EXPECT_TRUE(drawn(dir / "stills" / "capture-1.png")) << mode;
  room.pump_output(100ms);
  EXPECT_NE(room.out_text.find("joined"), std::string::npos) << room.out_text;
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(dir / "stills" / "capture-1.png", std::filesystem::path(keep) / (mode + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove_all(dir);
}

TEST(RoomCapture, DeathmatchRoomWithTheScriptedFighter) {
  capture_in_room("deathmatch", "--deathmatch-connect", {"--map", "breakwater"}, {"--deathmatch-autopilot"});
}

TEST(RoomCapture, HuntRoom) { capture_in_room("hunt", "--hunt-connect", {}, {}); }

}  // namespace
