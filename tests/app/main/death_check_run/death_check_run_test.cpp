// The executable's death check end to end: five kills filmed at their moments, 35 stills of the window
// and a report whose verdicts held, then exit 0; a still whose path a folder holds ends the run with 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image.h>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"

namespace {

const std::vector<std::string> CASES = {"front-headshot", "side-headshot", "rear-headshot", "body-collapse",
                                        "crouched-headshot"};
const std::vector<std::string> STAGES = {"ready", "impact", "collapse", "contact", "settled", "held", "respawn"};

std::vector<std::string> expected_stills() {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < CASES.size(); ++c) {
    for (std::size_t s = 0; s < STAGES.size(); ++s) {
      const std::size_t n = s + STAGES.size() * c + 1;
      names.push_back((n < 10 ? "0" : "") + std::to_string(n) + "-" + CASES[c] + "-" + STAGES[s] + ".png");
    }
  }
  return names;
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool window_sized(const std::filesystem::path& png) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(png.c_str(), &w, &h, &channels)) return false;
  return w == 960 && h == 540 && channels == 3;
}

// Halved stills that were looked at: a front headshot on the ground and the crouched rival before its shot.
const std::vector<std::string> LOOKED_AT = {"04-front-headshot-contact.png", "29-crouched-headshot-ready.png"};
constexpr const char* REGENERATE =
    "; if the change is meant, look at it and copy it into tests/app/main/death_check_run/references";

struct DeathCheckRun : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-death-check-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result run(const std::filesystem::path& out) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    return child::run_vantor({"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(),
                              "--shadows", "high", "--anti-aliasing", "low", "--reflections", "off", "--death-check",
                              out.string()},
                             setup);
  }
};

TEST_F(DeathCheckRun, FilmsFiveFallsReportsThemAndEndsAndAFolderOnAStillsPathFailsIt) {
  const std::filesystem::path out = dir / "deaths";
  std::filesystem::create_directories(out);
  std::ofstream(out / "report.json") << "{\"all_passed\": true}";  // an earlier run's report goes at install
  const child::Result r = run(out);
  ASSERT_EQ(r.status, 0) << child::ending(r) << read(out / "report.json");
  EXPECT_EQ(r.err.find("--death-check"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;

  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::directory_iterator(out)) on_disk.insert(entry.path().filename().string());
  const std::vector<std::string> stills = expected_stills();
  std::set<std::string> expected(stills.begin(), stills.end());
  expected.insert("report.json");
  EXPECT_EQ(on_disk, expected);
  EXPECT_FALSE(std::filesystem::exists(out / "clip")) << "no clip without --death-clip";
  for (const std::string& name : stills) {
    EXPECT_TRUE(window_sized(out / name)) << name;
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }

  const std::string report = read(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"files_complete\": true", "\"simulated_headshot\": true",
                          "\"expected_captures\": 35", "\"renderer\": \"native ",
                          "\"visual_review_required\": \"Inspect the ordered PNGs for anatomy, ground contact, framing, and impact quality.\""})
    EXPECT_NE(report.find(key), std::string::npos) << key << "\n" << report;
  EXPECT_EQ(report.find("\"passed\": false"), std::string::npos) << report;
  EXPECT_EQ(report.find("\"correct_state\": false"), std::string::npos) << report;
  for (const std::string& name : stills)
    EXPECT_NE(report.find("\"file\": \"" + name + "\""), std::string::npos) << name;
  const std::filesystem::path references = std::filesystem::path(std::getenv("VANTOR_SOURCE_DIR")) / "tests/app/main/death_check_run/references";
  for (const std::string& name : LOOKED_AT) {
    const std::optional<render::Pixels> still = map_look::read_png(out / name);
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(
        map_look_check::expect_matches_reference(*still, references, name, dir.parent_path() / "death-check-looked-at", REGENERATE));
  }
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const auto& entry : std::filesystem::directory_iterator(out))
      std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / ("death-" + entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // The first still's name is a folder: its old file cannot be cleared, and the run fails there.
  const std::filesystem::path blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / stills.front());
  const child::Result failed = run(blocked);
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--death-check: cannot clear the old "), std::string::npos) << failed.err;
  EXPECT_FALSE(std::filesystem::exists(blocked / "report.json"));
}

}  // namespace
