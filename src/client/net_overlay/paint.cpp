/*
 * Paints the netting picture on the CPU: a warped grid of cords, knots at their crossings, four
 * hanging weights and, for the scoped picture, three loose strands. `paint_net` derives the sizes
 * from the canvas height, builds the segments and knots from one hashed grid so that they agree,
 * and draws them through `lay`, which blends into a float canvas with colours multiplied by alpha.
 * The order of drawing is the layering, and within a group the shadows go down before the lit
 * shapes. Alpha is divided out at the end, when the canvas becomes bytes. Nothing random enters,
 * so equal arguments give an equal picture.
 */
#include "client/net_overlay/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace net_overlay::paint {

namespace {

using glm::vec2;
using glm::vec3;

// One salt per property, so a cord's offset, fade, wobble and width vary independently though they
// share one seed.
constexpr std::uint32_t SALT_OFFSET = 0x9D9AF453u;
constexpr std::uint32_t SALT_JITTER = 0xC121B31Du;
constexpr std::uint32_t SALT_PHASE = 0x2BB5EF7Bu;
constexpr std::uint32_t SALT_AMPLITUDE = 0x378D8469u;
constexpr std::uint32_t SALT_WIDTH = 0x964A2BD9u;
constexpr std::uint32_t CORD_SEED_STEP = 0x9E3779B1u;

constexpr float WARP = 1.32f;
constexpr int CORD_REACH = 9;  // k = -9 .. 9 per family
constexpr int CORD_POINTS = 57;
constexpr float NET_LIMIT = 1.1f;  // net coordinates kept within +-1.1
constexpr float GRID_STEP = 0.3f;
constexpr float MASK_START = 0.38f;
constexpr float MASK_SPAN = 0.28f;
constexpr float MASK_JITTER = 0.24f;
constexpr float SCOPE_CLEAR = 0.93f;  // of the scope radius
constexpr float CORD_DRAWN = 0.02f;   // least mean mask weight of a drawn segment
constexpr float KNOT_DRAWN = 0.12f;
constexpr float KNOT_MARGIN = 4.0f;  // px beyond the canvas a knot may sit
// The light from the upper left, and the lengths its dot products are divided by.
constexpr vec3 LIGHT{-0.45f, -0.62f, 0.64f};
constexpr float LIGHT_LENGTH = 0.9982485f;
constexpr float LIGHT_ROUND = 0.97f;
constexpr vec3 BLACK{0.0f};

const float WARP_EDGE = std::sin(WARP);

// Sizes in pixels shared by the drawing steps: `cx`, `cy` are the centre and also the half
// extents, `b0` the base half width of a cord, `F` the radius of a weight, `R` the scope radius
// and `strand_R` the same with a floor of 8.
struct Frame {
  float cx, cy, b0, F, R, strand_R;
  bool scoped;
};

struct Cord {
  std::array<vec2, CORD_POINTS> points;
  std::array<float, CORD_POINTS> weights;
  float width = 1.0f;
};

struct Knot {
  vec2 at;
  float weight;
};

// One straight piece of a cord; `arc` is the cord's length before `a`, which keeps the twist
// pattern running across pieces.
struct Segment {
  vec2 a, b;
  float half_width, opacity, arc;
};

// Maps a seed to 0..1 in 65536 steps, both ends included, from the low 16 bits of the mixed value.
float hash(std::uint32_t v, std::uint32_t salt) {
  std::uint32_t x = v ^ salt;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  x ^= x >> 15;
  return static_cast<float>(x & 0xFFFFu) / 65535.0f;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smooth(float u) { return u * u * (3.0f - 2.0f * u); }
float sq(float v) { return v * v; }

// Net coordinate 0 is the centre and +-1 the canvas edge. The sine makes meshes wide in the middle
// and tight near the edges: 0.5 lands 63% of the way out. At `NET_LIMIT` the angle is 1.452, still
// below pi/2, so the mapping does not fold back; raising either constant must keep that.
vec2 warp(const Frame& f, vec2 net) {
  return {f.cx + f.cx * std::sin(WARP * net.x) / WARP_EDGE, f.cy + f.cy * std::sin(WARP * net.y) / WARP_EDGE};
}

// 1 at the middle of each side and about 1.41 in the corners, whatever the canvas shape.
float edge_distance(const Frame& f, vec2 q) { return std::hypot((q.x - f.cx) / f.cx, (q.y - f.cy) / f.cy); }

float mask(const Frame& f, vec2 q, float jitter) {
  // Without jitter the net is absent below distance 0.38 and full from 0.66; at 0.52 the weight is
  // 0.5. Jitter reaches +-0.12, so the centre of the view stays clear for every cord.
  const float i = clamp01((edge_distance(f, q) + jitter - MASK_START) / MASK_SPAN);
  float weight = smooth(i);
  if (f.scoped) {
    const float clear = SCOPE_CLEAR * f.R;
    // A zero scope radius clears nothing but the very centre.
    const float s = clamp01((glm::distance(q, vec2(f.cx, f.cy)) - clear) / std::max(f.R - clear, 1e-6f));
    // The scoped picture also keeps the inner 93% of the scope circle free, rising to full weight
    // at its rim.
    weight *= smooth(s);
  }
  return weight;
}

// The thickening towards the edges shared by cords and knots.
float edge_gain(const Frame& f, vec2 at) { return 0.35f * std::min(edge_distance(f, at), 1.3f) + 0.85f; }

// Lays `shade(pixel centre) -> (k, colour)` over the box: each channel becomes pixel (1 - k) + k C. Only
// the pixels of each row that `row_span(y centre) -> [x0, x1)` keeps are visited.
template <class Shade, class Span>
void lay(Canvas& c, const PixelBox& box, Shade&& shade, Span&& row_span) {
  // The box is not checked against the canvas here, so it must come from `pixel_box`.
  for (std::int64_t y = box.y0; y < box.y1; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    const auto [from, to] = row_span(yc);
    // A span that misses the box gives x0 >= x1 and the row is skipped.
    const std::int64_t x0 = std::max(box.x0, static_cast<std::int64_t>(std::max(std::floor(from), -1.0f)));
    const std::int64_t x1 = std::min(box.x1, static_cast<std::int64_t>(std::min(std::ceil(to), static_cast<float>(box.x1))));
    for (std::int64_t x = x0; x < x1; ++x) {
      const auto [k, colour] = shade(vec2(static_cast<float>(x) + 0.5f, yc));
      // Written as a negation so that a NaN is skipped as well.
      if (!(k > 0.0f)) continue;
      glm::vec4& p = c.pixels[static_cast<std::size_t>(y) * c.width + static_cast<std::size_t>(x)];
      // Colours stay multiplied by alpha. On an empty pixel, white at k = 0.5 gives (0.5, 0.5,
      // 0.5, 0.5); black at 0.5 over that gives (0.25, 0.25, 0.25, 0.75).
      p = p * (1.0f - k) + k * glm::vec4(colour, 1.0f);
    }
  }
}
template <class Shade>
void lay(Canvas& c, const PixelBox& box, Shade&& shade) {
  lay(c, box, std::forward<Shade>(shade), [&](float) { return std::pair(static_cast<float>(box.x0), static_cast<float>(box.x1)); });
}

// The pixel centres of a row within `reach` of the line through `at` across `normal` (a unit vector):
// every point nearer the segment than that lies there too.
std::pair<float, float> line_span(vec2 at, vec2 normal, float reach, float y, float x0, float x1) {
  // A nearly level line would divide by almost zero, and its band fills the row anyway.
  if (std::abs(normal.x) < 0.001f) return {x0, x1};
  // Where the line crosses this row. With `at` (100, 50), normal (0.6, 0.8), reach 3 and y = 53
  // the crossing is x = 96, the half span 5, and the result 90 to 102 with the slack.
  const float base = at.x - (y - at.y) * normal.y / normal.x;
  const float half = reach / std::abs(normal.x);
  // Pixel x covers centres x + 0.5: one pixel of slack each side.
  return {std::max(base - half - 1.0f, x0), std::min(base + half + 1.0f, x1)};
}

struct Laid {
  float k;
  vec3 colour;
};

// Family 0 takes the even numbers and family 1 the odd ones; negative values wrap, and the odd
// multiplier keeps the seeds distinct.
std::uint32_t cord_seed(int p, int k) { return static_cast<std::uint32_t>(p + 2 * k) * CORD_SEED_STEP; }
float grid_value(int p, int k) {
  // Moves a cord by at most 0.0675 from its even place, so neighbours stay at least 0.165 apart
  // and never swap order.
  return GRID_STEP * static_cast<float>(k) + (hash(cord_seed(p, k), SALT_OFFSET) - 0.5f) * GRID_STEP * 0.45f;
}
float cord_jitter(std::uint32_t v) { return (hash(v, SALT_JITTER) - 0.5f) * MASK_JITTER; }

std::optional<Cord> make_cord(const Frame& f, int p, int k, float H) {
  const std::uint32_t v = cord_seed(p, k);
  const float w = grid_value(p, k);
  // Keeps both coordinates within the limit. The length left is 2.2 - |w|: w = 0 runs from -1.1 to
  // 1.1, while w = 2.4 leaves nothing, so the outermost cords are dropped below.
  const float t0 = std::max(w - NET_LIMIT, -NET_LIMIT), t1 = std::min(w + NET_LIMIT, NET_LIMIT);
  if (t1 - t0 < 0.05f) return std::nullopt;
  const float jitter = cord_jitter(v);
  const float phase = 2.0f * std::numbers::pi_v<float> * hash(v, SALT_PHASE);
  const float amplitude = (0.004f * hash(v, SALT_AMPLITUDE) + 0.003f) * H;
  Cord cord;
  cord.width = 0.35f * hash(v, SALT_WIDTH) + 0.85f;
  const auto net_point = [&](float t) { return p == 0 ? vec2(t, w - t) : vec2(t, t - w); };
  for (int i = 0; i < CORD_POINTS; ++i) {
    const float s = static_cast<float>(i) / (CORD_POINTS - 1);
    const float t = t0 + s * (t1 - t0);
    const vec2 p0 = warp(f, net_point(t)), p1 = warp(f, net_point(t + 0.01f));
    const vec2 d = p1 - p0;
    // The floor guards the division should two samples coincide.
    const vec2 normal = vec2(-d.y, d.x) / std::max(glm::length(d), 0.000001f);
    // The first sine is zero at both ends, so the sideways wobble fades out there.
    const vec2 point = p0 + normal * (std::sin(std::numbers::pi_v<float> * s) * std::sin(9.0f * s + phase) * amplitude);
    cord.points[i] = point;
    cord.weights[i] = mask(f, point, jitter);
  }
  return cord;
}

std::vector<Segment> cord_segments(const Frame& f, float H) {
  std::vector<Segment> out;
  for (int p = 0; p < 2; ++p)
    for (int k = -CORD_REACH; k <= CORD_REACH; ++k) {
      const std::optional<Cord> cord = make_cord(f, p, k, H);
      if (!cord) continue;
      float arc = 0.0f;
      for (int i = 1; i < CORD_POINTS; ++i) {
        const vec2 a = cord->points[i - 1], b = cord->points[i];
        const float m = 0.5f * (cord->weights[i - 1] + cord->weights[i]);
        if (m > CORD_DRAWN) {
          const float x = (0.55f * m + 0.45f) * cord->width * f.b0 * edge_gain(f, a);
          out.push_back(Segment{a, b, x, std::min(m, 1.0f), arc});
        }
        // Advanced for undrawn pieces too, or the twist would jump where the cord comes back into
        // view.
        arc += glm::distance(a, b);
      }
    }
  return out;
}

std::vector<Knot> knots(const Frame& f, float W, float H) {
  std::vector<Knot> out;
  for (int k1 = -CORD_REACH; k1 <= CORD_REACH; ++k1)
    for (int k2 = -CORD_REACH; k2 <= CORD_REACH; ++k2) {
      const float w1 = grid_value(0, k1), w2 = grid_value(1, k2);
      // Solves x + y = w1 and x - y = w2, the lines of the two families in `make_cord`. The cords'
      // wobble is left out, so a knot may sit slightly off the drawn crossing.
      const vec2 net(0.5f * (w1 + w2), 0.5f * (w1 - w2));
      if (std::abs(net.x) > NET_LIMIT || std::abs(net.y) > NET_LIMIT) continue;
      const vec2 at = warp(f, net);
      if (at.x < -KNOT_MARGIN || at.x > W + KNOT_MARGIN || at.y < -KNOT_MARGIN || at.y > H + KNOT_MARGIN) continue;
      // The mean of both cords' shifts, so that a knot fades roughly where its cords do.
      const float jitter = 0.5f * (cord_jitter(cord_seed(0, k1)) + cord_jitter(cord_seed(1, k2)));
      const float weight = mask(f, at, jitter);
      if (weight > KNOT_DRAWN) out.push_back(Knot{at, weight});
    }
  return out;
}

float knot_radius(const Frame& f, const Knot& k) { return (0.45f * k.weight + 0.55f) * 1.9f * f.b0 * edge_gain(f, k.at); }

void hang_weight(Canvas& c, const Frame& f, vec2 knot) {
  const float F = f.F;
  const vec2 g(knot.x, knot.y + 2.3f * F);
  // The cord goes first, so the ball and its shadow cover its lower end.
  for (const bool shadow : {true, false}) stroke_cord(c, knot, g, 0.2f * F, 1.0f, shadow, 0.0f);
  const vec2 shade_centre = g + vec2(0.5f * F, 0.75f * F);
  lay(c, pixel_box(c.width, c.height, g, g, 3.0f * F), [&](vec2 pc) {
    return Laid{0.45f * sq(clamp01(1.0f - glm::distance(pc, shade_centre) / (1.9f * F))), BLACK};
  });
  lay(c, pixel_box(c.width, c.height, g, g, F + 2.0f), [&](vec2 pc) {
    const vec2 u = (pc - g) / F;
    const float rho = glm::length(u);
    const float cv = clamp01(F + 0.5f - rho * F);
    // Height of a unit sphere above the picture; the cap keeps the root real in the half pixel of
    // soft edge outside it.
    const float z = std::sqrt(1.0f - std::min(rho * rho, 1.0f));
    const float e = std::max((LIGHT.z * z + LIGHT.x * u.x + LIGHT.y * u.y) / LIGHT_ROUND, 0.0f);
    // Directional light plus a share from above: y grows downwards, so the top gets 0.75 and the
    // bottom none.
    const float q = 0.4f * e + 0.75f * (0.5f - 0.5f * u.y);
    const float rim = -0.5f * smooth(clamp01((rho - 0.82f) / 0.18f));
    // The highlight starts at e of about 0.933 and is full from about 0.954, which keeps it a
    // small spot.
    const float glint = smooth(clamp01((1.6f * std::pow(e, 10.0f) - 0.8f) / 0.2f));
    const vec3 colour(std::min(0.95f * glint + (1.0f + rim) * (0.52f * q + 0.1f), 1.0f),
                      std::min(0.9f * glint + (1.0f + rim) * (0.335f * q + 0.065f), 1.0f),
                      std::min(0.82f * glint + (1.0f + rim) * (0.205f * q + 0.045f), 1.0f));
    return Laid{cv, colour};
  });
}

void hang_weights(Canvas& c, const Frame& f, const std::vector<Knot>& drawn) {
  // The search below starts from the first knot, so there must be one.
  if (drawn.empty()) return;
  for (const vec2 corner : {vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1)}) {
    const vec2 target(f.cx * (1.0f + 0.8f * corner.x), f.cy * (1.0f + 0.76f * corner.y));
    // On a tie the earlier knot stays. Corners may pick the same knot when few are drawn. On a
    // 1600x900 canvas the upper left target is (160, 108).
    const Knot* nearest = &drawn.front();
    for (const Knot& k : drawn)
      if (glm::distance(k.at, target) < glm::distance(nearest->at, target)) nearest = &k;
    hang_weight(c, f, nearest->at);
  }
}

struct Strand {
  vec2 p0, p1, p2;
  float phase, width;
  bool knot;
};

// Quadratic curves that start outside the scope circle: the first crosses to the far side, the
// other two end in a knot within it. The caller lays the shadows of all three before the lit
// passes, so no strand's shadow falls on a lit one.
void lay_strands(Canvas& c, const Frame& f, bool shadow) {
  const float R = f.strand_R, cx = f.cx, cy = f.cy;
  const std::array<Strand, 3> strands{{
      {{cx - 1.08f * R, cy - 0.30f * R}, {cx + 0.02f * R, cy - 0.74f * R}, {cx + 1.08f * R, cy + 0.46f * R}, 0.0f, 1.7f, false},
      {{cx + 0.56f * R, cy + 1.08f * R}, {cx + 0.52f * R, cy + 0.58f * R}, {cx + 0.34f * R, cy + 0.10f * R}, 2.0f, 1.45f, true},
      {{cx - 1.08f * R, cy + 0.52f * R}, {cx - 0.74f * R, cy + 0.34f * R}, {cx - 0.46f * R, cy + 0.44f * R}, 4.0f, 1.25f, true},
  }};
  constexpr int STRAND_SEGMENTS = 48;
  for (const Strand& s : strands) {
    const auto at = [&](float t) { return sq(1.0f - t) * s.p0 + 2.0f * (1.0f - t) * t * s.p1 + sq(t) * s.p2; };
    float arc = 0.0f;
    for (int i = 1; i <= STRAND_SEGMENTS; ++i) {
      const vec2 a = at(static_cast<float>(i - 1) / STRAND_SEGMENTS), b = at(static_cast<float>(i) / STRAND_SEGMENTS);
      const float x = (1.0f + 0.12f * std::sin(0.7f * static_cast<float>(i) + s.phase)) * s.width * f.b0;
      stroke_cord(c, a, b, x, 1.0f, shadow, arc);
      arc += glm::distance(a, b);
    }
    if (s.knot) stamp_knot(c, s.p2, 1.9f * s.width * f.b0, 1.0f, shadow);
  }
}

// Rounds to nearest and expects 0..1; callers clamp first.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); }

}  // namespace

PixelBox pixel_box(std::uint32_t width, std::uint32_t height, vec2 p0, vec2 p1, float margin) {
  const float lo_x = std::floor(std::min(p0.x, p1.x) - margin), hi_x = std::ceil(std::max(p0.x, p1.x) + margin);
  const float lo_y = std::floor(std::min(p0.y, p1.y) - margin), hi_y = std::ceil(std::max(p0.y, p1.y) + margin);
  // Leaves before the casts below, since NaN and infinity have no integer value.
  if (!std::isfinite(lo_x) || !std::isfinite(hi_x) || !std::isfinite(lo_y) || !std::isfinite(hi_y)) return {};
  const auto clip = [](float lo, float hi, std::uint32_t size) {
    const float limit = static_cast<float>(size);
    // Clamped as floats before the cast, so far-off points end at the canvas edge: on a width of
    // 100, x = 98.5 with margin 4 gives 94 to 100.
    return std::pair<std::int64_t, std::int64_t>(static_cast<std::int64_t>(std::clamp(lo, 0.0f, limit)),
                                                 static_cast<std::int64_t>(std::clamp(hi, 0.0f, limit)));
  };
  const auto [x0, x1] = clip(lo_x, hi_x, width);
  const auto [y0, y1] = clip(lo_y, hi_y, height);
  return PixelBox{x0, x1, y0, y1};
}

// `x` is the half width in pixels and must be above zero, as the shading divides by it.
void stroke_cord(Canvas& c, vec2 a, vec2 b, float x, float opacity, bool shadow, float arc_start) {
  const vec2 ab = b - a;
  const float length = glm::length(ab);
  // A zero-length piece gets zero vectors here and is drawn as a round dot at `a`.
  const vec2 u = ab / std::max(length, 0.000001f);
  const vec2 n(-u.y, u.x);
  const float inverse_length2 = 1.0f / std::max(glm::dot(ab, ab), 0.000001f);
  const auto along = [&](vec2 sample) { return clamp01(glm::dot(sample - a, ab) * inverse_length2); };
  // Most pixels of a box lie beyond the shape's reach: the squared distance rules them out first.
  const auto distance2 = [&](vec2 sample, float tau) {
    const vec2 off = sample - (a + tau * ab);
    return glm::dot(off, off);
  };
  if (shadow) {
    // The shadow lies down and to the right, away from the light, and is three half widths broad;
    // halfway out its strength is a quarter of 0.42.
    const vec2 offset(0.9f * x, 1.4f * x);
    const float reach = 3.0f * x;
    lay(c, pixel_box(c.width, c.height, a + offset, b + offset, 3.4f * x), [&](vec2 pc) {
      const vec2 sample = pc - offset;
      const float d2 = distance2(sample, along(sample));
      if (!(d2 < reach * reach)) return Laid{0.0f, BLACK};
      return Laid{0.42f * sq(clamp01(1.0f - std::sqrt(d2) / reach)) * opacity, BLACK};
    }, [&](float y) { return line_span(a + offset, n, reach, y, -1.0f, static_cast<float>(c.width) + 1.0f); });
    return;
  }
  const float reach = 0.5f + x;
  lay(c, pixel_box(c.width, c.height, a, b, 1.5f + x), [&](vec2 pc) {
    const float tau = along(pc);
    const float d2 = distance2(pc, tau);
    if (!(d2 < reach * reach)) return Laid{0.0f, BLACK};
    // Coverage falls from 1 to 0 over one pixel centred on the cord's edge.
    const float cv = clamp01(reach - std::sqrt(d2));
    // Position across the cord, -1 to 1; the next lines shade it as a round cylinder.
    const float j = std::clamp(glm::dot(pc - a, n) / x, -1.0f, 1.0f);
    const float up = std::sqrt(1.0f - j * j);
    const float s = std::max((LIGHT.z * up + LIGHT.x * n.x * j + LIGHT.y * n.y * j) / LIGHT_LENGTH, 0.0f);
    const float lit = std::pow(s, 1.25f);
    // Slanted stripes that read as twisted fibre and repeat about every 10 px along the cord.
    const float stripe = 0.14f * std::sin(2.6f * j + 0.62f * (tau * length + arc_start));
    const vec3 colour = (0.86f + stripe) * vec3(0.085f + 0.335f * lit, 0.092f + 0.358f * lit, 0.052f + 0.228f * lit);
    return Laid{cv * opacity, colour};
  }, [&](float y) { return line_span(a, n, reach, y, -1.0f, static_cast<float>(c.width) + 1.0f); });
}

void stamp_knot(Canvas& c, vec2 centre, float r, float opacity, bool shadow) {
  if (shadow) {
    const vec2 at = centre + vec2(0.5f * r, 0.8f * r);
    lay(c, pixel_box(c.width, c.height, at, at, 2.6f * r), [&](vec2 pc) {
      return Laid{0.4f * sq(clamp01(1.0f - glm::distance(pc, at) / (2.2f * r))) * opacity, BLACK};
    });
    return;
  }
  lay(c, pixel_box(c.width, c.height, centre, centre, 1.5f + r), [&](vec2 pc) {
    const vec2 d = pc - centre;
    const float distance = glm::length(d);
    const float cv = clamp01(0.5f + r - distance);
    // Capped at 1 so the root below stays real in the soft rim beyond `r`.
    const float q = std::min(distance / r, 1.0f);
    const float s = std::pow(std::max((LIGHT.z * std::sqrt(1.0f - q * q) + LIGHT.x * d.x / r + LIGHT.y * d.y / r) / LIGHT_ROUND, 0.0f), 1.4f);
    return Laid{cv * opacity, vec3(0.075f + 0.385f * s, 0.082f + 0.408f * s, 0.046f + 0.254f * s)};
  });
}

std::vector<std::uint8_t> paint_net(std::uint32_t w, std::uint32_t h, float scope_radius, bool scoped) {
  Canvas c;
  c.width = std::max<std::uint32_t>(w, 2);
  c.height = std::max<std::uint32_t>(h, 2);
  c.pixels.assign(static_cast<std::size_t>(c.width) * c.height, glm::vec4(0.0f));
  const float W = static_cast<float>(c.width), H = static_cast<float>(c.height);
  // At a height of 900 the cord base is 3.06 px and a weight's radius 23.4 px; below about 353 px
  // the floor of 1.2 keeps cords visible.
  const Frame f{W / 2.0f, H / 2.0f, std::max(0.0034f * H, 1.2f), 0.026f * H, scope_radius, std::max(scope_radius, 8.0f), scoped};

  const std::vector<Segment> segments = cord_segments(f, H);
  // Two full passes: mixing them would let a later piece's shadow darken its lit neighbour.
  for (const bool shadow : {true, false})
    for (const Segment& s : segments) stroke_cord(c, s.a, s.b, s.half_width, s.opacity, shadow, s.arc);
  const std::vector<Knot> drawn = knots(f, W, H);
  for (const bool shadow : {true, false})
    for (const Knot& k : drawn) stamp_knot(c, k.at, knot_radius(f, k), std::min(k.weight, 1.0f), shadow);
  hang_weights(c, f, drawn);
  if (scoped)
    for (const bool shadow : {true, false}) lay_strands(c, f, shadow);

  std::vector<std::uint8_t> out(c.pixels.size() * 4, 0);
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    const glm::vec4 p = c.pixels[i];
    // Near-empty pixels stay zero, which also avoids dividing by almost nothing.
    if (p.a <= 0.0001f) continue;
    // Divides alpha out again: (0.25, 0.25, 0.25, 0.75) is stored as 85, 85, 85, 191.
    for (int ch = 0; ch < 3; ++ch) out[i * 4 + ch] = to_byte(clamp01(p[ch] / p.a));
    out[i * 4 + 3] = to_byte(std::min(p.a, 1.0f));
  }
  return out;
}

}  // namespace net_overlay::paint
