// The outfits' gear catalogue: vanguard's visor, hood, glowing side strips, chest rig and limb bands;
// canopy's jungle hat with its band, headset, goggles, face mask and chest rig; glacier's and nightfall's
// goggles, face masks, helmets, chest rigs and foliage strips over the chest and the upper arms. Freight,
// heirloom, wraith and arctic wear none. Every piece is built in metres in the frame of the part it
// hangs on, from ellipsoid patches, boxes, tubes and strips, in this fixed order.
#include <cmath>
#include <functional>
#include <numbers>

#include "client/actors/outfit.h"

namespace actors::outfit {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
using Keep = std::function<bool(float lat, float lon)>;
bool everywhere(float, float) { return true; }

// The patch of the ellipsoid about `c` with radii `r` whose quads pass `keep` (at their mid latitude and
// longitude): rows of latitude from the bottom, longitude 0 facing -Z and the seam at the back.
void push_ellipsoid(GearBuilder& b, glm::vec3 c, glm::vec3 r, std::uint32_t lats, std::uint32_t lons, const Keep& keep) {
  // The whole grid of vertices is stored even where `keep` drops the quads. The index sum first +
  // i * w + j below relies on that, and the unused vertices cost only space.
  const auto first = static_cast<std::uint32_t>(b.positions.size());
  for (std::uint32_t i = 0; i <= lats; ++i)
    for (std::uint32_t j = 0; j <= lons; ++j) {
      const float lat = static_cast<float>(i) * PI / static_cast<float>(lats) - PI / 2;
      // Longitude runs from -PI to PI, so the middle column (0) lands at c.z - r.z, the front, and
      // PI/2 at c.x + r.x. The first and last columns meet at the back, differing only in u.
      const float lon = static_cast<float>(j) * 2 * PI / static_cast<float>(lons) - PI;
      b.positions.push_back({c.x + r.x * std::cos(lat) * std::sin(lon), c.y + r.y * std::sin(lat), c.z - r.z * std::cos(lat) * std::cos(lon)});
      b.uvs.push_back({static_cast<float>(j) / static_cast<float>(lons), static_cast<float>(i) / static_cast<float>(lats)});
    }
  const std::uint32_t w = lons + 1;
  for (std::uint32_t i = 0; i < lats; ++i)
    for (std::uint32_t j = 0; j < lons; ++j) {
      const float lat = (static_cast<float>(i) + 0.5f) * PI / static_cast<float>(lats) - PI / 2;
      const float lon = (static_cast<float>(j) + 0.5f) * 2 * PI / static_cast<float>(lons) - PI;
      if (!keep(lat, lon)) continue;
      const std::uint32_t a = first + i * w + j;
      for (std::uint32_t k : {a, a + w + 1, a + 1, a, a + w, a + w + 1}) b.indices.push_back(k);
    }
}

}  // namespace

// Depends on x alone, so the same seeds rebuild the same gear on every run. The result is the low
// 16 bits over 65536: 0 for x = 0 and at most 65535/65536, so it stays below 1.
float gear_noise(std::uint32_t x) {
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return static_cast<float>(x % 65536u) / 65536.0f;
}

void push_helmet_shell(GearBuilder& b, float jitter) {
  constexpr std::uint32_t LATS = 14, LONS = 24;
  const glm::vec3 c(0.0f, 0.008f, 0.004f), r(0.094f, 0.1f, 0.097f);
  const auto first = static_cast<std::uint32_t>(b.positions.size());
  for (std::uint32_t i = 0; i <= LATS; ++i)
    for (std::uint32_t j = 0; j <= LONS; ++j) {
      const float lat = static_cast<float>(i) * PI / LATS - PI / 2;
      const float lon = j == LONS ? PI : static_cast<float>(j) * 2 * PI / LONS - PI;  // the seam repeats column 0
      const std::uint32_t column = j == LONS ? 0 : j;
      // The seam column uses column 0's key, so both copies of a seam vertex are pushed out
      // equally and the shell does not split at the back. The factor 31 exceeds the 24 columns, so
      // every other vertex has a key of its own.
      const float u = gear_noise(((31u * i + column) * 0x9E3779B1u) ^ 0xA9728941u);
      const glm::vec3 offset(r.x * std::cos(lat) * std::sin(lon), r.y * std::sin(lat), -r.z * std::cos(lat) * std::cos(lon));
      b.positions.push_back(c + offset * (1.0f + jitter * u));
      b.uvs.push_back({j == LONS ? 1.0f : static_cast<float>(j) / LONS, static_cast<float>(i) / LATS});
    }
  constexpr std::uint32_t W = LONS + 1;
  for (std::uint32_t i = 0; i < LATS; ++i)
    for (std::uint32_t j = 0; j < LONS; ++j) {
      const float lat = (static_cast<float>(i) + 0.5f) * PI / LATS - PI / 2;
      const float lon = (static_cast<float>(j) + 0.5f) * 2 * PI / LONS - PI;
      const float front = std::max(std::cos(lon), 0.0f);
      // The lowest latitude kept depends on the direction: 0.37 straight ahead (front = 1), about
      // -0.12 at 60 degrees to the side (front = 0.5) and -0.6 from the sides round the back
      // (front = 0). With 14 rows the shell therefore starts at row 9 over the face and at row 4
      // behind.
      if (!(lat > -0.55f * (1.0f - front) + 0.42f * front - 0.05f)) continue;  // open face, low back
      const std::uint32_t a = first + i * W + j;
      for (std::uint32_t k : {a, a + W + 1, a + 1, a, a + W, a + W + 1}) b.indices.push_back(k);
    }
}

void push_hat_brim(GearBuilder& b) {
  constexpr std::uint32_t STEPS = 24;
  const auto first = static_cast<std::uint32_t>(b.positions.size());
  for (std::uint32_t k = 0; k <= STEPS; ++k) {
    const float a = static_cast<float>(k) * 2 * PI / STEPS;
    b.positions.push_back({0.1f * std::cos(a), 0.05f, 0.004f + 0.105f * std::sin(a)});
    b.uvs.push_back({0.0f, 0.0f});
    b.positions.push_back({0.2f * std::cos(a), 0.015f, 0.004f + 0.205f * std::sin(a)});
    b.uvs.push_back({1.0f, 1.0f});
  }
  for (std::uint32_t k = 0; k < STEPS; ++k) {
    // The hat's cloth recipe is not double-sided, so the second side comes from the indices: four
    // triangles a segment over the same four vertices. The repeated first position at k = STEPS
    // keeps s + 3 in range for the last segment.
    const std::uint32_t s = first + 2 * k;  // both windings: seen from above and below
    for (std::uint32_t i : {s, s + 3, s + 1, s, s + 2, s + 3, s, s + 1, s + 3, s, s + 3, s + 2}) b.indices.push_back(i);
  }
}

namespace {

// A zero vector gives an infinite inverse and an infinitely long one an inverse of 0; both, and
// NaN, end in the fallback.
glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float inverse = 1.0f / glm::length(v);
  return std::isfinite(inverse) && inverse > 0.0f ? v * inverse : fallback;
}

}  // namespace

std::size_t push_torso_foliage(GearBuilder& b, std::uint32_t seed, std::uint32_t candidates, float stretch) {
  // The seed shifts a set of offsets, one for each random property, and u() mixes an offset with
  // the candidate's number. Changing how one property is drawn thus leaves the others as they
  // were, and skipping a candidate does not disturb those after it.
  const std::uint32_t k = seed * 0xCCF9480Bu;
  const std::uint32_t ka = k + 0x85EBCA77u, kb = k + 0x0BD794EEu, kc = k + 0x91C35F65u, kd = k + 0x9D9AF453u,
                      ke = k + 0x17AF29DCu, kf = k + 0x2386BECAu, kg = k + 0xA9728941u, kh = k + 0x2F5E53B8u;
  std::size_t strips = 0;
  for (std::uint32_t i = 0; i < candidates; ++i) {
    const std::uint32_t x = i * 0x9E3779B1u;
    const auto u = [x](std::uint32_t offset) { return gear_noise(x ^ offset); };
    glm::vec3 p, n;
    float length;
    // Three candidates in five go round the body and two on the back: 260 candidates split into
    // 156 and 104. The return value can be smaller than `candidates`, because skipped front ones
    // are not counted.
    if (i % 5 < 3) {  // a strip around the body; most of the front ones are left out
      const float alpha = 2 * PI * u(ka), s = std::sin(alpha), c = std::cos(alpha);
      // -Z is the front, so s < -0.2 picks the front of the ring, where about one strip in four
      // survives.
      if (s < -0.2f && u(kb) < 0.75f) continue;
      p = {c * (0.17f + 0.05f * std::abs(c)), 0.15f - 0.05f * u(kc), 0.13f * s};
      n = glm::normalize(glm::vec3(c, 0.25f, s));
      length = 0.1f + (0.12f + 0.12f * std::abs(c)) * u(kd);
    } else {  // a strip on the back
      // `stretch` acts on the back strips alone, on how low they start and how long they get: at 1
      // they start down to y = -0.14 and reach 0.36 m, at 1.3 down to about -0.22 and 0.43 m.
      p = {(u(ka) - 0.5f) * 0.38f, 0.14f - 0.28f * stretch * u(kb), 0.13f + 0.025f * u(kc)};
      n = {0.0f, 0.0f, 1.0f};
      length = 0.14f + 0.22f * stretch * u(kd);
    }
    const float droop = 0.05f + 0.1f * u(ke);
    // Mostly downwards, with a lean towards -Z on every side of the body; the droop of 0.05 to
    // 0.15 along n is too small to reverse either.
    const glm::vec3 d = glm::normalize(glm::vec3(droop * n.x, droop * n.y - 1.0f, droop * n.z - 0.55f));
    // Square to both the strip and the outward direction, so the strip lies flat against the body
    // rather than edge-on.
    const glm::vec3 w = unit_or(glm::cross(d, n), {1.0f, 0.0f, 0.0f});
    const float width = 0.03f + 0.03f * u(kf);
    const glm::vec3 bend = w * (0.06f * (u(kh) - 0.5f)) + n * (0.01f + 0.03f * u(kg));
    push_strap(b, p, d, w, length, width, bend);
    ++strips;
  }
  return strips;
}

void push_arm_foliage(GearBuilder& b, std::uint32_t seed) {
  constexpr std::uint32_t STRIPS = 70;
  const std::uint32_t k = seed * 0x2BB5EF7Bu;
  const std::uint32_t ka = k + 0x85EBCA77u, kb = k + 0x0BD794EEu, kc = k + 0x91C35F65u, ke = k + 0x17AF29DCu,
                      kf = k + 0x9D9AF453u;
  for (std::uint32_t i = 0; i < STRIPS; ++i) {
    const std::uint32_t x = i * 0x9E3779B1u;
    const auto u = [x](std::uint32_t offset) { return gear_noise(x ^ offset); };
    const float alpha = 2 * PI * u(ka), s = std::sin(alpha), c = std::cos(alpha);
    const float splay = 0.08f + 0.08f * u(kc);
    const glm::vec3 d = glm::normalize(glm::vec3(c * splay, 1.0f, s * splay));
    // Works out to (s, 0, -c), the horizontal tangent of the arm, so each strip faces outwards.
    // The strips run towards +Y and lean out by 0.08 to 0.16 of their rise.
    const glm::vec3 w = unit_or(glm::cross(d, glm::vec3(c, 0.0f, s)), {1.0f, 0.0f, 0.0f});
    push_strap(b, {0.058f * c, 0.2f * u(kb) - 0.14f, 0.058f * s}, d, w, 0.06f + 0.07f * u(ke), 0.022f + 0.02f * u(kf),
               {0.012f * c, 0.0f, 0.012f * s});
  }
}

namespace {

using model::PartId;
const glm::quat IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

SurfaceRecipe plain(glm::vec3 colour, float roughness, float metallic, glm::vec3 emissive = glm::vec3(0.0f)) {
  return SurfaceRecipe{std::nullopt, 1.0f, colour, roughness, metallic, emissive, false};
}
SurfaceRecipe patterned(std::string_view pattern, float tiling, glm::vec3 colour, float roughness, float metallic,
                        bool double_sided = false) {
  return SurfaceRecipe{pattern, tiling, colour, roughness, metallic, glm::vec3(0.0f), double_sided};
}

// Whole quads are kept by their midpoints, so the outline follows the grid and not the exact
// limits. Of the 10 rows only those with midpoints at -0.157 and 0.157 pass, and of the 22 columns
// the six up to 0.714 either side of the front: 12 quads in all. Changing the grid counts changes
// the lens's shape.
void goggle_lens(GearBuilder& b) {
  push_ellipsoid(b, {0, 0.015f, -0.012f}, {0.088f, 0.055f, 0.088f}, 10, 22,
                 [](float lat, float lon) { return -0.22f < lat && lat < 0.28f && std::abs(lon) < 0.88f; });
}
void goggle_frame(GearBuilder& b) {
  push_box(b, {0, 0.034f, -0.082f}, {0.125f, 0.009f, 0.022f}, IDENTITY);
  for (float x : {-0.068f, 0.068f}) push_box(b, {x, 0.02f, -0.045f}, {0.01f, 0.012f, 0.078f}, IDENTITY);
}
// Below -0.25 the mask goes all the way round; the band above it, up to -0.05, stays open at the
// back, where cos(lon) falls to -0.35 or less. With this grid that is five full rows, then one row
// of 14 of its 24 quads.
void face_mask(GearBuilder& b) {
  push_ellipsoid(b, {0, -0.012f, 0}, {0.092f, 0.098f, 0.095f}, 12, 24, [](float lat, float lon) {
    return lat < -0.25f || (-0.25f <= lat && lat < -0.05f && std::cos(lon) > -0.35f);
  });
}
void nose(GearBuilder& b) { push_ellipsoid(b, {0, 0.002f, -0.084f}, {0.012f, 0.018f, 0.014f}, 6, 8, everywhere); }
void pouches(GearBuilder& b) {
  for (float x : {-0.105f, 0.0f, 0.105f}) push_ellipsoid(b, {x, -0.055f, -0.135f}, {0.042f, 0.062f, 0.032f}, 8, 14, everywhere);
}
// The three pouches and the wide one above them.
void chest_rig(GearBuilder& b) {
  pouches(b);
  push_ellipsoid(b, {0, 0.075f, -0.13f}, {0.075f, 0.032f, 0.024f}, 6, 12, everywhere);
}

// One add() makes one mesh with one recipe, however many shapes the callback pushes, so shapes
// that need another surface need another call.
struct Builder {
  render::Store<render::Mesh>& meshes;
  MaterialCache& cache;
  OutfitAssets& assets;
  void add(OutfitId outfit, std::span<const PartId> keys, const SurfaceRecipe& recipe, const std::function<void(GearBuilder&)>& shapes) {
    GearBuilder b;
    shapes(b);
    // The mesh is divided by the first key's rest size and shared by the rest, so all keys of a
    // call must name parts of equal size. `keys` must not be empty: front() is read here, ahead of
    // add_gear_piece's own test.
    add_gear_piece(meshes, assets, keys, outfit, b, model::rest_size(keys.front().kind, keys.front().sub), recipe, cache);
  }
};

}  // namespace

// Each call appends to the lists in `assets.gear`, so a second run on the same assets would
// register every piece twice. Recipes used by several outfits, such as the goggle lens, yield one
// material through the cache, while each add() still stores its own mesh.
void build_assets(render::Store<render::Mesh>& meshes, MaterialCache& cache, OutfitAssets& assets) {
  static constexpr PartId HEAD[] = {{model::Head, 0}}, VEST[] = {{model::Vest, 0}}, CHEST[] = {{model::Chest, 0}};
  static constexpr PartId THIGHS[] = {{model::ThighL, 0}, {model::ThighR, 0}};
  static constexpr PartId FOREARMS[] = {{model::ForearmL, 0}, {model::ForearmR, 0}};
  // The left arm must stay first: add_gear_piece looks at the first key alone when it decides on
  // the shadow.
  static constexpr PartId UPPER_ARMS[] = {{model::UpperArmL, 0}, {model::UpperArmR, 0}};
  // Written out in full because it has both a pattern and an emissive colour, and neither helper
  // takes the two together.
  const SurfaceRecipe visor = {std::string_view("visor"), 1.0f, {0.05f, 0.07f, 0.08f}, 0.1f, 0.78f, {0.01f, 0.03f, 0.04f}, false};
  const SurfaceRecipe hood = patterned("undersuit", 2.0f, {0.85f, 0.88f, 0.82f}, 0.88f, 0.02f);
  const SurfaceRecipe rig = patterned("webbing", 1.0f, {0.88f, 0.8f, 0.64f}, 0.88f, 0.02f);
  const SurfaceRecipe lens = plain({0.04f, 0.05f, 0.06f}, 0.18f, 0.35f);
  const SurfaceRecipe skin = plain({0.56f, 0.4f, 0.3f}, 0.64f, 0.0f);
  const SurfaceRecipe pale_frame = plain({0.76f, 0.78f, 0.82f}, 0.8f, 0.0f);
  const SurfaceRecipe dark_frame = plain({0.07f, 0.075f, 0.09f}, 0.82f, 0.0f);
  Builder g{meshes, cache, assets};
  const OutfitId V = OutfitId::Vanguard, C = OutfitId::Canopy, G = OutfitId::Glacier, N = OutfitId::Nightfall;

  g.add(V, HEAD, visor, [](GearBuilder& b) {
    push_ellipsoid(b, {0, 0.01f, -0.006f}, {0.098f, 0.082f, 0.102f}, 10, 24,
                   [](float lat, float lon) { return -0.24f < lat && lat < 0.28f && std::abs(lon) < 1.05f; });
  });
  g.add(V, HEAD, hood, [](GearBuilder& b) {
    push_ellipsoid(b, {0, -0.015f, 0}, {0.095f, 0.098f, 0.098f}, 10, 22,
                   [](float lat, float lon) { return lat < -0.1f && std::abs(lon) < 1.35f; });
    push_ellipsoid(b, {0, 0.088f, -0.108f}, {0.04f, 0.014f, 0.018f}, 6, 12, everywhere);
    for (float s : {-1.0f, 1.0f}) {
      push_ellipsoid(b, {0.028f * s, 0.112f, -0.115f}, {0.013f, 0.028f, 0.015f}, 6, 12, everywhere);
      push_ellipsoid(b, {0.112f * s, 0.015f, 0.008f}, {0.018f, 0.038f, 0.034f}, 8, 14, everywhere);
    }
  });
  g.add(V, HEAD, plain({0.12f, 0.58f, 0.82f}, 0.3f, 0.0f, {0.15f, 0.95f, 1.35f}), [](GearBuilder& b) {
    for (float x : {-0.125f, 0.125f}) push_box(b, {x, 0.048f, -0.01f}, {0.004f, 0.014f, 0.026f}, IDENTITY);
  });
  g.add(V, VEST, rig, [](GearBuilder& b) {
    pouches(b);
    push_ellipsoid(b, {-0.085f, 0.082f, -0.13f}, {0.034f, 0.038f, 0.024f}, 6, 12, everywhere);
  });
  g.add(V, THIGHS, rig, [](GearBuilder& b) { push_tube(b, {0, -0.055f, 0}, 0.092f, 0.096f, 0.092f, 0.096f, 0.028f, 20, false); });
  g.add(V, FOREARMS, patterned("armor", 1.0f, {0.38f, 0.42f, 0.36f}, 0.46f, 0.18f),
        [](GearBuilder& b) { push_tube(b, {0, 0.065f, 0}, 0.054f, 0.054f, 0.052f, 0.052f, 0.022f, 18, false); });

  g.add(C, HEAD, patterned("jungle", 0.6f, {1, 1, 1}, 0.88f, 0.02f), [](GearBuilder& b) {
    // The crown narrows from y = 0.03 to 0.11 and is closed on top. At y = 0.05 its wall is about
    // a millimetre inside the brim's inner edge, so the two must be changed together to keep the
    // join closed.
    push_tube(b, {0, 0.03f, 0.004f}, 0.103f, 0.108f, 0.088f, 0.092f, 0.08f, 18, true);
    push_hat_brim(b);
  });
  // The band stands about 6 to 7 mm outside the crown's wall at these heights, which keeps the two
  // surfaces from fighting over the same depth.
  g.add(C, HEAD, plain({0.14f, 0.12f, 0.08f}, 0.85f, 0.0f),
        [](GearBuilder& b) { push_tube(b, {0, 0.05f, 0.004f}, 0.105f, 0.11f, 0.103f, 0.108f, 0.018f, 18, false); });
  g.add(C, HEAD, plain({0.08f, 0.085f, 0.07f}, 0.6f, 0.2f), [](GearBuilder& b) {  // the headset
    for (float x : {-0.098f, 0.098f}) push_box(b, {x, -0.005f, 0.006f}, {0.034f, 0.075f, 0.068f}, IDENTITY);
    // The quaternion takes w first: a turn of about 0.45 radians around Y, applied about the box's
    // own centre.
    push_box(b, {-0.088f, -0.035f, -0.045f}, {0.008f, 0.008f, 0.09f}, glm::quat(0.9747941f, 0.0f, 0.2231064f, 0.0f));
    push_box(b, {-0.05f, -0.045f, -0.088f}, {0.018f, 0.012f, 0.012f}, IDENTITY);
  });
  g.add(C, HEAD, lens, goggle_lens);
  g.add(C, HEAD, plain({0.09f, 0.07f, 0.05f}, 0.85f, 0.0f), goggle_frame);
  g.add(C, HEAD, plain({0.18f, 0.19f, 0.18f}, 0.86f, 0.0f), face_mask);
  g.add(C, HEAD, skin, nose);

  g.add(G, HEAD, lens, goggle_lens);
  g.add(G, HEAD, pale_frame, goggle_frame);
  g.add(G, HEAD, patterned("snow", 1.0f, {0.88f, 0.9f, 0.94f}, 0.88f, 0.02f), face_mask);
  g.add(G, HEAD, plain({0.7f, 0.52f, 0.42f}, 0.62f, 0.0f), nose);
  g.add(G, HEAD, pale_frame, [](GearBuilder& b) { push_helmet_shell(b, 0.04f); });

  g.add(N, HEAD, lens, goggle_lens);
  g.add(N, HEAD, dark_frame, goggle_frame);
  g.add(N, HEAD, hood, face_mask);
  g.add(N, HEAD, skin, nose);
  g.add(N, HEAD, dark_frame, [](GearBuilder& b) { push_helmet_shell(b, 0.03f); });

  g.add(C, VEST, patterned("webbing", 1.0f, {0.85f, 0.8f, 0.66f}, 0.88f, 0.02f), chest_rig);
  g.add(G, VEST, patterned("webbing", 1.0f, {1.05f, 0.88f, 0.52f}, 0.88f, 0.02f), chest_rig);
  g.add(N, VEST, patterned("woodland", 1.0f, {0.6f, 0.6f, 0.55f}, 0.88f, 0.02f), chest_rig);

  // The foliage recipes are double-sided because push_strap winds its triangles one way only;
  // without that the strips would vanish when seen from behind.
  const SurfaceRecipe snow_strips = patterned("snow", 1.0f, {1, 1, 1}, 0.88f, 0.02f, true);
  const SurfaceRecipe wood_strips = patterned("woodland", 1.0f, {1, 1, 0.95f}, 0.88f, 0.02f, true);
  g.add(G, CHEST, snow_strips, [](GearBuilder& b) { push_torso_foliage(b, 3, 260, 1.0f); });
  g.add(G, UPPER_ARMS, snow_strips, [](GearBuilder& b) { push_arm_foliage(b, 3); });
  g.add(N, CHEST, wood_strips, [](GearBuilder& b) { push_torso_foliage(b, 5, 300, 1.3f); });
  g.add(N, UPPER_ARMS, wood_strips, [](GearBuilder& b) { push_arm_foliage(b, 5); });
}

}  // namespace actors::outfit
