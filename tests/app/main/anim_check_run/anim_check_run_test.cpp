// The executable's "--anim-check" run end to end, with two outfits, a rifle and a decal: the twenty
// cases play on the rival (and the first-person view), their 82 stills show the window, a clip's poses
// differ from one still to the next, the report names the cosmetics and the run ends 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"
#include "client/anim_check/cases.h"

namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Looked-at stills of this run, at half size. When a change alters what they show on purpose, run the
// test with VANTOR_KEEP_STILLS=DIR, halve the kept stills of these names into the folder, look at them
// and commit them.
std::filesystem::path references() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/app/main/anim_check_run/references";
}

std::vector<unsigned char> pixels(const std::filesystem::path& png, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  std::vector<unsigned char> out;
  if (data) out.assign(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return out;
}

// The share of pixels whose colour differs by more than a little between two stills of one size.
double differing(const std::filesystem::path& a_png, const std::filesystem::path& b_png) {
  int w = 0, h = 0;
  const std::vector<unsigned char> a = pixels(a_png, w, h);
  const std::vector<unsigned char> b = pixels(b_png, w, h);
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); i += 3)
    count += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
  return static_cast<double>(count) / static_cast<double>(a.size() / 3);
}

TEST(AnimCheckRun, PosesTheFigureThroughItsCasesFilmsEightyTwoStillsAndPasses) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-anim-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const std::filesystem::path out = dir / "out";
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"},
               {"ANIM_CHECK_OUTFITS", "wraith,arctic"},
               {"ANIM_CHECK_RIFLES", "lunar-50"},
               {"ANIM_CHECK_DECAL", "anchor"}};
  const child::Result r = child::run_vantor({"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(),
                                             "--shadows", "low", "--anti-aliasing", "low", "--reflections", "off",
                                             "--anim-check", out.string()},
                                            setup);
  ASSERT_EQ(r.status, 0) << child::ending(r) << "\n" << read_text(out / "report.json");
  EXPECT_EQ(r.err.find(std::string(anim_check::OPTION) + ":"), std::string::npos) << r.err;

  std::set<std::string> expected = {"report.json"};
  for (std::size_t i = 0; i < anim_check::CASES.size(); ++i)
    for (const anim_check::AnimShot& shot : anim_check::CASES[i].shots) expected.insert(anim_check::still_name(i, shot));
  EXPECT_EQ(expected.size(), 83u);
  EXPECT_TRUE(expected.contains("12-reload-bolt-home.png"));
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(out)) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected);

  const std::string report = read_text(out / "report.json");
  for (const char* fact : {"\"all_passed\": true", "\"files_complete\": true", "\"expected_captures\": 82",
                           "\"outfit\": \"wraith\"", "\"rifle\": \"lunar-50\"", "\"renderer\": \"native ",
                           "\"visual_review_required\": \"Inspect the PNG strips", "\"captures\": ["})
    EXPECT_NE(report.find(fact), std::string::npos) << fact << "\n" << report;
  for (const char* measured : {"\"standing_low\": null", "\"standing_high\": null", "\"standing_span\": null", "\"finite\": false"})
    EXPECT_EQ(report.find(measured), std::string::npos) << measured;

  for (const std::string& name : expected) {
    if (name == "report.json") continue;
    int w = 0, h = 0;
    pixels(out / name, w, h);
    EXPECT_EQ(w, 960) << name;
    EXPECT_EQ(h, 540) << name;
    EXPECT_TRUE(still_check::drawn(out / name)) << name;
  }
  // A clip's first and third poses are different pictures.
  EXPECT_GT(differing(out / "02-walk-a.png", out / "02-walk-c.png"), 0.002);
  EXPECT_GT(differing(out / "03-run-a.png", out / "03-run-c.png"), 0.002);
  for (const char* name : {"01-idle-rear", "14-fall-forward-down", "20-fp-reload-seat"}) {
    const std::optional<render::Pixels> still = map_look::read_png(out / (std::string(name) + ".png"));
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(*still, references(), std::string(name) + ".png",
                                                                     dir.parent_path() / "anim-check-differences",
                                                                     " (halve the kept still to renew its reference)"));
  }
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const std::string& name : written)
      std::filesystem::copy_file(out / name, std::filesystem::path(keep) / ("anim-" + name),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
