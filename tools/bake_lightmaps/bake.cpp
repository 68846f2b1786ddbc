/*
 * Bakes indirect light for a map into one square atlas of radiance and encodes it as a KTX2 image.
 * The gather functions turn world entities into surfaces and lights. bake() then builds a triangle
 * hierarchy from all surfaces, lays each charted triangle flat in the atlas, records where its
 * corners landed, and lets worker threads trace rays for the covered texels. The hierarchy, charts
 * and density must be final before the threads start, since they read them without locks.
 * write_ktx2 takes the finished texels and packs each into a 32-bit shared-exponent word before
 * compressing.
 */
#include "bake.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "base/fatal/fatal.h"
#include "client/lightmaps/bake_key.h"
#include "client/maps/scene.h"
#include "engine/engine/engine.h"
#include "engine/render/color.h"

namespace bake {
namespace {

constexpr float RAY_START = 1e-3f;  // metres off the surface, against self-hits
// Share of the atlas the first density guess expects to fill; the rest allows for gutters and the
// gaps that shelves leave.
constexpr float FILL_OCCUPANCY = 0.55f;
// Each failed packing cuts texels per metre by 15 per cent, which cuts a chart's area to about 72
// per cent (0.85 squared).
constexpr float DENSITY_STEP = 0.85f;
constexpr float PI = std::numbers::pi_v<float>;
constexpr float SPOT_MIN_CONE = 1e-4f;
constexpr float CAMERA_EXPOSURE_SCALE = 1.2f;  // a camera scales light by 1 / (1.2 x 2^ev100), as in the renderer  // the least gap between the cosines of a cone's edges, as in the renderer

// A triangle ready for intersection: the edges run from corner a, so the other two corners are a +
// e1 and a + e2. `surface` indexes the surface list given to bake().
struct Tri {
  glm::vec3 a, e1, e2;  // corner and edges
  std::uint32_t surface;
};

// `t` counts in lengths of the ray direction, so it is metres only for a unit direction. `tri`
// indexes the hierarchy's triangles in their order after build().
struct Hit {
  float t = 0.0f;
  std::uint32_t tri = 0;
};

// ---- a bounding-volume hierarchy over every triangle of the scene

struct Node {
  glm::vec3 lo, hi;
  std::uint32_t first = 0, count = 0;  // count 0: inner node, children first and first + 1
};

struct Bvh {
  std::vector<Tri> tris;
  std::vector<Node> nodes;

  // Call once, after the last triangle is added: split() reorders `tris`, so indices taken earlier
  // no longer hold. With no triangles there is no root, and trace() then reports a miss for every
  // ray. A binary tree with at most n leaves has fewer than 2n nodes, so the reservation covers
  // them all.
  void build() {
    if (tris.empty()) return;
    nodes.reserve(2 * tris.size());
    nodes.push_back(Node{});
    split(0, 0, static_cast<std::uint32_t>(tris.size()));
  }

  static glm::vec3 centre(const Tri& t) { return t.a + (t.e1 + t.e2) / 3.0f; }

  // Fits the node's box to its triangles, then halves them at the median centre along the axis
  // where the centres spread widest. With 9 triangles the halves are 4, a leaf, and 5, which
  // splits again into 2 and 3.
  void split(std::uint32_t node, std::uint32_t first, std::uint32_t count) {
    glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
    for (std::uint32_t i = first; i < first + count; ++i) {
      const Tri& t = tris[i];
      for (const glm::vec3 p : {t.a, t.a + t.e1, t.a + t.e2}) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      // The centres get bounds of their own because the split compares centres; one long triangle
      // can stretch the box without giving the median anything to separate.
      clo = glm::min(clo, centre(t));
      chi = glm::max(chi, centre(t));
    }
    nodes[node].lo = lo;
    nodes[node].hi = hi;
    const glm::vec3 extent = chi - clo;
    const int axis = extent.x > extent.y ? (extent.x > extent.z ? 0 : 2) : (extent.y > extent.z ? 1 : 2);
    // Zero extent means all centres coincide, so no axis can tell the triangles apart; they stay
    // together in one leaf even when there are more than four.
    if (count <= 4 || extent[axis] <= 0.0f) {
      nodes[node].first = first;
      nodes[node].count = count;
      return;
    }
    const std::uint32_t half = count / 2;
    // Only the partition around the median is needed, not a full sort, so this takes linear time
    // on average.
    std::nth_element(tris.begin() + first, tris.begin() + first + half, tris.begin() + first + count,
                     [axis](const Tri& x, const Tri& y) { return centre(x)[axis] < centre(y)[axis]; });
    // Both children are appended before either recursion adds nodes, which keeps them adjacent.
    // The parent can then store the left index alone, and trace() finds the right child at first +
    // 1.
    const auto left = static_cast<std::uint32_t>(nodes.size());
    nodes[node].first = left;
    nodes.push_back(Node{});
    nodes.push_back(Node{});
    split(left, first, half);
    split(left + 1, first + half, count - half);
  }

  // Slab test: the ray is inside the box where its three axis intervals overlap. Clamping the
  // entry to 0 accepts an origin inside the box, and clamping the exit to t_max rejects boxes that
  // start beyond the current limit.
  static bool box_hit(const Node& n, glm::vec3 origin, glm::vec3 inv, float t_max) {
    const glm::vec3 t0 = (n.lo - origin) * inv, t1 = (n.hi - origin) * inv;
    const glm::vec3 near = glm::min(t0, t1), far = glm::max(t0, t1);
    const float enter = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
    const float leave = std::min(std::min(far.x, far.y), std::min(far.z, t_max));
    return enter <= leave;
  }

  // The nearest hit before t_max (any hit when `any`).
  std::optional<Hit> trace(glm::vec3 origin, glm::vec3 dir, float t_max, bool any) const {
    if (nodes.empty()) return std::nullopt;
    const glm::vec3 inv = 1.0f / dir;
    std::optional<Hit> best;
    // An inner node takes one entry off and puts two on, so the stack grows by at most one per
    // level. Halving a 32-bit count gives about 30 levels, well under 64.
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& n = nodes[stack[--top]];
      // The nearest hit so far replaces t_max, so boxes pushed before it was found can still be
      // skipped here.
      if (!box_hit(n, origin, inv, best ? best->t : t_max)) continue;
      if (n.count == 0) {
        stack[top++] = n.first;
        stack[top++] = n.first + 1;
        continue;
      }
      for (std::uint32_t i = n.first; i < n.first + n.count; ++i) {
        const Tri& t = tris[i];
        // Möller-Trumbore intersection: u and v are the hit's weights along e1 and e2, and d is
        // its distance. Only the size of the determinant is tested, not its sign, so both faces of
        // a triangle stop a ray.
        const glm::vec3 p = glm::cross(dir, t.e2);
        const float det = glm::dot(t.e1, p);
        // A determinant near zero means the ray runs parallel to the triangle or the triangle has
        // no area; dividing by it would give meaningless weights.
        if (std::abs(det) < 1e-12f) continue;
        const float inv_det = 1.0f / det;
        const glm::vec3 s = origin - t.a;
        const float u = glm::dot(s, p) * inv_det;
        if (u < 0.0f || u > 1.0f) continue;
        const glm::vec3 q = glm::cross(s, t.e1);
        const float v = glm::dot(dir, q) * inv_det;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float d = glm::dot(t.e2, q) * inv_det;
        // The upper limit is exclusive, so a shadow ray traced with the lamp's distance is not
        // stopped by geometry lying exactly at the lamp.
        if (d <= 0.0f || d >= (best ? best->t : t_max)) continue;
        best = Hit{d, i};
        if (any) return best;
      }
    }
    return best;
  }
};

// ---- charts: one per triangle

struct Chart {
  std::uint32_t surface = 0, corner = 0;  // the triangle's first drawn corner
  glm::vec3 p[3];                          // world corners
  glm::vec3 n[3];                          // world normals at the corners
  glm::vec2 flat[3];                       // corners in the triangle's plane, metres
  glm::vec2 lo{0.0f}, extent{0.0f};        // bounds of `flat`
  glm::ivec2 at{0}, texels{0};             // rectangle in the atlas, gutters included
  // Maps the flat triangle into the atlas: texel position = origin + flat * density. pack() sets
  // it, texel_weights() inverts it, and bake() uses it for the corner coordinates.
  glm::vec2 origin{0.0f};                  // atlas position of flat (0, 0) in texels
};

// Turns a drawn corner into a vertex number; a mesh without indices draws its vertices in order.
std::uint32_t corner_index(const render::Mesh& m, std::uint32_t corner) {
  return m.indices.empty() ? corner : m.indices[corner];
}

// Dividing by the scale keeps a normal perpendicular to a stretched surface: under scale (2, 1,
// 1), (0.707, 0.707, 0) becomes about (0.447, 0.894, 0). A zero scale or zero normal gives a
// length that is zero or not finite, and the result is then the zero vector, which bake_chart()
// replaces by the face normal.
glm::vec3 world_normal(const math::Transform& at, glm::vec3 n) {
  const glm::vec3 w = at.rotation * (n / at.scale);
  const float l = glm::length(w);
  return l > 0.0f && std::isfinite(l) ? w / l : glm::vec3(0.0f);
}

// Makes one chart per triangle of the charted surfaces, grouped by surface in ascending order;
// bake() walks them with a single cursor and relies on that grouping.
std::vector<Chart> make_charts(const std::vector<Surface>& surfaces) {
  std::vector<Chart> charts;
  for (std::uint32_t s = 0; s < surfaces.size(); ++s) {
    const Surface& surface = surfaces[s];
    if (!surface.charted) continue;
    const render::Mesh& m = surface.mesh;
    const std::uint32_t corners = static_cast<std::uint32_t>(m.indices.empty() ? m.positions.size() : m.indices.size());
    // Leftover corners that do not complete a triangle are dropped: 7 corners give triangles at 0
    // and 3. bake() uses the same loop for the hierarchy.
    for (std::uint32_t c = 0; c + 2 < corners; c += 3) {
      Chart ch;
      ch.surface = s;
      ch.corner = c;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = corner_index(m, c + k);
        ch.p[k] = lightmaps::world_point(surface.at, m.positions[v]);
        ch.n[k] = v < m.normals.size() ? world_normal(surface.at, m.normals[v]) : glm::vec3(0.0f);
      }
      const glm::vec3 e1 = ch.p[1] - ch.p[0], e2 = ch.p[2] - ch.p[0];
      const float length = glm::length(e1);
      const glm::vec3 face = glm::cross(e1, e2);
      if (length > 0.0f && glm::length(face) > 0.0f) {
        // u runs along the first edge and v lies in the plane at right angles to it. Both are unit
        // vectors, so the flat triangle keeps its true lengths in metres.
        const glm::vec3 u = e1 / length, n = glm::normalize(face), v = glm::cross(n, u);
        ch.flat[0] = glm::vec2(0.0f);
        ch.flat[1] = glm::vec2(length, 0.0f);
        ch.flat[2] = glm::vec2(glm::dot(e2, u), glm::dot(e2, v));
      } else {
        ch.flat[0] = ch.flat[1] = ch.flat[2] = glm::vec2(0.0f);  // a degenerate face: one texel
      }
      // The lower bound can be negative: when the angle at corner 0 is obtuse, the third corner
      // lies left of it. pack() subtracts this bound to bring the chart into its rectangle.
      ch.lo = glm::min(ch.flat[0], glm::min(ch.flat[1], ch.flat[2]));
      ch.extent = glm::max(ch.flat[0], glm::max(ch.flat[1], ch.flat[2])) - ch.lo;
      charts.push_back(ch);
    }
  }
  return charts;
}

// Shelf packing, tallest first; false when the atlas is too small at this density.
bool pack(std::vector<Chart>& charts, std::vector<std::uint32_t>& order, float density, const Options& o) {
  const int g = static_cast<int>(o.gutter), side = static_cast<int>(o.size);
  // The extra 1 is there because corners sit on texel centres: 2 m at 10 texels per metre is 20
  // steps between 21 texels. With a gutter of 2 on each side, the rectangle is 25 wide.
  for (Chart& c : charts) c.texels = glm::ivec2(glm::ceil(c.extent * density)) + glm::ivec2(1 + 2 * g);
  // Heights change with the density, so the order is sorted anew on each attempt. Ties fall back
  // to the chart index, which makes the layout the same on each run.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return charts[a].texels.y != charts[b].texels.y ? charts[a].texels.y > charts[b].texels.y : a < b;
  });
  int x = 0, y = 0, row = 0;
  for (const std::uint32_t i : order) {
    Chart& c = charts[i];
    if (c.texels.x > side) return false;
    // The shelf is full: the next one starts below its tallest chart, and `row` restarts at zero
    // for the new shelf.
    if (x + c.texels.x > side) {
      x = 0;
      y += row;
      row = 0;
    }
    if (y + c.texels.y > side) return false;
    c.at = glm::ivec2(x, y);
    // Puts the chart's lower bound on the centre of the first texel inside the gutter. With at =
    // 0, gutter 2 and lo = 0 the origin is 2.5, so a corner 20 texels along lands at 22.5, leaving
    // texels 23 and 24 as the far gutter.
    c.origin = glm::vec2(c.at) + glm::vec2(static_cast<float>(g) + 0.5f) - c.lo * density;
    x += c.texels.x;
    row = std::max(row, c.texels.y);
  }
  return true;
}

// The point of triangle (a, b, c) nearest to p, as barycentric weights.
glm::vec3 nearest_weights(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  // Tests the regions nearest to each corner and each edge in turn; only a point in none of them
  // is inside and gets all three weights.
  const glm::vec2 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  // A degenerate chart has all its corners at one point, so both products are 0 and it leaves
  // here, before any division.
  if (d1 <= 0 && d2 <= 0) return {1, 0, 0};
  const glm::vec2 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return {0, 1, 0};
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    // For a = (0, 0), b = (4, 0), c = (0, 4) and p = (1, -1), d1 is 4 and d3 is -12, so v = 4 / 16
    // = 0.25 and the weights are (0.75, 0.25, 0).
    const float v = d1 / (d1 - d3);
    return {1 - v, v, 0};
  }
  const glm::vec2 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return {0, 0, 1};
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const float w = d2 / (d2 - d6);
    return {1 - w, 0, w};
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return {0, 1 - w, w};
  }
  const float denom = 1.0f / (va + vb + vc);
  const float v = vb * denom, w = vc * denom;
  return {1 - v - w, v, w};
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Keeps the top 24 bits of the mixed state, which a float holds exactly, and scales them by 2^-24.
// The result lies in [0, 1) and never reaches 1.
struct Rng {
  std::uint64_t state;
  float next() { return static_cast<float>((state = mix(state)) >> 40) * (1.0f / 16777216.0f); }
};

// Holds references, so the surfaces and lights must outlive it. The worker threads share one
// instance and only read it.
struct Scene {
  const std::vector<Surface>& surfaces;
  const Lights& lights;
  Bvh bvh;

  bool open(glm::vec3 from, glm::vec3 dir, float distance) const {
    return !bvh.trace(from, dir, distance, true).has_value();
  }

  // Light leaving a hit surface towards the ray: its glow and the direct light it reflects.
  glm::vec3 bounce(glm::vec3 origin, glm::vec3 dir, const Hit& hit) const {
    const Tri& t = bvh.tris[hit.tri];
    const Surface& s = surfaces[t.surface];
    // Uses the triangle's geometric normal, turned towards the incoming ray, so a surface hit from
    // behind is lit on the side the ray sees.
    glm::vec3 n = glm::normalize(glm::cross(t.e1, t.e2));
    if (glm::dot(n, dir) > 0.0f) n = -n;
    const glm::vec3 p = origin + dir * hit.t + n * RAY_START;
    glm::vec3 direct(0.0f);
    for (const Sun& sun : lights.suns) {
      // A sun's direction is the way its light travels, so it is negated to point at the sun. Its
      // shadow ray has no end.
      const glm::vec3 l = -glm::normalize(sun.direction);
      const float c = glm::dot(n, l);
      if (c > 0.0f && open(p, l, INFINITY)) direct += sun.irradiance * c;
    }
    for (const Lamp& lamp : lights.lamps) {
      const glm::vec3 to = lamp.position - p;
      const float d = glm::length(to);
      if (d <= 0.0f || d >= lamp.range) continue;
      const glm::vec3 l = to / d;
      const float c = glm::dot(n, l);
      // Brings the light smoothly to zero at the lamp's range: at half the range the fade is 1 -
      // 1/16 = 0.9375, and squared about 0.88.
      const float fade = 1.0f - std::pow(d / lamp.range, 4.0f);
      const float cone = std::clamp(glm::dot(-l, lamp.direction) * lamp.cone_scale + lamp.cone_offset, 0.0f, 1.0f);
      // The cheap tests come first, so a shadow ray is traced only for a lamp that could add
      // light.
      if (c > 0.0f && cone > 0.0f && open(p, l, d)) direct += lamp.intensity * (c * fade * fade * cone * cone / (d * d));
    }
    // Dividing by pi turns the irradiance on a diffuse surface into the radiance it sends out.
    // Nothing recurses here, so reflected light is carried over one bounce only.
    return s.emissive + s.albedo * direct / PI;
  }

  // What a texel receives: the mean radiance over cosine-weighted directions (irradiance / pi).
  glm::vec3 gather(glm::vec3 p, glm::vec3 n, std::uint32_t rays, Rng& rng) const {
    // Picks an axis well away from n, since a cross product with a nearly parallel one would have
    // almost no length to normalise.
    const glm::vec3 helper = std::abs(n.x) > 0.5f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 tu = glm::normalize(glm::cross(helper, n)), tv = glm::cross(n, tu);
    glm::vec3 sum(0.0f);
    for (std::uint32_t r = 0; r < rays; ++r) {
      const float u1 = rng.next(), u2 = rng.next();
      // Picks a point on the unit disc and lifts it onto the hemisphere, which makes directions
      // near the normal more likely in proportion to their cosine. The plain mean below therefore
      // needs no cosine factor.
      const float radius = std::sqrt(u1), phi = 2.0f * PI * u2;
      const glm::vec3 dir = glm::normalize(tu * (radius * std::cos(phi)) + tv * (radius * std::sin(phi)) +
                                           n * std::sqrt(std::max(0.0f, 1.0f - u1)));
      const std::optional<Hit> hit = bvh.trace(p, dir, INFINITY, false);
      // Only what the rays meet is summed: a hit's glow and reflection, or the sky on a miss. Sun
      // and lamp light falling straight on the texel itself is not included.
      sum += hit ? bounce(p, dir, *hit) : lights.sky;
    }
    return rays > 0 ? sum / static_cast<float>(rays) : sum;
  }
};

// The texel's point of the triangle, or none for a texel beyond the gutter (left dark, never sampled).
std::optional<glm::vec3> texel_weights(const Chart& c, int x, int y, float density, const Options& o) {
  // Undoes the mapping of pack() for the texel's centre. A gutter texel lands outside the triangle
  // and takes the nearest point on it, so filtering across the edge reads this chart's own light.
  const glm::vec2 flat = (glm::vec2(x, y) + 0.5f - c.origin) / density;
  const glm::vec3 w = nearest_weights(flat, c.flat[0], c.flat[1], c.flat[2]);
  const glm::vec2 nearest = c.flat[0] * w.x + c.flat[1] * w.y + c.flat[2] * w.z;
  if (glm::distance(nearest, flat) * density > static_cast<float>(o.gutter) + 1.0f) return std::nullopt;
  return w;
}

// Counts with the same test bake_chart() uses, so the ray budget is shared among exactly the
// texels that will be traced.
std::uint64_t chart_texels(const Chart& c, float density, const Options& o) {
  std::uint64_t n = 0;
  for (int y = c.at.y; y < c.at.y + c.texels.y; ++y)
    for (int x = c.at.x; x < c.at.x + c.texels.x; ++x) n += texel_weights(c, x, y, density, o).has_value();
  return n;
}

// Fills one chart's rectangle. Packed rectangles do not overlap, so threads working on different
// charts can write to out.texels without a lock.
void bake_chart(const Scene& scene, const Chart& c, std::uint32_t index, float density, const Options& o,
                std::uint32_t rays, Result& out, std::atomic<std::uint32_t>& covered) {
  const glm::vec3 face_raw = glm::cross(c.p[1] - c.p[0], c.p[2] - c.p[0]);
  glm::vec3 face = glm::length(face_raw) > 0.0f ? glm::normalize(face_raw) : glm::vec3(0.0f);
  const glm::vec3 shading = c.n[0] + c.n[1] + c.n[2];
  // A triangle without area has no normal of its own and takes the sum of its corner normals, or
  // straight up when that is zero too.
  if (face == glm::vec3(0.0f)) face = glm::length(shading) > 0.0f ? glm::normalize(shading) : glm::vec3(0, 1, 0);
  if (glm::dot(face, shading) < 0.0f) face = -face;  // the side the mesh is lit from
  std::uint32_t count = 0;
  for (int y = c.at.y; y < c.at.y + c.texels.y; ++y) {
    for (int x = c.at.x; x < c.at.x + c.texels.x; ++x) {
      const std::optional<glm::vec3> weights = texel_weights(c, x, y, density, o);
      if (!weights) continue;
      const glm::vec3 w = *weights;
      const glm::vec3 p = c.p[0] * w.x + c.p[1] * w.y + c.p[2] * w.z;
      glm::vec3 n = c.n[0] * w.x + c.n[1] * w.y + c.n[2] * w.z;
      n = glm::length(n) > 0.0f ? glm::normalize(n) : face;
      // The seed depends only on the chart index and the texel's place, so the picture does not
      // change with the number of threads or the order they finish in.
      Rng rng{mix((static_cast<std::uint64_t>(index) << 32) ^ (static_cast<std::uint64_t>(y) << 16) ^ static_cast<std::uint64_t>(x))};
      // The start is moved along the face rather than the interpolated normal, because a smoothed
      // normal can lean and would lift the point less far off its own plane.
      out.texels[static_cast<std::size_t>(y) * o.size + static_cast<std::size_t>(x)] =
          scene.gather(p + face * RAY_START, n, rays, rng);
      ++count;
    }
  }
  covered += count;
}

}  // namespace

Result bake(const std::vector<Surface>& surfaces, const Lights& lights, const Options& options) {
  Result out;
  out.size = options.size;
  out.texels.assign(static_cast<std::size_t>(options.size) * options.size, glm::vec3(0.0f));
  Scene scene{surfaces, lights, {}};
  // All surfaces enter the hierarchy, charted or not, so those without a place in the atlas still
  // block and reflect light.
  for (std::uint32_t s = 0; s < surfaces.size(); ++s) {
    const render::Mesh& m = surfaces[s].mesh;
    const std::size_t corners = m.indices.empty() ? m.positions.size() : m.indices.size();
    for (std::size_t c = 0; c + 2 < corners; c += 3) {
      glm::vec3 p[3];
      for (int k = 0; k < 3; ++k) p[k] = lightmaps::world_point(surfaces[s].at, m.positions[corner_index(m, static_cast<std::uint32_t>(c + k))]);
      scene.bvh.tris.push_back(Tri{p[0], p[1] - p[0], p[2] - p[0], s});
    }
  }
  scene.bvh.build();

  std::vector<Chart> charts = make_charts(surfaces);
  double area = 0.0;
  // The 0.1 m added to each side stands for gutters and rounding, which weigh most on small
  // triangles.
  for (const Chart& c : charts) area += static_cast<double>(c.extent.x + 0.1f) * (c.extent.y + 0.1f);
  float density = options.max_density;
  // Chooses the density at which the charts would cover the expected share: 100 square metres in a
  // 1024 atlas give sqrt(0.55 * 1024 * 1024 / 100), about 76 texels per metre, unless max_density
  // is lower.
  if (area > 0.0) density = std::min(density, static_cast<float>(std::sqrt(FILL_OCCUPANCY * options.size * options.size / area)));
  std::vector<std::uint32_t> order(charts.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  while (!pack(charts, order, density, options)) {
    density *= DENSITY_STEP;
    if (density < 1e-4f) fatal::end("the lightmap charts do not fit the atlas");
  }

  // The side file's pairs: every drawn corner at its place in its chart.
  for (std::uint32_t s = 0, next = 0; s < surfaces.size(); ++s) {
    if (!surfaces[s].charted) continue;
    const render::Mesh& m = surfaces[s].mesh;
    lightmaps::SideEntry entry;
    const std::vector<std::uint64_t> keys = lightmaps::bake_keys(m, surfaces[s].at);
    if (keys.empty()) continue;
    entry.key = keys.front();
    const std::size_t corners = m.indices.empty() ? m.positions.size() : m.indices.size();
    // Coordinates are kept per drawn corner, not per vertex, because triangles sharing a vertex
    // have separate charts and so separate places for it.
    entry.uvs.assign(corners, glm::vec2(0.0f));
    for (; next < charts.size() && charts[next].surface == s; ++next) {
      const Chart& c = charts[next];
      for (int k = 0; k < 3; ++k) {
        entry.uvs[c.corner + k] = (c.origin + (c.flat[k]) * density) / static_cast<float>(options.size);
      }
    }
    out.entries.push_back(std::move(entry));
  }

  std::uint64_t texels = 0;
  for (const Chart& c : charts) texels += chart_texels(c, density, options);
  const std::uint64_t affordable = texels > 0 ? options.ray_budget / texels : options.rays;
  // A budget of 1,000,000 rays over 10,000 texels affords 100 each, kept between min_rays and
  // rays. The inner min keeps the lower bound from passing the upper one, which clamp does not
  // allow. The minimum wins over the budget, so a large atlas can cost more rays than budgeted.
  const auto rays = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(affordable, std::min(options.min_rays, options.rays), options.rays));
  out.rays = rays;
  std::atomic<std::uint32_t> next{0}, covered{0};
  auto work = [&] {
    // The atomic counter gives each chart to exactly one thread, and a thread that draws small
    // charts simply takes more of them.
    for (std::uint32_t i; (i = next++) < charts.size();) bake_chart(scene, charts[i], i, density, options, rays, out, covered);
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread works too; a setting of 0 or 1 starts no extra
  // thread.
  for (std::uint32_t t = 1; t < std::max(options.threads, 1u); ++t) threads.emplace_back(work);
  work();
  // Joining makes all writes to the texels and the counter visible before they are read.
  for (std::thread& t : threads) t.join();
  out.charted_texels = covered;
  return out;
}

// Stores three 9-bit mantissas under one 5-bit exponent taken from the largest channel. (1, 0.5,
// 0.25) gets exponent 16 and a scale of 2^-8, so the mantissas are 256, 128 and 64. Negative
// channels become 0 and large ones stop at 65408.
std::uint32_t pack_rgb9e5(glm::vec3 rgb) {
  constexpr int MANTISSA = 9, BIAS = 15, MAX_EXP = 31;
  constexpr float MAX = (511.0f / 512.0f) * 65536.0f;
  const glm::vec3 c = glm::clamp(glm::max(rgb, glm::vec3(0.0f)), glm::vec3(0.0f), glm::vec3(MAX));
  const float top = std::max(c.r, std::max(c.g, c.b));
  int exp = std::max(-BIAS - 1, static_cast<int>(std::floor(std::log2(std::max(top, 1e-30f))))) + 1 + BIAS;
  float scale = std::exp2(static_cast<float>(exp - BIAS - MANTISSA));
  // Rounding can push the largest mantissa to 512, which needs a tenth bit. For 0.9995, 511.74
  // rounds to 512, so the scale doubles, the exponent rises by one and the mantissa becomes 256.
  if (static_cast<int>(std::floor(top / scale + 0.5f)) == (1 << MANTISSA)) {
    scale *= 2.0f;
    ++exp;
  }
  exp = std::min(exp, MAX_EXP);
  auto m = [&](float v) { return static_cast<std::uint32_t>(std::min(511.0f, std::floor(v / scale + 0.5f))); };
  return m(c.r) | (m(c.g) << 9) | (m(c.b) << 18) | (static_cast<std::uint32_t>(exp) << 27);
}

// Inverse of pack_rgb9e5 up to rounding; 15 is the exponent's bias and 9 the mantissa's bits.
glm::vec3 unpack_rgb9e5(std::uint32_t v) {
  const float scale = std::exp2(static_cast<float>(static_cast<int>(v >> 27) - 15 - 9));
  return glm::vec3(static_cast<float>(v & 511u), static_cast<float>((v >> 9) & 511u), static_cast<float>((v >> 18) & 511u)) * scale;
}

// Writes a single-level square image, so `texels` must hold size * size values in row order.
std::vector<std::uint8_t> write_ktx2(const std::vector<glm::vec3>& texels, std::uint32_t size) {
  constexpr std::uint32_t E5B9G9R9 = 123, ZSTANDARD = 2;
  constexpr std::size_t HEADER = 80, LEVEL_ENTRY = 24;
  std::vector<std::uint8_t> raw(texels.size() * 4);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint32_t v = pack_rgb9e5(texels[i]);
    std::memcpy(raw.data() + 4 * i, &v, 4);  // little-endian host
  }
  std::vector<std::uint8_t> packed(ZSTD_compressBound(raw.size()));
  const std::size_t n = ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), 9);
  if (ZSTD_isError(n)) fatal::end("the lightmap does not compress", ZSTD_getErrorName(n));
  packed.resize(n);

  std::vector<std::uint8_t> out;
  // Writes the lowest byte first by shifting, whatever the host's own byte order.
  auto u32 = [&out](std::uint64_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  auto u64 = [&](std::uint64_t v) {
    u32(v & 0xFFFFFFFFu);
    u32(v >> 32);
  };
  for (const std::uint8_t b : {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A}) out.push_back(b);
  u32(E5B9G9R9);
  u32(4);  // type size
  u32(size);
  u32(size);
  u32(0);  // depth
  u32(0);  // layers
  u32(1);  // faces
  u32(1);  // levels
  u32(ZSTANDARD);
  // The fields before the level entry add up to 80 bytes and the entry to 24, so the compressed
  // data starts at byte 104. A field added or removed here must change these constants too.
  const std::size_t data_at = HEADER + LEVEL_ENTRY;
  u32(0);  // data format descriptor: none
  u32(0);
  u32(0);  // key/value data: none
  u32(0);
  u64(0);  // supercompression global data: none
  u64(0);
  u64(data_at);
  u64(packed.size());
  u64(raw.size());
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

glm::vec3 mean_colour(const render::Image& image) {
  const bool srgb = image.format == render::TextureFormat::Rgba8Srgb || image.format == render::TextureFormat::R8Srgb;
  const bool grey = image.format == render::TextureFormat::R8Srgb || image.format == render::TextureFormat::R8Unorm;
  const bool rgba = image.format == render::TextureFormat::Rgba8Srgb || image.format == render::TextureFormat::Rgba8Unorm;
  const std::span<const std::uint8_t> bytes = render::pixels(image);
  // White is the neutral factor: an image that cannot be averaged leaves the material's own colour
  // unchanged.
  if ((!grey && !rgba) || image.dimension != render::ImageDimension::D2 || bytes.size() != render::expected_bytes(image)) {
    return glm::vec3(1.0f);
  }
  const std::size_t texel = grey ? 1 : 4;
  // The texels of the last level of the first layer: one texel when the chain is whole.
  std::size_t first = 0, count = static_cast<std::size_t>(image.size.x) * image.size.y;
  glm::uvec2 size = image.size;
  // Skips to the smallest level, which already holds the average. A 4 x 2 RGBA image with 3 levels
  // passes 32 and then 8 bytes, leaving one texel at byte 40.
  for (std::uint32_t level = 1; level < image.mip_levels; ++level) {
    first += static_cast<std::size_t>(size.x) * size.y * texel;
    size = glm::max(size / 2u, glm::uvec2(1));
    count = static_cast<std::size_t>(size.x) * size.y;
  }
  glm::dvec3 sum(0.0);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      const float v = bytes[first + i * texel + (grey ? 0 : static_cast<std::size_t>(c))] / 255.0f;
      // sRGB values are made linear before they are summed, because averaging the encoded values
      // would give too dark a colour.
      sum[c] += srgb ? render::srgb_to_linear(v) : v;
    }
  }
  return glm::vec3(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
}

namespace {

// Opaque or cut out, and emitting: a surface that lights the bake without taking baked light itself.
bool unlit_glow(const render::StandardMaterial& m) {
  const bool solid = m.alpha_mode == render::AlphaMode::Opaque || m.alpha_mode == render::AlphaMode::Mask;
  return m.unlit && solid && (m.emissive.r > 0.0f || m.emissive.g > 0.0f || m.emissive.b > 0.0f);
}

}  // namespace

float emitted_light_scale(float exposure_weight) {
  const float exposure = 1.0f / (CAMERA_EXPOSURE_SCALE * std::exp2(render::Camera{}.exposure_ev100));
  // Weight 1 gives a factor of 1, and weight 0 divides by the default camera's exposure, so a glow
  // that ignores exposure is brought to the scale of the scene's lights. At an exposure of 0.01
  // the weights 0, 0.5 and 1 give 100, 50.5 and 1.
  return glm::mix(1.0f, exposure, exposure_weight) / exposure;
}

std::vector<Surface> gather_surfaces(ecs::World& world) {
  std::vector<Surface> out;
  const engine::Assets& assets = world.resource<engine::Assets>();
  // Only map entities without a parent are taken, so their transform is used directly as the place
  // in the world.
  world.query<const engine::Mesh3d, const math::Transform, ecs::With<maps::MapScene>, ecs::Without<ecs::Parent>>().each(
      [&](const engine::Mesh3d& m, const math::Transform& at) {
        const render::Mesh* mesh = assets.meshes.get(m.item.mesh);
        const render::StandardMaterial* material = assets.materials.get(m.item.material);
        if (!m.visible || !mesh || !material || mesh->topology != render::Topology::Triangles || mesh->positions.empty())
          return;
        // An unlit glow (opaque or cut out) takes no baked light but lights its surroundings.
        const bool lit = lightmaps::takes_baked_light(*material);
        if (!lit && !unlit_glow(*material)) return;
        Surface s;
        s.mesh = *mesh;
        s.at = at;
        const auto texture_mean = [&](const std::optional<render::Handle<render::Image>>& texture) {
          const render::Image* image = texture ? assets.images.get(*texture) : nullptr;
          return image ? mean_colour(*image) : glm::vec3(1.0f);
        };
        const render::Color base = material->base_color;
        s.albedo = glm::vec3(base.r, base.g, base.b) * texture_mean(material->base_color_texture);
        const render::Color glow = material->emissive;
        s.emissive = glm::vec3(glow.r, glow.g, glow.b) * texture_mean(material->emissive_texture) *
                     emitted_light_scale(material->emissive_exposure_weight);
        // Without albedo the surface sends out its glow but reflects nothing.
        if (!lit) s.albedo = glm::vec3(0.0f);
        // A lit surface outside the bake volume gets no texels, yet it stays in the list to block
        // and reflect light.
        s.charted = lit && lightmaps::inside_bake_volume(*mesh, at);
        out.push_back(std::move(s));
      });
  return out;
}

// Appends to the lists without clearing them and leaves the sky to the caller.
void gather_lights(ecs::World& world, Lights& lights) {
  // Spreads a lamp's lumens evenly over the whole sphere: 1257 lumens give an intensity of about
  // 100.
  constexpr float LUMENS_TO_INTENSITY = 1.0f / (4.0f * PI);
  world.query<const engine::DirectionalLight, const math::Transform>().each(
      [&](const engine::DirectionalLight& l, const math::Transform& at) {
        const glm::vec3 c(l.light.color.r, l.light.color.g, l.light.color.b);
        lights.suns.push_back(Sun{at.rotation * glm::vec3(0, 0, -1), c * l.light.illuminance});
      });
  world.query<const engine::PointLight, const math::Transform>().each([&](const engine::PointLight& l, const math::Transform& at) {
    const glm::vec3 c(l.light.color.r, l.light.color.g, l.light.color.b);
    lights.lamps.push_back(Lamp{at.translation, c * l.light.intensity * LUMENS_TO_INTENSITY, l.light.range});
  });
  // A spot lamp's lumens count as a point lamp's, as the renderer counts them; its cone fades as there.
  world.query<const engine::SpotLight, const math::Transform>().each([&](const engine::SpotLight& l, const math::Transform& at) {
    const glm::vec3 c(l.light.color.r, l.light.color.g, l.light.color.b);
    const float cos_outer = std::cos(l.light.outer_angle);
    // Prepares the cone as a linear ramp over the cosine, 0 at the outer edge and 1 at the inner.
    // With cosines 0.9 and 0.8 the scale is 10 and the offset -8, so a cosine of 0.85 gives 0.5,
    // which bounce() squares to 0.25. The minimum gap keeps the scale finite when both angles are
    // equal.
    const float scale = 1.0f / std::max(std::cos(l.light.inner_angle) - cos_outer, SPOT_MIN_CONE);
    lights.lamps.push_back(Lamp{at.translation, c * l.light.intensity * LUMENS_TO_INTENSITY, l.light.range,
                                glm::normalize(at.rotation * glm::vec3(0.0f, 0.0f, -1.0f)), scale, -cos_outer * scale});
  });
}

}  // namespace bake
