// The executable's theme check end to end on switchyard with the default graphics: ten stages through the
// settings buttons, each passing with its still, the paused still and the report; a still whose path a
// folder holds fails the run.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/main/child_process.h"
#include "app/main/still_check.h"

namespace {

struct ThemeCheckRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-theme-check-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result run(const std::filesystem::path& out) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    return child::run_vantor({"--theme-check", out.string(), "--window-size", "960x540",
                              "--preferences-file", (dir / "preferences.json").string()},
                             setup);
  }
};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

double changed(const std::filesystem::path& a, const std::filesystem::path& b) {
  int wa = 0, ha = 0, wb = 0, hb = 0, c = 0;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &c, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &c, 3);
  double share = -1.0;
  if (pa && pb && wa == wb && ha == hb) {
    std::size_t n = 0;
    for (int i = 0; i < wa * ha * 3; i += 3) {
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(pa[i + k]) - int(pb[i + k])));
      n += worst > 8;
    }
    share = double(n) / double(wa * ha);
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return share;
}

TEST_F(ThemeCheckRun, SwitchesThemesAndReflectionsThroughTenPassingStagesAndFailsWhenAStillCannotBeWritten) {
  const std::filesystem::path out = dir / "out";
  const child::Result r = run(out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("--theme-check:"), std::string::npos) << r.err;
  const std::set<std::string> expected = {"01-FUTURE-HIGH.png", "02-CLASSIC-HIGH.png", "03-FUTURE-HIGH.png", "04-CLASSIC-HIGH.png",
                                          "05-FUTURE-HIGH.png", "06-FUTURE-LOW.png",   "07-FUTURE-OFF.png",   "08-CLASSIC-OFF.png",
                                          "09-FUTURE-OFF.png",  "10-FUTURE-HIGH.png",  "11-paused-settings.png", "report.json"};
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(out)) found.insert(entry.path().filename().string());
  EXPECT_EQ(found, expected);
  for (const std::string& name : expected) {
    if (name == "report.json") continue;
    int w = 0, h = 0, channels = 0;
    EXPECT_TRUE(stbi_info((out / name).c_str(), &w, &h, &channels)) << name;
    EXPECT_EQ(w, 960) << name;
    EXPECT_EQ(h, 540) << name;
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }
  EXPECT_GT(changed(out / "01-FUTURE-HIGH.png", out / "02-CLASSIC-HIGH.png"), 0.3);

  const std::string report = read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"stable_scene_counts\": true", "\"camera_state_ok\": true", "\"suns_ok\": true",
                          "\"palettes_ok\": true", "\"label_ok\": true", "\"reflections\": \"LOW\"", "\"theme\": \"CLASSIC\""}) {
    EXPECT_NE(report.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(report.find("false"), std::string::npos) << report;

  // The first stage's still is a folder: it can never be written, and the run fails at that stage.
  const std::filesystem::path held = dir / "held";
  std::filesystem::create_directories(held / "01-FUTURE-HIGH.png");
  const child::Result blocked = run(held);
  EXPECT_EQ(blocked.status, 1) << child::ending(blocked);
  EXPECT_NE(blocked.err.find("--theme-check: cannot clear the old "), std::string::npos) << blocked.err;
  EXPECT_FALSE(std::filesystem::exists(held / "report.json"));
}

}  // namespace
