// `vantor --creature-check DIR` end to end, headless: both monsters posed through every clip, 45 stills,
// a passing report, and the end of the run; a still whose name a folder holds fails it.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/main/child_process.h"
#include "app/main/run_with_logs.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"

namespace {

// When a change alters the creatures' look on purpose, make the references again from a run's stills
// (VANTOR_KEEP_STILLS=DIR keeps them; a mismatch leaves the halved still beside the failure), look at
// them and commit them.
std::filesystem::path references() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/app/main/creature_check_run/references";
}

const char* const CLIPS[] = {"strider-idle",  "strider-walk",    "strider-charge", "strider-call",  "strider-stomp_l",
                             "strider-strike", "strider-hit",    "strider-death",  "matriarch-hover", "matriarch-fly",
                             "matriarch-glide", "matriarch-dive", "matriarch-screech", "matriarch-hit", "matriarch-death"};

std::vector<std::string> still_names() {
  std::vector<std::string> names;
  for (const char* clip : CLIPS)
    for (int n = 1; n <= 3; ++n) names.push_back(std::string(clip) + "-" + std::to_string(n) + ".png");
  return names;
}

child::Result check_run(const std::filesystem::path& root, const std::filesystem::path& out) {
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (root / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"}};
  const std::vector<std::string> args = {"--window-size", "960x540", "--preferences-file", (root / "preferences.json").string(),
                                         "--shadows", "low", "--anti-aliasing", "low", "--reflections", "off", "--creature-check", out.string()};
  return child::run_vantor_with_logs(args, setup, out.parent_path() / (out.filename().string() + "-logs"));
}

// The share of pixels of two same-sized stills that differ clearly.
double differing_share(const std::filesystem::path& a, const std::filesystem::path& b) {
  int wa = 0, ha = 0, wb = 0, hb = 0, c = 0;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &c, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &c, 3);
  double share = -1.0;
  if (pa && pb && wa == wb && ha == hb) {
    std::size_t differ = 0;
    for (int i = 0; i < wa * ha * 3; i += 3)
      differ += std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) + std::abs(pa[i + 2] - pb[i + 2]) > 30;
    share = static_cast<double>(differ) / (wa * ha);
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return share;
}

std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(CreatureCheckRun, PosesBothMonstersThroughEveryClipWritesItsStillsAndPasses) {
  const std::filesystem::path root = child::fresh_folder("creature-check");
  const std::filesystem::path out = root / "stills" / "creatures";
  std::filesystem::create_directories(out);
  {
    std::ofstream old(out / "strider-idle-1.png");  // an earlier run's still never counts for the new one
    old << "old";
  }
  const child::Result r = check_run(root, out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find("--creature-check:"), std::string::npos) << r.err;

  std::set<std::string> want = {"report.json"};
  const std::vector<std::string> names = still_names();
  want.insert(names.begin(), names.end());
  EXPECT_EQ(listing(out), want);

  std::ifstream in(out / "report.json");
  const nlohmann::json report = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(report["passed"], true);
  EXPECT_EQ(report["posed_as_asked"], true);
  EXPECT_EQ(report["files"].get<std::vector<std::string>>(), names);
  ASSERT_EQ(report["states"].size(), 45u);
  EXPECT_TRUE(report["visual_review_required"].is_string());
  for (const nlohmann::json& state : report["states"]) {
    EXPECT_EQ(state["playing_animations"], 1) << state["file"];
    EXPECT_EQ(state["shown"].size(), 2u) << state["file"];
  }

  for (const std::string& name : names) {
    int w = 0, h = 0, c = 0;
    ASSERT_TRUE(stbi_info((out / name).c_str(), &w, &h, &c)) << name;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    EXPECT_EQ(c, 3) << name << " is RGB";
  }
  for (const char* name : {"strider-idle-1.png", "strider-death-3.png", "matriarch-fly-2.png"})
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  for (const char* name : {"strider-idle-1.png", "matriarch-dive-2.png"}) {
    const std::optional<render::Pixels> still = map_look::read_png(out / name);
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(*still, references(), name, root / "halved", ""));
  }
  // A clip's first and last moments are different poses on screen.
  for (const char* clip : {"strider-death", "matriarch-dive"})
    EXPECT_GT(differing_share(out / (std::string(clip) + "-1.png"), out / (std::string(clip) + "-3.png")), 0.002) << clip;

  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const std::string& name : names)
      std::filesystem::copy_file(out / name, std::filesystem::path(keep) / name, std::filesystem::copy_options::overwrite_existing);
  }

  // The first still's name is held by a folder: the run ends at that still, with status 1 and no report.
  const std::filesystem::path blocked = root / "blocked";
  std::filesystem::create_directories(blocked / "strider-idle-1.png");
  const child::Result failed = check_run(root, blocked);
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--creature-check: cannot clear the old "), std::string::npos) << failed.err;
  EXPECT_FALSE(std::filesystem::exists(blocked / "report.json"));
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root);
}

// Without a usable folder after it the option ends the program with its message.
TEST(CreatureCheckRun, WithoutAFolderTheRunEndsWithItsMessage) {
  const std::filesystem::path root = child::fresh_folder("creature-check-option");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (root / "config").string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
  std::vector<std::string> args = {"--preferences-file", (root / "preferences.json").string()};
  for (const char* arg : std::initializer_list<const char*>{"--creature-check"}) args.push_back(arg);
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 101) << child::ending(r);
  EXPECT_NE(r.err.find("--creature-check requires an output directory"), std::string::npos) << r.err;
  std::filesystem::remove_all(root);
}

}  // namespace
