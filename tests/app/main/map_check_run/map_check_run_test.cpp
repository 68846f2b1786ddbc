// The executable's map check end to end: courtyard, switchyard, breakwater and lantern_wilds walked through
// the menus at 1280 x 720 with every case passing, one drawn still a case and the report; a MAP_CHECK_MAPS
// that names no map, and a still whose path a folder holds, fail the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/main/check_run.h"
#include "client/map_check/map_check.h"

namespace {

child::Result map_run(check_run::Folder& folder, const std::filesystem::path& out, const std::string& maps) {
  return folder.run({"--map-check", out.string()}, check_run::ci_graphics("high", "1280x720"),
                    {{"MAP_CHECK_MAPS", maps}, {"MAP_CHECK_FRAMES", std::nullopt}});
}

TEST(MapCheckRun, WalksFourMapsThroughEveryCaseAndFailsWhenItCannot) {
  check_run::Folder folder("map-check");
  const std::string maps = "courtyard,switchyard,breakwater,lantern_wilds";
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = map_run(folder, out, maps);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("Map check: 32 captures; passed=true; " + (out / "report.json").string()), std::string::npos) << r.out;
  check_run::expect_no_warning(r, "--map-check");

  const std::vector<map_check::Case> cases = map_check::build_cases(map_check::wanted_slugs(maps));
  ASSERT_EQ(cases.size(), 32u);
  std::vector<std::string> stills;
  for (std::size_t i = 0; i < cases.size(); ++i) stills.push_back(map_check::still_name(i + 1, cases[i]));
  EXPECT_EQ(check_run::listing(out), check_run::with_report(stills));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const bool compact = cases[i].mode == map_check::Mode::CompactTitle;
    check_run::expect_window_stills(out, {stills[i]}, compact ? 960 : 1280, compact ? 540 : 720);
  }
  // The two themes of one map differ on screen, and each matches its looked-at picture (half size).
  EXPECT_GT(check_run::changed_share(out / "05-switchyard-future-title.png", out / "09-switchyard-classic-title.png", 8,
                                     check_run::Measure::AnyChannel),
            0.3);
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(
      out, {"05-switchyard-future-title.png", "09-switchyard-classic-title.png"}, "map_check_run", folder.root / "looks"));

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"images_saved\": true", "\"restored_scene_counts\": true", "\"capture_count\": 32",
                          "\"file\": \"01-courtyard-future-title.png\"", "\"mode\": \"scoped-far\"", "\"shadows\": \"HIGH\""}) {
    EXPECT_NE(report.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(report.find("\"passed\": false"), std::string::npos) << report;
  check_run::keep_stills(out, "map-");

  // A list that names no map checks nothing: the run says so and fails.
  const std::filesystem::path none = folder.root / "none";
  const child::Result nothing = map_run(folder, none, "none");
  EXPECT_EQ(nothing.status, 1) << child::ending(nothing);
  EXPECT_EQ(nothing.err, "--map-check: MAP_CHECK_MAPS names no map: none\n");
  EXPECT_FALSE(std::filesystem::exists(none / "report.json"));

  // The first still's path is a folder: it can never be written, and the run fails at once.
  const std::filesystem::path held = folder.root / "held";
  std::filesystem::create_directories(held / "01-courtyard-future-title.png");
  check_run::expect_held_still_fails(map_run(folder, held, "courtyard"), "--map-check", held);
}

}  // namespace
