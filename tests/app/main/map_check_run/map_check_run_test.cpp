// The executable's map check end to end: courtyard, switchyard, breakwater and lantern_wilds walked through
// the menus at 1280 x 720 with every case passing, one drawn still a case and the report; a MAP_CHECK_MAPS
// that names no map, and a still whose path a folder holds, fail the run.
#include <gtest/gtest.h>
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
#include "client/map_check/map_check.h"
#include "client/map_look/reference_check.h"

namespace {

struct MapCheckRun : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-map-check-" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  child::Result run(const std::filesystem::path& out, const std::string& maps) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"},
                 {"MAP_CHECK_MAPS", maps}, {"MAP_CHECK_FRAMES", std::nullopt}};
    return child::run_vantor({"--map-check", out.string(), "--window-size", "1280x720", "--shadows", "high", "--anti-aliasing",
                              "low", "--reflections", "off", "--preferences-file", (dir / "preferences.json").string()},
                             setup);
  }
};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::pair<int, int> size_of(const std::filesystem::path& png) {
  int w = 0, h = 0, channels = 0;
  if (!stbi_info(png.c_str(), &w, &h, &channels)) return {0, 0};
  return {w, h};
}

// Share of pixels with a channel more than 8 levels apart; -1 when the sizes differ.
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

TEST_F(MapCheckRun, WalksFourMapsThroughEveryCaseAndFailsWhenItCannot) {
  const std::string maps = "courtyard,switchyard,breakwater,lantern_wilds";
  const std::filesystem::path out = dir / "out";
  const child::Result r = run(out, maps);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("Map check: 32 captures; passed=true; " + (out / "report.json").string()), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("--map-check:"), std::string::npos) << r.err;

  const std::vector<map_check::Case> cases = map_check::build_cases(map_check::wanted_slugs(maps));
  ASSERT_EQ(cases.size(), 32u);
  std::set<std::string> expected = {"report.json"}, found;
  for (std::size_t i = 0; i < cases.size(); ++i) expected.insert(map_check::still_name(i + 1, cases[i]));
  for (const auto& entry : std::filesystem::directory_iterator(out)) found.insert(entry.path().filename().string());
  EXPECT_EQ(found, expected);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::filesystem::path still = out / map_check::still_name(i + 1, cases[i]);
    const bool compact = cases[i].mode == map_check::Mode::CompactTitle;
    EXPECT_EQ(size_of(still), compact ? std::make_pair(960, 540) : std::make_pair(1280, 720)) << still;
    EXPECT_TRUE(still_check::drawn(still)) << still;
  }
  // The two themes of one map differ on screen, and each matches its looked-at picture (half size).
  EXPECT_GT(changed(out / "05-switchyard-future-title.png", out / "09-switchyard-classic-title.png"), 0.3);
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path references = std::filesystem::path(source) / "tests/app/main/map_check_run/references";
  for (const char* name : {"05-switchyard-future-title.png", "09-switchyard-classic-title.png"}) {
    const std::optional<render::Pixels> still = map_look::read_png(out / name);
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(
        *still, references, name, std::filesystem::temp_directory_path() / "vantor-map-check-looks",
        "; after a wanted change of the look, copy it over the reference"));
  }

  const std::string report = read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"images_saved\": true", "\"restored_scene_counts\": true", "\"capture_count\": 32",
                          "\"file\": \"01-courtyard-future-title.png\"", "\"mode\": \"scoped-far\"", "\"shadows\": \"HIGH\""}) {
    EXPECT_NE(report.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(report.find("\"passed\": false"), std::string::npos) << report;

  // A list that names no map checks nothing: the run says so and fails.
  const std::filesystem::path none = dir / "none";
  const child::Result nothing = run(none, "none");
  EXPECT_EQ(nothing.status, 1) << child::ending(nothing);
  EXPECT_EQ(nothing.err, "--map-check: MAP_CHECK_MAPS names no map: none\n");
  EXPECT_FALSE(std::filesystem::exists(none / "report.json"));

  // The first still's path is a folder: it can never be written, and the run fails at once.
  const std::filesystem::path held = dir / "held";
  std::filesystem::create_directories(held / "01-courtyard-future-title.png");
  const child::Result blocked = run(held, "courtyard");
  EXPECT_EQ(blocked.status, 1) << child::ending(blocked);
  EXPECT_NE(blocked.err.find("--map-check: cannot clear the old "), std::string::npos) << blocked.err;
  EXPECT_FALSE(std::filesystem::exists(held / "report.json"));
}

}  // namespace
