// The executable end to end: a real headless `vantor --view-strip DIR` at 960 x 540 films the view model
// through its 97 poses, writes one still a pose and a passing report, prints its summary line and exits 0.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "client/view_strip/strip.h"

namespace {

std::vector<unsigned char> pixels(const std::filesystem::path& png, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!data) return {};
  std::vector<unsigned char> out(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return out;
}

TEST(ViewStripRun, TheWholeStripIsFilmedOnDiskAndPasses) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-view-strip-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const std::filesystem::path out = dir / "out";
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}, {"LP_NUM_THREADS", "4"}};
  const child::Result r =
      child::run_vantor({"--view-strip", out.string(), "--window-size", "960x540", "--shadows", "low", "--anti-aliasing", "low",
                         "--reflections", "off", "--preferences-file", (dir / "preferences.json").string()},
                        setup);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("View strip: 97 stills; passed=true; " + out.string() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("--view-strip:"), std::string::npos) << r.err;

  const auto frames = view_strip::frame_list();
  std::vector<std::string> stills;
  for (std::size_t i = 0; i < frames.size(); ++i) stills.push_back(view_strip::still_name(i, frames.size(), frames[i].name));
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(out)) files.insert(e.path().filename().string());
  std::set<std::string> expected(stills.begin(), stills.end());
  expected.insert("report.json");
  EXPECT_EQ(files, expected);

  std::ifstream in(out / "report.json");
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json report = nlohmann::json::parse(text.str());
  EXPECT_EQ(report["passed"], true);
  EXPECT_EQ(report["map"], "courtyard");
  EXPECT_EQ(report["hold_frames"], 20);
  EXPECT_EQ(report["window"], nlohmann::json::array({960.0, 540.0}));
  EXPECT_TRUE(report["missing"].empty());
  EXPECT_TRUE(report["views_down_before_first_still"].empty());
  EXPECT_TRUE(report["scoped_stills_without_their_shot"].empty());
  ASSERT_EQ(report["stills"].size(), stills.size());
  for (std::size_t i = 0; i < stills.size(); ++i) {
    const nlohmann::json& e = report["stills"][i];
    EXPECT_EQ(e["file"], stills[i]);
    EXPECT_EQ(e["group"], frames[i].group);
    int w = 0, h = 0;
    EXPECT_FALSE(pixels(out / stills[i], w, h).empty()) << stills[i];
    EXPECT_EQ(w, 960) << stills[i];
    EXPECT_EQ(h, 540) << stills[i];
    EXPECT_TRUE(still_check::drawn(out / stills[i])) << stills[i];
  }
  // The played stills: the scope's shot fired (the bolt cycling, out of the scope), then the knife drawn.
  const nlohmann::json& shot = report["stills"][87];
  EXPECT_EQ(shot["file"], "88-scoped-f00.png");
  EXPECT_EQ(shot["weapon"]["clock"], "cycle");
  EXPECT_EQ(shot["played"]["scope"], 0);
  EXPECT_EQ(report["stills"][96]["knife_out"], true);
  // The pose shows: the rest and the reload's middle differ, as do the knife and the rest.
  int w = 0, h = 0;
  const auto rest = pixels(out / stills[0], w, h);
  EXPECT_NE(rest, pixels(out / "47-reload-2.218.png", w, h));
  EXPECT_NE(rest, pixels(out / stills.back(), w, h));
  if (!std::getenv("VANTOR_KEEP_STILLS")) std::filesystem::remove_all(dir);
}

}  // namespace
