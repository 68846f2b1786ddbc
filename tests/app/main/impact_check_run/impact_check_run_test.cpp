// The executable's impact check end to end: a miss beside the rival and a hit on its chest through the
// client's own tick, ten stills of the shooter's view and a report whose verdict held, then exit 0; a
// still whose path a folder holds ends the run with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> STILLS = {"1-miss-aim.png",  "2-miss-016ms.png", "3-miss-050ms.png", "4-miss-100ms.png",
                                         "5-miss-200ms.png", "11-hit-aim.png",  "12-hit-016ms.png", "13-hit-050ms.png",
                                         "14-hit-100ms.png", "15-hit-200ms.png"};

// Halved stills that were looked at: the miss's flash a frame after the shot, and the rival on the
// crosshair before the hit.
const std::vector<std::string> LOOKED_AT = {"2-miss-016ms.png", "11-hit-aim.png"};

TEST(ImpactCheckRun, FilmsAMissAndAHitReportsThemAndEndsAndAFolderOnAStillsPathFailsIt) {
  check_run::Folder folder("impact-check");
  const std::filesystem::path out = folder.root / "impacts";
  const child::Result r = folder.run({"--impact-check", out.string()});
  ASSERT_EQ(r.status, 0) << child::ending(r) << check_run::read_text(out / "report.json");
  EXPECT_EQ(r.err.find("--impact-check"), std::string::npos) << r.err;
  check_run::expect_no_warning(r, "--impact-check");

  EXPECT_EQ(check_run::listing(out), check_run::with_report(STILLS));
  check_run::expect_window_stills(out, STILLS);
  // The shot shows: its flash and trail change the view from the aim to a frame later.
  EXPECT_GT(check_run::changed_share(out / "1-miss-aim.png", out / "2-miss-016ms.png", 24), 0.002);

  const std::string report = check_run::read_text(out / "report.json");
  EXPECT_NE(report.find("\"passed\": true"), std::string::npos) << report;
  std::string files = "\"files\": [";
  for (std::size_t i = 0; i < STILLS.size(); ++i) files += std::string(i ? "," : "") + "\n    \"" + STILLS[i] + "\"";
  EXPECT_NE(report.find(files + "\n  ]"), std::string::npos) << report;
  for (const char* key : {"\"particles\": [", "\"range\": ", "\"shooter\": [", "\"target\": [", "\"shots\": ["})
    EXPECT_NE(report.find(key), std::string::npos) << key;
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "impact_check_run", folder.root / "looked-at"));
  check_run::keep_stills(out, "impact-");

  // The first still's name is a folder: its old file cannot be cleared, and the run fails there.
  const std::filesystem::path blocked = folder.root / "blocked";
  std::filesystem::create_directories(blocked / STILLS.front());
  check_run::expect_held_still_fails(folder.run({"--impact-check", blocked.string()}), "--impact-check", blocked);
}

}  // namespace
