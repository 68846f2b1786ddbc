/*
 * Scatters small generated meshes over the terrain. Each pass walks its spots, picks the chunk
 * buffers by the spot's own position and appends that spot's flowers, mushrooms or leaves to them.
 * No generator state is carried along: an item's number is its spot index times a stride plus its
 * own index, and each draw combines that number with a salt. Reordering the spots therefore
 * changes the scatter, while leaving one item out does not disturb the others.
 */
#include "client/maps/forest_ground_cover.h"

#include <array>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "game/maps/forest_placement.h"

namespace maps::forest_life {
namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// Flowers.
constexpr std::array<glm::vec3, 4> FLOWER_PALETTE = {
    {{0.8f, 0.76f, 0.6f}, {0.3f, 0.12f, 0.5f}, {0.85f, 0.42f, 0.04f}, {0.3f, 0.48f, 0.75f}}};
constexpr glm::vec4 FLOWER_STEM{0.16f, 0.3f, 0.08f, 1.0f};
constexpr std::uint32_t FLOWERS_PER_SPOT_STRIDE = 16, PETALS = 5, CONE_RIM = 8;
constexpr float FLOWER_SPREAD = 0.8f, STEM_HALF = 0.007f, TIP_WOBBLE = 0.08f;
// Mushrooms.
constexpr std::array<glm::vec3, 3> CAP_PALETTE = {{{0.36f, 0.22f, 0.1f}, {0.33f, 0.09f, 0.03f}, {0.62f, 0.56f, 0.42f}}};
constexpr glm::vec4 MUSHROOM_STEM{0.62f, 0.58f, 0.46f, 1.0f};
constexpr std::uint32_t MUSHROOMS_PER_SPOT_STRIDE = 8, STEM_SEGMENTS = 5, CAP_SEGMENTS = 7;
constexpr float MUSHROOM_LEAN = 0.18f, MUSHROOM_SINK = 0.01f;
// Leaves.
constexpr std::uint32_t LEAVES_PER_SPOT_STRIDE = 512;
constexpr glm::vec3 SAFFRON_LEAF{0.55f, 0.32f, 0.07f}, COPPER_LEAF{0.4f, 0.17f, 0.045f}, DARK_LEAF{0.16f, 0.1f, 0.05f};
constexpr float LEAF_LIFT = 0.012f;

// Each property draws with a salt of its own, so the properties of one item vary independently; a
// new property needs an unused salt.
float u(std::uint32_t n, std::uint32_t salt) { return forest_unit(n, salt); }

// The ring frame of an axis, as the solids of revolution take it.
std::array<glm::vec3, 2> ring_frame(glm::vec3 a) {
  // The axis must have unit length. Taking s from the sign of a.z keeps s + a.z at least one in
  // size, so the division holds for any direction. For (0, 1, 0), q is -1 and the frame is (0, 0,
  // -1) and (-1, 0, 0).
  const float s = std::copysign(1.0f, a.z);
  const float q = -1.0f / (s + a.z);
  const glm::vec3 side{a.x * a.y * q, s + a.y * a.y * q, -a.y};
  return {side, glm::cross(a, side)};
}

void flower(MeshBuffers& b, float x, float z, float size, glm::vec3 palette, std::uint32_t n) {
  // The square root spreads flowers evenly over the disc's area; a plain u would crowd the centre.
  // At u = 0.25, rho is half the spread.
  const float theta = TAU * u(n, 32), rho = FLOWER_SPREAD * std::sqrt(u(n, 33));
  const float qx = x + rho * std::cos(theta), qz = z + rho * std::sin(theta);
  const float h = ground_height(qx, qz);
  const glm::vec3 e = STEM_HALF * glm::vec3(std::cos(theta), 0.0f, std::sin(theta));
  const glm::vec3 foot{qx, h, qz};
  const glm::vec3 tip{qx + TIP_WOBBLE * (u(n, 35) - 0.5f), h + size * (0.1f + 0.24f * u(n, 34)), qz + TIP_WOBBLE * (u(n, 36) - 0.5f)};
  const std::array<glm::vec3, 4> stem{foot - e, foot + e, tip + e, tip - e};
  polygon_into(b, stem, FLOWER_STEM);

  const float f = 0.026f + 0.022f * u(n, 37), beta = 0.85f + 0.3f * u(n, 38);
  const glm::vec3 petal = palette * beta;
  const glm::vec3 d = glm::normalize(tip - foot);
  const auto [fu, fw] = ring_frame(d);
  const auto radial = [&](float a) { return fu * std::cos(a) + fw * std::sin(a); };
  const float phi = TAU * u(n, 40);
  const glm::vec3 c = tip - 0.15f * f * d;
  for (std::uint32_t k = 0; k < PETALS; ++k) {
    const float alpha = phi + static_cast<float>(k) * TAU / static_cast<float>(PETALS);
    const glm::vec3 r = radial(alpha), p = radial(alpha + std::numbers::pi_v<float> / 2.0f);
    // The petal starts just below the tip and curls upward: it rises 0.35 over 0.85 as far as m,
    // then 0.5 over 0.7 to its end.
    const glm::vec3 m = c + 0.85f * f * r + 0.35f * f * d;
    const std::array<glm::vec3, 4> kite{c, m + 0.42f * f * p, c + 1.55f * f * r + 0.85f * f * d, m - 0.42f * f * p};
    polygon_into(b, kite, glm::vec4(petal, 1.0f));
  }
  // The centre cone keeps its own normals.
  const glm::vec3 k0 = tip + 0.25f * f * d;
  // Taken once the stem and petals are in, as the cone's indices count from here. With 4 stem, 20
  // petal and 9 cone vertices a flower comes to FLOWER_VERTICES, 33.
  const auto i0 = static_cast<std::uint32_t>(b.positions.size());
  for (std::uint32_t k = 0; k < CONE_RIM; ++k) {
    const glm::vec3 r = radial(phi + static_cast<float>(k) * TAU / static_cast<float>(CONE_RIM));
    b.positions.push_back(k0 + 0.72f * f * r - b.origin);
    b.normals.push_back(r);
    b.colours.emplace_back(0.8f * petal, 1.0f);
  }
  b.positions.push_back(tip + f * d - b.origin);
  b.normals.push_back(d);
  b.colours.emplace_back(0.9f * petal, 1.0f);
  const std::uint32_t apex = i0 + CONE_RIM;
  // The modulo closes the ring: k = 7 joins rim vertices 7 and 0 to the apex.
  for (std::uint32_t k = 0; k < CONE_RIM; ++k) b.indices.insert(b.indices.end(), {i0 + k, i0 + (k + 1) % CONE_RIM, apex});
}

void mushroom(MeshBuffers& b, float x, float z, glm::vec3 cap_colour, std::uint32_t n) {
  const float theta = TAU * u(n, 42), rho = 0.08f + 0.34f * u(n, 43);
  const float qx = x + rho * std::cos(theta), qz = z + rho * std::sin(theta);
  const float h = ground_height(qx, qz);
  const float sigma = 0.028f + 0.045f * u(n, 44), k = 0.9f + 0.9f * u(n, 45);
  const glm::vec3 axis = glm::normalize(glm::vec3(MUSHROOM_LEAN * std::cos(theta), 1.0f, MUSHROOM_LEAN * std::sin(theta)));
  // Sinking the base hides the gap that the leaning stem would leave under the raised side of its
  // foot.
  const glm::vec3 base{qx, h - MUSHROOM_SINK, qz};
  const std::array<ProfilePoint, 2> stem{{{0.0f, 0.3f * sigma}, {k * sigma, 0.22f * sigma}}};
  revolve_into(b, base, axis, stem, STEM_SEGMENTS, false, 0, MUSHROOM_STEM);
  // Points are (distance along the axis, radius). The cap starts at 0.25 sigma, wider than the
  // stem's top of 0.22 sigma, so it covers the joint.
  const std::array<ProfilePoint, 4> cap{{{0.0f, 0.25f * sigma}, {-0.03f * sigma, sigma}, {0.32f * sigma, 0.74f * sigma}, {0.52f * sigma, 0.0f}}};
  const float gamma = 0.85f + 0.3f * u(n, 47);
  revolve_into(b, base + k * sigma * axis, axis, cap, CAP_SEGMENTS, false, 0, glm::vec4(cap_colour * gamma, 1.0f));
}

void leaf(MeshBuffers& b, float x, float z, std::uint8_t tint, std::uint32_t n) {
  // An exponent of 0.5 would be nearly even over the area; 0.7 draws leaves inward. At u = 0.5,
  // rho is about 3.35 m.
  const float rho = 0.7f + 4.3f * std::pow(u(n, 52), 0.7f), theta = TAU * u(n, 51);
  const float px = x + rho * std::cos(theta), pz = z + rho * std::sin(theta);
  if (!forest::inside_scatter(px, pz) || ground_height(px, pz) < WATER_LINE) return;
  const float psi = TAU * u(n, 53), l = 0.045f + 0.035f * u(n, 54), e = 0.02f * u(n, 57);
  const glm::vec2 p{px, pz}, fwd{std::cos(psi), std::sin(psi)}, across{-std::sin(psi), std::cos(psi)};
  // Each corner takes its own ground height, so the leaf bends with a slope; e then tips one side
  // and the point up.
  const auto at = [](glm::vec2 q, float lift) { return glm::vec3(q.x, ground_height(q.x, q.y) + LEAF_LIFT + lift, q.y); };
  const std::array<glm::vec3, 4> quad{at(p - l * fwd, 0.0f), at(p - 0.25f * l * fwd + 0.42f * l * across, e), at(p + l * fwd, 0.5f * e),
                                      at(p - 0.25f * l * fwd - 0.42f * l * across, 0.0f)};
  const glm::vec3 colour = (forest_hash(n, 55) & 3u) == 0 ? DARK_LEAF : (tint == 1 ? SAFFRON_LEAF : COPPER_LEAF);
  polygon_into(b, quad, glm::vec4(colour * (0.75f + 0.5f * u(n, 56)), 1.0f));
}

}  // namespace

void flower_pass(LifeChunks& chunks, std::span<const MeadowSpot> spots) {
  for (std::uint32_t m = 0; m < spots.size(); ++m) {
    const MeadowSpot& spot = spots[m];
    MeshBuffers& b = chunk_buffers(chunks.ground, spot.x, spot.z);
    const float size = 0.8f + 0.4f * u(m, 39);
    // The two low bits give 0 to 3, so 5 to 8 flowers. This must not exceed the stride of 16, or
    // neighbouring spots would share flower numbers: spot 2 owns 32 to 47.
    const std::uint32_t count = (forest_hash(m, 31) & 3u) + 5;
    for (std::uint32_t j = 0; j < count; ++j) {
      flower(b, spot.x, spot.z, size, FLOWER_PALETTE[spot.variant & 3u], FLOWERS_PER_SPOT_STRIDE * m + j);
    }
  }
}

void mushroom_pass(LifeChunks& chunks, std::span<const Spot> spots) {
  for (std::uint32_t m = 0; m < spots.size(); ++m) {
    MeshBuffers& b = chunk_buffers(chunks.ground, spots[m].x, spots[m].z);
    const glm::vec3 cap = CAP_PALETTE[forest_hash(m, 46) % CAP_PALETTE.size()];
    const std::uint32_t count = (forest_hash(m, 41) & 3u) + 3;
    for (std::uint32_t j = 0; j < count; ++j) mushroom(b, spots[m].x, spots[m].z, cap, MUSHROOMS_PER_SPOT_STRIDE * m + j);
  }
}

void leaf_pass(LifeChunks& chunks, std::span<const CanopySpot> spots) {
  for (std::uint32_t m = 0; m < spots.size(); ++m) {
    MeshBuffers& b = chunk_buffers(chunks.ground, spots[m].x, spots[m].z);
    // The stride of 512 leaves room for all 260 candidates. One that leaf() turns down is not
    // replaced.
    for (std::uint32_t j = 0; j < LEAF_CANDIDATES; ++j) leaf(b, spots[m].x, spots[m].z, spots[m].tint, LEAVES_PER_SPOT_STRIDE * m + j);
  }
}

}  // namespace maps::forest_life
