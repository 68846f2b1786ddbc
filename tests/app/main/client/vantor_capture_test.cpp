/*
 * Runs the real executable as a child process in capture mode and judges it by its exit status,
 * its error output and the PNG files it leaves. Each test prepares its own temporary folder,
 * starts the run through the same helper and reads the results afterwards; the image checks read
 * only the first bytes of each file and decode no pixels.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/main/child_process.h"

namespace {

// A PNG opens with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type, so
// the width is at byte 16 and the height at byte 20. A missing or shorter file gives nullopt.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_dimensions(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return std::nullopt;
  // Big-endian: bytes 0, 0, 3, 192 give 3 * 256 + 192 = 960. The casts come before the shifts so
  // that a high top byte cannot overflow a signed int.
  auto be = [&](int o) { return std::uint32_t(h[o]) << 24 | std::uint32_t(h[o + 1]) << 16 | std::uint32_t(h[o + 2]) << 8 | h[o + 3]; };
  return std::pair{be(16), be(20)};
}

// The IHDR's bit depth and colour type (2: RGB without alpha).
std::optional<std::pair<int, int>> png_depth_and_colour(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[26];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  return std::pair{int(h[24]), int(h[25])};
}

child::Result run_capture(const std::filesystem::path& dir) {
  child::Setup setup;
  // Configuration goes into the test's own folder, and SDL's dummy driver needs no sound device.
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}};
  return child::run_vantor({"--capture", (dir / "stills").string(), "--capture-at", "0.3,0.6", "--window-size", "960x540",
                            "--preferences-file", (dir / "preferences.json").string()},
                           setup);
}

// The executable end to end: a capture run headless writes its stills at the window's size and ends
// with status 0.
TEST(VantorCapture, StillsAtTheWindowSizeAndStatusZero) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-exe-capture-" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id could hold stills that would pass for
  // this run's.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  const child::Result r = run_capture(dir);
  if (r.status == 1 && r.err.find("is not available in this build") != std::string::npos)
    GTEST_SKIP() << "the executable does not start the game client yet";
  EXPECT_EQ(r.status, 0) << child::ending(r);
  for (const char* name : {"capture-1.png", "capture-2.png"}) {
    const auto size = png_dimensions(dir / "stills" / name);
    // Stops here because the next line dereferences the size.
    ASSERT_TRUE(size) << name;
    EXPECT_EQ(*size, std::make_pair(960u, 540u));
    EXPECT_EQ(png_depth_and_colour(dir / "stills" / name), std::make_pair(8, 2)) << name << ": 8-bit RGB";
  }
  std::filesystem::remove_all(dir);
}

// A still whose path is held by a directory with something in it never reaches the disk: status 1.
TEST(VantorCapture, AStillThatCannotBeWrittenEndsWithStatusOne) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-exe-capture-held-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  // The inner folder matters: an empty directory could be removed like a file, a filled one cannot
  // without a recursive delete.
  std::filesystem::create_directories(dir / "stills" / "capture-2.png" / "inside");
  const child::Result r = run_capture(dir);
  EXPECT_EQ(r.status, 1) << child::ending(r);
  EXPECT_NE(r.err.find("--capture: cannot clear the old "), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
