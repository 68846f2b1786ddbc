// The game with its real audio thread under SDL's disk driver: the stream written is finite and not
// silent, and all zeros when the stored master volume is 0.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/main/child_process.h"

namespace {

// The old stream is deleted first, so a run that writes no sound gives an empty vector and not the
// samples of the run before. Both runs name the same preferences file, which is how the edited
// volume reaches the second one.
std::vector<float> run_capture(const std::filesystem::path& dir) {
  std::filesystem::remove(dir / "stream.raw");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (dir / "config").string()},
               {"SDL_AUDIODRIVER", "disk"},
               {"SDL_DISKAUDIOFILE", (dir / "stream.raw").string()}};
  const child::Result r = child::run_vantor({"--capture", (dir / "stills").string(), "--capture-at", "0.3,0.6",
                                             "--window-size", "960x540", "--preferences-file",
                                             (dir / "preferences.json").string()},
                                            setup);
  EXPECT_EQ(r.status, 0) << "\n" << child::ending(r);
  std::ifstream in(dir / "stream.raw", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops a cut-off last sample: 10 bytes give 2 floats, and the copy below takes
  // just those 8 bytes.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

TEST(Executable, WritesFiniteSoundAndSilenceAtVolumeZero) {
  const std::filesystem::path dir = child::fresh_folder("disk-audio");
  std::filesystem::create_directories(dir / "config");
  const auto heard = run_capture(dir);
  ASSERT_GT(heard.size(), 4410u);
  float peak = 0;
  for (const float s : heard) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
  }
  EXPECT_GT(peak, 1e-4f);

  std::stringstream text;
  text << std::ifstream(dir / "preferences.json").rdbuf();
  const std::string quiet = std::regex_replace(text.str(), std::regex("\"volume\":\\s*[-0-9.eE+]+"), "\"volume\": 0.0");
  // An unchanged text means the pattern found no volume to replace, and the second run would play
  // at the old level.
  ASSERT_NE(quiet, text.str());
  // The temporary stream closes at the end of this statement, so the new text is on disk before
  // the game starts again.
  std::ofstream(dir / "preferences.json", std::ios::trunc) << quiet;
  const auto silent = run_capture(dir);
  ASSERT_GT(silent.size(), 4410u);
  for (const float s : silent) ASSERT_EQ(s, 0.0f);
  std::filesystem::remove_all(dir);
}

}  // namespace
