/*
 * Draws the scene from lit_scene with the GL fixture's renderer and checks the pixels read back.
 * One test compares them with a stored PNG under small tolerances. The other draws one frame with
 * stage timing off, then on, and demands identical pixels and times that fit inside the frame.
 * Environment variables choose the source directory and can make the first test rewrite its
 * reference.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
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

// The environment variable wins over the built-in fallback. A variable set to nothing still counts
// as set and makes the path relative to the working directory.
std::filesystem::path source_dir() {
  const char* dir = std::getenv("VANTOR_SOURCE_DIR");
  return dir ? dir : VANTOR_SOURCE_FALLBACK;
}

// Asking for four channels gives w * h * 4 bytes whatever the file stores. A file that cannot be
// read yields a default Pixels, so the caller has to check the size before indexing.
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
  // Being set is enough, whatever the value. The file just written is then loaded and compared
  // below like any other reference.
  if (std::getenv("VANTOR_WRITE_REFERENCE")) {
    std::string error;
    ASSERT_TRUE(write_png(reference_path, picture, error)) << error;
  }
  const Pixels reference = load_png(reference_path);
  // This has to stop the test: the loop below indexes both pictures with the same offsets.
  ASSERT_EQ(reference.size, kSize) << "missing reference " << reference_path;
  // Mesa upgrades move a few edge pixels by a few levels: allow that, not a changed picture.
  std::size_t differing = 0;
  double total = 0.0;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    int worst = 0;
    // Alpha is left out of the comparison.
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(picture.rgba[i + c]) - int(reference.rgba[i + c]));
      worst = std::max(worst, d);
      total += d;
    }
    // A pixel counts once, by its worst channel: differences of 3, 13 and 0 count, while 12, 12
    // and 12 do not, though they add 36 to the total.
    if (worst > 12) ++differing;
  }
  const std::size_t pixels = picture.rgba.size() / 4;
  // For 320 x 200 there are 64000 pixels, so at most 319 may differ; the mean check below needs a
  // total under 192000.
  EXPECT_LT(differing, pixels / 200) << "pixels differing: " << differing;
  EXPECT_LT(total / (pixels * 3.0), 1.0);
  if (HasFailure()) {
    std::string error;
    write_png(std::filesystem::temp_directory_path() / "vantor_lit_scene_actual.png", picture, error);
  }
}

// Timing a frame stage by stage waits at each stage's end but draws the same picture; its stages add
// up to no more than the frame took, and they and their processor times read 0 while timing is off.
TEST_F(RenderTest, StageTimingSplitsTheFrameAndLeavesThePictureAsItIs) {
  test::Stores stores;
  Frame frame = test::lit_scene(stores);
  // Bloom, FXAA and an extra sprite give those stages work, so that a time above zero can be
  // demanded of them below.
  frame.cameras.front().bloom = Bloom{};
  frame.cameras.front().fxaa = true;
  frame.sprites.push_back(Sprite{.position = {4.0f, 4.0f}, .size = {16.0f, 16.0f}});
  render_frame(*renderer_, stores.refs(), frame, kSize);
  const Pixels untimed = read_pixels(*renderer_);
  for (std::size_t s = 0; s < kFrameStages; ++s) {
    EXPECT_EQ(last_stage_ms(*renderer_, static_cast<FrameStage>(s)), 0.0);
    EXPECT_EQ(last_stage_work_ms(*renderer_, static_cast<FrameStage>(s)), 0.0);
  }

  set_stage_timing(*renderer_, true);
  const auto start = std::chrono::steady_clock::now();
  render_frame(*renderer_, stores.refs(), frame, kSize);
  // The clock is read before read_pixels, so the readback does not widen the limit the stage sum
  // is held to.
  const double frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const Pixels timed = read_pixels(*renderer_);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_EQ(timed.rgba, untimed.rgba);
  double sum = 0.0;
  for (std::size_t s = 0; s < kFrameStages; ++s) {
    const double ms = last_stage_ms(*renderer_, static_cast<FrameStage>(s));
    EXPECT_GE(ms, 0.0) << s;
    sum += ms;
  }
  // The stages that draw something here took some time (a glFinish-bounded span is never empty).
  for (const FrameStage stage : {FrameStage::Shadow, FrameStage::Opaque, FrameStage::Blended, FrameStage::Bloom,
                                 FrameStage::Tonemap, FrameStage::Fxaa, FrameStage::Sprites, FrameStage::Present}) {
    EXPECT_GT(last_stage_ms(*renderer_, stage), 0.0) << static_cast<int>(stage);
  }
  EXPECT_LE(sum, frame_ms);
  for (std::size_t s = 0; s < kFrameStages; ++s) EXPECT_GE(last_stage_work_ms(*renderer_, static_cast<FrameStage>(s)), 0.0) << s;
  set_stage_timing(*renderer_, false);
  // No frame is drawn after the switch, so the times of the last timed frame must not show
  // through.
  EXPECT_EQ(last_stage_ms(*renderer_, FrameStage::Opaque), 0.0);
  EXPECT_EQ(last_stage_work_ms(*renderer_, FrameStage::Opaque), 0.0);
}

}  // namespace
}  // namespace render
