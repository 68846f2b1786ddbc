// The executable end to end: the look, anti-aliasing and shadow settings change the captured picture
// (after two seconds, when the splash cover is gone and the programs are built). Each run is a real
// headless `vantor --capture` at 960 x 540; the stills are compared pixel by pixel.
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

Still capture(const std::filesystem::path& dir, const std::string& name, std::vector<std::string> options) {
  const std::filesystem::path run = dir / name;
  std::filesystem::create_directories(run / "config");
  child::Setup setup;
  setup.env = {{"XDG_CONFIG_HOME", (run / "config").string()}, {"SDL_AUDIODRIVER", "dummy"}};
  std::vector<std::string> args = {"--capture", (run / "stills").string(), "--capture-at", "2", "--window-size", "960x540",
                                   "--map", "switchyard", "--theme", "classic", "--preferences-file",
                                   (run / "preferences.json").string()};
  args.insert(args.end(), options.begin(), options.end());
  const child::Result r = child::run_vantor(args, setup);
  EXPECT_EQ(r.status, 0) << name << ": " << child::ending(r);
  // Every kit material of the map finds its themed paint.
  EXPECT_EQ(r.err.find("no themed match"), std::string::npos) << name << ": " << r.err;
  Still still;
  int channels = 0;
  unsigned char* data = stbi_load((run / "stills" / "capture-1.png").c_str(), &still.width, &still.height, &channels, 3);
  if (data) {
    still.rgb.assign(data, data + static_cast<std::size_t>(still.width) * still.height * 3);
    stbi_image_free(data);
  }
  return still;
}

// Share of pixels with a channel more than 8 levels apart.
double changed(const Still& a, const Still& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return -1.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])));
    n += worst > 8;
  }
  return double(n) / double(a.rgb.size() / 3);
}

TEST(LookCapture, MenuLookAntiAliasingAndShadowsChangeThePicture) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-look-capture-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const Still clean = capture(dir, "clean", {"--menu-look", "clean", "--anti-aliasing", "high"});
  ASSERT_EQ(clean.width, 960);
  const struct {
    const char* name;
    std::vector<std::string> options;
    double low, high;  // the share of changed pixels expected
  } cases[] = {
      {"dither", {"--menu-look", "dither", "--anti-aliasing", "high"}, 0.3, 1.0},
      {"terminal", {"--menu-look", "terminal", "--anti-aliasing", "high"}, 0.3, 1.0},
      {"unscoped", {"--menu-look", "unscoped", "--anti-aliasing", "high"}, 0.3, 1.0},
      {"no anti-aliasing", {"--menu-look", "clean", "--anti-aliasing", "off"}, 0.0005, 0.2},  // edges only
      // Two cascades in a smaller map instead of four: the shadows' edges and reach move, little else.
      {"low shadows", {"--menu-look", "clean", "--anti-aliasing", "high", "--shadows", "low"}, 0.0005, 0.2},
  };
  for (const auto& c : cases) {
    const double share = changed(clean, capture(dir, c.name, c.options));
    EXPECT_GE(share, c.low) << c.name;
    EXPECT_LE(share, c.high) << c.name;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
