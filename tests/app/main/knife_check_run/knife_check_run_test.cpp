// The executable's "--knife-check" run end to end: the script plays in the client, its twenty stills
// show the window, the report says the knife was drawn, thrown, stuck and put away, and the run ends 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/main/check_run.h"
#include "client/knife_check/script.h"

namespace {

// Looked-at stills of this run, at half size. When a change alters what they show on purpose, run the
// test with VANTOR_KEEP_STILLS=DIR, halve the kept stills of these names into the folder, look at them
// and commit them.
const std::vector<std::string> LOOKED_AT = {"04-knife-held.png", "13-rival-wind.png", "18-profile-wind.png"};

child::Result knife_run(check_run::Folder& folder, const std::filesystem::path& out) {
  return folder.run({"--knife-check", out.string()}, check_run::ci_graphics("low"));
}

TEST(KnifeCheckRun, PlaysItsScriptFilmsTwentyStillsAndPassesAndAStillItCannotWriteFailsIt) {
  check_run::Folder folder("knife-check");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = knife_run(folder, out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, std::string(knife_check::OPTION));

  std::vector<std::string> stills;
  for (const knife_check::Still& still : knife_check::STILLS) stills.push_back(std::string(still.name) + ".png");
  EXPECT_EQ(check_run::listing(out), check_run::with_report(stills));

  const std::string report = check_run::read_text(out / "report.json");
  EXPECT_NE(report.find("\"passed\": true"), std::string::npos) << report;
  EXPECT_NE(report.find("\"files\": ["), std::string::npos) << report;
  EXPECT_NE(report.find("\"states\": ["), std::string::npos) << report;
  EXPECT_NE(report.find("\"file\": \"09-knife-stuck.png\",\n      \"knife_marks\": 1,"), std::string::npos) << report;

  check_run::expect_window_stills(out, stills);
  // The rifle in the hands and the knife in its place are different pictures.
  EXPECT_GT(check_run::changed_share(out / "01-rifle.png", out / "04-knife-held.png", 24), 0.02);
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "knife_check_run", folder.root / "differences"));
  check_run::keep_stills(out, "knife-");

  // The first still's name is taken by a folder: the run ends there with status 1 and writes no report.
  const std::filesystem::path blocked = folder.root / "blocked";
  std::filesystem::create_directories(blocked / "01-rifle.png");
  check_run::expect_held_still_fails(knife_run(folder, blocked), std::string(knife_check::OPTION), blocked);
}

}  // namespace
