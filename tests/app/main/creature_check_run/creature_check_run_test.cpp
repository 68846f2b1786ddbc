// `vantor --creature-check DIR` end to end, headless: both monsters posed through every clip, 45 stills,
// a passing report, and the end of the run; a still whose name a folder holds fails it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

// When a change alters the creatures' look on purpose, make the references again from a run's stills
// (VANTOR_KEEP_STILLS=DIR keeps them; a mismatch leaves the halved still beside the failure), look at
// them and commit them.
const char* const CLIPS[] = {"strider-idle",  "strider-walk",    "strider-charge", "strider-call",  "strider-stomp_l",
                             "strider-strike", "strider-hit",    "strider-death",  "matriarch-hover", "matriarch-fly",
                             "matriarch-glide", "matriarch-dive", "matriarch-screech", "matriarch-hit", "matriarch-death"};

std::vector<std::string> still_names() {
  std::vector<std::string> names;
  for (const char* clip : CLIPS)
    for (int n = 1; n <= 3; ++n) names.push_back(std::string(clip) + "-" + std::to_string(n) + ".png");
  return names;
}

child::Result creature_run(check_run::Folder& folder, const std::filesystem::path& out) {
  return folder.run({"--creature-check", out.string()}, check_run::ci_graphics("low"));
}

TEST(CreatureCheckRun, PosesBothMonstersThroughEveryClipWritesItsStillsAndPasses) {
  check_run::Folder folder("creature-check");
  const std::filesystem::path out = folder.root / "stills" / "creatures";
  std::filesystem::create_directories(out);
  std::ofstream(out / "strider-idle-1.png") << "old";  // an earlier run's still never counts for the new one
  const child::Result r = creature_run(folder, out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--creature-check");

  const std::vector<std::string> names = still_names();
  EXPECT_EQ(check_run::listing(out), check_run::with_report(names));

  const nlohmann::json report = nlohmann::json::parse(check_run::read_text(out / "report.json"));
  EXPECT_EQ(report["passed"], true);
  EXPECT_EQ(report["posed_as_asked"], true);
  EXPECT_EQ(report["in_view"], true);
  EXPECT_EQ(report["files"].get<std::vector<std::string>>(), names);
  ASSERT_EQ(report["states"].size(), 45u);
  EXPECT_TRUE(report["visual_review_required"].is_string());
  for (const nlohmann::json& state : report["states"]) {
    EXPECT_EQ(state["playing_animations"], 1) << state["file"];
    EXPECT_EQ(state["shown"].size(), 2u) << state["file"];
    EXPECT_GT(state["drawn_meshes"].get<int>(), 0) << state["file"];
  }

  for (const std::string& name : names) EXPECT_TRUE(check_run::window_sized(out / name)) << name;
  check_run::expect_window_stills(out, {"strider-idle-1.png", "strider-death-3.png", "matriarch-fly-2.png"});
  ASSERT_NO_FATAL_FAILURE(
      check_run::expect_like_references(out, {"strider-idle-1.png", "matriarch-dive-2.png"}, "creature_check_run", folder.root / "halved"));
  // A clip's first and last moments are different poses on screen.
  for (const char* clip : {"strider-death", "matriarch-dive"})
    EXPECT_GT(check_run::changed_share(out / (std::string(clip) + "-1.png"), out / (std::string(clip) + "-3.png"), 30), 0.002) << clip;
  check_run::keep_stills(out);

  // The first still's name is held by a folder: the run ends at that still, with status 1 and no report.
  const std::filesystem::path blocked = folder.root / "blocked";
  std::filesystem::create_directories(blocked / "strider-idle-1.png");
  check_run::expect_held_still_fails(creature_run(folder, blocked), "--creature-check", blocked);
}

// Without a usable folder after it the option ends the program with its message.
TEST(CreatureCheckRun, WithoutAFolderTheRunEndsWithItsMessage) {
  check_run::Folder folder("creature-check-option");
  const child::Result r = folder.run({"--creature-check"}, {});
  EXPECT_EQ(r.status, 101) << child::ending(r);
  EXPECT_NE(r.err.find("--creature-check requires an output directory"), std::string::npos) << r.err;
}

}  // namespace
