// The executable end to end: a real headless `vantor --net-check` at 960 x 540 stages the net, takes its
// seventeen stills and passes; a still whose path a folder holds ends the run with status 1.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/still_check.h"

namespace {

const std::vector<std::string> STILLS = {
    "01-flight-folded.png",      "02-flight-opening.png",     "03-flight-open.png",     "04-caught-landing.png",
    "05-caught-front.png",       "06-caught-side.png",        "07-caught-crouched.png", "08-cut-falling.png",
    "09-cut-slumped.png",        "10-cut-fading.png",         "11-caught-through-scope.png", "12-local-netted-hip.png",
    "13-local-netted-scoped.png", "14-local-netted-knife.png", "15-local-netted-easing-in.png", "16-clear-again.png",
    "17-flight-closeup.png",
};

std::filesystem::path temp_dir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  return dir;
}

child::Result run_net_check(const std::filesystem::path& dir) {
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"}};
  return child::run_vantor({"--net-check", (dir / "out").string(), "--window-size", "960x540", "--shadows", "high",
                            "--anti-aliasing", "low", "--reflections", "off", "--preferences-file",
                            (dir / "preferences.json").string()},
                           setup);
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NetCheckRun, StagesTheNetTakesEveryStillAndPasses) {
  const std::filesystem::path dir = temp_dir("net-check");
  const child::Result r = run_net_check(dir);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("--net-check:"), std::string::npos) << "no warning: " << r.err;

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "out"))
    if (entry.path().extension() == ".png") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, STILLS);
  for (const std::string& still : STILLS) {
    const std::filesystem::path png = dir / "out" / still;
    int w = 0, h = 0, channels = 0;
    ASSERT_TRUE(stbi_info(png.c_str(), &w, &h, &channels)) << still;
    EXPECT_EQ(w, 960) << still;
    EXPECT_EQ(h, 540) << still;
    EXPECT_EQ(channels, 3) << still << ": RGB";
    EXPECT_TRUE(still_check::drawn(png)) << still;
  }

  const std::string report = read(dir / "out" / "report.json");
  for (const char* key : {"\"caught\": true", "\"clear\": true", "\"falling\": true", "\"flying\": true", "\"knife\": true",
                          "\"overlaid\": true", "\"scoped\": true", "\"passed\": true", "\"visual_review_required\": \"Open every PNG"})
    EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
  EXPECT_EQ(report.find("null"), std::string::npos) << report;
  std::filesystem::remove_all(dir);
}

TEST(NetCheckRun, AStillWhosePathAFolderHoldsEndsTheRunWithStatusOne) {
  const std::filesystem::path dir = temp_dir("net-check-held");
  std::filesystem::create_directories(dir / "out" / STILLS.front());
  const child::Result r = run_net_check(dir);
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find("--net-check: cannot clear the old "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "report.json"));
  std::filesystem::remove_all(dir);
}

}  // namespace
