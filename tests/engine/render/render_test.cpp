#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "gl_fixture.h"
#include "scene.h"

namespace render {
namespace {

constexpr glm::uvec2 kSize{320, 200};

using RenderTest = test::GlTest;

std::filesystem::path source_dir() {
  const char* dir = std::getenv("VANTOR_SOURCE_DIR");
  return dir ? dir : VANTOR_SOURCE_FALLBACK;
}

Pixels load_png(const std::filesystem::path& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  Pixels p;
  if (!data) return p;
  p.size = {static_cast<unsigned>(w), static_cast<unsigned>(h)};
  p.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return p;
}

TEST_F(RenderTest, LitSceneMatchesReference) {
  test::Stores stores;
  const Frame frame = test::lit_scene(stores);
  render_frame(*renderer_, stores.refs(), frame, kSize);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels picture = read_pixels(*renderer_);
  ASSERT_EQ(picture.size, kSize);

  const auto reference_path = source_dir() / "tests/engine/render/data/lit_scene.png";
  if (std::getenv("VANTOR_WRITE_REFERENCE")) {
    std::string error;
    ASSERT_TRUE(write_png(reference_path, picture, error)) << error;
  }
  const Pixels reference = load_png(reference_path);
  ASSERT_EQ(reference.size, kSize) << "missing reference " << reference_path;
  // Mesa upgrades move a few edge pixels by a few levels: allow that, not a changed picture.
  std::size_t differing = 0;
  double total = 0.0;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(picture.rgba[i + c]) - int(reference.rgba[i + c]));
      worst = std::max(worst, d);
      total += d;
    }
    if (worst > 12) ++differing;
  }
  const std::size_t pixels = picture.rgba.size() / 4;
  EXPECT_LT(differing, pixels / 200) << "pixels differing: " << differing;
  EXPECT_LT(total / (pixels * 3.0), 1.0);
  if (HasFailure()) {
    std::string error;
    write_png(std::filesystem::temp_directory_path() / "vantor_lit_scene_actual.png", picture, error);
  }
}

}  // namespace
}  // namespace render
