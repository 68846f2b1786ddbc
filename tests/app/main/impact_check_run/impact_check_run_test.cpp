// The executable's impact check end to end: a miss beside the rival and a hit on its chest through the
// client's own tick, ten stills of the shooter's view and a report whose verdict held, then exit 0; a
// still whose path a folder holds ends the run with 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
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

const std::vector<std::string> STILLS = {"1-miss-aim.png",  "2-miss-016ms.png", "3-miss-050ms.png", "4-miss-100ms.png",
                                         "5-miss-200ms.png", "11-hit-aim.png",  "12-hit-016ms.png", "13-hit-050ms.png",
                                         "14-hit-100ms.png", "15-hit-200ms.png"};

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

// The share of pixels whose colour differs by more than a few steps between two stills of one size.
double changed_share(const std::filesystem::path& a, const std::filesystem::path& b) {
  int wa = 0, ha = 0, ca = 0, wb = 0, hb = 0, cb = 0;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &ca, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &cb, 3);
  double share = 0.0;
  if (pa && pb && wa == wb && ha == hb) {
    std::size_t changed = 0;
    for (int i = 0; i < wa * ha; ++i)
      changed += std::abs(pa[i * 3] - pb[i * 3]) + std::abs(pa[i * 3 + 1] - pb[i * 3 + 1]) + std::abs(pa[i * 3 + 2] - pb[i * 3 + 2]) > 24;
    share = double(changed) / double(wa * ha);
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return share;
}

// Halved stills that were looked at: the miss's flash a frame after the shot, and the rival on the
// crosshair before the hit.
const std::vector<std::string> LOOKED_AT = {"2-miss-016ms.png", "11-hit-aim.png"};
constexpr const char* REGENERATE =
    "; if the change is meant, look at it and copy it into tests/app/main/impact_check_run/references";

struct ImpactCheckRun : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-impact-check-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result run(const std::filesystem::path& out) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
    return child::run_vantor({"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(),
                              "--shadows", "high", "--anti-aliasing", "low", "--reflections", "off", "--impact-check",
                              out.string()},
                             setup);
  }
};

TEST_F(ImpactCheckRun, FilmsAMissAndAHitReportsThemAndEndsAndAFolderOnAStillsPathFailsIt) {
  const std::filesystem::path out = dir / "impacts";
  const child::Result r = run(out);
  ASSERT_EQ(r.status, 0) << child::ending(r) << read(out / "report.json");
  EXPECT_EQ(r.err.find("--impact-check"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;

  std::set<std::string> on_disk;
  for (const auto& entry : std::filesystem::directory_iterator(out)) on_disk.insert(entry.path().filename().string());
  std::set<std::string> expected(STILLS.begin(), STILLS.end());
  expected.insert("report.json");
  EXPECT_EQ(on_disk, expected);
  for (const std::string& name : STILLS) {
    EXPECT_TRUE(window_sized(out / name)) << name;
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }
  // The shot shows: its flash and trail change the view from the aim to a frame later.
  EXPECT_GT(changed_share(out / "1-miss-aim.png", out / "2-miss-016ms.png"), 0.002);

  const std::string report = read(out / "report.json");
  EXPECT_NE(report.find("\"passed\": true"), std::string::npos) << report;
  std::string files = "\"files\": [";
  for (std::size_t i = 0; i < STILLS.size(); ++i) files += std::string(i ? "," : "") + "\n    \"" + STILLS[i] + "\"";
  EXPECT_NE(report.find(files + "\n  ]"), std::string::npos) << report;
  for (const char* key : {"\"particles\": [", "\"range\": ", "\"shooter\": [", "\"target\": [", "\"shots\": ["})
    EXPECT_NE(report.find(key), std::string::npos) << key;
  const std::filesystem::path references = std::filesystem::path(std::getenv("VANTOR_SOURCE_DIR")) / "tests/app/main/impact_check_run/references";
  for (const std::string& name : LOOKED_AT) {
    const std::optional<render::Pixels> still = map_look::read_png(out / name);
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(
        map_look_check::expect_matches_reference(*still, references, name, dir.parent_path() / "impact-check-looked-at", REGENERATE));
  }
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const auto& entry : std::filesystem::directory_iterator(out))
      std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / ("impact-" + entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // The first still's name is a folder: its old file cannot be cleared, and the run fails there.
  const std::filesystem::path blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / STILLS.front());
  const child::Result failed = run(blocked);
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--impact-check: cannot clear the old "), std::string::npos) << failed.err;
  EXPECT_FALSE(std::filesystem::exists(blocked / "report.json"));
}

}  // namespace
