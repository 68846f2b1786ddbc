#include "client/midnight/skyline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "client/midnight/city.h"
#include "client/midnight/materials.h"
#include "client/midnight/windows.h"
#include "engine/render/clusters.h"
#include "game/world/world_entity.h"

namespace midnight::skyline {

namespace {

// The draws' seeds.
enum Seed : std::uint32_t {
  kRadiusSeed = 0x27D4EB2F,
  kHeightSeed = 0x4FA9D65E,
  kWidthSeed = 0x777EC18D,
  kDepthSeed = 0x9F53ACBC,
  kOutlineSeed = 0xFB0ABD23,
  kOutlineColourSeed = 0x22DFA852,
  kRoofHeightSeed = 0xF53ACBC0,
  kPyramidSeed = 0x44E4A21E,
  kMastHeightSeed = 0x1D0FB6EF,
  kBeaconSizeSeed = 0x6CB98D4D,
  kBeaconColourSeed = 0x948E787C,
  kFaceSeed = 0x3AFA1C64,
  kFaceSeedStep = 0x27D4EB2F,
  kRingRadiusSeed = 0x6484649F,
  kRingHeightSeed = 0x8C594FCE,
  kRingWidthSeed = 0xB42E3AFD,
  kRingDepthSeed = 0xDC03262C,
  kRingBeaconColourSeed = 0x5381E7B9,
  kRingMastSeed = 0x03D8115B,
  kRingBeaconSizeSeed = 0x2BACFC8A,
};
constexpr std::uint32_t kIndexStep = 0x165667B1;

constexpr float kGoldenAngle = 2.399963f;

// A big skyline mesh is drawn by clusters of the towers in cells of this side (metres): a view draws
// the blocks in sight, and the court's lamps, which reach none of the towers, are left out of their
// shading.
constexpr float kClusterCell = 32.0f;
constexpr glm::vec2 kCorridorAxis{0.99846035f, -0.05547002f};
constexpr float kCorridorCos = 0.972f;
constexpr float kNearRadius = 112.0f;
constexpr float kFeet = -38.0f;
constexpr float kSpiralStretch = 1.2f;
constexpr float kRingStretch = 1.08f;
constexpr float kRingPhase = 0.83f;
constexpr float kRingFeet = -44.0f;
constexpr float kQuietFace = 0.34f;  // a face whose draw is at most this has fewer lit rooms

constexpr float kBay = 1.28f;
constexpr std::uint32_t kFewestBays = 3;
constexpr float kPostInset = 0.21f;
constexpr float kWindowHalf = 0.72f;
constexpr float kFirstFloor = 1.24f;
constexpr std::uint32_t kFaceBays = 64;     // a face's bays start at multiples of this in u
constexpr std::uint32_t kSegmentFloors = 500;  // and a segment's floors at multiples of this in v

// The four faces of a block: outward normal, the direction along the face, and whether the face runs
// along the block's width (else its depth).
struct FaceAxes {
  glm::vec2 normal;
  glm::vec2 along;
  bool along_width;
};
constexpr std::array<FaceAxes, 4> kFaces = {{
    {{0, 1}, {1, 0}, true},
    {{1, 0}, {0, -1}, false},
    {{0, -1}, {-1, 0}, true},
    {{-1, 0}, {0, 1}, false},
}};

// The mast's sections: height share of the centre and width.
constexpr std::array<glm::vec2, 4> kMastSections = {{{0.125f, 0.32f}, {0.375f, 0.256f}, {0.625f, 0.192f}, {0.875f, 0.128f}}};

struct Look {
  glm::vec3 colour;
  float metallic, roughness;
};
constexpr std::array<Look, 3> kFacadeLooks = {{{{0.03f, 0.047f, 0.078f}, 0.55f, 0.44f},
                                               {{0.045f, 0.056f, 0.082f}, 0.45f, 0.52f},
                                               {{0.025f, 0.047f, 0.067f}, 0.65f, 0.38f}}};
constexpr Look kStructureLook{{0.059f, 0.08f, 0.112f}, 0.68f, 0.42f};
constexpr Look kRingLook{{0.016f, 0.034f, 0.08f}, 0.12f, 0.9f};
struct GlowLook {
  glm::vec3 colour;
  float strength;
};
constexpr GlowLook kWarmGlow{{0.53f, 0.36f, 0.21f}, 0.9f};
constexpr GlowLook kCyanGlow{{0.04f, 0.43f, 0.66f}, 1.8f};
constexpr GlowLook kRedGlow{{1.0f, 0.07f, 0.04f}, 2.6f};
constexpr GlowLook kOrangeGlow{{1.0f, 0.36f, 0.07f}, 2.4f};

// The structure's levels of detail: what a far view cannot see is drawn only at the structure's own
// level, out to kThinDistance metres between a view and its cluster, everything else at every level.
// Left out beyond: a near tower's floor bands (0.12 m high, under a pixel from there on at 960 x 540),
// the ends of the posts (as thin), every face a face's beam turns to its wall (only seen from inside
// the tower), the ends of the masts' sections (a section's foot stands inside the one below, the
// lowest's in or on the roof, at most 0.32 m across where a stepped roof stays under it; its top shows
// a rim of 3.2 cm round the next or lies inside the beacon) and, from the facades,
// the rooftop units' slats (4.5 cm high). The mullions' other sides stay out to kFarDistance: seen along
// a face they cover much of it, and from there on they are under half a pixel wide.
constexpr std::uint8_t kNear = 0;
constexpr std::uint8_t kMiddle = 1;
constexpr auto kKept = static_cast<std::uint8_t>(render::kCoarserLevels);
constexpr float kThinDistance = 60.0f;
constexpr float kFarDistance = 80.0f;

// Marks the batch's triangles pushed since the last mark in `levels` as drawn down to `level`.
void mark(const SurfaceBatch& batch, std::vector<std::uint8_t>& levels, std::uint8_t level) {
  levels.resize(batch.indices.size() / 3, level);
}
void mark(Batches& b, std::uint8_t level) { mark(b.structure, b.structure_levels, level); }

// Marks the structure's triangles pushed since the last mark: those facing one of `unseen` (unit
// directions) as near only, the others down to `seen`.
void mark_faces(Batches& b, std::initializer_list<glm::vec3> unseen, std::uint8_t seen = kKept) {
  const SurfaceBatch& s = b.structure;
  for (std::size_t t = b.structure_levels.size(); t < s.indices.size() / 3; ++t) {
    const glm::vec3 normal = s.normals[s.indices[3 * t]];
    const bool hidden = std::any_of(unseen.begin(), unseen.end(), [&](glm::vec3 u) { return glm::dot(normal, u) > 0.99f; });
    b.structure_levels.push_back(hidden ? kNear : seen);
  }
}

// A beam along a face, in the structure: its side to the wall is near only.
void face_beam(Batches& b, const glm::vec3 wall, glm::vec3 from, glm::vec3 to, float thickness) {
  mark(b, kKept);
  push_beam(b.structure, from, to, thickness);
  mark_faces(b, {-wall});
}

// A post up a face, in the structure: its side to the wall and its two ends are near only, the rest
// drawn down to `level`.
void post(Batches& b, const glm::vec3 wall, glm::vec3 from, glm::vec3 to, float thickness, std::uint8_t level) {
  mark(b, kKept);
  push_beam(b.structure, from, to, thickness);
  mark_faces(b, {-wall, glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)}, level);
}

// Marks the structure's triangles pushed since the last mark, a mast's sections: their ends near only.
void mast_ends(Batches& b) { mark_faces(b, {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)}); }

// A rooftop unit's slat (4.5 cm high) in a facade batch: near only.
void slat(Batches& b, std::size_t facade, glm::vec3 centre, glm::vec3 size) {
  mark(b.facades[facade], b.facade_levels[facade], kKept);
  push_aligned_box(b.facades[facade], centre, size);
  mark(b.facades[facade], b.facade_levels[facade], kNear);
}

// A floor band, in the structure: near only.
void floor_band(Batches& b, glm::vec3 from, glm::vec3 to, float thickness) {
  mark(b, kKept);
  push_beam(b.structure, from, to, thickness);
  mark(b, kNear);
}

float corridor_cos(float x, float z) { return glm::dot(glm::normalize(glm::vec2(x, z)), kCorridorAxis); }

void cube(SurfaceBatch& batch, glm::vec3 centre, float edge) { push_aligned_box(batch, centre, glm::vec3(edge)); }

// One quad appended as given: corners in order, UVs per corner, indices 0 1 2 0 2 3.
void quad(SurfaceBatch& batch, const std::array<glm::vec3, 4>& corners, glm::vec3 normal, const std::array<glm::vec2, 4>& uvs) {
  const auto base = static_cast<std::uint32_t>(batch.positions.size());
  for (std::size_t k = 0; k < 4; ++k) {
    batch.positions.push_back(corners[k]);
    batch.normals.push_back(normal);
    batch.uvs.push_back(uvs[k]);
  }
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// One face of a segment: points (a along the face, o out from the wall, y up) in world coordinates.
struct Face {
  glm::vec2 origin;  // the wall's middle
  glm::vec2 normal, along;
  float length;
  glm::vec3 at(float a, float o, float y) const {
    const glm::vec2 p = origin + normal * o + along * a;
    return {p.x, y, p.y};
  }
  glm::vec3 out() const { return {normal.x, 0.0f, normal.y}; }
};

Face face_of(const Segment& s, std::size_t j) {
  const FaceAxes& f = kFaces[j];
  const float length = f.along_width ? s.width : s.depth;
  const float wall = (f.along_width ? s.depth : s.width) / 2;
  return {glm::vec2(s.x, s.z) + f.normal * wall, f.normal, f.along, length};
}

struct Builder {
  const Tower& t;
  Geometry& g;
  SurfaceBatch& facade() { return g.batches.facades[t.index % 3]; }
};

void outline(Builder& b, const Segment& s) {
  const float hx = s.width / 2 + 0.03f, hz = s.depth / 2 + 0.03f;
  const glm::vec2 corners[4] = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
  SurfaceBatch& batch = b.t.cyan_outline ? b.g.batches.cyan : b.g.batches.orange;
  for (std::size_t k = 0; k < 4; ++k) {
    const glm::vec2 c = corners[k], n = corners[(k + 1) % 4];
    push_beam(batch, {s.x + c.x, s.bottom, s.z + c.y}, {s.x + c.x, s.top, s.z + c.y}, 0.07f);
    push_beam(batch, {s.x + c.x, s.top, s.z + c.y}, {s.x + n.x, s.top, s.z + n.y}, 0.07f);
  }
}

// The face's code in the window UVs: its number, odd for a quiet face.
std::uint32_t face_code(const Tower& t, std::uint32_t j) {
  const std::uint32_t quiet = draw(t.index, kFaceSeed + j * kFaceSeedStep) <= kQuietFace ? 1u : 0u;
  return (t.index * 8 + j * 2) | quiet;
}

void floors(Builder& b, const Face& f, const Segment& s, std::uint32_t segment, std::uint32_t code, float spacing) {
  const Tower& t = b.t;
  Batches& out = b.g.batches;
  const float half = f.length / 2;
  const auto count = static_cast<std::uint32_t>((s.top - s.bottom) / t.floor_height);
  for (std::uint32_t k = 0; k < count; ++k) {
    const float y = s.bottom + kFirstFloor + static_cast<float>(k) * t.floor_height;
    if (y + 0.7f > s.top) continue;
    if (t.near && k >= 3 && k % 10 == 0) {
      face_beam(out, f.out(), f.at(-half, 0.17f, y), f.at(half, 0.17f, y), 0.55f);
      if (t.index % 4 == 0) {
        const float h = 0.34f * f.length;
        quad(out.cyan, {f.at(-h, 0.46f, y - 0.1425f), f.at(h, 0.46f, y - 0.1425f), f.at(h, 0.46f, y - 0.0975f), f.at(-h, 0.46f, y - 0.0975f)},
             f.out(), {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
        ++b.g.census.cyan_strips;
      }
      continue;
    }
    const float g = (f.length - 0.26f) / 2;
    const float u0 = static_cast<float>(kFaceBays * code) - 0.08f / spacing;
    const float u1 = static_cast<float>(kFaceBays * code) + (f.length - 0.34f) / spacing;
    const float v = static_cast<float>(kSegmentFloors * segment + k);
    quad(out.windows, {f.at(-g, 0.022f, y - kWindowHalf), f.at(g, 0.022f, y - kWindowHalf), f.at(g, 0.022f, y + kWindowHalf), f.at(-g, 0.022f, y + kWindowHalf)},
         f.out(), {{{u0, v}, {u1, v}, {u1, v + 1}, {u0, v + 1}}});
    ++b.g.census.window_quads;
    if (t.near) floor_band(out, f.at(-half, 0.06f, y - 0.84f), f.at(half, 0.06f, y - 0.84f), 0.12f);
  }
}

void segment(Builder& b, const Segment& s, std::uint32_t index) {
  const Tower& t = b.t;
  push_aligned_box(b.facade(), {s.x, (s.bottom + s.top) / 2, s.z}, {s.width, s.top - s.bottom, s.depth});
  if (t.outline) outline(b, s);
  for (std::uint32_t j = 0; j < 4; ++j) {
    const Face f = face_of(s, j);
    const float half = f.length / 2;
    const std::uint32_t bays = std::max(static_cast<std::uint32_t>(std::floor(f.length / kBay)), kFewestBays);
    const float spacing = (f.length - 2 * kPostInset) / static_cast<float>(bays);
    for (std::uint32_t p = 0; p <= bays; ++p) {
      const bool end = p == 0 || p == bays;
      if (!end && !t.near) continue;
      const float a = -half + kPostInset + static_cast<float>(p) * spacing;
      post(b.g.batches, f.out(), f.at(a, 0.1f, s.bottom), f.at(a, 0.1f, s.top), end ? 0.17f : 0.075f, end ? kKept : kMiddle);
    }
    floors(b, f, s, index, face_code(t, j), spacing);
    face_beam(b.g.batches, f.out(), f.at(-half, 0.07f, s.top + 0.2f), f.at(half, 0.07f, s.top + 0.2f), 0.32f);
  }
}

// The roof of the last segment; returns its height hp, the base of a mast.
float roof(Builder& b, const Segment& s) {
  const Tower& t = b.t;
  Batches& out = b.g.batches;
  const float x = s.x, z = s.z, yt = s.top, w = s.width, d = s.depth;
  const float hp = t.corridor ? 1.5f : draw(t.index, kRoofHeightSeed) * 4 + 2;
  switch (t.index % 4) {
    case 0:
      push_aligned_box(b.facade(), {x, yt + hp / 2, z}, {0.56f * w, hp, 0.56f * d});
      if (t.near && !t.corridor) {
        push_beam(out.structure, {x, yt + hp, z}, {x, yt + hp + 5, z}, 0.12f);
        cube(out.red, {x, yt + hp + 5.05f, z}, 0.2f);
      }
      break;
    case 1:
      for (const float side : {-1.0f, 1.0f}) push_aligned_box(b.facade(), {x + side * 0.29f * w, yt + hp / 2, z}, {0.16f * w, hp, 0.72f * d});
      push_aligned_box(out.structure, {x, yt + hp, z}, {0.76f * w, 0.3f, 0.75f * d});
      break;
    case 2:
      push_aligned_box(b.facade(), {x - 0.15f * w, yt + 0.8f, z}, {0.52f * w, 1.6f, 0.55f * d});
      push_aligned_box(b.facade(), {x + 0.13f * w, yt + 2.0f, z}, {0.28f * w, 4.0f, 0.35f * d});
      break;
    default:
      if (t.corridor) {
        push_aligned_box(b.facade(), {x, yt + 0.75f, z}, {0.75f * w, 1.5f, 0.55f * d});
        break;
      }
      const float rp = (draw(t.index, kPyramidSeed) * 0.7f + 0.9f) * std::max(w, d);
      push_frustum(b.facade(), {x, yt, z}, 0.92f * w, 0.92f * d, 0.42f * w, 0.42f * d, 0.45f * rp);
      push_frustum(b.facade(), {x, yt + 0.45f * rp, z}, 0.42f * w, 0.42f * d, 0.12f, 0.12f, 0.55f * rp);
      b.g.census.tapered_boxes += 2;
      push_beam(out.structure, {x, yt + rp - 0.2f, z}, {x, yt + rp + 6, z}, 0.09f);
      cube(out.red, {x, yt + rp + 6.1f, z}, 0.22f);
      if (t.outline) push_beam(out.orange, {x, yt + 0.1f, z - 0.46f * d}, {x, yt + 0.45f * rp, z - 0.21f * d}, 0.06f);
      break;
  }
  return hp;
}

void rooftop_units(Builder& b, const Segment& s) {
  for (const float u : {-1.0f, 0.0f, 1.0f}) {
    const float x = s.x + u * 0.23f * s.width;
    push_aligned_box(b.g.batches.structure, {x, s.top + 0.38f, s.z + 0.31f * s.depth}, {0.16f * s.width, 0.72f, 0.18f * s.depth});
    for (const float dx : {-0.16f, 0.0f, 0.16f})
      slat(b.g.batches, b.t.index % 3, {x + dx, s.top + 0.75f, s.z + 0.31f * s.depth}, {0.07f, 0.045f, 0.15f * s.depth});
  }
}

void bracing(Builder& b) {
  const Segment& s = b.t.segment[0];
  const float h = b.t.height;
  for (const float side : {1.0f, -1.0f}) {
    const float z = s.z + side * (s.depth / 2 + 0.22f);
    const float from = s.x - side * 0.42f * s.width, to = s.x + side * 0.42f * s.width;
    for (int k = 0; k < 3; ++k)
      push_beam(b.g.batches.structure, {from, kFeet + static_cast<float>(k) * 0.22f * h, z},
                {to, kFeet + static_cast<float>(k + 1) * 0.22f * h, z}, 0.23f);
  }
}

void build_tower(const Tower& t, Geometry& g) {
  Builder b{t, g};
  for (std::uint32_t s = 0; s < t.segments; ++s) segment(b, t.segment[s], s);
  const Segment& last = t.segment[t.segments - 1];
  const float hp = roof(b, last);
  if (!t.near && !t.corridor) {
    const float height = draw(t.index, kMastHeightSeed) * 10 + 7.5f;
    const float beacon = draw(t.index, kBeaconSizeSeed) * 0.08f + 0.18f;
    SurfaceBatch& beacons = draw(t.index, kBeaconColourSeed) < 0.5f ? g.batches.red : g.batches.warm_beacons;
    mark(g.batches, kKept);
    mast(g.batches.structure, beacons, last.x, last.z, last.top + hp, height, beacon);
    mast_ends(g.batches);
    ++g.census.masts;
  }
  if (t.near) rooftop_units(b, last);
  if (t.near && t.index % 7 == 0 && !t.corridor && t.height + kFeet > 26) bracing(b);
}

void build_ring_block(std::uint32_t k, Geometry& g) {
  const float theta = static_cast<float>(k) * kGoldenAngle + kRingPhase;
  const float radius = draw(k, kRingRadiusSeed) * 65 + 172;
  const float x = std::cos(theta) * radius * kRingStretch, z = std::sin(theta) * radius;
  const float c = corridor_cos(x, z);
  const float open = 1 - std::max(c, 0.0f);
  const float top = c > kCorridorCos ? 8.0f : draw(k, kRingHeightSeed) * (open * 24 + 63) + 8;
  const float w = draw(k, kRingWidthSeed) * 10 + 6, d = draw(k, kRingDepthSeed) * 9 + 6;
  push_aligned_box(g.batches.ring, {x, (top + kRingFeet) / 2, z}, {w, top - kRingFeet, d});
  push_aligned_box(g.batches.ring, {x, top + 1.5f, z}, {0.66f * w, 3, 0.66f * d});
  if (c > kCorridorCos) return;
  const float height = (open * 8 + 10) * draw(k, kRingMastSeed) + 9;
  const float beacon = draw(k, kRingBeaconSizeSeed) * 0.1f + 0.22f;
  SurfaceBatch& beacons = draw(k, kRingBeaconColourSeed) < 0.45f ? g.batches.red : g.batches.warm_beacons;
  mark(g.batches, kKept);
  mast(g.batches.structure, beacons, x, z, top + 3, height, beacon);
  mast_ends(g.batches);
  ++g.census.masts;
}

}  // namespace

float draw(std::uint32_t index, std::uint32_t seed) {
  std::uint32_t h = index * kIndexStep + seed;
  h = (h ^ (h >> 13)) * 0x4BF19F61u;
  return static_cast<float>((h & 0xFFFFu) ^ (h >> 16)) / 65535.0f;
}

Tower tower(std::uint32_t i) {
  Tower t;
  t.index = i;
  t.radius = draw(i, kRadiusSeed) * 100 + 58;
  const float theta = static_cast<float>(i) * kGoldenAngle;
  t.x = std::cos(theta) * t.radius * kSpiralStretch;
  t.z = std::sin(theta) * t.radius;
  t.corridor_cos = corridor_cos(t.x, t.z);
  t.corridor = t.corridor_cos > kCorridorCos;
  t.near = t.radius < kNearRadius;
  const float r = draw(i, kHeightSeed);
  if (t.corridor) {
    t.height = std::min(r * 72 + 36, 48.0f);
  } else if (!t.near) {
    t.height = std::clamp(r * ((1 - std::max(t.corridor_cos, 0.0f)) * 22 + 78) + 30, 28.0f, 124.0f);
  } else {
    t.height = std::min(r * 72 + 36, 108.0f);
  }
  t.width = (draw(i, kWidthSeed) * 6 + 3.2f) * 1.18f;
  t.depth = (draw(i, kDepthSeed) * 6 + 3.5f) * 1.1f;
  const float top = t.height + kFeet;
  if (t.corridor || top <= 16) {
    t.segments = 1;
    t.segment[0] = {t.x, t.z, kFeet, top, t.width, t.depth};
  } else {
    t.segments = 2;
    const float f = i % 2 == 0 ? 0.7f : 0.82f;
    const float split = f * t.height + kFeet;
    const std::uint32_t m = i % 3;
    t.segment[0] = {t.x, t.z, kFeet, split, t.width, t.depth};
    t.segment[1] = {t.x + (m == 0 ? 0.13f * t.width : 0.0f), t.z + (m == 1 ? 0.12f * t.depth : 0.0f), split, top,
                    t.width * (m == 2 ? 0.8f : 0.66f), t.depth * (m == 0 ? 0.82f : 0.68f)};
  }
  t.outline = !t.corridor && draw(i, kOutlineSeed) < 0.36f;
  t.cyan_outline = draw(i, kOutlineColourSeed) < 0.7f;
  t.floor_height = i % 4 == 0 ? 2.65f : 2.2f;
  return t;
}

void mast(SurfaceBatch& structure, SurfaceBatch& beacons, float x, float z, float base, float height, float beacon_size) {
  for (const glm::vec2 section : kMastSections)
    push_aligned_box(structure, {x, base + section.x * height, z}, {section.y, 0.25f * height + 0.02f, section.y});
  cube(beacons, {x, base + height + 0.35f * beacon_size, z}, beacon_size);
}

Geometry geometry() {
  Geometry g;
  for (std::uint32_t i = 0; i < tower_count; ++i) build_tower(tower(i), g);
  for (std::uint32_t k = 0; k < ring_count; ++k) build_ring_block(k, g);
  mark(g.batches, kKept);
  for (std::size_t k = 0; k < g.batches.facades.size(); ++k) mark(g.batches.facades[k], g.batches.facade_levels[k], kKept);
  return g;
}

namespace {

// The skyline neither casts shadows nor receives any: the moon stands high, so the court's casters'
// shadows end far short of the nearest tower, and a shadow lookup in each of the skyline's many small
// triangles' pixels would only ever find it lit.
void make_shadowless(engine::Mesh3d& drawn) {
  drawn.item.casts_shadows = false;
  drawn.item.receives_shadows = false;
}

// A batch's mesh, drawn by clusters of kClusterCell cells; none for an empty batch.
std::optional<render::Mesh> celled_mesh(SurfaceBatch&& batch) {
  if (batch.positions.empty()) return std::nullopt;
  render::Mesh mesh = batch_mesh(std::move(batch));
  mesh.cluster_cell = kClusterCell;
  return mesh;
}

// The mesh of a batch whose far level leaves out what `levels` marks near only.
std::optional<render::Mesh> levelled_mesh(SurfaceBatch&& batch, std::vector<std::uint8_t>&& levels) {
  std::optional<render::Mesh> mesh = celled_mesh(std::move(batch));
  if (!mesh) return mesh;
  mesh->triangle_levels = std::move(levels);
  mesh->lod_distances = {kThinDistance, kFarDistance};
  return mesh;
}

void spawn_batch(render::Mesh&& mesh, ecs::Commands& commands, engine::Assets& assets,
                 render::Handle<render::StandardMaterial> material) {
  engine::Mesh3d drawn = engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(mesh)), material);
  make_shadowless(drawn);
  commands.spawn(world::WorldEntity{}, drawn, math::Transform{}, ecs::GlobalTransform{});
}

void spawn_made(std::optional<render::Mesh>&& mesh, ecs::Commands& commands, engine::Assets& assets,
                render::Handle<render::StandardMaterial> material) {
  if (mesh) spawn_batch(std::move(*mesh), commands, assets, material);
}

}  // namespace

void finish_batch(SurfaceBatch&& batch, ecs::Commands& commands, engine::Assets& assets,
                  render::Handle<render::StandardMaterial> material) {
  spawn_made(celled_mesh(std::move(batch)), commands, assets, material);
}

Meshes make_meshes() {
  Batches b = geometry().batches;
  Meshes m;
  for (std::size_t k = 0; k < m.facades.size(); ++k) m.facades[k] = levelled_mesh(std::move(b.facades[k]), std::move(b.facade_levels[k]));
  m.structure = levelled_mesh(std::move(b.structure), std::move(b.structure_levels));
  m.windows = celled_mesh(std::move(b.windows));
  m.warm_beacons = celled_mesh(std::move(b.warm_beacons));
  m.cyan = celled_mesh(std::move(b.cyan));
  m.red = celled_mesh(std::move(b.red));
  m.orange = celled_mesh(std::move(b.orange));
  m.ring = celled_mesh(std::move(b.ring));
  for (std::optional<render::Mesh>* mesh : {&m.facades[0], &m.facades[1], &m.facades[2], &m.structure, &m.windows,
                                            &m.warm_beacons, &m.cyan, &m.red, &m.orange, &m.ring}) {
    if (*mesh) (*mesh)->made_clusters = render::make_clusters(**mesh);
  }
  return m;
}

void build(ecs::Commands& commands, engine::Assets& assets, Meshes&& meshes) {
  Materials& store = assets.materials;
  std::array<render::Handle<render::StandardMaterial>, 3> facades;
  for (std::size_t k = 0; k < facades.size(); ++k)
    facades[k] = lit_material(store, kFacadeLooks[k].colour, kFacadeLooks[k].metallic, kFacadeLooks[k].roughness);
  const auto structure = lit_material(store, kStructureLook.colour, kStructureLook.metallic, kStructureLook.roughness);
  const auto warm = glow_material(store, kWarmGlow.colour, kWarmGlow.strength);
  const auto cyan = glow_material(store, kCyanGlow.colour, kCyanGlow.strength);
  const auto red = glow_material(store, kRedGlow.colour, kRedGlow.strength);
  const auto orange = glow_material(store, kOrangeGlow.colour, kOrangeGlow.strength);
  const auto ring = lit_material(store, kRingLook.colour, kRingLook.metallic, kRingLook.roughness);

  for (std::size_t k = 0; k < facades.size(); ++k) spawn_made(std::move(meshes.facades[k]), commands, assets, facades[k]);
  spawn_made(std::move(meshes.structure), commands, assets, structure);
  if (meshes.windows) {
    engine::Mesh3d drawn = engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(*meshes.windows)), {});
    make_shadowless(drawn);
    commands.spawn(world::WorldEntity{}, drawn, math::Transform{}, ecs::GlobalTransform{}, windows::WindowSlot{});
  }
  spawn_made(std::move(meshes.warm_beacons), commands, assets, warm);
  spawn_made(std::move(meshes.cyan), commands, assets, cyan);
  spawn_made(std::move(meshes.red), commands, assets, red);
  spawn_made(std::move(meshes.orange), commands, assets, orange);
  spawn_made(std::move(meshes.ring), commands, assets, ring);
}

}  // namespace midnight::skyline
