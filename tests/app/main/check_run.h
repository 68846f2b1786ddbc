#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main/child_process.h"
#include "app/main/run_with_logs.h"
#include "app/main/still_check.h"
#include "client/map_look/reference_check.h"

// One real check run of the built `vantor` as CI runs it: a fresh folder with its own configuration home
// and preferences file, the headless drivers, the CI graphics, and what every run test asserts of its
// stills, its report and its standard error.
namespace check_run {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline constexpr int WIDTH = 960;
inline constexpr int HEIGHT = 540;
inline constexpr const char* REPORT = "report.json";
inline constexpr const char* KEEP_VARIABLE = "VANTOR_KEEP_STILLS";

// The window size, shadows ("high" or "low"), anti-aliasing LOW and reflections OFF.
inline std::vector<std::string> ci_graphics(const std::string& shadows = "high", const std::string& size = "960x540") {
  return {"--window-size", size, "--shadows", shadows, "--anti-aliasing", "low", "--reflections", "off"};
}

// The default graphics at the CI window size.
inline std::vector<std::string> default_graphics() { return {"--window-size", "960x540"}; }

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A test's own fresh folder: the runs' configuration home, preferences file, working folder and logs.
// It goes at the end unless the test failed or VANTOR_KEEP_STILLS is set.
struct Folder {
  std::filesystem::path root;
  int runs = 0;

  explicit Folder(const std::string& name) : root(child::fresh_folder(name)) {
    std::filesystem::create_directories(root / "config");
  }
  ~Folder() {
    if (!::testing::Test::HasFailure() && !std::getenv(KEEP_VARIABLE)) std::filesystem::remove_all(root);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Runs `vantor` with the check's arguments after `graphics`, the extra environment over the CI one.
  child::Result run(const std::vector<std::string>& check, const std::vector<std::string>& graphics = ci_graphics(),
                    const Env& env = {}) {
    child::Setup setup;
    setup.env = {{"XDG_CONFIG_HOME", (root / "config").string()},
                 {"SDL_VIDEODRIVER", "offscreen"},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"LP_NUM_THREADS", "4"}};
    setup.env.insert(setup.env.end(), env.begin(), env.end());
    setup.cwd = root;
    std::vector<std::string> args = graphics;
    args.insert(args.end(), {"--preferences-file", (root / "preferences.json").string()});
    args.insert(args.end(), check.begin(), check.end());
    return child::run_vantor_with_logs(args, setup, root / "logs" / std::to_string(++runs));
  }
};

// Every entry of the folder by name (none when it does not exist).
inline std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(dir, error)) names.insert(e.path().filename().string());
  return names;
}

// The folder's PNG files by name, sorted.
inline std::vector<std::string> stills_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const std::string& name : listing(dir))
    if (name.ends_with(".png")) names.push_back(name);
  return names;
}

// The stills and the report: what a passing run leaves in its folder.
inline std::set<std::string> with_report(const std::vector<std::string>& stills, const std::string& report = REPORT) {
  std::set<std::string> names(stills.begin(), stills.end());
  names.insert(report);
  return names;
}

// An 8-bit RGB still of the window's size.
inline bool window_sized(const std::filesystem::path& png, int width = WIDTH, int height = HEIGHT) {
  int w = 0, h = 0, channels = 0;
  return stbi_info(png.c_str(), &w, &h, &channels) && w == width && h == height && channels == 3;
}

// Each still is an RGB picture of the window that shows a drawn scene.
inline void expect_window_stills(const std::filesystem::path& dir, const std::vector<std::string>& stills, int width = WIDTH,
                                 int height = HEIGHT) {
  for (const std::string& name : stills) {
    EXPECT_TRUE(window_sized(dir / name, width, height)) << name;
    EXPECT_TRUE(still_check::drawn(dir / name)) << name;
  }
}

// A still's RGB pixels and size (none when it cannot be read).
inline std::vector<unsigned char> pixels(const std::filesystem::path& png, int& w, int& h) {
  int channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  std::vector<unsigned char> out;
  if (data) out.assign(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return out;
}

// How a pixel counts as changed: its three channels' differences summed over the limit, or any one
// channel's difference over it.
enum class Measure { Summed, AnyChannel };

// The share of pixels changed between two stills of one size; -1 when either cannot be read or the sizes
// differ, so that a missing still never passes for a changed one.
inline double changed_share(const std::filesystem::path& a, const std::filesystem::path& b, int limit,
                            Measure measure = Measure::Summed) {
  int wa = 0, ha = 0, wb = 0, hb = 0;
  const std::vector<unsigned char> pa = pixels(a, wa, ha);
  const std::vector<unsigned char> pb = pixels(b, wb, hb);
  if (pa.empty() || pa.size() != pb.size() || wa != wb) return -1.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < pa.size(); i += 3) {
    int summed = 0, worst = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const int d = std::abs(int(pa[i + k]) - int(pb[i + k]));
      summed += d;
      worst = std::max(worst, d);
    }
    changed += (measure == Measure::Summed ? summed : worst) > limit;
  }
  return static_cast<double>(changed) / static_cast<double>(pa.size() / 3);
}

// No line of the run's own option (its warnings and failures) and no warning at all on standard error.
inline void expect_no_warning(const child::Result& r, const std::string& option) {
  EXPECT_EQ(r.err.find(option + ":"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;
}

// A run whose first still's path a folder holds: status 1, the option's line that the old still cannot be
// cleared, and no report.
inline void expect_held_still_fails(const child::Result& r, const std::string& option, const std::filesystem::path& out,
                                    const std::string& report = REPORT) {
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find(option + ": cannot clear the old "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(out / report));
}

// The folder of a run test's looked-at half-size references: tests/app/main/<run>/references.
inline std::filesystem::path references(const std::string& run) {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests/app/main" / run / "references";
}

// Each named still, halved, matches its looked-at reference of the run test `run`. A still that differs,
// or that has no reference yet, is left halved in `halved` to be looked at and, when meant, copied over.
inline void expect_like_references(const std::filesystem::path& out, const std::vector<std::string>& names,
                                   const std::string& run, const std::filesystem::path& halved) {
  const std::string regenerate = "; if the change is meant, look at it and copy it into tests/app/main/" + run + "/references";
  for (const std::string& name : names) {
    const std::optional<render::Pixels> still = map_look::read_png(out / name);
    ASSERT_TRUE(still) << name;
    if (!std::filesystem::exists(references(run) / name)) {
      std::string error;
      std::filesystem::create_directories(halved);
      render::write_png(halved / name, map_look::half_size(*still), error);
      ADD_FAILURE() << "no reference " << (references(run) / name) << "; the halved still is " << (halved / name) << regenerate;
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(map_look_check::expect_matches_reference(*still, references(run), name, halved, regenerate.c_str()));
  }
}

// With VANTOR_KEEP_STILLS=DIR, the run's files are copied there, each name after `prefix`.
inline void keep_stills(const std::filesystem::path& out, const std::string& prefix = "") {
  const char* keep = std::getenv(KEEP_VARIABLE);
  if (!keep) return;
  std::filesystem::create_directories(keep);
  for (const auto& entry : std::filesystem::directory_iterator(out))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / (prefix + entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
}

}  // namespace check_run
