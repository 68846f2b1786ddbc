#include "client/icon/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace icon {

namespace {

// A scope reticle on a dark steel disc: ring, cross hairs with a gap, and an amber centre dot. Edges are
// smoothed over one pixel so the small sizes the desktop scales to stay clean.
std::array<std::uint8_t, ICON_BYTES> draw_icon() {
  std::array<std::uint8_t, ICON_BYTES> px{};
  const float c = 0.5f * ICON_SIDE;
  auto cover = [](float distance_outside) { return std::clamp(0.5f - distance_outside, 0.0f, 1.0f); };
  for (std::uint32_t y = 0; y < ICON_SIDE; ++y) {
    for (std::uint32_t x = 0; x < ICON_SIDE; ++x) {
      const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float disc = cover(r - 30.5f);
      // Steel disc, lighter toward the top left.
      float red = 0.16f + 0.10f * (-dx - dy) / 64.0f, green = red + 0.02f, blue = red + 0.05f;
      const float ring = cover(std::abs(r - 21.0f) - 1.6f);
      const float hair = std::max(cover(std::abs(dx) - 1.0f) * (std::abs(dy) > 6.0f && std::abs(dy) < 27.0f),
                                  cover(std::abs(dy) - 1.0f) * (std::abs(dx) > 6.0f && std::abs(dx) < 27.0f));
      const float white = std::max(ring, hair);
      red += (0.92f - red) * white;
      green += (0.94f - green) * white;
      blue += (0.96f - blue) * white;
      const float dot = cover(r - 3.2f);
      red += (1.0f - red) * dot;
      green += (0.62f - green) * dot;
      blue += (0.12f - blue) * dot;
      std::uint8_t* p = &px[(y * ICON_SIDE + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(red, 0.0f, 1.0f)));
      p[1] = static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(green, 0.0f, 1.0f)));
      p[2] = static_cast<std::uint8_t>(std::lround(255.0f * std::clamp(blue, 0.0f, 1.0f)));
      p[3] = static_cast<std::uint8_t>(std::lround(255.0f * disc));
    }
  }
  return px;
}

}  // namespace

const std::array<std::uint8_t, ICON_BYTES>& icon_pixels() {
  static const std::array<std::uint8_t, ICON_BYTES> pixels = draw_icon();
  return pixels;
}

void set_window_icon(ecs::OptResMut<engine::PrimaryWindow> window, ecs::Local<bool> tried) {
  if (!window || *tried) return;
  *tried = true;
  const std::vector<std::uint8_t> rgba(icon_pixels().begin(), icon_pixels().end());
  if (!platform::set_window_icon(window.bypass().window, rgba, ICON_SIDE, ICON_SIDE))
    std::fprintf(stderr, "window icon: bad RGBA data\n");
}

}  // namespace icon
