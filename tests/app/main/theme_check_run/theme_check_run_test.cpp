// The executable's theme check end to end on switchyard with the default graphics: ten stages through the
// settings buttons, each passing with its still, the paused still and the report; a still whose path a
// folder holds fails the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> STILLS = {"01-FUTURE-HIGH.png", "02-CLASSIC-HIGH.png", "03-FUTURE-HIGH.png", "04-CLASSIC-HIGH.png",
                                         "05-FUTURE-HIGH.png", "06-FUTURE-LOW.png",   "07-FUTURE-OFF.png",   "08-CLASSIC-OFF.png",
                                         "09-FUTURE-OFF.png",  "10-FUTURE-HIGH.png",  "11-paused-settings.png"};
// Halved stills that were looked at: the title over switchyard in both themes.
const std::vector<std::string> LOOKED_AT = {"01-FUTURE-HIGH.png", "08-CLASSIC-OFF.png"};

TEST(ThemeCheckRun, SwitchesThemesAndReflectionsThroughTenPassingStagesAndFailsWhenAStillCannotBeWritten) {
  check_run::Folder folder("theme-check");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = folder.run({"--theme-check", out.string()}, check_run::default_graphics());
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--theme-check");
  EXPECT_EQ(check_run::listing(out), check_run::with_report(STILLS));
  check_run::expect_window_stills(out, STILLS);
  EXPECT_GT(check_run::changed_share(out / "01-FUTURE-HIGH.png", out / "02-CLASSIC-HIGH.png", 8, check_run::Measure::AnyChannel), 0.3);

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"stable_scene_counts\": true", "\"camera_state_ok\": true", "\"suns_ok\": true",
                          "\"palettes_ok\": true", "\"label_ok\": true", "\"reflections\": \"LOW\"", "\"theme\": \"CLASSIC\""}) {
    EXPECT_NE(report.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(report.find("false"), std::string::npos) << report;
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "theme_check_run", folder.root / "looked-at"));
  check_run::keep_stills(out, "theme-");

  // The first stage's still is a folder: it can never be written, and the run fails at that stage.
  const std::filesystem::path held = folder.root / "held";
  std::filesystem::create_directories(held / STILLS.front());
  check_run::expect_held_still_fails(folder.run({"--theme-check", held.string()}, check_run::default_graphics()), "--theme-check",
                                     held);
}

}  // namespace
