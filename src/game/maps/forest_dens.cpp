/*
 * Lays out the dens with their patches and pebbles, and answers queries about floor shape, colour
 * and bird flight. build_den_layout works in stages: the dens, the patch legs between neighbouring
 * sites, the ring pebbles, then the patch pebbles, with later stages reading what earlier ones
 * stored. Scattered values come from unit_hash, called with a counter and a salt, so a changed
 * counter formula or salt moves the scenery without any error. The finished layout is kept in
 * DEN_LAYOUT, and the query functions store nothing.
 */
#include "game/maps/forest_dens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/authored/once.h"
#include "base/math/transform.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"
#include "game/world/convert.h"

namespace maps::forest_dens {

namespace {

constexpr std::uint32_t GOLDEN = 0x9E3779B1u;
constexpr float TWO_PI = 6.2831855f;

// Salts of the layout.
constexpr std::uint32_t RING_SALT = 0xCDE19E2Bu, SPIN_SALT = 0x2C6BF1DFu, BIRDS_SALT = 0xB31D0121u;
constexpr std::uint32_t LEG_START_SALT = 0x8AF64592u, LEG_SIDE_SALT = 0x04453650u;
constexpr std::uint32_t RIM_ANGLE_SALT = 0x61F4EBF3u, RIM_COARSE_SALT = 0xDB43DCB0u, RIM_FINE_SALT = 0x5492AD6Eu;
constexpr std::uint32_t RING_ANGLE_SALT = 0x7D94070Du, RING_RADIUS_SALT = 0xF6E2F7CAu;
constexpr std::uint32_t RING_SIZE_SALTS[2] = {0x7031C888u, 0xE980B945u};
constexpr std::uint32_t PATCH_ANGLE_SALT = 0x62CF8A03u, PATCH_REACH_SALT = 0xDC1E7AC0u, PATCH_SIZE_SALT = 0x556D4B7Eu;
// Salts of the floor.
constexpr std::uint32_t LIFT_SALT = 0x39CE3064u, GRAIN_SALT = 0xC07F5FA6u, MOTTLE_SALT = 0x47306EE9u;
// Salts of the patches.
constexpr std::uint32_t PATCH_NOISE_SALT = 0x11A774D5u, PATCH_GRAIN_SALT = 0x98588417u;
// Salts of the birds.
constexpr std::uint32_t ORBIT_SALT = 0x5647E98Eu, SPEED_SALT = 0x48E5AB09u, PHASE_SALT = 0xC2349BC6u;
constexpr std::uint32_t HEIGHT_SALT = 0xCF96DA4Bu, FLAP_SALT = 0x3B836C84u;

// The layout's numbers.
constexpr float RING_BASE = 6.2f, RING_SPREAD = 0.8000002f;
constexpr float TOP_REACH = 19.0f;
constexpr float FORWARD_REACH = 35.0f, BACKWARD_REACH = 20.0f;
constexpr float LEG_START = 3.0f, LEG_STEP = 5.76f, LEG_OFFSET = 8.8f;
constexpr float PATCH_BOX_LIFT = 1.0f, PATCH_BOX_MARGIN = 2.5f, PATCH_CLEARANCE = 1.3f;
constexpr float PATCH_RIM_GAP = -1.2f, PATCH_SPACING = 2.2f;
constexpr float RING_BOX_MARGIN = 4.0f;
// RING_TRIES must not exceed RING_STRIDE, or one den's last pebbles would reuse the hash counters
// of the next den's first ones. PATCH_TRIES and PATCH_STRIDE are bound in the same way.
constexpr std::uint32_t RING_TRIES = 56, RING_STRIDE = 64;
constexpr float RING_PEBBLE_INSET = 0.5f, PEBBLE_GAP = 0.15f;
constexpr std::uint32_t PATCH_TRIES = 3, PATCH_STRIDE = 4, PATCH_FIRST = 9000;
constexpr float BOX_BOTTOM_REACH = 1.5f;

float smoothstep(float v) { return v * v * (3.0f - 2.0f * v); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float u(std::uint32_t n, std::uint32_t salt) { return unit_hash(n, salt); }

// The unit vector of (x, z), or zero when it has no length.
std::array<float, 2> unit_or_zero(float x, float z) {
  // A zero length gives an infinite inverse and an infinite length gives zero, so testing the
  // inverse catches both, and not-a-number as well.
  const float inv = 1.0f / std::hypot(x, z);
  if (!std::isfinite(inv) || !(inv > 0.0f)) return {0.0f, 0.0f};
  return {x * inv, z * inv};
}

bool clear_of_boxes(std::span<const Footprint> boxes, float x, float z, float gap) {
  return boxes.empty() || box_clearance(boxes, x, z) > gap;
}

// Takes the highest reading at the whole-metre points of a square that reaches at least 19 m from
// the site along each axis. bird_pose flies above this height and strays at most about 16.5 m
// along either axis, so wider orbits would need a larger TOP_REACH.
float highest_ground(float x, float z) {
  float top = std::numeric_limits<float>::lowest();
  const std::int32_t m0 = world::saturating_i32(std::floor(x - TOP_REACH)), m1 = world::saturating_i32(std::ceil(x + TOP_REACH));
  const std::int32_t k0 = world::saturating_i32(std::floor(z - TOP_REACH)), k1 = world::saturating_i32(std::ceil(z + TOP_REACH));
  for (std::int64_t m = m0; m <= m1; ++m)
    for (std::int64_t k = k0; k <= k1; ++k) {
      const float h = ground_height(static_cast<float>(m), static_cast<float>(k));
      if (!std::isnan(h)) top = std::max(top, h);
    }
  return top;
}

Den make_den(glm::vec3 site, std::uint32_t i) {
  Den den;
  if (i != RINGLESS_DEN) den.ring = RING_BASE + RING_SPREAD * u(i, RING_SALT);
  den.position = site;
  den.top = highest_ground(site.x, site.z);
  den.spin = u(i, SPIN_SALT) < 0.5f ? 1.0f : -1.0f;
  // The hash stays below 1, so the floor yields 0, 1 or 2 and a den has 6 to 8 birds; a hash of
  // 0.5 gives 7.
  den.birds = 6 + static_cast<std::uint32_t>(std::floor(3.0f * u(i, BIRDS_SALT)));
  return den;
}

// Tests a patch centre against the map bound, water, obstacles, rims and the patches laid so far.
// An earlier patch keeps its place and a later one too close to it is dropped, which makes the
// order of the legs part of the result.
bool patch_refused(const DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, float cx, float cz) {
  if (std::max(std::fabs(cx), std::fabs(cz)) >= forest::SCATTER_BOUND) return true;
  if (den_area_wet(cx, cz)) return true;
  const std::vector<Footprint> boxes = nearby_boxes(obstacles, cx, cz, ground_height(cx, cz) + PATCH_BOX_LIFT, PATCH_BOX_MARGIN);
  if (!boxes.empty() && box_clearance(boxes, cx, cz) <= PATCH_CLEARANCE) return true;
  for (std::size_t k = 0; k < layout.dens.size(); ++k) {
    // den_edge is negative outside the rim, so 1.0 m beyond it gives -1.0 and is refused, while
    // 1.5 m gives -1.5 and passes.
    if (layout.dens[k].ring && den_edge(layout.dens[k], k, cx, cz) >= PATCH_RIM_GAP) return true;
  }
  for (const DenPatch& p : layout.patches) {
    if (std::hypot(p.x - cx, p.z - cz) < PATCH_SPACING) return true;
  }
  return false;
}

// One leg of den i's patch chain toward `target`.
void lay_leg(DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, std::uint32_t i, glm::vec3 target, bool forward) {
  const glm::vec3 p = layout.dens[i].position;
  const std::array<float, 2> dir = unit_or_zero(target.x - p.x, target.z - p.z);
  // The backward leg walks toward the previous den but reverses its heading, so both legs share
  // one direction along the chain and side keeps its meaning on both.
  const std::array<float, 2> heading = forward ? dir : std::array<float, 2>{-dir[0], -dir[1]};
  const std::array<float, 2> perp{-heading[1], heading[0]};
  // Odd numbers go to forward legs and even ones to backward legs, so no two legs share a hash
  // counter: den 2 uses 5 and 4.
  const std::uint32_t leg = forward ? 2 * i + 1 : 2 * i;
  const float reach = forward ? FORWARD_REACH : BACKWARD_REACH;
  float t = LEG_START + LEG_STEP * u(leg, LEG_START_SALT);
  float side = u(leg, LEG_SIDE_SALT) < 0.5f ? 1.0f : -1.0f;
  while (t <= reach) {
    const float cx = p.x + t * dir[0] + LEG_OFFSET * side * perp[0];
    const float cz = p.z + t * dir[1] + LEG_OFFSET * side * perp[1];
    const float this_side = side;
    // Distance and side advance before the test, so a refused spot leaves a gap and the later ones
    // keep their places. A forward leg starting at 3 tries 3, 8.76, 14.52, 20.28, 26.04 and 31.8,
    // and stops because 37.56 is past its reach.
    t += LEG_STEP;
    side = -side;
    if (patch_refused(layout, obstacles, cx, cz)) continue;
    layout.patches.push_back(DenPatch{i, cx, cz, heading, this_side, forward});
  }
}

void lay_ring_pebbles(DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, std::uint32_t i) {
  const Den& den = layout.dens[i];
  // The ring is read without a test, so the den must have one; build_den_layout skips the ringless
  // den.
  const float r_ring = *den.ring;
  // The margin is 3 m more than the largest radius tried below, so this one list holds the boxes
  // that matter to each pebble.
  const std::vector<Footprint> boxes = nearby_boxes(obstacles, den.position.x, den.position.z, den.top, r_ring + RING_BOX_MARGIN);
  for (std::uint32_t j = 0; j < RING_TRIES; ++j) {
    const std::uint32_t n = RING_STRIDE * i + j;
    const float theta = TWO_PI * u(n, RING_ANGLE_SALT);
    // The square root spreads the points evenly over the disc's area; without it they would crowd
    // toward the centre. The disc is 1 m wider than the ring because the jagged rim can bulge past
    // it.
    const float r = (r_ring + 1.0f) * std::sqrt(u(n, RING_RADIUS_SALT));
    const float cx = den.position.x + r * std::cos(theta), cz = den.position.z + r * std::sin(theta);
    // The product of two hashes favours small pebbles: 0.5 and 0.5 give 0.04 + 0.08 x 0.25 = 0.06.
    const float size = 0.04f + 0.08f * u(n, RING_SIZE_SALTS[0]) * u(n, RING_SIZE_SALTS[1]);
    if (!(den_edge(den, i, cx, cz) > RING_PEBBLE_INSET)) continue;
    if (forest::wet_cell(world::saturating_i32(std::floor(cx)), world::saturating_i32(std::floor(cz)))) continue;
    if (!clear_of_boxes(boxes, cx, cz, size + PEBBLE_GAP)) continue;
    layout.pebbles.push_back(DenPebble{i, cx, cz, size, false});
  }
}

void lay_patch_pebbles(DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, std::uint32_t q) {
  const DenPatch patch = layout.patches[q];
  const std::vector<Footprint> boxes = nearby_boxes(obstacles, patch.x, patch.z, ground_height(patch.x, patch.z) + PATCH_BOX_LIFT, PATCH_BOX_MARGIN);
  const std::array<float, 2> perp{-patch.heading[1], patch.heading[0]};
  for (std::uint32_t j = 0; j < PATCH_TRIES; ++j) {
    const std::uint32_t n = PATCH_STRIDE * q + PATCH_FIRST + j;
    // The angle runs from -0.05 to 0.55 of a turn, centred on a quarter turn, which favours the
    // ground ahead along the heading. The reach s is above 1, so the pebble falls outside the
    // patch's plain ellipse. With both hashes at 0.5 the angle is 90 degrees, s is 1.25 and the
    // pebble lies 1.125 m ahead of the centre.
    const float a = ((u(n, PATCH_ANGLE_SALT) - 0.5f) * 0.6f + 0.25f) * TWO_PI;
    const float s = 1.05f + 0.4f * u(n, PATCH_REACH_SALT);
    const float across = 0.7f * s * std::cos(a), along = 0.9f * s * std::sin(a);
    const float cx = patch.x + patch.side * perp[0] * across + patch.heading[0] * along;
    const float cz = patch.z + patch.side * perp[1] * across + patch.heading[1] * along;
    const float size = 0.03f + 0.04f * u(n, PATCH_SIZE_SALT);
    if (forest::wet_cell(world::saturating_i32(std::floor(cx)), world::saturating_i32(std::floor(cz)))) continue;
    if (!clear_of_boxes(boxes, cx, cz, size + PEBBLE_GAP)) continue;
    layout.pebbles.push_back(DenPebble{patch.den, cx, cz, size, true});
  }
}

DenLayout build_embedded() {
  const std::vector<glm::vec3> sites = forest_den_sites(MapId::LanternWilds);
  return build_den_layout(sites, forest::manifest().obstacles);
}
constinit authored::Lazy<DenLayout> DEN_LAYOUT(build_embedded);

}  // namespace

// The steps before the return are reversible on 32 bits, so with one salt two different counters
// stay distinct until the final cut to 24 bits. The salt lets one counter serve several
// quantities.
float unit_hash(std::uint32_t n, std::uint32_t salt) {
  std::uint32_t a = (n * GOLDEN) ^ salt;
  a ^= a >> 15;
  a *= 0x2C1B3C6Du;
  a ^= a >> 12;
  a *= 0x297A2D39u;
  // Both terms fit in 24 bits, which a float holds exactly, so the largest result is 16777215 /
  // 16777216 and nothing rounds up to 1.
  return static_cast<float>((a >> 8) ^ (a >> 23)) * (1.0f / 16777216.0f);
}

// Hashes the four corners of the cell around the point and blends them with smoothed weights, so
// neighbouring cells join without a step or crease. On a lattice point the result is that corner's
// own hash.
float lattice_noise(float x, float z, float cell, std::uint32_t salt) {
  const float gx = x / cell, gz = z / cell;
  const float flx = std::floor(gx), flz = std::floor(gz);
  // The cell numbers become unsigned so that negative cells, the + 1 and the products in v wrap
  // instead of overflowing a signed type.
  const auto ix = static_cast<std::uint32_t>(world::saturating_i32(flx));
  const auto iz = static_cast<std::uint32_t>(world::saturating_i32(flz));
  const float fx = gx - flx, fz = gz - flz;
  const auto v = [salt](std::uint32_t i, std::uint32_t j) { return u((i * 73856093u) ^ (j * 19349663u), salt); };
  const float sx = fx * fx * (3.0f - 2.0f * fx), sz = fz * fz * (3.0f - 2.0f * fz);
  const float a = v(ix, iz) + (v(ix + 1, iz) - v(ix, iz)) * sx;
  const float b = v(ix, iz + 1) + (v(ix + 1, iz + 1) - v(ix, iz + 1)) * sx;
  return a + (b - a) * sz;
}

bool any_wet_cell(std::int32_t ix0, std::int32_t ix1, std::int32_t iz0, std::int32_t iz1) {
  // The counters are 64-bit so that the loops still end when an upper bound is the largest 32-bit
  // value.
  for (std::int64_t ix = ix0; ix <= ix1; ++ix)
    for (std::int64_t iz = iz0; iz <= iz1; ++iz) {
      if (forest::wet_cell(static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iz))) return true;
    }
  return false;
}

bool den_area_wet(float x, float z) {
  return any_wet_cell(world::saturating_i32(std::floor(x - 1.0f)), world::saturating_i32(std::floor(x + 1.0f)),
                      world::saturating_i32(std::floor(z - 1.0f)), world::saturating_i32(std::floor(z + 1.0f)));
}

std::vector<Footprint> nearby_boxes(std::span<const forest::ForestObstacle> obstacles, float x, float z, float ground,
                                    float margin) {
  std::vector<Footprint> boxes;
  for (const forest::ForestObstacle& o : obstacles) {
    if (!(ground + BOX_BOTTOM_REACH > o.min[1])) continue;
    if (o.min[0] - margin < x && x < o.max[0] + margin && o.min[2] - margin < z && z < o.max[2] + margin) {
      boxes.push_back(Footprint{o.min[0], o.min[2], o.max[0], o.max[2]});
    }
  }
  return boxes;
}

float box_clearance(std::span<const Footprint> boxes, float x, float z) {
  float best = std::numeric_limits<float>::infinity();
  for (const Footprint& b : boxes) {
    const float qx = std::max(b.min_x - x, x - b.max_x), qz = std::max(b.min_z - z, z - b.max_z);
    // The first term is the distance outside the box, the second the depth inside it, and one of
    // them is zero. For a footprint of 0..4 by 0..2, the point (7, 6) gives hypot(3, 4) = 5 and
    // the point (1, 1) gives -1.
    const float d = std::hypot(std::max(qx, 0.0f), std::max(qz, 0.0f)) + std::min(std::max(qx, qz), 0.0f);
    best = std::min(best, d);
  }
  return best;
}

float den_edge(const Den& den, std::uint64_t index, float x, float z) {
  if (!den.ring) return -std::numeric_limits<float>::infinity();
  const float dx = x - den.position.x, dz = z - den.position.z;
  const float phi = std::atan2(dz, dx);
  const float i = static_cast<float>(index);
  // The first noise is sampled along a circle of cos and sin, so the rim closes without a seam
  // where phi jumps from pi to -pi; the multiples of i give each den its own outline. It scales
  // the ring by 0.86 to 1.14, and the two finer noises shift it by up to 0.8 and 0.3 m. With all
  // three at 0.5, a ring of 6.2 keeps its radius and a point 5 m out returns 1.2.
  const float rim = *den.ring * (0.86f + 0.28f * lattice_noise(7.0f * i + 1.6f * std::cos(phi), 3.0f * i + 1.6f * std::sin(phi), 1.0f, RIM_ANGLE_SALT)) +
                    1.6f * (lattice_noise(x, z, 2.3f, RIM_COARSE_SALT) - 0.5f) + 0.6f * (lattice_noise(x, z, 0.8f, RIM_FINE_SALT) - 0.5f);
  return rim - std::hypot(dx, dz);
}

DenLayout build_den_layout(std::span<const glm::vec3> sites, std::span<const forest::ForestObstacle> obstacles) {
  DenLayout layout;
  const auto n = static_cast<std::uint32_t>(std::min(sites.size(), MAX_DENS));
  for (std::uint32_t i = 0; i < n; ++i) layout.dens.push_back(make_den(sites[i], i));
  // All dens must exist before the first leg, since patch_refused checks each ring, and all legs
  // must be laid before the patch pebbles, which take their counters from the patch index.
  for (std::uint32_t i = 0; i < n; ++i) {
    lay_leg(layout, obstacles, i, sites[(i + 1) % n], true);
    // Adding n first keeps the unsigned index from wrapping below zero: den 0 of 6 gets (0 + 6 -
    // 1) % 6 = 5.
    lay_leg(layout, obstacles, i, sites[(i + n - 1) % n], false);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    if (layout.dens[i].ring) lay_ring_pebbles(layout, obstacles, i);
  }
  for (std::uint32_t q = 0; q < layout.patches.size(); ++q) lay_patch_pebbles(layout, obstacles, q);
  return layout;
}

const DenLayout& den_layout() { return DEN_LAYOUT.get(); }

float floor_lift(float x, float z, float s) {
  const float noise = lattice_noise(x, z, 0.45f, LIFT_SALT);
  // The noise fades in between s = 0.3 and s = 1.5, so the floor stays at an even 0.025 near its
  // rim. At s = 0.9 with noise 0.5 the lift is 0.025 + 0.03 x 0.5 x 0.5 = 0.0325.
  const float r = smoothstep(clamp01((s - 0.3f) / 1.2f));
  return 0.025f + 0.03f * noise * r;
}

std::array<float, 4> floor_colour(const DenGround& ground, float x, float z, float s) {
  glm::vec3 g(0.071f, 0.115f, 0.035f);
  const std::uint32_t px = texel_of(x, ground.width), py = texel_of(z, ground.width);
  for (const DenWindow& tile : ground.windows) {
    // The two less-than tests come first because the subtractions are unsigned and would wrap for
    // a texel before the window's first column or row.
    if (px < tile.first_column || py < tile.first_row || px - tile.first_column >= tile.width) continue;
    const std::uint64_t at = std::uint64_t{py - tile.first_row} * tile.width + (px - tile.first_column);
    // Rows have no bound of their own: a texel past the last row shows up as an index beyond the
    // bytes. If no window holds the texel, the fixed colour set above stays.
    if (3 * at + 2 >= tile.rgb.size()) continue;
    const auto lin = [](std::uint8_t c) { return std::pow(static_cast<float>(c) / 255.0f, 2.2f); };
    g = 0.5f * glm::vec3(lin(tile.rgb[3 * at]), lin(tile.rgb[3 * at + 1]), lin(tile.rgb[3 * at + 2])) + glm::vec3(0.021f, 0.015f, 0.01f);
    break;
  }
  const float k = 0.75f + 0.5f * lattice_noise(x, z, 0.35f, GRAIN_SALT);
  // Noise below 0.4 gives pure DEN_DARK and above 0.6 pure DEN_LIGHT, with a smooth change between
  // them.
  const float q = smoothstep(clamp01((lattice_noise(x, z, 1.8f, MOTTLE_SALT) - 0.4f) / 0.2f));
  const glm::vec3 f = k * (DEN_DARK * (1.0f - q) + DEN_LIGHT * q);
  const float p = smoothstep(clamp01(s / 0.7f));
  const glm::vec3 c = g * (1.0f - p) + f * p;
  return {c.x, c.y, c.z, 1.0f};
}

std::array<float, 4> floor_colour(float x, float z, float s) { return floor_colour(den_ground(), x, z, s); }

float den_floor_shape(const Den& den, std::uint64_t index, std::span<const Footprint> boxes, float x, float z) {
  const float edge = den_edge(den, index, x, z);
  return boxes.empty() ? edge : std::min(edge, box_clearance(boxes, x, z) - 0.1f);
}

namespace {
// A patch's own frame: along its heading and across it, on its side.
std::array<float, 2> patch_frame(const DenPatch& p, float x, float z) {
  const float dx = x - p.x, dz = z - p.z;
  const float along = dx * p.heading[0] + dz * p.heading[1];
  // Multiplying by side mirrors the frame for patches on the other side. lay_patch_pebbles
  // converts from this frame back to map axes, so the signs in both places must agree.
  const float across = p.side * (p.heading[0] * dz - p.heading[1] * dx);
  return {along, across};
}
// A parabola that peaks at 1 for s = 0.12 and is zero at and beyond s = 0 and s = 0.24.
float ridge(float s) {
  const float r = (s - 0.12f) / 0.12f;
  return std::max(0.0f, 1.0f - r * r);
}
}  // namespace

float patch_shape(const DenPatch& patch, float x, float z) {
  const auto [along, across] = patch_frame(patch, x, z);
  // Without noise the shape is 0.8 at the centre and 0 on the ellipse, so the crest that ridge
  // puts at s = 0.12 lies 85% of the way out. The noise adds at most 0.07 either way, which
  // roughens the outline.
  return (lattice_noise(x, z, 0.3f, PATCH_NOISE_SALT) - 0.5f) * 0.14f + (1.0f - std::hypot(across / 0.7f, along / 0.9f)) * 0.8f;
}

float patch_lift(float s) { return 0.035f + 0.04f * ridge(s); }

std::array<float, 4> patch_colour(const DenPatch& patch, float x, float z, float s) {
  const auto [along, across] = patch_frame(patch, x, z);
  // The two marks sit at opposite points of the patch frame, and dm is the distance to the nearer
  // one. The colour is fully dark within 0.1 m and back to normal from 0.3 m.
  const float dm = std::min(std::hypot(along - 0.23f, across - 0.3f), std::hypot(along + 0.23f, across + 0.3f));
  const float e = smoothstep(clamp01((dm - 0.1f) / 0.20000002f));
  const float w = ridge(s);
  const float i = 0.8f + 0.4f * lattice_noise(x, z, 0.3f, PATCH_GRAIN_SALT);
  return {(0.14375f * w + 0.042f * (1.0f - w)) * i * e + 0.01f * (1.0f - e),
          (0.0598f * w + 0.03f * (1.0f - w)) * i * e + 0.008f * (1.0f - e),
          (0.0299f * w + 0.02f * (1.0f - w)) * i * e + 0.006f * (1.0f - e), 1.0f};
}

// Computes the pose from t alone, with no step from one frame to the next, so any moment can be
// asked for in any order.
BirdPose bird_pose(const Den& den, std::uint64_t index, std::uint32_t bird, float t) {
  // Sixteen counters per den leave room for its 8 birds at most; bird 2 of den 1 draws with 18.
  const std::uint32_t n = 16u * static_cast<std::uint32_t>(index) + bird;
  const float r0 = 8.0f + 6.0f * u(n, ORBIT_SALT);
  const float v = 3.6f + 1.4000001f * u(n, SPEED_SALT);
  const float phi = TWO_PI * u(n, PHASE_SALT);
  const float height = 14.0f + 12.0f * u(n, HEIGHT_SALT);
  const float f = 2.6f + 0.8f * u(n, FLAP_SALT);
  const float sigma = den.spin;
  const float d = static_cast<float>(index);

  const float theta = (v * sigma / r0) * t + phi;
  const float r = r0 * (1.0f + 0.07f * std::sin(1.7f * phi + 0.21f * t));
  BirdPose pose;
  pose.position = glm::vec3(den.position.x + r * std::cos(theta) + 1.5f * std::sin(0.043f * t + d),
                            den.top + height + 0.8f * std::sin(0.37f * t + phi),
                            den.position.z + r * std::sin(theta) + 1.5f * std::cos(2.0f * d + 0.031f * t));
  // This is the tangent of the circle in the direction of spin. The slow drift and the changing
  // radius are left out of it.
  const glm::vec3 heading(-sigma * std::sin(theta), 0.0f, sigma * std::cos(theta));
  const glm::quat facing = math::look_rotation(heading);
  // The bank is that of a level turn at speed v and radius r0: v = 4 and r0 = 10 give atan(16 /
  // 98.1), about 9 degrees, with the sign taken from the spin.
  const float bank = std::atan(v * v / (9.81f * r0)) * (sigma < 0.0f ? -1.0f : 1.0f);
  const float length = glm::length(heading);
  const glm::vec3 axis = length > 0.0f ? heading / length : glm::vec3(0.0f, 0.0f, -1.0f);
  pose.rotation = glm::angleAxis(bank, axis) * facing;
  // The gate g is 0 while the slow sine is at or below 0.1 and 1 from 0.5 up, so a bird alternates
  // between gliding with its wings held at 0.1 and beating them.
  const float g = clamp01((std::sin(2.3f * phi + 0.55f * t) - 0.1f) * 2.5f);
  pose.flap = 0.62f * g * std::sin(TWO_PI * f * t + phi) + 0.1f;
  return pose;
}

}  // namespace maps::forest_dens
