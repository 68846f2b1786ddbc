#pragma once

// The picture over a netted player's view, painted on the CPU: close netting whose cords and knots are
// thick at the screen edges and fade out towards the centre, four hanging weights, and in the scoped
// picture a clear circle crossed by three loose strands. Each shape is laid twice, a soft dark shadow
// shifted down and right and then its body lit from the upper left, into a premultiplied float canvas.
// A pure function of its inputs: the same inputs give the same bytes.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace net_overlay::paint {

struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<glm::vec4> pixels;  // premultiplied rgba, rows from the top
};

// Pixel rectangle [x0, x1) x [y0, y1).
struct PixelBox {
  std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool operator==(const PixelBox&) const = default;
};

// The pixels round the segment p0..p1 grown by `margin`, clipped to the canvas.
PixelBox pixel_box(std::uint32_t width, std::uint32_t height, glm::vec2 p0, glm::vec2 p1, float margin);

// One straight cord segment from a to b (or its shadow); `arc_start` is the cord's length before a.
void stroke_cord(Canvas& canvas, glm::vec2 a, glm::vec2 b, float half_width, float opacity, bool shadow, float arc_start);
// One knot disc (or its shadow).
void stamp_knot(Canvas& canvas, glm::vec2 centre, float radius, float opacity, bool shadow);

// The whole picture: max(w, 2) x max(h, 2) pixels of straight-alpha rgba bytes, rows from the top.
std::vector<std::uint8_t> paint_net(std::uint32_t w, std::uint32_t h, float scope_radius, bool scoped);

}  // namespace net_overlay::paint
