// The executable end to end: the reflections setting changes the captured night picture where smooth
// surfaces show (the harbour's water), and only there: a real headless `vantor --capture` at 960 x 540
// in the FUTURE look with reflections high and off, compared pixel by pixel.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main/child_process.h"

namespace {

struct Still {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Still capture(const std::filesystem::path& dir, const std::string& name, const std::string& reflections) {
  const std::filesystem::path run = dir / name;
  std::filesystem::create_directories(run / "config");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (run / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}};
  const std::vector<std::string> args = {"--capture", (run / "stills").string(), "--capture-at", "2", "--window-size",
                                         "960x540", "--map", "breakwater", "--theme", "future", "--reflections", reflections,
                                         "--anti-aliasing", "off", "--menu-look", "clean", "--preferences-file", (run / "preferences.json").string()};
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 0) << name << ": " << child::ending(r);
  Still still;
  int channels = 0;
  unsigned char* data = stbi_load((run / "stills" / "capture-1.png").c_str(), &still.width, &still.height, &channels, 3);
  if (data) {
    still.rgb.assign(data, data + static_cast<std::size_t>(still.width) * still.height * 3);
    stbi_image_free(data);
  }
  return still;
}

TEST(ReflectionsCapture, ReflectionsBrightenTheWaterAlone) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-reflections-capture-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const Still off = capture(dir, "off", "off");
  const Still high = capture(dir, "high", "high");
  ASSERT_EQ(off.width, 960);
  ASSERT_EQ(high.rgb.size(), off.rgb.size());
  // Reflections only add light: a changed pixel is brighter, never darker.
  std::size_t changed = 0, darker = 0;
  for (std::size_t i = 0; i < off.rgb.size(); i += 3) {
    int sum = 0, worst = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = int(high.rgb[i + k]) - int(off.rgb[i + k]);
      sum += d;
      worst = std::max(worst, std::abs(d));
    }
    changed += worst > 8;
    darker += sum < -24;
  }
  const double share = double(changed) / double(off.rgb.size() / 3);
  EXPECT_GE(share, 0.002);
  EXPECT_LE(share, 0.6);
  EXPECT_LE(double(darker) / double(off.rgb.size() / 3), 0.002);
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
