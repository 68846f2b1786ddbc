// `vantor --hunt-preview DIR` end to end, headless: the offline hunt arranged in view of both monsters,
// its three stills on disk and the end of the run (a still whose name a folder holds fails a run as the
// creature check's run shows).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

// The pad's still is compared with its looked-at reference (the monsters' clips run on the hunt's own
// clock, so their stills differ from run to run).
const std::vector<std::string> STILLS = {"hunt-preview-1-pad.png", "hunt-preview-2-monsters.png", "hunt-preview-3-hud.png"};
constexpr const char* ALLOWED_WARNING = "--hunt-preview: no clear view of both monsters; shooting anyway";

// The lines of standard error other than the one warning the preview may give.
std::string other_lines(const std::string& err) {
  std::istringstream in(err);
  std::string line, rest;
  while (std::getline(in, line))
    if (line != ALLOWED_WARNING && line.find("--hunt-preview") != std::string::npos) rest += line + "\n";
  return rest;
}

TEST(HuntPreviewRun, ShootsThePadTheMonstersAndTheHudThenEnds) {
  check_run::Folder folder("hunt-preview");
  const std::filesystem::path out = folder.root / "stills" / "preview";
  std::filesystem::create_directories(out);
  std::ofstream(out / STILLS[2]) << "old";  // an earlier run's still never counts for the new one
  const child::Result r = folder.run({"--hunt-preview", out.string()}, check_run::ci_graphics("low"));
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(other_lines(r.err), "");

  EXPECT_EQ(check_run::listing(out), std::set<std::string>(STILLS.begin(), STILLS.end())) << "three stills and no report";
  check_run::expect_window_stills(out, STILLS);
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, {STILLS[0]}, "hunt_preview_run", folder.root / "halved"));
  // The pad and the monsters are two views; the HUD still adds the HUD to the monsters' view.
  EXPECT_GT(check_run::changed_share(out / STILLS[0], out / STILLS[1], 30), 0.3);
  EXPECT_GT(check_run::changed_share(out / STILLS[1], out / STILLS[2], 30), 0.005);
  check_run::keep_stills(out);
}

// Without a usable folder after it the option ends the program with its message and the status of a
// wrong command line.
TEST(HuntPreviewRun, WithoutAFolderTheRunEndsWithItsMessage) {
  check_run::Folder folder("hunt-preview-option");
  const child::Result r = folder.run({"--hunt-preview", "--net-check"}, {});
  EXPECT_EQ(r.status, 2) << child::ending(r);
  EXPECT_NE(r.err.find("--hunt-preview requires an output directory"), std::string::npos) << r.err;
}

}  // namespace
