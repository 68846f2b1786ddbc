#include <gtest/gtest.h>

#include <fstream>

#include "app/main/child_process.h"

namespace {

std::optional<std::pair<std::uint32_t, std::uint32_t>> png_dimensions(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return std::nullopt;
  auto be = [&](int o) { return std::uint32_t(h[o]) << 24 | std::uint32_t(h[o + 1]) << 16 | std::uint32_t(h[o + 2]) << 8 | h[o + 3]; };
  return std::pair{be(16), be(20)};
}

// The executable end to end: a capture run headless writes its stills at the window's size and ends
// with status 0.
TEST(VantorCapture, StillsAtTheWindowSizeAndStatusZero) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-exe-capture-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}};
  const child::Result r = child::run_vantor({"--capture", (dir / "stills").string(), "--capture-at", "0.3,0.6", "--window-size",
                                             "960x540", "--preferences-file", (dir / "preferences.json").string()},
                                            setup);
  if (r.status == 1 && r.err.find("is not available in this build") != std::string::npos)
    GTEST_SKIP() << "the executable does not start the game client yet";
  EXPECT_EQ(r.status, 0) << child::ending(r);
  for (const char* name : {"capture-1.png", "capture-2.png"}) {
    const auto size = png_dimensions(dir / "stills" / name);
    ASSERT_TRUE(size) << name;
    EXPECT_EQ(*size, std::make_pair(960u, 540u));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
