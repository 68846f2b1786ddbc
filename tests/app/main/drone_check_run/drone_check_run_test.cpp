// The executable end to end: a real headless `vantor --drone-check DIR` at 960 x 540 poses both drones
// through its ten shots, writes the ten stills and a passing report and exits 0; a still whose path a
// folder holds ends the run with status 1 before any report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/still_check.h"

namespace {

const std::vector<std::string> STILLS = {
    "01-front-quarter-close.png", "02-side-profile.png", "03-underbelly.png",         "04-top-down-rotors.png",
    "05-front-20m.png",           "06-front-40m.png",    "07a-lineup-razor-saber.png", "07b-lineup-lumen-wraith.png",
    "08-emp-disabled-close.png",  "09-eye-tint-pair.png",
};

struct DroneCheckRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-drone-check-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override {
    if (!std::getenv("VANTOR_KEEP_STILLS")) std::filesystem::remove_all(dir);
  }

  child::Result run(const std::filesystem::path& out) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"},
                 {"DRONE_CHECK_MODEL", std::nullopt}};
    return child::run_vantor({"--drone-check", out.string(), "--window-size", "960x540", "--shadows", "low", "--anti-aliasing", "low",
                              "--reflections", "off", "--preferences-file", (dir / "preferences.json").string()},
                             setup);
  }
};

std::vector<unsigned char> pixels(const std::filesystem::path& png, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!data) return {};
  std::vector<unsigned char> out(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return out;
}

TEST_F(DroneCheckRun, TenShotsOfBothDronesPassWithEveryStillDrawn) {
  const std::filesystem::path out = dir / "out";
  // An earlier run's report goes at install, and an earlier still before its new one is asked for.
  std::filesystem::create_directories(out);
  std::ofstream(out / "report.json") << "{\"all_pass\": true}";
  std::ofstream(out / STILLS.back()) << "an old still";
  const child::Result r = run(out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.insert(e.path().filename().string());
  std::set<std::string> expected(STILLS.begin(), STILLS.end());
  expected.insert("report.json");
  EXPECT_EQ(files, expected);

  std::ifstream in(out / "report.json");
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json report = nlohmann::json::parse(text.str());
  EXPECT_EQ(report["all_pass"], true);
  EXPECT_EQ(report["timed_out"], false);
  EXPECT_TRUE(report["timeout_reason"].is_null());
  EXPECT_EQ(report["drone_loaded"], true);
  EXPECT_EQ(report["files_complete"], true);
  EXPECT_EQ(report["capture_count"], 10);
  EXPECT_EQ(report["expected_captures"], 10);
  EXPECT_TRUE(report["renderer"].get<std::string>().starts_with("native ")) << report["renderer"];
  EXPECT_FALSE(report["visual_review_required"].get<std::string>().empty());
  const std::vector<std::vector<std::string>> skins = {{"razor", "razor"}, {"razor", "razor"}, {"razor", "razor"}, {"razor", "razor"},
                                                       {"razor", "razor"}, {"razor", "razor"}, {"razor", "saber"}, {"lumen", "wraith"},
                                                       {"wraith", "wraith"}, {"lumen", "lumen"}};
  ASSERT_EQ(report["captures"].size(), 10u);
  for (std::size_t i = 0; i < STILLS.size(); ++i) {
    const nlohmann::json& c = report["captures"][i];
    EXPECT_EQ(c["file"], STILLS[i]);
    EXPECT_EQ(c["drone_visible"], true) << STILLS[i];
    EXPECT_EQ(c["model_matches"], true) << STILLS[i];
    EXPECT_EQ(c["rotors"], 8) << STILLS[i];
    EXPECT_EQ(c["blur_discs"], 8) << STILLS[i];
    EXPECT_EQ(c["airframes"].get<std::vector<std::string>>(), skins[i]) << STILLS[i];
    int w = 0, h = 0;
    EXPECT_FALSE(pixels(out / STILLS[i], w, h).empty()) << STILLS[i];
    EXPECT_EQ(w, 960) << STILLS[i];
    EXPECT_EQ(h, 540) << STILLS[i];
    EXPECT_TRUE(still_check::drawn(out / STILLS[i])) << STILLS[i];
  }
  // The two line-ups show other skins in the same arrangement.
  int w = 0, h = 0;
  EXPECT_NE(pixels(out / STILLS[6], w, h), pixels(out / STILLS[7], w, h));
}

TEST_F(DroneCheckRun, AStillWhosePathAFolderHoldsFailsTheRun) {
  const std::filesystem::path out = dir / "held";
  std::filesystem::create_directories(out / STILLS[0]);
  const child::Result r = run(out);
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find("--drone-check: cannot clear the old "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out / "report.json"));
}

}  // namespace
