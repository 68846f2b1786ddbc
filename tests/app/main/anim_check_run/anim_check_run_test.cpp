// The executable's "--anim-check" run end to end, with two outfits, a rifle and a decal: the twenty
// cases play on the rival (and the first-person view), their 82 stills show the window, a clip's poses
// differ from one still to the next, the report names the cosmetics and the run ends 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/main/check_run.h"
#include "client/anim_check/cases.h"

namespace {

// Looked-at stills of this run, at half size. When a change alters what they show on purpose, run the
// test with VANTOR_KEEP_STILLS=DIR, halve the kept stills of these names into the folder, look at them
// and commit them.
const std::vector<std::string> LOOKED_AT = {"01-idle-rear.png", "14-fall-forward-down.png", "20-fp-reload-seat.png"};

TEST(AnimCheckRun, PosesTheFigureThroughItsCasesFilmsEightyTwoStillsAndPasses) {
  check_run::Folder folder("anim-check");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r =
      folder.run({"--anim-check", out.string()}, check_run::ci_graphics("low"),
                 {{"ANIM_CHECK_OUTFITS", "wraith,arctic"}, {"ANIM_CHECK_RIFLES", "lunar-50"}, {"ANIM_CHECK_DECAL", "anchor"}});
  ASSERT_EQ(r.status, 0) << child::ending(r) << "\n" << check_run::read_text(out / "report.json");
  check_run::expect_no_warning(r, std::string(anim_check::OPTION));

  std::vector<std::string> stills;
  for (std::size_t i = 0; i < anim_check::CASES.size(); ++i)
    for (const anim_check::AnimShot& shot : anim_check::CASES[i].shots) stills.push_back(anim_check::still_name(i, shot));
  const std::set<std::string> expected = check_run::with_report(stills);
  EXPECT_EQ(expected.size(), 83u);
  EXPECT_TRUE(expected.contains("12-reload-bolt-home.png"));
  EXPECT_EQ(check_run::listing(out), expected);

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* fact : {"\"all_passed\": true", "\"files_complete\": true", "\"expected_captures\": 82",
                           "\"outfit\": \"wraith\"", "\"rifle\": \"lunar-50\"", "\"renderer\": \"native ",
                           "\"visual_review_required\": \"Inspect the PNG strips", "\"captures\": ["})
    EXPECT_NE(report.find(fact), std::string::npos) << fact << "\n" << report;
  for (const char* measured : {"\"standing_low\": null", "\"standing_high\": null", "\"standing_span\": null", "\"finite\": false"})
    EXPECT_EQ(report.find(measured), std::string::npos) << measured;

  check_run::expect_window_stills(out, stills);
  // A clip's first and third poses are different pictures.
  EXPECT_GT(check_run::changed_share(out / "02-walk-a.png", out / "02-walk-c.png", 24), 0.002);
  EXPECT_GT(check_run::changed_share(out / "03-run-a.png", out / "03-run-c.png", 24), 0.002);
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "anim_check_run", folder.root / "differences"));
  check_run::keep_stills(out, "anim-");
}

}  // namespace
