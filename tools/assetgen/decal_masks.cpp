// The 200 decal pictures, decal_mask_<id>.png (id in three digits): 512 x 512 8-bit greyscale
// coverage masks, one emblem each. The emblem follows the decal's slug where a word of it names a
// shape (stars, rings, chevrons, crosses, triangles, hearts, skulls, bolts, spades, diamonds, tallies,
// drips below a dripping one); the rest are badges drawn from the id. Edges are anti-aliased from
// signed distances.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "base/decals/catalogue.h"
#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

// Pixels per side; mask_png divides the emblem's width of 2 by it, so one pixel is 2 / 512 =
// 0.00390625 emblem units.
constexpr int SIDE = 512;
constexpr double PI = std::numbers::pi;

// A shape as a signed distance in emblem space ([-1, 1] across, y up): negative inside.
using Shape = std::function<double(double, double)>;

Shape circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}
// w is half the band's width: ring(0.78, 0.1) covers radii 0.68 to 0.88.
Shape ring(double r, double w) {
  return [=](double x, double y) { return std::abs(std::hypot(x, y) - r) - w; };
}
// hx and hy are half extents and a positive turn is counter-clockwise, in radians. The point is
// moved into the box's own axes, where the sum's first term gives the distance outside and the
// second the negative depth inside: the middle of a 0.85 by 0.13 box gives -0.13.
Shape box(double cx, double cy, double hx, double hy, double turn = 0.0) {
  const double c = std::cos(turn), s = std::sin(turn);
  return [=](double x, double y) {
    const double u = c * (x - cx) + s * (y - cy), v = -s * (x - cx) + c * (y - cy);
    const double dx = std::abs(u) - hx, dy = std::abs(v) - hy;
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0)) + std::min(std::max(dx, dy), 0.0);
  };
}
// A convex polygon (counter-clockwise points).
Shape polygon(std::vector<std::array<double, 2>> p) {
  // The points are captured by value because the returned function outlives this call.
  return [p](double x, double y) {
    double d = -1e9;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const auto& a = p[i];
      const auto& b = p[(i + 1) % p.size()];
      const double ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
      // The cross product is positive to the left of an edge, which is inside for
      // counter-clockwise points, hence the -1. The largest edge distance wins, so a point is
      // inside only when it is inside every edge; clockwise points would reverse the sign.
      // Repeated neighbouring points would divide by zero.
      d = std::max(d, (ex * (y - a[1]) - ey * (x - a[0])) / len * -1.0);
    }
    return d;
  };
}
Shape regular(int n, double r, double turn) {
  std::vector<std::array<double, 2>> p;
  for (int i = 0; i < n; ++i) {
    const double a = turn + 2 * PI * i / n;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return polygon(p);
}
// A star of n points: the union of its n point triangles and its inner polygon.
Shape star(int n, double outer, double inner) {
  // Corners sit at the notches, halfway between the tips. Where two shapes merely touch, both
  // distances are 0 and their union would get half coverage, a grey line; the 1.04 pushes the
  // polygon under the triangles to prevent that.
  std::vector<Shape> parts{regular(n, inner * 1.04, PI / 2 + PI / n)};  // overlapping its points: no seam
  for (int i = 0; i < n; ++i) {
    const double a = PI / 2 + 2 * PI * i / n, l = a - PI / n, r = a + PI / n;
    parts.push_back(polygon({{inner * std::cos(r), inner * std::sin(r)}, {inner * std::cos(l), inner * std::sin(l)}, {outer * std::cos(a), outer * std::sin(a)}}));
  }
  return [parts](double x, double y) {
    double d = 1e9;
    for (const Shape& s : parts) d = std::min(d, s(x, y));
    return d;
  };
}
// Union by the smallest distance; with no parts the result stays 1e9, which draws nothing.
Shape join(std::vector<Shape> parts) {
  return [parts](double x, double y) {
    double d = 1e9;
    for (const Shape& s : parts) d = std::min(d, s(x, y));
    return d;
  };
}
// Keeps what is in a and not in b: negating b swaps its inside and outside, and the larger
// distance demands both conditions.
Shape cut(Shape a, Shape b) {
  return [a, b](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}
// s scales the whole figure about (0, cy). With s = 1 and cy = 0.1 the lobes are centred at y =
// 0.3 and the tip is at y = -0.7.
Shape heart(double s, double cy) {
  return join({circle(-0.36 * s, cy + 0.2 * s, 0.4 * s), circle(0.36 * s, cy + 0.2 * s, 0.4 * s),
               polygon({{-0.74 * s, cy + 0.12 * s}, {0.0, cy - 0.8 * s}, {0.74 * s, cy + 0.12 * s}, {0.0, cy + 0.3 * s}})});
}
Shape skull() {
  const Shape head = join({circle(0.0, 0.15, 0.62), box(0.0, -0.45, 0.34, 0.2)});
  return cut(cut(cut(head, circle(-0.25, 0.1, 0.17)), circle(0.25, 0.1, 0.17)), polygon({{-0.07, -0.2}, {0.07, -0.2}, {0.0, -0.06}}));
}
Shape chevrons(int count) {
  std::vector<Shape> parts;
  for (int i = 0; i < count; ++i) {
    // Three chevrons step down by 0.45, putting the arm centres at y = 0.25, -0.2 and -0.65. The
    // opposite turns make the arms meet in a peak at x = 0.
    const double y = 0.45 - 0.45 * i;
    parts.push_back(box(-0.38, y - 0.2, 0.46, 0.1, 0.55));
    parts.push_back(box(0.38, y - 0.2, 0.46, 0.1, -0.55));
  }
  return join(parts);
}
Shape bolt() {
  return join({polygon({{0.1, 0.9}, {-0.45, -0.05}, {0.05, -0.05}}), polygon({{0.45, 0.05}, {-0.05, 0.05}, {-0.1, -0.9}})});
}
Shape tally(int bars) {
  std::vector<Shape> parts;
  // Spreads the bars evenly from x = -0.6 to 0.6: four stand at -0.6, -0.2, 0.2 and 0.6. The max
  // avoids dividing by zero for a single bar.
  for (int i = 0; i < bars; ++i) parts.push_back(box(-0.6 + 1.2 * i / std::max(1, bars - 1), 0.0, 0.06, 0.62));
  parts.push_back(box(0.0, 0.0, 0.85, 0.06, 0.5));
  return join(parts);
}
// Drips below a shape: rounded runs down from its lower edge.
Shape dripping(Shape s, std::uint64_t seed) {
  Random random(seed);
  std::vector<Shape> parts{s};
  for (int i = 0; i < 5; ++i) {
    // Runs start at the fixed height y = -0.45, whatever the shape, so it must reach that low for
    // them to hang from it. The longest ends at -0.45 - 0.45 - 0.07 = -0.97, still within the
    // picture.
    const double x = -0.5 + 0.25 * i + random.range(-0.05, 0.05), len = random.range(0.2, 0.45);
    parts.push_back(box(x, -0.45 - len / 2, 0.045, len / 2));
    parts.push_back(circle(x, -0.45 - len, 0.07));
  }
  return join(parts);
}
// A badge from the id: a ring or plate of three to eight sides around a smaller inner figure.
Shape badge(std::uint64_t id) {
  // The id seeds the generator, and each draw depends on those before it, so adding or moving a
  // draw changes the badges of existing ids.
  Random random(0xDECA1000 + id);
  const int sides = 3 + random.below(6);
  // Eight sides means a round ring, not an octagon; the other counts give a hollow plate, cut out
  // from radius 0.72.
  const Shape outer = sides == 8 ? ring(0.78, 0.1) : cut(regular(sides, 0.9, PI / 2), regular(sides, 0.72, PI / 2));
  const int inner_kind = random.below(3);
  const Shape inner = inner_kind == 0 ? star(4 + random.below(3), 0.5, 0.22)
                      : inner_kind == 1 ? regular(3 + random.below(4), 0.42, random.range(0.0, PI))
                                        : circle(0.0, 0.0, 0.3);
  return join({outer, inner});
}

// Matches anywhere in the slug, not just whole words: "ring" is also found in "spring".
bool has(std::string_view slug, std::string_view word) { return slug.find(word) != std::string_view::npos; }

Shape emblem(std::size_t id, std::string_view slug) {
  // Starts as an empty function, which would throw when called, so the chain must end in an else
  // that assigns it. The first match wins: a slug with both "skull" and "cross" draws a skull.
  Shape s;
  if (has(slug, "skull")) s = skull();
  else if (has(slug, "heart")) s = heart(1.0, 0.1);
  else if (has(slug, "spade")) {
    // Negating y mirrors about y = 0, so the offset flips too: the tip moves from 0.1 - 0.72 =
    // -0.62 up to 0.62.
    const Shape up = heart(0.9, 0.1);  // a spade is a heart upside down on a stem
    s = join({[up](double x, double y) { return up(x, -y); }, polygon({{0.0, -0.35}, {0.22, -0.85}, {-0.22, -0.85}})});
  }
  else if (has(slug, "diamond") || has(slug, "dice")) s = cut(regular(4, 0.9, PI / 2), regular(4, 0.45, PI / 2));
  else if (has(slug, "star") || has(slug, "medal")) s = star(5, 0.9, 0.38);
  else if (has(slug, "ring") || has(slug, "target") || has(slug, "radar") || has(slug, "compass") || has(slug, "lock-on"))
    s = join({ring(0.75, 0.08), ring(0.45, 0.07), circle(0.0, 0.0, 0.14)});
  else if (has(slug, "chevron") || has(slug, "rank")) s = chevrons(3);
  else if (has(slug, "cross") || has(slug, "kill-x") || has(slug, "hit-marker")) s = join({box(0, 0, 0.85, 0.13, PI / 4), box(0, 0, 0.85, 0.13, -PI / 4)});
  else if (has(slug, "tri") || has(slug, "hazard") || has(slug, "radiation") || has(slug, "flammable"))
    s = join({cut(regular(3, 0.95, PI / 2), regular(3, 0.62, PI / 2)), box(0.0, 0.05, 0.06, 0.2), circle(0.0, -0.28, 0.07)});
  else if (has(slug, "bolt") || has(slug, "volt") || has(slug, "thunder")) s = bolt();
  else if (has(slug, "tally")) s = tally(slug == "tally-five" ? 4 : slug == "tally-ten" ? 6 : 8);
  else s = badge(id);
  // Undoes chance matches of "tri" inside another word: "stripes" has it at index 1 and gets a
  // badge, while a slug beginning with "tri" keeps its shape. This replaces whatever the chain
  // chose, even from an earlier test.
  if (slug.rfind("tri", 0) != 0 && has(slug, "tri") && !has(slug, "warn") && !has(slug, "volt")) s = badge(id);
  // Comes last so that the drips are added to the final choice of shape.
  if (slug.rfind("drip-", 0) == 0) s = dripping(s, id);
  return s;
}

// A greyscale PNG (colour type 0), unfiltered rows.
Bytes png_grey8(int width, int height, const std::vector<std::uint8_t>& grey) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    // PNG requires a filter type byte before each row; 0 means unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), grey.begin() + static_cast<std::ptrdiff_t>(y) * width, grey.begin() + static_cast<std::ptrdiff_t>(y + 1) * width);
  }
  // size goes in as the buffer's capacity and comes back as the compressed length, to which packed
  // is then trimmed.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const Bytes& data) {
    // Holds the place of the length, which is written over it below in PNG's big-endian order.
    put_u32(out, 0);
    const std::size_t at = out.size() - 4;
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    out[at] = static_cast<std::uint8_t>(n >> 24), out[at + 1] = static_cast<std::uint8_t>(n >> 16);
    out[at + 2] = static_cast<std::uint8_t>(n >> 8), out[at + 3] = static_cast<std::uint8_t>(n);
    const std::size_t body = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and data but not the length, so body is taken after the length
    // field.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + body, static_cast<uInt>(out.size() - body)));
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(crc >> s));
  };
  Bytes header;
  for (const int v : {width, height})
    for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<std::uint8_t>(v >> s));
  header.insert(header.end(), {8, 0, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

Bytes mask_png(std::size_t id) {
  const Shape shape = emblem(id, decals::DECALS[id].slug);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(SIDE * SIDE));
  const double pixel = 2.0 / SIDE;
  for (int r = 0; r < SIDE; ++r) {
    for (int c = 0; c < SIDE; ++c) {
      // Samples pixel centres; row 0 is the top, at y = 0.998, because y points up.
      const double x = -1.0 + (c + 0.5) * pixel, y = 1.0 - (r + 0.5) * pixel;
      // Dividing by pixel turns the distance into pixels: an edge through the centre gives 0.5,
      // stored as 128, and half a pixel inside gives full coverage. Shapes must therefore return
      // true distances near their edges, or the edges blur or sharpen.
      const double coverage = std::clamp(0.5 - shape(x, y) / pixel, 0.0, 1.0);
      grey[static_cast<std::size_t>(r * SIDE + c)] = static_cast<std::uint8_t>(std::lround(coverage * 255.0));
    }
  }
  return png_grey8(SIDE, SIDE, grey);
}

}  // namespace

// The index in DECALS names the file and seeds badges and drips, so moving a catalogue entry
// renames its mask and can change its picture.
void make_decal_masks(const std::filesystem::path& out) {
  for (std::size_t id = 0; id < decals::DECAL_COUNT; ++id) {
    char name[32];
    std::snprintf(name, sizeof name, "decal_mask_%03zu.png", id);
    write_file(out / name, mask_png(id));
  }
}

}  // namespace assetgen
