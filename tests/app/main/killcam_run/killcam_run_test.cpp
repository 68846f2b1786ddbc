// The executable's kill-cam check end to end: a real headless `vantor --killcam-check` at 960 x 540
// stages its four kills, films each replay, writes its 31 stills and a report whose every still
// passed, and ends with status 0. A still whose path a folder holds ends the run with status 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "client/killcam_check/stills.h"

namespace {

struct KillcamRun : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-killcam-run-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result run(const std::vector<std::string>& check) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    setup.cwd = dir;
    std::vector<std::string> args = {"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(),
                                     "--shadows", "high", "--anti-aliasing", "low", "--reflections", "off"};
    args.insert(args.end(), check.begin(), check.end());
    return child::run_vantor(args, setup);
  }
};

std::vector<std::string> expected_stills() {
  std::vector<std::string> names;
  for (std::size_t s = 0; s < killcam_check::STAGE_COUNT; ++s)
    for (std::size_t i = 0; i < killcam_check::STILL_COUNT; ++i) {
      const auto still = static_cast<killcam_check::Still>(i);
      if (still == killcam_check::KillerView && !killcam_check::rifle_stage(killcam_check::STAGES[s])) continue;
      if (still == killcam_check::Orbit && !(killcam_check::STAGES[s].hold > killcam_check::ORBIT_HOLD)) continue;
      names.push_back(killcam_check::still_name(s, still));
    }
  return names;
}

bool window_sized(const std::filesystem::path& png) {
  int w = 0, h = 0, channels = 0;
  return stbi_info(png.c_str(), &w, &h, &channels) && w == 960 && h == 540 && channels == 3;
}

TEST_F(KillcamRun, FourKillsReplayedFilmedAndPassed) {
  const std::filesystem::path out = dir / "stills" / "killcam";
  const child::Result r = run({"--killcam-check", out.string()});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("--killcam-check:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;

  std::ifstream file(out / "report.json");
  ASSERT_TRUE(file);
  const nlohmann::json report = nlohmann::json::parse(file);
  EXPECT_EQ(report["all_passed"], true);
  EXPECT_EQ(report["files_complete"], true);
  EXPECT_EQ(report["simulated_headshot"], true);
  EXPECT_EQ(report["expected_captures"], 31);
  EXPECT_TRUE(report["renderer"].get<std::string>().starts_with("native "));
  ASSERT_EQ(report["shots"].size(), 1u);
  const std::vector<std::string> names = expected_stills();
  ASSERT_EQ(report["captures"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const nlohmann::json& c = report["captures"][i];
    EXPECT_EQ(c["file"], names[i]);
    EXPECT_EQ(c["passed"], true) << c.dump(2);
  }
  // Exactly the stills and the report, each a drawn picture of the window.
  std::set<std::string> on_disk;
  for (const auto& e : std::filesystem::directory_iterator(out)) on_disk.insert(e.path().filename().string());
  std::set<std::string> wanted(names.begin(), names.end());
  wanted.insert("report.json");
  EXPECT_EQ(on_disk, wanted);
  for (const std::string& name : names) {
    EXPECT_TRUE(window_sized(out / name)) << name;
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const std::string& name : names)
      std::filesystem::copy_file(out / name, std::filesystem::path(keep) / name, std::filesystem::copy_options::overwrite_existing);
  }
}

TEST_F(KillcamRun, AFolderInTheFirstStillsPlaceEndsTheRunWithStatus1) {
  const std::filesystem::path out = dir / "blocked";
  const std::string first = killcam_check::still_name(0, killcam_check::CutIn);
  std::filesystem::create_directories(out / first);
  const child::Result r = run({"--killcam-check", out.string()});
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find("--killcam-check: cannot clear the old "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out / "report.json"));
}

TEST_F(KillcamRun, AMissingDirectoryEndsTheRunWithItsMessage) {
  const child::Result r = run({"--killcam-check", "--net-check", "x"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("--killcam-check requires an output directory"), std::string::npos) << r.err;
}

}  // namespace
