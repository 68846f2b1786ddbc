#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "client/net_overlay/paint.h"

namespace net_overlay::paint {
namespace {

struct Pixel {
  std::uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
Pixel at(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
  return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

// No pixel within `radius` of the centre is covered.
bool clear_within(const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h, float radius) {
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const float dx = x + 0.5f - w / 2.0f, dy = y + 0.5f - h / 2.0f;
      if (dx * dx + dy * dy < radius * radius && at(bytes, w, x, y).a != 0) return false;
    }
  return true;
}

TEST(NetPainting, TheSameInputsGiveTheSameBytes) {
  const std::vector<std::uint8_t> once = paint_net(320, 180, 0.455f * 180, true);
  EXPECT_EQ(once.size(), 320u * 180u * 4u);
  EXPECT_EQ(paint_net(320, 180, 0.455f * 180, true), once);
  EXPECT_EQ(paint_net(640, 480, 0.0f, false), paint_net(640, 480, 0.0f, false));
}

TEST(NetPainting, TheHipPictureIsClearInTheMiddleAndNettedAtTheEdges) {
  const std::uint32_t w = 640, h = 480;
  const std::vector<std::uint8_t> hip = paint_net(w, h, 0.455f * h, false);
  EXPECT_EQ(at(hip, w, w / 2, h / 2), (Pixel{0, 0, 0, 0}));
  // The mask starts at 0.38 of the way to the edges, less the largest jitter of 0.12.
  EXPECT_TRUE(clear_within(hip, w, h, 0.2f * (h / 2.0f)));
  std::size_t covered = 0;
  for (std::size_t i = 3; i < hip.size(); i += 4) covered += hip[i] > 0;
  EXPECT_GT(covered, hip.size() / 4 / 10);  // a real net round the edges
  // No strands in the hip picture, whatever the radius.
  EXPECT_EQ(paint_net(w, h, 10.0f, false), hip);
}

TEST(NetPainting, TheScopedPictureKeepsTheScopeCircleClearButForItsStrands) {
  const std::uint32_t w = 640, h = 480;
  const float radius = 0.455f * h;
  const std::vector<std::uint8_t> scoped = paint_net(w, h, radius, true);
  const std::vector<std::uint8_t> hip = paint_net(w, h, radius, false);
  EXPECT_NE(scoped, hip);
  // The strands cross the clear circle: somewhere inside it is covered, the very centre is not.
  EXPECT_FALSE(clear_within(scoped, w, h, 0.93f * radius));
  EXPECT_EQ(at(scoped, w, w / 2, h / 2), (Pixel{0, 0, 0, 0}));
}

TEST(NetPainting, TinyPicturesAreAtLeastTwoPixelsEachWay) {
  EXPECT_EQ(paint_net(0, 0, 0.0f, true).size(), 2u * 2u * 4u);
  EXPECT_EQ(paint_net(640, 1, 0.0f, false).size(), 640u * 2u * 4u);
}

TEST(NetPainting, PixelBoxesClipToTheCanvas) {
  struct Row {
    glm::vec2 p0, p1;
    float margin;
    PixelBox box;
    bool empty;
  };
  const Row rows[] = {
      {{10.2f, 20.7f}, {30.5f, 5.0f}, 2.0f, {8, 33, 3, 23}, false},
      {{-50, -50}, {-40, -40}, 3.0f, {0, 0, 0, 0}, true},
      {{90, 50}, {150, 70}, 1.5f, {88, 100, 48, 72}, false},
      {{200, 200}, {300, 300}, 1.0f, {100, 100, 100, 100}, true},
  };
  for (const Row& r : rows) {
    const PixelBox box = pixel_box(100, 100, r.p0, r.p1, r.margin);
    EXPECT_EQ(box, r.box) << r.p0.x;
    EXPECT_EQ(box.empty(), r.empty);
  }
  EXPECT_TRUE(pixel_box(100, 100, {std::nanf(""), 0}, {1, 1}, 1.0f).empty());
}

TEST(NetPainting, ShapesLayOverWhatIsThere) {
  Canvas c{20, 20, std::vector<glm::vec4>(400, glm::vec4(0.0f))};
  stamp_knot(c, {10, 10}, 3.0f, 1.0f, false);
  EXPECT_FLOAT_EQ(c.pixels[10 * 20 + 10].a, 1.0f);  // full coverage in the middle
  EXPECT_EQ(c.pixels[0], glm::vec4(0.0f));           // outside its box
  Canvas shadowed{20, 20, std::vector<glm::vec4>(400, glm::vec4(0.0f))};
  stroke_cord(shadowed, {2, 10}, {18, 10}, 1.0f, 1.0f, true, 0.0f);
  const glm::vec4 shade = shadowed.pixels[11 * 20 + 10];  // shifted down and right
  EXPECT_GT(shade.a, 0.0f);
  EXPECT_EQ(glm::vec3(shade), glm::vec3(0.0f));  // black
}

}  // namespace
}  // namespace net_overlay::paint
