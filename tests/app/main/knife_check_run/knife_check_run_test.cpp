// The executable's "--knife-check" run end to end: the script plays in the client, its twenty stills
// show the window, the report says the knife was drawn, thrown, stuck and put away, and the run ends 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/main/child_process.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"
#include "client/knife_check/script.h"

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
  return std::filesystem::path(source ? source : ".") / "tests/app/main/knife_check_run/references";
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
double differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); i += 3)
    count += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
  return static_cast<double>(count) / static_cast<double>(a.size() / 3);
}

child::Result knife_check_run(const std::filesystem::path& dir, const std::filesystem::path& out) {
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_VIDEODRIVER", "offscreen"},
               {"SDL_AUDIODRIVER", "dummy"},
               {"LP_NUM_THREADS", "4"}};
  return child::run_vantor({"--window-size", "960x540", "--preferences-file", (dir / "preferences.json").string(), "--shadows",
                            "low", "--anti-aliasing", "low", "--reflections", "off", "--knife-check", out.string()},
                           setup);
}

TEST(KnifeCheckRun, PlaysItsScriptFilmsTwentyStillsAndPassesAndAStillItCannotWriteFailsIt) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-knife-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const std::filesystem::path out = dir / "out";
  const child::Result r = knife_check_run(dir, out);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_EQ(r.err.find(std::string(knife_check::OPTION) + ":"), std::string::npos) << r.err;

  std::set<std::string> expected = {"report.json"};
  for (const knife_check::Still& still : knife_check::STILLS) expected.insert(std::string(still.name) + ".png");
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(out)) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, expected);

  const std::string report = read_text(out / "report.json");
  EXPECT_NE(report.find("\"passed\": true"), std::string::npos) << report;
  EXPECT_NE(report.find("\"files\": ["), std::string::npos) << report;
  EXPECT_NE(report.find("\"states\": ["), std::string::npos) << report;
  EXPECT_NE(report.find("\"file\": \"09-knife-stuck.png\",\n      \"knife_marks\": 1,"), std::string::npos) << report;

  for (const knife_check::Still& still : knife_check::STILLS) {
    const std::filesystem::path png = out / (std::string(still.name) + ".png");
    int w = 0, h = 0;
    pixels(png, w, h);
    EXPECT_EQ(w, 960) << still.name;
    EXPECT_EQ(h, 540) << still.name;
    EXPECT_TRUE(still_check::drawn(png)) << still.name;
  }
  // The rifle in the hands and the knife in its place are different pictures.
  int w = 0, h = 0;
  EXPECT_GT(differing(pixels(out / "01-rifle.png", w, h), pixels(out / "04-knife-held.png", w, h)), 0.02);
  for (const char* name : {"04-knife-held", "13-rival-wind", "18-profile-wind"}) {
    const std::optional<render::Pixels> still = map_look::read_png(out / (std::string(name) + ".png"));
    ASSERT_TRUE(still) << name;
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(*still, references(), std::string(name) + ".png",
                                                                     dir.parent_path() / "knife-check-differences",
                                                                     " (halve the kept still to renew its reference)"));
  }
  if (const char* keep = std::getenv("VANTOR_KEEP_STILLS")) {
    std::filesystem::create_directories(keep);
    for (const std::string& name : written)
      std::filesystem::copy_file(out / name, std::filesystem::path(keep) / ("knife-" + name),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // The first still's name is taken by a folder: the run ends there with status 1 and writes no report.
  const std::filesystem::path blocked = dir / "blocked";
  std::filesystem::create_directories(blocked / "01-rifle.png");
  const child::Result failed = knife_check_run(dir, blocked);
  EXPECT_EQ(failed.status, 1) << child::ending(failed);
  EXPECT_NE(failed.err.find("--knife-check: cannot clear the old "), std::string::npos) << failed.err;
  EXPECT_FALSE(std::filesystem::exists(blocked / "report.json"));
  std::filesystem::remove_all(dir);
}

}  // namespace
