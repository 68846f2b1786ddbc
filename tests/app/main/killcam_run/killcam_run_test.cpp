// The executable's kill-cam check end to end: a real headless `vantor --killcam-check` at 960 x 540
// stages its four kills, films each replay, writes its 31 stills and a report whose every still
// passed, and ends with status 0. A still whose path a folder holds ends the run with status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/check_run.h"
#include "client/killcam_check/stills.h"

namespace {

std::vector<std::string> expected_stills() {
  std::vector<std::string> names;
  for (std::size_t s = 0; s < killcam_check::STAGE_COUNT; ++s)
    for (std::size_t i = 0; i < killcam_check::STILL_COUNT; ++i) {
      const auto still = static_cast<killcam_check::Still>(i);
      if (still == killcam_check::KillerView && !killcam_check::rifle_stage(killcam_check::STAGES[s])) continue;
      if (still == killcam_check::Orbit && !(killcam_check::STAGES[s].hold > killcam_check::ORBIT_HOLD)) continue;
      names.push_back(killcam_check::still_name(s, still));
    }
  return names;
}

TEST(KillcamRun, FourKillsReplayedFilmedAndPassed) {
  check_run::Folder folder("killcam-run");
  const std::filesystem::path out = folder.root / "stills" / "killcam";
  const child::Result r = folder.run({"--killcam-check", out.string()});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--killcam-check");

  ASSERT_TRUE(std::filesystem::exists(out / "report.json"));
  const nlohmann::json report = nlohmann::json::parse(check_run::read_text(out / "report.json"));
  EXPECT_EQ(report["all_passed"], true);
  EXPECT_EQ(report["files_complete"], true);
  EXPECT_EQ(report["simulated_headshot"], true);
  EXPECT_EQ(report["expected_captures"], 31);
  EXPECT_TRUE(report["renderer"].get<std::string>().starts_with("native "));
  ASSERT_EQ(report["shots"].size(), 1u);
  const std::vector<std::string> names = expected_stills();
  ASSERT_EQ(report["captures"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const nlohmann::json& c = report["captures"][i];
    EXPECT_EQ(c["file"], names[i]);
    EXPECT_EQ(c["passed"], true) << c.dump(2);
  }
  // Exactly the stills and the report, each a drawn picture of the window.
  EXPECT_EQ(check_run::listing(out), check_run::with_report(names));
  check_run::expect_window_stills(out, names);
  check_run::keep_stills(out);
}

TEST(KillcamRun, AFolderInTheFirstStillsPlaceEndsTheRunWithStatus1) {
  check_run::Folder folder("killcam-run-held");
  const std::filesystem::path out = folder.root / "blocked";
  std::filesystem::create_directories(out / killcam_check::still_name(0, killcam_check::CutIn));
  check_run::expect_held_still_fails(folder.run({"--killcam-check", out.string()}), "--killcam-check", out);
}

TEST(KillcamRun, AMissingDirectoryEndsTheRunWithItsMessage) {
  check_run::Folder folder("killcam-run-option");
  const child::Result r = folder.run({"--killcam-check", "--net-check", "x"});
  EXPECT_NE(r.status, 0) << "\n" << child::ending(r);
  EXPECT_NE(r.err.find("--killcam-check requires an output directory"), std::string::npos) << r.err;
}

}  // namespace
