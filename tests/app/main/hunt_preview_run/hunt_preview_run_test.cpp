// `vantor --hunt-preview DIR` end to end, headless: the offline hunt arranged in view of both monsters,
// its three stills on disk and the end of the run (a still whose name a folder holds fails a run as the
// creature check's run shows).
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/run_with_logs.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"

namespace {

// The pad's still against its looked-at reference (the monsters' clips run on the hunt's own clock, so
// their stills differ from run to run). Made again as the creature check's are.
std::filesystem::path references() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/app/main/hunt_preview_run/references";
}

const char* const STILLS[] = {"hunt-preview-1-pad.png", "hunt-preview-2-monsters.png", "hunt-preview-3-hud.png"};
constexpr const char* ALLOWED_WARNING = "--hunt-preview: no clear view of both monsters; shooting anyway";

child::Result preview_run(const std::filesystem::path& root, const std::filesystem::path& out) {
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (root / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"}};
  const std::vector<std::string> args = {"--window-size", "960x540", "--preferences-file", (root / "preferences.json").string(),
                                         "--shadows", "low", "--anti-aliasing", "low", "--reflections", "off", "--hunt-preview", out.string()};
  return child::run_vantor_with_logs(args, setup, out.parent_path() / (out.filename().string() + "-logs"));
}

// The lines of standard error other than the one warning the preview may give.
std::string other_lines(const std::string& err) {
  std::istringstream in(err);
  std::string line, rest;
  while (std::getline(in, line))
    if (line != ALLOWED_WARNING && line.find("--hunt-preview") != std::string::npos) rest += line + "\n";
  return rest;
}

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

TEST(HuntPreviewRun, ShootsThePadTheMonstersAndTheHudThenEnds) {
  const std::filesystem::path root = child::fresh_folder("hunt-preview");
  const std::filesystem::path out = root / "stills" / "preview";
  std::filesystem::create_directories(out);
  {
    std::ofstream old(out / STILLS[2]);  // an earlier run's still never counts for the new one
    old << "old";
  }
  const child::Result r = preview_run(root, out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(other_lines(r.err), "");

  std::set<std::string> listed;
  for (const auto& e : std::filesystem::directory_iterator(out)) listed.insert(e.path().filename().string());
  EXPECT_EQ(listed, std::set<std::string>(std::begin(STILLS), std::end(STILLS))) << "three stills and no report";
  for (const char* name : STILLS) {
    int w = 0, h = 0, c = 0;
    ASSERT_TRUE(stbi_info((out / name).c_str(), &w, &h, &c)) << name;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    EXPECT_EQ(c, 3);
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }
  const std::optional<render::Pixels> pad = map_look::read_png(out / STILLS[0]);
  ASSERT_TRUE(pad);
  ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(*pad, references(), STILLS[0], root / "halved", ""));
  // The pad and the monsters are two views; the HUD still adds the HUD to the monsters' view.
  EXPECT_GT(differing_share(out / STILLS[0], out / STILLS[1]), 0.3);
  EXPECT_GT(differing_share(out / STILLS[1], out / STILLS[2]), 0.005);

  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const char* name : STILLS)
      std::filesystem::copy_file(out / name, std::filesystem::path(keep) / name, std::filesystem::copy_options::overwrite_existing);
  }

  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(root);
}

// Without a usable folder after it the option ends the program with its message.
TEST(HuntPreviewRun, WithoutAFolderTheRunEndsWithItsMessage) {
  const std::filesystem::path root = child::fresh_folder("hunt-preview-option");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (root / "config").string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
  std::vector<std::string> args = {"--preferences-file", (root / "preferences.json").string()};
  for (const char* arg : std::initializer_list<const char*>{"--hunt-preview", "--net-check"}) args.push_back(arg);
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 101) << child::ending(r);
  EXPECT_NE(r.err.find("--hunt-preview requires an output directory"), std::string::npos) << r.err;
  std::filesystem::remove_all(root);
}

}  // namespace
