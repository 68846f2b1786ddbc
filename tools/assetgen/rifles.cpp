// The seven rifle models (binary glTF), rifle_<id>.glb: scoped bolt-action rifles in their own frame,
// bore along +Z, y up, metres. One root node named for the model holds every part as a child with the
// identity transform; the parts are modelled in place:
//   <Model>_Stock, _Receiver, _Barrel, _Scope, _ScopeRings, _ScopeLensFront  the fixed body;
//   <Model>_ScopeLensRear  a flat disc in its xy plane, the eyepiece at (0, 0.112, -0.227);
//   <Model>_Bolt, _BoltHandle, _BoltKnob  siblings turning about the bore line (0, 0.048, z), the knob at
//                                           (0.054, 0.048, -0.125);
//   <Model>_Magazine, _MagBase  the box magazine under the receiver.
// The muzzle ends at (0, 0.047, 0.958). Materials: <Model>_Atlas (base colour, normal, occlusion /
// metal-roughness and emissive pictures, emissive strength 6), the plain hero parts _HeroMachined,
// _HeroAnodized, _HeroGunmetal, _HeroEngraving, _HeroIndex, a _Rubber butt pad and the lens coatings
// _LensObjective and _LensOcular (clear coated).
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963, kFloat = 5126, kUnsignedInt = 5125;
constexpr float kPi = std::numbers::pi_v<float>;

// The contract's points.
constexpr float kBoreY = 0.047f, kMuzzleZ = 0.958f;
constexpr float kBoltY = 0.048f, kKnobX = 0.054f, kKnobZ = -0.125f;
constexpr float kScopeY = 0.112f, kEyepieceZ = -0.227f;
// Multiplies the emissive picture, so a glow channel of 1.0 shines at 6.0 and can exceed the range
// of an ordinary colour.
constexpr float kEmissiveStrength = 6.0f;
// Texels along each side of an atlas picture. project() repeats a picture twice a metre, so 128
// texels cover 0.5 m, about 3.9 mm each.
constexpr int kPicture = 128;
constexpr int kRound = 16;  // segments of a round part

// The four attribute lists run in parallel, one entry per vertex, so a builder that appends to one
// must append to the others. Indices count from the start of these lists: each builder notes
// positions.size() before it adds anything and offsets its triangles by that.
struct Vertices {
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> tangents;
  std::vector<std::uint32_t> indices;
};

// The materials, in the file's order.
enum Role : int { Atlas, Machined, Anodized, Gunmetal, Engraving, Index, Rubber, LensObjective, LensOcular, kRoles };
// Listed in Role order. materials() must push in the same order too, because a primitive names its
// material by the Role's number.
constexpr const char* kRoleSuffix[kRoles] = {"_Atlas",     "_HeroMachined", "_HeroAnodized", "_HeroGunmetal",  "_HeroEngraving",
                                             "_HeroIndex", "_Rubber",       "_LensObjective", "_LensOcular"};

// One node's geometry, per material.
struct Part {
  // A role that stays empty costs nothing in the file, as rifle_glb() skips lists without indices.
  std::array<Vertices, kRoles> by_role;
  Vertices& operator[](Role r) { return by_role[r]; }
};

// A tangent along +u for a flat face, its sign making (normal x tangent) w point along +v.
glm::vec4 face_tangent(const glm::vec3 p[3], const glm::vec2 t[3], glm::vec3 n) {
  // Solves e1 = tu * d1.x + tv * d1.y and e2 = tu * d2.x + tv * d2.y for tu and tv, the directions
  // in space in which u and v grow.
  const glm::vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
  const glm::vec2 d1 = t[1] - t[0], d2 = t[2] - t[0];
  const float det = d1.x * d2.y - d2.x * d1.y;
  // Picture coordinates that span no area have no solution, and dividing by det would give
  // infinities, so a fixed tangent is returned instead.
  if (std::abs(det) < 1e-12f) return {1, 0, 0, 1};
  const glm::vec3 tu = (e1 * d2.y - e2 * d1.y) / det, tv = (e2 * d1.x - e1 * d2.x) / det;
  // tu is a mix of two edges and so already lies in the face; the subtraction takes out rounding
  // error along the normal.
  glm::vec3 tangent = tu - n * glm::dot(n, tu);
  if (glm::length(tangent) < 1e-9f) return {1, 0, 0, 1};
  tangent = glm::normalize(tangent);
  // On a face looking along +x, u grows along +z and v along -y; n x tangent is also -y, so w is
  // 1. On the opposite face, n x tangent is +y and w becomes -1.
  return {tangent, glm::dot(glm::cross(n, tangent), tv) < 0.0f ? -1.0f : 1.0f};
}

// A picture coordinate by projection along the face's main axis: 2 repeats a metre, y = 0 mid-picture.
glm::vec2 project(glm::vec3 p, glm::vec3 n) {
  // The largest component of the normal picks the plane to project on, which keeps the picture
  // from being stretched much on slanted faces. On a tie x goes before y, and y before z.
  const glm::vec3 a = glm::abs(n);
  // On a side face, y = 0.04 gives v = 0.42, where texel() draws its dashes, and y = 0 gives the
  // accent line. Since u is z * 2, coordinates run well outside 0..1 and depend on the sampler
  // repeating the picture.
  if (a.x >= a.y && a.x >= a.z) return {p.z * 2.0f, 0.5f - p.y * 2.0f};
  // Faces looking up or down take v from x, so the accent line runs along their centre line x = 0.
  if (a.y >= a.z) return {p.z * 2.0f, 0.5f - p.x * 2.0f};
  return {p.x * 2.0f, 0.5f - p.y * 2.0f};
}

// A flat convex face, its corners counter-clockwise seen from outside.
void face(Vertices& v, const std::vector<glm::vec3>& corners) {
  // The first three corners set the normal for the whole face, so they must not lie on one line:
  // the cross product would be zero and normalizing it gives NaN. Any further corners must lie in
  // the same plane.
  const glm::vec3 n = glm::normalize(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
  const glm::vec3 p[3] = {corners[0], corners[1], corners[2]};
  const glm::vec2 t[3] = {project(p[0], n), project(p[1], n), project(p[2], n)};
  const glm::vec4 tangent = face_tangent(p, t, n);
  // Each face adds its own vertices even where it shares an edge with another, which keeps the
  // edge hard: both sides hold their own normal.
  const auto k = static_cast<std::uint32_t>(v.positions.size());
  for (const glm::vec3& c : corners) {
    v.positions.push_back(c);
    v.normals.push_back(n);
    v.uv.push_back(project(c, n));
    v.tangents.push_back(tangent);
  }
  // A fan from the first corner, correct just for convex outlines. Four corners give the triangles
  // k, k+1, k+2 and k, k+2, k+3.
  for (std::uint32_t i = 1; i + 1 < corners.size(); ++i) v.indices.insert(v.indices.end(), {k, k + i, k + i + 1});
}

// A slab of the side view: the convex quadrilateral of (z, y) corners, in either turning order, extruded
// from x0 to x1.
void slab(Vertices& v, std::array<glm::vec2, 4> zy, float x0, float x1) {
  float area = 0.0f;  // twice the signed area, positive counter-clockwise with +z to the right
  // The shoelace formula, with z as the first coordinate and y as the second.
  for (int i = 0; i < 4; ++i) area += zy[i].x * zy[(i + 1) % 4].y - zy[(i + 1) % 4].x * zy[i].y;
  // Swapping corners 1 and 3 reverses the turn and keeps corner 0. The bipod legs, listed top edge
  // first, sum to -0.00432 and are swapped here; without it their faces would look inwards.
  if (area < 0.0f) std::swap(zy[1], zy[3]);
  const auto at = [&](int i, float x) { return glm::vec3(x, zy[i].y, zy[i].x); };
  // Counter-clockwise in (z, y) gives a normal along -x, so this side must be the one with the
  // smaller x. With x0 above x1 the whole slab would turn inside out, which is why callers that
  // mirror a piece sort its x values first.
  face(v, {at(0, x0), at(1, x0), at(2, x0), at(3, x0)});
  face(v, {at(3, x1), at(2, x1), at(1, x1), at(0, x1)});
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    face(v, {at(i, x1), at(j, x1), at(j, x0), at(i, x0)});
  }
}
// The same slab centred on the rifle's middle plane, `half` to either side of x = 0.
void slab(Vertices& v, std::array<glm::vec2, 4> zy, float half) { slab(v, zy, -half, half); }

// A box from lo to hi.
void box(Vertices& v, glm::vec3 lo, glm::vec3 hi) {
  // Just x has to be in order here: slab() mends a reversed y or z through the sign of the area,
  // but not a reversed x.
  slab(v, {glm::vec2{lo.z, lo.y}, {hi.z, lo.y}, {hi.z, hi.y}, {lo.z, hi.y}}, lo.x, hi.x);
}

// A round part along an axis: from `from` to `to` (each (radius, z), centre (cx, cy)), smooth sides,
// flat caps where asked.
void round_z(Vertices& v, glm::vec2 centre, glm::vec2 from, glm::vec2 to, bool caps, int segments = kRound) {
  const auto k = static_cast<std::uint32_t>(v.positions.size());
  // How far the side normals lean along z, positive where the part narrows towards `to`. A cone
  // widening from 0.017 to 0.027 over 0.07 m gives -0.143, so its normals lean back towards -z.
  // `from` must have the smaller z; the minimum merely prevents a division by zero.
  const float slope = (from.x - to.x) / std::max(to.y - from.y, 1e-6f);
  // One column more than there are segments: the last repeats the first position with v = 1.
  // Sharing the first column instead would squeeze the whole picture backwards into the last
  // segment.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / segments;
    const glm::vec3 radial{std::cos(a), std::sin(a), 0.0f};
    const glm::vec3 n = glm::normalize(radial + glm::vec3(0, 0, slope));
    for (const glm::vec2 end : {from, to}) {
      v.positions.push_back({centre.x + radial.x * end.x, centre.y + radial.y * end.x, end.y});
      v.normals.push_back(n);
      v.uv.push_back({end.y * 2.0f, static_cast<float>(i) / segments});
      // u follows z, hence the tangent. At angle 0 the normal points along +x and normal x tangent
      // along -y, while v grows towards +y, so the sign is -1.
      v.tangents.push_back({0, 0, 1, -1});
    }
  }
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
    const std::uint32_t a = k + 2 * i;
    // Even offsets are the ring at `from`, odd ones the ring at `to`. The order a, a+2, a+3 goes
    // round and then forward, which makes the triangles face outwards.
    v.indices.insert(v.indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
  }
  // Sections that continue into one another pass false, since the end faces would be hidden inside
  // the part.
  if (!caps) return;
  for (const glm::vec2 end : {from, to}) {
    std::vector<glm::vec3> ring;
    for (int i = 0; i < segments; ++i) {
      // The ring at `from` is walked backwards so that its cap faces -z; the one at `to` runs
      // forwards and faces +z. A capped end needs a radius above zero, or its corners coincide and
      // face() cannot form a normal.
      const float a = 2 * kPi * static_cast<float>(end.y == from.y ? segments - i : i) / segments;
      ring.push_back({centre.x + std::cos(a) * end.x, centre.y + std::sin(a) * end.x, end.y});
    }
    face(v, ring);
  }
}

// A flat disc of radius r at (cx, cy, z), facing -z (towards the eye) or +z.
void disc(Vertices& v, glm::vec3 centre, float r, bool toward_eye) {
  const auto k = static_cast<std::uint32_t>(v.positions.size());
  const glm::vec3 n{0, 0, toward_eye ? -1.0f : 1.0f};
  // The centre is vertex k and the rim follows from k + 1, 32 vertices at twice the segments of a
  // round part.
  v.positions.push_back(centre);
  for (int i = 0; i < kRound * 2; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / (kRound * 2);
    v.positions.push_back(centre + glm::vec3(std::cos(a) * r, std::sin(a) * r, 0));
  }
  for (std::size_t i = k; i < v.positions.size(); ++i) {
    v.normals.push_back(n);
    // Lays the picture flat over the disc: the centre is at (0.5, 0.5), the right rim at u = 1 and
    // the top rim at v = 0. With no seam in these coordinates, the rim needs no repeated vertex.
    v.uv.push_back({0.5f + (v.positions[i].x - centre.x) / (2 * r), 0.5f - (v.positions[i].y - centre.y) / (2 * r)});
    v.tangents.push_back({1, 0, 0, 1});
  }
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kRound * 2); ++i) {
    // The modulo closes the rim: after the last vertex, b returns to k + 1.
    const std::uint32_t a = k + 1 + i, b = k + 1 + (i + 1) % (kRound * 2);
    if (toward_eye) v.indices.insert(v.indices.end(), {k, b, a});
    else v.indices.insert(v.indices.end(), {k, a, b});
  }
}


enum class Stock : std::uint8_t { Classic, Tactical, Skeleton };
enum class Pattern : std::uint8_t { Wood, Polymer, Camo, Snow, Carbon };

// The rows of kModels fill these fields by position, so a field added or moved here shifts the
// values in every row.
struct Model {
  const char* id;      // the text id: rifle_<id>.glb
  const char* prefix;  // the root node's name and every part's prefix
  Stock stock;
  Pattern pattern;
  glm::vec3 colour_a, colour_b, colour_c;  // the atlas's linear colours
  glm::vec3 glow;                          // the atlas's glowing accent, linear
  float barrel_radius, brake_length;       // brake 0: a plain crown
  float fore_end_z;                        // where the fore-end stops
  float tube_radius, objective_radius;
  float magazine_length, magazine_depth;
  glm::vec3 machined, anodized, gunmetal;  // plain hero colours, linear
  // Last and with a default, so rows without a bipod can leave it out.
  bool bipod = false;                      // folded-down legs under the fore-end
};

// lunar-50, heirloom, shadow-50, polymer-x, wraith-50, jungle-k, arctic-50: the order of the rifle ids.
const Model kModels[] = {
    {"lunar-50", "Lunar50", Stock::Tactical, Pattern::Polymer, {0.55f, 0.57f, 0.62f}, {0.42f, 0.44f, 0.5f}, {0.7f, 0.72f, 0.76f},
     {0.2f, 0.75f, 1.0f}, 0.012f, 0.07f, 0.42f, 0.017f, 0.027f, 0.085f, 0.06f, {0.62f, 0.63f, 0.66f}, {0.05f, 0.07f, 0.12f}, {0.1f, 0.1f, 0.11f}},
    {"heirloom", "Heirloom", Stock::Classic, Pattern::Wood, {0.32f, 0.12f, 0.04f}, {0.18f, 0.06f, 0.02f}, {0.45f, 0.2f, 0.07f},
     {1.0f, 0.7f, 0.3f}, 0.0105f, 0.0f, 0.55f, 0.0145f, 0.022f, 0.07f, 0.03f, {0.55f, 0.52f, 0.45f}, {0.03f, 0.03f, 0.035f}, {0.06f, 0.06f, 0.065f}},
    {"shadow-50", "Shadow50", Stock::Tactical, Pattern::Carbon, {0.035f, 0.035f, 0.04f}, {0.015f, 0.015f, 0.018f}, {0.07f, 0.07f, 0.08f},
     {1.0f, 0.12f, 0.08f}, 0.0135f, 0.085f, 0.45f, 0.018f, 0.029f, 0.1f, 0.07f, {0.3f, 0.3f, 0.32f}, {0.02f, 0.02f, 0.025f}, {0.05f, 0.05f, 0.055f}, true},
    {"polymer-x", "PolymerX", Stock::Skeleton, Pattern::Polymer, {0.35f, 0.26f, 0.14f}, {0.25f, 0.18f, 0.09f}, {0.42f, 0.33f, 0.2f},
     {0.3f, 1.0f, 0.35f}, 0.0115f, 0.05f, 0.36f, 0.016f, 0.024f, 0.08f, 0.05f, {0.5f, 0.5f, 0.5f}, {0.12f, 0.1f, 0.05f}, {0.08f, 0.08f, 0.08f}},
    {"wraith-50", "Wraith50", Stock::Skeleton, Pattern::Carbon, {0.09f, 0.1f, 0.12f}, {0.04f, 0.045f, 0.055f}, {0.16f, 0.17f, 0.2f},
     {0.7f, 0.25f, 1.0f}, 0.014f, 0.095f, 0.5f, 0.019f, 0.031f, 0.11f, 0.075f, {0.45f, 0.46f, 0.5f}, {0.1f, 0.04f, 0.16f}, {0.07f, 0.07f, 0.08f}, true},
    {"jungle-k", "JungleK", Stock::Classic, Pattern::Camo, {0.12f, 0.16f, 0.06f}, {0.05f, 0.07f, 0.03f}, {0.3f, 0.26f, 0.13f},
     {0.9f, 0.85f, 0.2f}, 0.011f, 0.04f, 0.5f, 0.0155f, 0.024f, 0.075f, 0.04f, {0.35f, 0.36f, 0.3f}, {0.05f, 0.07f, 0.03f}, {0.08f, 0.085f, 0.07f}},
    {"arctic-50", "Arctic50", Stock::Tactical, Pattern::Snow, {0.78f, 0.8f, 0.82f}, {0.5f, 0.53f, 0.56f}, {0.9f, 0.92f, 0.94f},
     {0.3f, 0.85f, 1.0f}, 0.0125f, 0.075f, 0.44f, 0.0175f, 0.028f, 0.09f, 0.06f, {0.7f, 0.71f, 0.74f}, {0.2f, 0.22f, 0.26f}, {0.16f, 0.17f, 0.19f}},
};

// ---- geometry

void stock(Part& part, const Model& m) {
  // The pieces are separate solids that touch or overlap and are not merged. Since project() works
  // from model positions, the picture carries on from one slab to the next on faces that look the
  // same way.
  Vertices& a = part[Atlas];
  constexpr float kHalf = 0.021f, kRear = -0.17f, kButt = -0.62f;
  // The fore-end under the barrel and the action's bedding.
  slab(a, {glm::vec2{kRear, -0.012f}, {m.fore_end_z, 0.002f}, {m.fore_end_z, 0.033f}, {kRear, 0.03f}}, kHalf);
  switch (m.stock) {
    case Stock::Classic:  // a sporting stock: curved wrist falling into a deep butt
      slab(a, {glm::vec2{-0.3f, -0.055f}, {kRear, -0.012f}, {kRear, 0.03f}, {-0.3f, 0.018f}}, kHalf * 0.8f);
      slab(a, {glm::vec2{kButt, -0.135f}, {-0.3f, -0.065f}, {-0.3f, 0.03f}, {kButt, 0.035f}}, kHalf);
      break;
    case Stock::Tactical:  // a pistol grip, a straight butt and a cheek riser
      slab(a, {glm::vec2{-0.2f, -0.115f}, {-0.14f, -0.012f}, {kRear, 0.005f}, {-0.245f, -0.105f}}, kHalf * 0.8f);
      slab(a, {glm::vec2{-0.27f, -0.03f}, {kRear, -0.012f}, {kRear, 0.03f}, {-0.27f, 0.03f}}, kHalf * 0.85f);
      slab(a, {glm::vec2{kButt, -0.12f}, {-0.27f, -0.06f}, {-0.27f, 0.04f}, {kButt, 0.04f}}, kHalf);
      // Its foot lies at y = 0.04, the top edge of the butt slab above.
      slab(a, {glm::vec2{-0.52f, 0.04f}, {-0.33f, 0.04f}, {-0.34f, 0.062f}, {-0.5f, 0.062f}}, kHalf * 0.75f);
      break;
    case Stock::Skeleton:  // a pistol grip and an open frame: top bar, bottom strut, butt plate
      slab(a, {glm::vec2{-0.2f, -0.115f}, {-0.14f, -0.012f}, {kRear, 0.005f}, {-0.245f, -0.105f}}, kHalf * 0.8f);
      slab(a, {glm::vec2{kButt + 0.03f, 0.02f}, {kRear, 0.012f}, {kRear, 0.04f}, {kButt + 0.03f, 0.052f}}, kHalf * 0.7f);
      slab(a, {glm::vec2{kButt + 0.03f, -0.12f}, {-0.25f, -0.085f}, {-0.245f, -0.062f}, {kButt + 0.03f, -0.095f}}, kHalf * 0.6f);
      // Starts at kButt + 0.002, exactly where the rubber pad ends, and reaches 10 mm into the
      // rear ends of the bar and the strut.
      slab(a, {glm::vec2{kButt + 0.002f, -0.13f}, {kButt + 0.04f, -0.13f}, {kButt + 0.04f, 0.058f}, {kButt + 0.002f, 0.058f}}, kHalf);
      break;
  }
  // Two percent wider than the stock, so that the sides do not share a plane and flicker. Its
  // height, -0.135 to 0.06, covers the rear end of each stock style.
  box(part[Rubber], {-kHalf * 1.02f, -0.135f, kButt - 0.022f}, {kHalf * 1.02f, 0.06f, kButt + 0.002f});
}

// The trigger, the bipod, the barrel and its brake are built into this part too, so they share the
// receiver's node and move with it.
void receiver(Part& part, const Model& m) {
  constexpr float kHalf = 0.017f;
  box(part[Machined], {-kHalf, 0.025f, -0.17f}, {kHalf, 0.068f, 0.1f});
  box(part[Machined], {-0.011f, 0.068f, -0.16f}, {0.011f, 0.075f, 0.1f});  // the scope rail
  for (const float side : {-1.0f, 1.0f}) {  // the engraved side plates
    // For the left plate x0 is -0.017 and x1 is -0.0185; the min and max below put them in the
    // order box() needs.
    const float x0 = side * kHalf, x1 = side * (kHalf + 0.0015f);
    box(part[Engraving], {std::min(x0, x1), 0.03f, -0.06f}, {std::max(x0, x1), 0.062f, 0.07f});
  }
  // The trigger and its guard.
  box(part[Index], {-0.003f, -0.04f, -0.085f}, {0.003f, 0.0f, -0.075f});
  slab(part[Machined], {glm::vec2{-0.125f, -0.062f}, {-0.03f, -0.062f}, {-0.03f, -0.012f}, {-0.125f, -0.055f}}, -0.006f, 0.006f);
  if (m.bipod) {  // a clamp under the fore-end's tip and two legs folded forward
    // The clamp is centred 3 cm behind the tip and is 4 cm long, so it ends 1 cm short of it: with
    // fore_end_z 0.45 it spans z 0.40 to 0.44.
    const float z = m.fore_end_z - 0.03f;
    box(part[Gunmetal], {-0.016f, -0.02f, z - 0.02f}, {0.016f, 0.002f, z + 0.02f});
    for (const float side : {-1.0f, 1.0f}) {
      const float x0 = side * 0.008f, x1 = side * 0.018f;
      slab(part[Gunmetal], {glm::vec2{z - 0.006f, -0.02f}, {z + 0.006f, -0.02f}, {z + 0.03f, -0.2f}, {z + 0.018f, -0.2f}},
           std::min(x0, x1), std::max(x0, x1));
      box(part[Index], {std::min(x0, x1) - 0.002f, -0.212f, z + 0.012f}, {std::max(x0, x1) + 0.002f, -0.198f, z + 0.036f});
    }
  }
  // The barrel and its brake.
  round_z(part[Gunmetal], {0, kBoreY}, {m.barrel_radius * 1.35f, 0.1f}, {m.barrel_radius, kMuzzleZ - m.brake_length}, m.brake_length == 0.0f);
  if (m.brake_length > 0.0f) {
    round_z(part[Machined], {0, kBoreY}, {m.barrel_radius * 1.5f, kMuzzleZ - m.brake_length}, {m.barrel_radius * 1.5f, kMuzzleZ}, true, 8);
    // Each port reaches from 1.2 to 1.62 barrel radii and so stands 0.12 radii out of the brake's
    // 1.5, over the middle 40 percent of its length. The conditionals swap the bounds on the left
    // side to keep the smaller x first.
    for (const float side : {-1.0f, 1.0f})  // the brake's ports
      box(part[Index], {side > 0 ? m.barrel_radius * 1.2f : -m.barrel_radius * 1.62f, kBoreY - 0.005f, kMuzzleZ - m.brake_length * 0.7f},
          {side > 0 ? m.barrel_radius * 1.62f : -m.barrel_radius * 1.2f, kBoreY + 0.005f, kMuzzleZ - m.brake_length * 0.3f});
  }
}

void scope(Part& body, Part& rings, const Model& m) {
  const glm::vec2 axis{0.0f, kScopeY};
  const float tube = m.tube_radius, eye = tube * 1.45f, obj = m.objective_radius;
  // Five open sections from back to front, each starting with the radius and z at which the one
  // before ends; changing one end means changing its neighbour. This first one reaches 4 mm behind
  // the eyepiece, so the rear lens, a separate part, sits recessed in it.
  round_z(body[Anodized], axis, {eye, kEyepieceZ - 0.004f}, {eye, kEyepieceZ + 0.03f}, false);
  round_z(body[Anodized], axis, {eye, kEyepieceZ + 0.03f}, {tube, -0.15f}, false);
  round_z(body[Anodized], axis, {tube, -0.15f}, {tube, 0.09f}, false);
  round_z(body[Anodized], axis, {tube, 0.09f}, {obj, 0.16f}, false);
  round_z(body[Anodized], axis, {obj, 0.16f}, {obj, 0.205f}, false);
  // Set 5 mm inside the front rim at z = 0.205 and a tenth smaller than the bell's radius.
  disc(body[LensObjective], {0.0f, kScopeY, 0.2f}, obj * 0.9f, false);
  // The turrets: elevation on top, windage on the right, each with an index cap.
  box(body[Anodized], {-0.012f, kScopeY, -0.03f}, {0.012f, kScopeY + tube + 0.014f, 0.0f});
  box(body[Index], {-0.013f, kScopeY + tube + 0.014f, -0.031f}, {0.013f, kScopeY + tube + 0.02f, 0.001f});
  // Like the elevation turret, this box starts at the scope's axis, so its inner end is hidden
  // inside the tube.
  box(body[Anodized], {0.0f, kScopeY - 0.012f, -0.03f}, {tube + 0.014f, kScopeY + 0.012f, 0.0f});
  box(body[Index], {tube + 0.014f, kScopeY - 0.013f, -0.031f}, {tube + 0.02f, kScopeY + 0.013f, 0.001f});
  // Both rings, 18 mm long, must stay on the straight stretch of the tube, z -0.15 to 0.09, as
  // they are sized from its radius.
  for (const float z : {-0.1f, 0.055f}) {
    round_z(rings[Machined], axis, {tube + 0.004f, z}, {tube + 0.004f, z + 0.018f}, true);
    // The foot sinks 1 mm into the rail, whose top is at 0.075, and 2 mm into the tube's
    // underside, so no gap shows for any tube radius in the table.
    box(rings[Machined], {-0.009f, 0.074f, z}, {0.009f, kScopeY - tube + 0.002f, z + 0.018f});
  }
}

// The three parts keep their vertices in the rifle's frame, so a turn has to be made about the
// line x = 0, y = kBoltY and not about their node origins. No node links them: bolt, handle and
// knob must be given the same motion.
void bolt(Part& body, Part& handle, Part& knob) {
  round_z(body[Machined], {0.0f, kBoltY}, {0.0105f, -0.215f}, {0.0105f, 0.05f}, true);
  round_z(body[Index], {0.0f, kBoltY}, {0.013f, -0.228f}, {0.013f, -0.212f}, true, 8);  // the shroud
  // Runs from inside the bolt, whose radius is 0.0105, to x = 0.048, which is 2.5 mm inside the
  // knob.
  box(handle[Machined], {0.008f, kBoltY - 0.003f, kKnobZ - 0.003f}, {kKnobX - 0.006f, kBoltY + 0.003f, kKnobZ + 0.003f});
  round_z(knob[Index], {kKnobX, kBoltY}, {0.0085f, kKnobZ - 0.01f}, {0.0085f, kKnobZ + 0.01f}, true, 12);
}

void magazine(Part& body, Part& base, const Model& m) {
  constexpr float kTop = 0.025f, kFront = 0.07f, kBelowStock = 0.035f;
  // The depth counts from y = -0.01, not from the top of the box: a depth of 0.06 gives a bottom
  // at 0.025 - 0.06 - 0.035 = -0.07.
  const float bottom = kTop - m.magazine_depth - kBelowStock;
  // The front stays at kFront and a longer magazine grows to the rear; its top meets the
  // receiver's underside at 0.025.
  box(body[Atlas], {-0.014f, bottom, kFront - m.magazine_length}, {0.014f, kTop, kFront});
  box(base[Index], {-0.016f, bottom - 0.008f, kFront - m.magazine_length - 0.003f}, {0.016f, bottom, kFront + 0.003f});
}

// ---- pictures

std::uint8_t byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// One texel of the atlas before encoding. The height is not stored in a picture itself:
// atlas_pictures() turns its differences into normals and its hollows into occlusion.
struct Texel {
  glm::vec3 colour;  // linear
  double height, roughness, metal;
  bool glow;
};

Texel texel(const Model& m, double u, double v, std::uint32_t seed) {
  // The blend is clamped, so noise that overshoots cannot push a colour beyond its two ends.
  const auto mix = [](glm::vec3 a, glm::vec3 b, double t) { return a + (b - a) * static_cast<float>(std::clamp(t, 0.0, 1.0)); };
  // Starting values for a pattern to override: a matt, non-metallic surface in colour_a. Just the
  // carbon case changes the metal value.
  Texel t{m.colour_a, 0.0, 0.6, 0.0, false};
  switch (m.pattern) {
    case Pattern::Wood: {
      // Without the noise, v * 40 half waves make 20 light and dark bands over a picture, 25 mm
      // each on the stock. The noise bends them, and the same sine drives colour, height and
      // roughness so that the three line up.
      const double grain = std::sin((v * 40.0 + 3.0 * fbm(u * 3.0, v * 6.0, 4, seed)) * std::numbers::pi);
      t.colour = mix(m.colour_b, m.colour_c, 0.5 + 0.5 * grain);
      t.height = 0.25 * grain;
      t.roughness = 0.38 + 0.1 * grain;
      break;
    }
    case Pattern::Polymer: {
      const double stipple = value_noise(u * 32.0, v * 32.0, seed);
      t.colour = mix(m.colour_b, m.colour_a, 0.75 + 0.25 * fbm(u * 4.0, v * 4.0, 3, seed + 1));
      t.height = 0.12 * stipple;
      t.roughness = 0.72 + 0.1 * stipple;
      break;
    }
    case Pattern::Camo: {
      const double n = fbm(u * 5.0, v * 5.0, 4, seed);
      // Hard thresholds give patches with sharp edges: above 0.18 one colour, below -0.15 another,
      // and colour_a in between.
      t.colour = n > 0.18 ? m.colour_c : (n < -0.15 ? m.colour_b : m.colour_a);
      t.height = 0.1 * value_noise(u * 32.0, v * 32.0, seed + 2);
      t.roughness = 0.8;
      break;
    }
    case Pattern::Snow: {
      const double n = fbm(u * 6.0, v * 6.0, 4, seed);
      t.colour = n > 0.25 ? m.colour_b : mix(m.colour_a, m.colour_c, 0.5 + n);
      t.height = 0.1 * value_noise(u * 32.0, v * 32.0, seed + 3);
      t.roughness = 0.65;
      break;
    }
    case Pattern::Carbon: {  // a twill weave
      const int cu = static_cast<int>(std::floor(u * 32.0)), cv = static_cast<int>(std::floor(v * 32.0));
      // Cells go in pairs that shift by one per row: row 0 is over, over, under, under, and row 1
      // over, under, under, over. The pattern repeats every 4 cells and 4 divides 32, so the weave
      // continues across the picture's border.
      const bool over = ((cu + cv) / 2) % 2 == 0;
      const double fu = u * 32.0 - cu, fv = v * 32.0 - cv;
      t.colour = over ? m.colour_c : m.colour_a;
      // An arch across the thread, zero at the cell's edges and 0.15 in the middle, taken along u
      // or v by which thread lies on top.
      t.height = 0.15 * std::sin((over ? fu : fv) * std::numbers::pi);
      t.roughness = over ? 0.3 : 0.45;
      t.metal = 0.1;
      break;
    }
  }
  // The accent line at the stock's mid height and a short index dash above it.
  t.glow = std::abs(v - 0.5) < 0.006 || (std::abs(v - 0.42) < 0.005 && std::fmod(u + 4.0, 0.5) < 0.08);
  // The glow relies on the picture's resolution. With 128 rows the accent catches rows 63 and 64,
  // centred at 0.496 and 0.504, and the dashes row 53 at 0.418. With 64 rows the nearest centres
  // would be 0.0078 from the middle and the accent would vanish.
  return t;
}

// Base colour, normal, occlusion / metal-roughness and emissive pictures of a model's atlas.
std::array<Bytes, 4> atlas_pictures(const Model& m, std::uint32_t seed) {
  // The whole grid is filled first, because each normal needs the heights of neighbours on both
  // sides.
  std::vector<Texel> texels(kPicture * kPicture);
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) texels[y * kPicture + x] = texel(m, (x + 0.5) / kPicture, (y + 0.5) / kPicture, seed);
  std::array<std::vector<std::uint8_t>, 4> rgba;
  for (auto& p : rgba) p.resize(kPicture * kPicture * 4);
  for (int y = 0; y < kPicture; ++y) {
    for (int x = 0; x < kPicture; ++x) {
      const Texel& t = texels[y * kPicture + x];
      // Neighbours wrap round the picture's edges, to match a sampler that repeats it. Adding
      // kPicture - 1 before the modulo steps back by one without a negative index.
      const double dx = texels[y * kPicture + (x + 1) % kPicture].height - texels[y * kPicture + (x + kPicture - 1) % kPicture].height;
      const double dy = texels[((y + 1) % kPicture) * kPicture + x].height - texels[((y + kPicture - 1) % kPicture) * kPicture + x].height;
      // Rows count downwards, so a height that grows with y tilts the normal up the picture: green
      // means up. A difference of 0.15 in x gives n.x = -0.148, stored as 109.
      const glm::dvec3 n = glm::normalize(glm::dvec3(-dx, dy, 1.0));
      const glm::vec3 glow = t.glow ? m.glow : glm::vec3(0.0f);
      // The order is fixed by materials(), which refers to the pictures as textures 0 to 3. Colour
      // and glow are sRGB-encoded, the other two stay linear. Just heights below zero darken the
      // occlusion: the wood's lowest, -0.25, gives 0.925, stored as 236.
      const std::array<std::array<std::uint8_t, 4>, 4> out = {{
          {srgb_byte(t.colour.r), srgb_byte(t.colour.g), srgb_byte(t.colour.b), 255},
          {byte(n.x * 0.5 + 0.5), byte(n.y * 0.5 + 0.5), byte(n.z * 0.5 + 0.5), 255},
          {byte(1.0 - 0.3 * std::max(0.0, -t.height)), byte(t.roughness), byte(t.metal), 255},
          {srgb_byte(glow.r), srgb_byte(glow.g), srgb_byte(glow.b), 255},
      }};
      for (int i = 0; i < 4; ++i) std::copy(out[i].begin(), out[i].end(), rgba[i].begin() + (y * kPicture + x) * 4);
    }
  }
  return {png_rgba8(kPicture, kPicture, rgba[0]), png_rgba8(kPicture, kPicture, rgba[1]), png_rgba8(kPicture, kPicture, rgba[2]),
          png_rgba8(kPicture, kPicture, rgba[3])};
}


// ---- the file

struct Document {
  // One buffer takes the pictures, vertex data and indices; the views and accessors describe
  // places in it and must be written out together with it.
  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();

  template <class T>
  int accessor(const std::vector<T>& items, int component, const char* type, int target) {
    return add_accessor(bin, views, accessors, items, component, type, target);
  }
  nlohmann::json primitive(const Vertices& v, int material) {
    // glTF requires the bounds of POSITION. An empty list would leave these starting values in the
    // file, so callers pass lists that hold vertices.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& p : v.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const int position = accessor(v.positions, kFloat, "VEC3", kArrayBuffer);
    // The returned number is the accessor's place in the array, which lets the bounds be added
    // after it is made.
    accessors[position]["min"] = {lo.x, lo.y, lo.z};
    accessors[position]["max"] = {hi.x, hi.y, hi.z};
    const nlohmann::json attributes = {{"POSITION", position},
                                       {"NORMAL", accessor(v.normals, kFloat, "VEC3", kArrayBuffer)},
                                       {"TEXCOORD_0", accessor(v.uv, kFloat, "VEC2", kArrayBuffer)},
                                       {"TANGENT", accessor(v.tangents, kFloat, "VEC4", kArrayBuffer)}};
    return {{"attributes", attributes}, {"indices", accessor(v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)}, {"material", material}};
  }
};

nlohmann::json plain(const std::string& name, glm::vec3 colour, double metallic, double roughness) {
  return {{"name", name},
          {"pbrMetallicRoughness", {{"baseColorFactor", {colour.r, colour.g, colour.b, 1.0}}, {"metallicFactor", metallic}, {"roughnessFactor", roughness}}}};
}

// The entries must come out in Role order, since primitives refer to them by that number. For the
// atlas, metallic and roughness factors of 1.0 leave the picture's values as they are, because
// glTF multiplies the two.
nlohmann::json materials(const Model& m) {
  const std::string p = m.prefix;
  nlohmann::json out = nlohmann::json::array();
  out.push_back({{"name", p + kRoleSuffix[Atlas]},
                 {"pbrMetallicRoughness",
                  {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 2}}}, {"metallicFactor", 1.0}, {"roughnessFactor", 1.0}}},
                 {"normalTexture", {{"index", 1}}},
                 {"occlusionTexture", {{"index", 2}}},
                 {"emissiveTexture", {{"index", 3}}},
                 {"emissiveFactor", {1.0, 1.0, 1.0}},
                 {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", kEmissiveStrength}}}}}});
  out.push_back(plain(p + kRoleSuffix[Machined], m.machined, 1.0, 0.3));
  nlohmann::json anodized = plain(p + kRoleSuffix[Anodized], m.anodized, 0.7, 0.35);
  anodized["extensions"] = {{"KHR_materials_clearcoat", {{"clearcoatFactor", 0.6}, {"clearcoatRoughnessFactor", 0.15}}}};
  out.push_back(anodized);
  out.push_back(plain(p + kRoleSuffix[Gunmetal], m.gunmetal, 0.9, 0.4));
  out.push_back(plain(p + kRoleSuffix[Engraving], m.machined * 0.8f, 1.0, 0.45));
  out.push_back(plain(p + kRoleSuffix[Index], m.gunmetal * 0.6f, 0.4, 0.5));
  out.push_back(plain(p + kRoleSuffix[Rubber], {0.02f, 0.02f, 0.02f}, 0.0, 0.9));
  // The two lenses come last and in this order, as in Role. Their base is dark and smooth, with a
  // full clear coat to carry the reflection.
  for (const Role lens : {LensObjective, LensOcular}) {
    nlohmann::json coat = plain(p + kRoleSuffix[lens], lens == LensObjective ? glm::vec3{0.05f, 0.1f, 0.08f} : glm::vec3{0.03f, 0.04f, 0.06f}, 0.0, 0.05);
    coat["extensions"] = {{"KHR_materials_clearcoat", {{"clearcoatFactor", 1.0}, {"clearcoatRoughnessFactor", 0.02}}}};
    out.push_back(coat);
  }
  return out;
}

Bytes rifle_glb(const Model& m, std::uint32_t seed) {
  const std::string p = m.prefix;
  struct Named {
    std::string name;
    Part part;
  };
  // The parts are filled by position below, so the list of names and the numbers 0 to 9 have to
  // change together.
  std::vector<Named> parts;
  for (const char* name : {"_Stock", "_Receiver", "_Scope", "_ScopeRings", "_ScopeLensRear", "_Bolt", "_BoltHandle", "_BoltKnob",
                           "_Magazine", "_MagBase"})
    parts.push_back({p + name, {}});
  stock(parts[0].part, m);
  receiver(parts[1].part, m);
  scope(parts[2].part, parts[3].part, m);
  // Its radius, 1.3 times the tube's, fits within the eyepiece's 1.45, and the disc has a part of
  // its own so that it can be handled apart from the scope.
  disc(parts[4].part[LensOcular], {0.0f, kScopeY, kEyepieceZ}, m.tube_radius * 1.3f, true);
  bolt(parts[5].part, parts[6].part, parts[7].part);
  magazine(parts[8].part, parts[9].part, m);

  Document d;
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  for (const Bytes& png : atlas_pictures(m, seed)) {
    // Image and texture numbers follow the order of atlas_pictures(); the view is made first, as
    // the image stores its number.
    images.push_back({{"bufferView", add_buffer_view(d.bin, d.views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  nlohmann::json nodes = {{{"name", p}, {"children", nlohmann::json::array()}}}, meshes = nlohmann::json::array();
  for (const Named& n : parts) {
    nlohmann::json primitives = nlohmann::json::array();
    // A part gets one primitive for each material it uses: the receiver of a rifle with a bipod
    // has four, machined, gunmetal, engraving and index.
    for (int r = 0; r < kRoles; ++r)
      if (!n.part.by_role[r].indices.empty()) primitives.push_back(d.primitive(n.part.by_role[r], r));
    meshes.push_back({{"name", n.name}, {"primitives", primitives}});
    // nodes.size() is read before the push, so it is the number the part's node is about to get.
    // The root holds 0, so the first part becomes node 1 with mesh 0.
    nodes[0]["children"].push_back(nodes.size());
    nodes.push_back({{"name", n.name}, {"mesh", meshes.size() - 1}});
  }
  // This copies the views and accessors, so every primitive and picture has to be added before
  // this point.
  nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"extensionsUsed", {"KHR_materials_emissive_strength", "KHR_materials_clearcoat"}},
      {"scene", 0},
      {"scenes", {{{"name", p}, {"nodes", {0}}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"materials", materials(m)},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", 9729}, {"minFilter", 9987}, {"wrapS", 10497}, {"wrapT", 10497}}}},
      {"accessors", d.accessors},
      {"bufferViews", d.views},
  };
  while (d.bin.size() % 4) d.bin.push_back(0);
  // Read after the padding to a multiple of four and before the buffer is moved away below; at any
  // other point the length would not match the data.
  doc["buffers"] = {{{"byteLength", d.bin.size()}}};
  return glb(doc, std::move(d.bin));
}

}  // namespace

void make_rifles(const std::filesystem::path& out) {
  std::uint32_t seed = 0x5eed;
  // Each model takes the next seed, so a rifle's noise depends on its row: inserting or moving a
  // row in kModels changes the pictures of the models that shift.
  for (const Model& m : kModels) write_file(out / (std::string("rifle_") + m.id + ".glb"), rifle_glb(m, seed++));
}

}  // namespace assetgen
