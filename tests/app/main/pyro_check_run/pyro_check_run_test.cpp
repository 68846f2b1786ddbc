// The executable end to end: a real headless `vantor --pyro-check` at 960 x 540 restages its twelve
// events on the courtyard, takes a still of each and passes; an old still from an earlier run is cleared,
// and a still whose path a folder holds ends the run with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> STILLS = {
    "01-intact.png",       "02-clang.png",      "03-clang-smoke.png",      "04-blast-0.05s.png",
    "05-blast-0.2s.png",   "06-blast-0.45s.png", "07-wreck-1.2s.png",      "08-wreck-4s.png",
    "09-wide-blast-0.25s.png", "10-rocket-0.15s.png", "11-rocket-flight-scoped.png", "12-rocket-flight-wide.png",
};
// Halved stills that were looked at: the intact drone and its blast from the same camera.
const std::vector<std::string> LOOKED_AT = {"01-intact.png", "05-blast-0.2s.png"};

TEST(PyroCheckRun, RestagesEveryEventTakesEveryStillAndPasses) {
  check_run::Folder folder("pyro-check");
  const std::filesystem::path out = folder.root / "out";
  // A still of an earlier run: this run must write its own.
  std::filesystem::create_directories(out);
  std::ofstream(out / STILLS[3]) << "old";
  const child::Result r = folder.run({"--pyro-check", out.string()});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--pyro-check");

  EXPECT_EQ(check_run::stills_in(out), STILLS);
  check_run::expect_window_stills(out, STILLS);
  // The blast changes the picture of the intact drone from the same camera.
  EXPECT_GT(check_run::changed_share(out / "01-intact.png", out / "04-blast-0.05s.png", 8, check_run::Measure::AnyChannel), 0.005);

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"bursts_drew\": true", "\"wrecks_drew\": true", "\"files_complete\": true",
                          "\"timed_out\": false", "\"renderer\": \"native ", "; deterministic 60 Hz frame time\""})
    EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "pyro_check_run", folder.root / "looked-at"));
  check_run::keep_stills(out, "pyro-");
}

TEST(PyroCheckRun, AStillWhosePathAFolderHoldsEndsTheRunWithStatusOne) {
  check_run::Folder folder("pyro-check-held");
  const std::filesystem::path out = folder.root / "out";
  std::filesystem::create_directories(out / STILLS.front());
  check_run::expect_held_still_fails(folder.run({"--pyro-check", out.string()}), "--pyro-check", out);
}

}  // namespace
