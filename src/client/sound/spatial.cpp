/*
 * Turns positions and arena geometry into the values that place a sound for one listener, then
 * applies them to mono samples. locate is plain arithmetic: it takes an occlusion amount, which
 * occlusion can supply from rays, and reflections calls it again with mirrored sources. Both
 * surface searches share the same box test, tie rule and final check, so the grid only reduces the
 * boxes visited. probe_room stands apart and uses arena ray casts alone. The only state held here
 * between calls is the pair of per-thread working buffers in render_into.
 */
#include "client/sound/spatial.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace sound::spatial {

namespace {

constexpr float PI = 3.14159265f;
constexpr float RATE = 44100.0f;
constexpr float SPEED_OF_SOUND = 343.0f;
constexpr float OCCLUSION_SHORTFALL = 0.35f;
constexpr float SURFACE_PROBE_REACH = 70.0f;
constexpr float ROOM_PROBE_REACH = 60.0f;

// Heading 0 faces -z with +x on the right; a growing heading turns left, so at PI / 2 forward is
// -x.
glm::vec3 right_of(float h) { return {std::cos(h), 0.0f, -std::sin(h)}; }
glm::vec3 forward_of(float h) { return {-std::sin(h), 0.0f, -std::cos(h)}; }

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// The finite test comes first because std::clamp would let NaN through. An infinity also becomes
// the fallback, not the nearer limit.
float clamp_or(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

// The ray stops 0.35 short of the target, so geometry touching the target does not count as
// blocking. The negated test also answers clear for a NaN length and for a segment too short to
// normalise.
bool ray_clear(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 w = to - from;
  const float n = glm::length(w);
  if (!(n - OCCLUSION_SHORTFALL > 0.0f)) return true;
  return !arena.ray_blocked(from, w / n, n - OCCLUSION_SHORTFALL);
}

// The slab test of one box: entry distance and the entry normal, or none.
std::optional<SurfaceHit> box_entry(const world::ColliderBox& box, glm::vec3 o, glm::vec3 d) {
  float entry = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  int axis = -1;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this slab can't cross its planes: it either misses the box outright or the
    // axis puts no limit on the interval. Skipping it also avoids dividing by nearly zero.
    if (std::fabs(d[a]) < 1e-7f) {
      if (o[a] < box.min[a] || o[a] > box.max[a]) return std::nullopt;
      continue;
    }
    const float t1 = (box.min[a] - o[a]) / d[a];
    const float t2 = (box.max[a] - o[a]) / d[a];
    const float lo = std::min(t1, t2), hi = std::max(t1, t2);
    // The latest entry over the three axes is where the ray gets into the box, and that axis gives
    // the face. On an exact tie the earlier axis keeps the normal.
    if (lo > entry) {
      entry = lo;
      axis = a;
    }
    exit = std::min(exit, hi);
    if (entry > exit) return std::nullopt;
  }
  // No axis was set, so the direction is practically zero and there is no face to report.
  if (axis < 0) return std::nullopt;
  SurfaceHit hit{entry, glm::vec3(0.0f)};
  hit.normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
  return hit;
}

void consider(std::optional<SurfaceHit>& best, const std::optional<SurfaceHit>& hit, float max_distance) {
  // An origin inside a box gives a negative entry distance, so the box around the origin is
  // dropped here.
  if (!hit || !(hit->distance > 0.0f) || !std::isfinite(hit->distance) || !(hit->distance < max_distance)) return;
  if (!best || hit->distance < best->distance) best = hit;
}

std::optional<SurfaceHit> finish_hit(const world::Arena& arena, std::optional<SurfaceHit> best, glm::vec3 o,
                                     glm::vec3 d, float m) {
  // The floor is the plane y = 0 and not a box, so it competes separately, and only for rays that
  // point downward.
  if (d.y < -1e-5f) {
    const float t = -o.y / d.y;
    if (t > 0.0f && t < m && (!best || t < best->distance)) best = SurfaceHit{t, {0.0f, 1.0f, 0.0f}};
  }
  if (!best) return std::nullopt;
  const auto ray = arena.ray_cast(o, d, m, true);
  // The arena's own ray cast has the last word. If it meets something more than 0.3 before the
  // chosen face, that face is hidden, and the result is none because the cast gives a distance but
  // no normal.
  if (ray && *ray < best->distance - 0.3f) return std::nullopt;
  return best;
}

}  // namespace

Placement locate(glm::vec3 listener, float heading, glm::vec3 source, float range, float occlusion) {
  const glm::vec3 v = source - listener;
  const float d = glm::length(v);
  // NEUTRAL has gain 0, so a broken position comes out silent once the caller applies the gain.
  if (!std::isfinite(d)) return NEUTRAL;
  const float r = std::isfinite(range) && range > 0.0f ? range : 1.0f;
  const float o = clamp_or(occlusion, 0.0f, 1.0f, 0.0f);
  float p = 0.0f, b = 0.0f;
  // Closer than 0.05 the direction means little, so the sound stays centred and not behind.
  if (d > 0.05f) {
    const glm::vec3 u = v / d;
    const float h = finite_or(heading, 0.0f);
    p = std::clamp(glm::dot(u, right_of(h)), -1.0f, 1.0f);
    b = std::max(0.0f, -glm::dot(u, forward_of(h)));
  }
  // Distance and occlusion each propose a cutoff and the lower one wins. At 25 m distance alone
  // gives 10000 Hz, while full occlusion gives 20000 * 0.0325 = 650 Hz. Under 1 m neither applies.
  const float c_d = std::max(20000.0f / (1.0f + d / 25.0f), 1800.0f);
  const float c_o = 20000.0f * std::pow(0.0325f, o);
  const float c = d < 1.0f ? 20000.0f : std::min(c_d, c_o);
  const float ap = std::fabs(p);
  // The sign follows the side. A source fully to the right has p = 1 and gives (1.5708 + 1) *
  // 0.000255102, about 0.00066 s.
  const float e = std::copysign(1.0f, p) * (std::asin(ap) + ap) * 0.000255102f;
  const float s = 20000.0f * std::pow(0.14f, ap);
  // Three independent factors: one half at d = r, down to 0.45 when fully occluded, and down to
  // 0.88 when straight behind.
  const float g = 1.0f / (1.0f + d / r) * (1.0f - 0.55f * o) * (1.0f - 0.12f * std::min(1.0f, b));
  Placement out;
  out.pan = std::clamp(0.6f * p, -1.0f, 1.0f);
  out.delay = std::min(d / SPEED_OF_SOUND, 1.0f);
  out.ear_delay = p == 0.0f ? 0.0f : clamp_or(e, -0.001f, 0.001f, 0.0f);
  out.cutoff = clamp_or(c, 100.0f, 20000.0f, 20000.0f);
  out.far_cutoff = clamp_or(s, 100.0f, 20000.0f, 20000.0f);
  out.behind = clamp_or(b, 0.0f, 1.0f, 0.0f);
  out.gain = g;
  return out;
}

float occlusion(const world::Arena& arena, glm::vec3 listener, glm::vec3 source) {
  const float d = glm::length(source - listener);
  if (!std::isfinite(d) || d < 1.0f) return 0.0f;
  const glm::vec3 t1 = source + glm::vec3(0.0f, 0.25f, 0.0f);
  // A clear line to the point just above the source settles it at 0. Otherwise three more points
  // are tried, two sideways and one higher, and each blocked one adds a quarter: 0.25 if all three
  // are clear, 1 if none is.
  if (ray_clear(arena, listener, t1)) return 0.0f;
  const float dx = source.x - listener.x, dz = source.z - listener.z;
  const float k = std::sqrt(dx * dx + dz * dz);
  // With the source straight above or below, k is 0 and there is no sideways direction, so the x
  // axis stands in for it.
  const float inv = 1.0f / k;
  const glm::vec3 offset = std::isfinite(inv) && inv > 0.0f ? glm::vec3(-dz / k, 0.0f, dx / k) * 1.2f
                                                              : glm::vec3(1.2f, 0.0f, 0.0f);
  int blocked = 0;
  for (const glm::vec3 t : {t1 + offset, t1 - offset, source + glm::vec3(0.0f, 1.45f, 0.0f)}) {
    if (!ray_clear(arena, listener, t)) ++blocked;
  }
  return 0.25f * static_cast<float>(1 + blocked);
}

std::optional<SurfaceHit> surface_hit_scan(const world::Arena& arena, glm::vec3 o, glm::vec3 d, float m) {
  std::optional<SurfaceHit> best;
  for (const world::ColliderBox& box : arena.boxes) consider(best, box_entry(box, o, d), m);
  return finish_hit(arena, best, o, d, m);
}

std::optional<SurfaceHit> surface_hit(const world::Arena& arena, glm::vec3 o, glm::vec3 d, float m) {
  // The grid query needs a finite rectangle, so an unbounded distance goes to the full scan, as do
  // small arenas.
  if (arena.boxes.size() < world::BOX_GRID_MIN_BOXES || !std::isfinite(m)) return surface_hit_scan(arena, o, d, m);
  arena.ensure_box_grid();
  // Only boxes under the ray's horizontal extent can be struck; the grid visits them in list order, so the
  // earlier box still wins a tie.
  const glm::vec3 e = o + d * std::max(m, 0.0f);
  // The margin gives a ray along one axis a rectangle with some width and absorbs rounding at box
  // edges.
  constexpr float MARGIN = 0.01f;
  std::optional<SurfaceHit> best;
  arena.for_each_index_near(std::min(o.x, e.x) - MARGIN, std::min(o.z, e.z) - MARGIN, std::max(o.x, e.x) + MARGIN,
                            std::max(o.z, e.z) + MARGIN,
                            [&](std::uint32_t i) { consider(best, box_entry(arena.boxes[i], o, d), m); });
  return finish_hit(arena, best, o, d, m);
}

// Casts twelve level rays 30 degrees apart and one straight up; none points down, so the floor is
// not collected. Planes are appended, and near duplicates of those already in the list are
// skipped, which lets reflections probe from two points into one list.
void probe_surfaces(const world::Arena& arena, std::vector<Surface>& surfaces, glm::vec3 p) {
  for (int i = 0; i < 13; ++i) {
    glm::vec3 dir{0.0f, 1.0f, 0.0f};
    if (i < 12) {
      const float theta = static_cast<float>(i) * 2.0f * PI / 12.0f;
      dir = {std::sin(theta), 0.0f, -std::cos(theta)};
    }
    const auto hit = surface_hit(arena, p, dir, SURFACE_PROBE_REACH);
    if (!hit || hit->normal.y > 0.7f) continue;
    const float c = glm::dot(hit->normal, p + dir * hit->distance);
    const bool known = std::any_of(surfaces.begin(), surfaces.end(), [&](const Surface& s) {
      return glm::dot(s.normal, hit->normal) > 0.99f && std::fabs(s.offset - c) < 0.5f;
    });
    if (!known) surfaces.push_back({hit->normal, c});
  }
}

Taps reflections(const world::Arena& arena, glm::vec3 l, float heading, glm::vec3 s, float range) {
  Taps taps{};
  const float d = glm::length(s - l);
  if (!std::isfinite(d)) return taps;
  std::vector<Surface> surfaces;
  surfaces.reserve(26);
  probe_surfaces(arena, surfaces, l);
  if (d > 3.0f) probe_surfaces(arena, surfaces, s);
  std::vector<Placement> found;
  for (const Surface& surface : surfaces) {
    const glm::vec3 n = surface.normal;
    const float ds = glm::dot(n, s) - surface.offset;
    const float dl = glm::dot(n, l) - surface.offset;
    // Both ends must lie in front of the plane, or there is no bounce off it.
    if (!(ds > 0.05f && dl > 0.05f)) continue;
    // Mirroring the source through the plane makes the straight line from image to listener as
    // long as the bounced path, so locate yields the right delay and direction for the echo.
    const glm::vec3 image = s - 2.0f * ds * n;
    if (glm::length(image - l) < d + 1.5f) continue;
    // The bounce point divides that line by the two distances from the plane: with dl = 2 and ds =
    // 6 it lies a quarter of the way from the listener.
    const glm::vec3 q = l + (image - l) * (dl / (dl + ds));
    const float ql = glm::length(q - l);
    // A Surface is an endless plane, so this confirms that a real face with the same normal exists
    // at the bounce point and is visible from the listener.
    const auto hit = surface_hit(arena, l, (q - l) / ql, ql + 0.3f);
    if (!hit || !(std::fabs(hit->distance - ql) < 0.3f) || !(glm::dot(hit->normal, n) > 0.99f)) continue;
    const glm::vec3 w = s - q;
    const float k = glm::length(w);
    // The second leg starts 0.05 off the wall so that the wall itself doesn't block it.
    if (k > 0.35f && arena.ray_blocked(q + 0.05f * n, w / k, k - 0.35f)) continue;
    Placement tap = locate(l, heading, image, range, 0.0f);
    tap.cutoff = std::min(tap.cutoff, 7000.0f);
    tap.gain *= 0.42f;
    found.push_back(tap);
  }
  // Loudest first; equal gains keep the order of discovery. Taps beyond the number found stay
  // empty.
  std::stable_sort(found.begin(), found.end(),
                   [](const Placement& a, const Placement& b) { return a.gain > b.gain; });
  for (std::size_t i = 0; i < found.size() && i < taps.size(); ++i) taps[i] = found[i];
  return taps;
}

reverb::Room probe_room(const world::Arena& arena, glm::vec3 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return reverb::Room{};
  reverb::Room room;
  int hits = 0;
  float sum = 0.0f;
  // Returns 1 for an open direction and less for a near wall, about 0.63 at 12 m. It also updates
  // hits and sum, so size and enclosure must be computed after the loop.
  const auto contribution = [&](glm::vec3 dir) {
    const auto t = arena.ray_cast(p, dir, ROOM_PROBE_REACH, true);
    if (!t) return 1.0f;
    ++hits;
    sum += *t;
    return 1.0f - std::exp(-*t / 12.0f);
  };
  for (int i = 0; i < 8; ++i) {
    const float phi = static_cast<float>(i) * PI / 4.0f;
    const glm::vec3 a{std::sin(phi), 0.0f, -std::cos(phi)};
    const glm::vec3 b = glm::normalize(glm::vec3(std::sin(phi) * 0.939373f, 0.342898f, -std::cos(phi) * 0.939373f));
    const float ca = contribution(a);
    const float cb = contribution(b);
    room.levels[static_cast<std::size_t>(i)] = 0.6f * ca + 0.4f * cb;
  }
  const auto up = arena.ray_cast(p, {0.0f, 1.0f, 0.0f}, ROOM_PROBE_REACH, true);
  room.open = up ? 1.0f - std::exp(-*up / 8.0f) : 1.0f;
  room.size = hits > 0 ? sum / static_cast<float>(hits) : 60.0f;
  // Sixteen is the eight headings times two rays; the upward ray counts only towards open.
  room.enclosure = static_cast<float>(hits) / 16.0f;
  return reverb::clamp_room(room);
}

// out must be a different vector from x, since the short path writes out while still reading x.
// Filters start from zero on every call, so a sound has to be rendered whole, not in pieces.
void render_into(const std::vector<float>& x, const Placement& placement, std::vector<float>& out) {
  const float pan = clamp_or(placement.pan, -1.0f, 1.0f, 0.0f);
  const float ear = clamp_or(placement.ear_delay, -0.001f, 0.001f, 0.0f);
  const float cutoff = clamp_or(placement.cutoff, 100.0f, 20000.0f, 20000.0f);
  const float far_cutoff = clamp_or(placement.far_cutoff, 100.0f, 20000.0f, 20000.0f);
  const float behind = clamp_or(placement.behind, 0.0f, 1.0f, 0.0f);
  // Equal-power panning: the squares of the two gains sum to 1, and pan 0 gives both ears about
  // 0.707.
  const float theta = (pan + 1.0f) * PI / 4.0f;
  const float gl = std::cos(theta), gr = std::sin(theta);
  const std::size_t n = x.size();
  if (ear == 0.0f && cutoff >= 20000.0f && far_cutoff >= 20000.0f && behind == 0.0f) {
    out.resize(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
      out[2 * k] = gl * x[k];
      out[2 * k + 1] = gr * x[k];
    }
    return;
  }
  // Working buffers of the rendering thread, kept between voices.
  thread_local std::vector<float> y, f;
  y.resize(n);
  f.resize(n);
  // The three one-pole filters in one pass: each is a serial chain, and run side by side they overlap.
  const bool dull = cutoff < 20000.0f, muffled = behind > 0.0f, shadowed = far_cutoff < 20000.0f;
  const float a = dull ? 1.0f - std::exp(-2.0f * PI * cutoff / RATE) : 0.0f;
  const float af = shadowed ? 1.0f - std::exp(-2.0f * PI * far_cutoff / RATE) : 0.0f;
  const float keep = 1.0f - 0.6f * behind;
  float low = 0.0f, z = 0.0f, far_low = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    float v = x[k];
    if (dull) v = low = low + a * (v - low);
    if (muffled) {
      z += 0.2896106f * (v - z);
      // Keeps the low part and scales only what lies above it, down to 0.4 for a sound fully
      // behind.
      v = z + (v - z) * keep;
    }
    y[k] = v;
    // The far ear's filter follows the shared ones, so y feeds the near ear and f the far ear.
    f[k] = shadowed ? (far_low = far_low + af * (v - far_low)) : v;
  }
  const float lag = std::fabs(ear) * RATE;
  const auto extra = static_cast<std::size_t>(std::ceil(lag));
  // Without an ear delay the pan decides which ear is far.
  const bool right_near = ear > 0.0f || (ear == 0.0f && pan > 0.0f);
  // Frame k of the far ear reads f at k - lag: index k - whole, weight `frac` on the next sample.
  const float whole_f = std::floor(-lag);
  const auto shift = static_cast<std::ptrdiff_t>(whole_f);
  const float frac = -lag - whole_f;
  const auto at = [&](std::ptrdiff_t i) { return i >= 0 && i < static_cast<std::ptrdiff_t>(n) ? f[static_cast<std::size_t>(i)] : 0.0f; };
  out.resize(2 * (n + extra));
  float* near_out = out.data() + (right_near ? 1 : 0);
  float* far_out = out.data() + (right_near ? 0 : 1);
  const float near_gain = right_near ? gr : gl, far_gain = right_near ? gl : gr;
  const std::size_t total = n + extra;
  for (std::size_t k = 0; k < total; ++k) near_out[2 * k] = (k < n ? y[k] : 0.0f) * near_gain;
  for (std::size_t k = 0; k < total; ++k) {
    const float t = static_cast<float>(k) - lag;
    // Frames before the sound reaches the far ear are silent; interpolating here would leak a
    // little of the first sample early.
    if (t < 0.0f) {
      far_out[2 * k] = 0.0f;
      continue;
    }
    const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(k) + shift;
    const float a = at(i);
    far_out[2 * k] = (a + (at(i + 1) - a) * frac) * far_gain;
  }
}

// Allocates a new buffer per call, whereas render_into can reuse the capacity of out.
std::vector<float> render(const std::vector<float>& mono, const Placement& placement) {
  std::vector<float> out;
  render_into(mono, placement, out);
  return out;
}

}  // namespace sound::spatial
