// The executable end to end: a real headless `vantor --pyro-check` at 960 x 540 restages its twelve
// events on the courtyard, takes a still of each and passes; an old still from an earlier run is cleared,
// and a still whose path a folder holds ends the run with status 1.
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
    "01-intact.png",       "02-clang.png",      "03-clang-smoke.png",      "04-blast-0.05s.png",
    "05-blast-0.2s.png",   "06-blast-0.45s.png", "07-wreck-1.2s.png",      "08-wreck-4s.png",
    "09-wide-blast-0.25s.png", "10-rocket-0.15s.png", "11-rocket-flight-scoped.png", "12-rocket-flight-wide.png",
};

std::filesystem::path temp_dir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  return dir;
}

child::Result run_pyro_check(const std::filesystem::path& dir) {
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"}};
  return child::run_vantor({"--pyro-check", (dir / "out").string(), "--window-size", "960x540", "--shadows", "high",
                            "--anti-aliasing", "low", "--reflections", "off", "--preferences-file",
                            (dir / "preferences.json").string()},
                           setup);
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Share of pixels with a channel more than 8 levels apart (-1 for stills of different sizes).
double changed(const std::filesystem::path& a, const std::filesystem::path& b) {
  int wa = 0, ha = 0, wb = 0, hb = 0, c = 0;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &c, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &c, 3);
  double share = -1.0;
  if (pa && pb && wa == wb && ha == hb) {
    std::size_t n = 0;
    for (int i = 0; i < wa * ha; ++i) {
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(pa[i * 3 + k]) - int(pb[i * 3 + k])));
      n += worst > 8;
    }
    share = double(n) / double(wa * ha);
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return share;
}

TEST(PyroCheckRun, RestagesEveryEventTakesEveryStillAndPasses) {
  const std::filesystem::path dir = temp_dir("pyro-check");
  // A still of an earlier run: this run must write its own.
  std::filesystem::create_directories(dir / "out");
  std::ofstream(dir / "out" / STILLS[3]) << "old";
  const child::Result r = run_pyro_check(dir);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("--pyro-check:"), std::string::npos) << "no warning: " << r.err;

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
  // The blast changes the picture of the intact drone from the same camera.
  EXPECT_GT(changed(dir / "out" / "01-intact.png", dir / "out" / "04-blast-0.05s.png"), 0.005);

  const std::string report = read(dir / "out" / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"bursts_drew\": true", "\"wrecks_drew\": true", "\"files_complete\": true",
                          "\"timed_out\": false", "\"renderer\": \"native ", "; deterministic 60 Hz frame time\""})
    EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
  std::filesystem::remove_all(dir);
}

TEST(PyroCheckRun, AStillWhosePathAFolderHoldsEndsTheRunWithStatusOne) {
  const std::filesystem::path dir = temp_dir("pyro-check-held");
  std::filesystem::create_directories(dir / "out" / STILLS.front());
  const child::Result r = run_pyro_check(dir);
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find("--pyro-check: cannot clear the old "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "report.json"));
  std::filesystem::remove_all(dir);
}

}  // namespace
