// Each model's scene: the contract's bones as a joint hierarchy (the bone "root" on top, at the origin)
// and one skinned mesh (its extras name the look's levels of detail). Every bone runs along its joint's
// +Y from the joint; its placement in a frame follows the first zone capsule on it (the capsule's share
// of the bone from the contract; a bone longer or shorter than at rest scales its joint alike on every
// axis), so the body
// made of one capsule-shaped shell per zone (its radius times the look's girth) covers the hit zones in
// every frame of every clip. The rest pose is the resting clip's first frame. One material with base
// colour, metallic-roughness and emissive pictures (256 x 256: hide in the top half, the glowing band,
// then horn); a bird's wings get membranes of a second, two-sided material.
#include "creature_models.h"

#include <cmath>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

namespace assetgen {
namespace {

using namespace mesh;
// Turns a creature contract, a pose callback and a look into one binary glTF. Zone capsules of a
// moment become bone segments, then world frames, then parent-relative frames; the nodes, inverse
// binds and clips all come from this path, measured against the same rest segments. A bone's
// position in the flat list is also its node and skin joint number, so that order must hold
// throughout. Geometry, keys and pictures are appended to one shared byte buffer with its views
// and accessors, and the JSON describing them is assembled last.
constexpr int kPicture = 256;
constexpr double kFps = 30.0;
constexpr int kAround = 16, kHalfRings = 5;  // a shell: 16 around, 5 + 5 latitude bands and the barrel
// The picture's bands (v from the top): hide, glow, horn.
constexpr double kHideTo = 0.5, kGlowTo = 0.75;

// A parent of -1 marks the top of the hierarchy. A zone of -1 means no capsule places the bone,
// and it then stays at the origin, unturned and unscaled.
struct Bone {
  std::string name;
  int parent = -1;
  int zone = -1;             // the zone that places it
  double from = 0, to = 1;   // that zone's share of the bone
};

// A joint's placement: at, turned, and scaled alike on every axis (a bone longer or shorter than at rest).
struct Frame {
  glm::dvec3 at{0.0};
  glm::dquat turn{1, 0, 0, 0};
  double scale = 1.0;
};

glm::dvec3 point(const std::array<double, 3>& p) { return {p[0], p[1], p[2]}; }

// The rotation taking unit `u` to unit `v` the short way.
glm::dquat arc(glm::dvec3 u, glm::dvec3 v) {
  // The unnormalised quaternion (1 + cos, cross) points along the half angle, so normalising it
  // gives the rotation without trigonometry. For u = +Y and v = +X, d is 0 and c is (0, 0, -1),
  // which normalises to a quarter turn about -Z.
  const double d = glm::dot(u, v);
  // For nearly opposite vectors both 1 + d and the cross product vanish and the normalisation
  // would break down. A half turn about any axis perpendicular to u does the job instead; if u
  // lies along X the first cross product is zero, so Z is tried.
  if (d < -0.999999) {
    glm::dvec3 axis = glm::cross(glm::dvec3(1, 0, 0), u);
    if (glm::length(axis) < 1e-6) axis = glm::cross(glm::dvec3(0, 0, 1), u);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  const glm::dvec3 c = glm::cross(u, v);
  return glm::normalize(glm::dquat(1.0 + d, c.x, c.y, c.z));
}

std::vector<Bone> bones_of(const nlohmann::json& contract) {
  std::vector<Bone> bones;
  std::map<std::string, int> index;
  // The names are numbered in a pass of their own because nlohmann::json walks an object in key
  // order by default, where a child can come before its parent.
  for (const auto& [name, bone] : contract["bones"].items()) {
    index[name] = static_cast<int>(bones.size());
    bones.push_back({name});
  }
  // With every name indexed, parents can be resolved in any order. A parent or zone bone that is
  // not among the bones makes index.at throw.
  for (const auto& [name, bone] : contract["bones"].items())
    if (!bone["parent"].is_null()) bones[index[name]].parent = index.at(bone["parent"].get<std::string>());
  const auto& zones = contract["zones"];
  for (std::size_t z = 0; z < zones.size(); ++z) {
    Bone& b = bones[index.at(zones[z]["bone"].get<std::string>())];
    const double from = zones[z]["start"].get<double>();
    // The zone with the smallest start places the bone, whatever the order in the contract; on a
    // tie the earlier zone stays. With zones starting at 0.4 and then 0.0, the second replaces the
    // first.
    if (b.zone < 0 || from < b.from) b = {b.name, b.parent, static_cast<int>(z), from, zones[z]["end"].get<double>()};
  }
  return bones;
}

// Each bone's start, direction and length in one frame, from its zone's capsule.
struct Segment {
  // The defaults stand for a bone without a zone: a unit direction that can still be fed to arc,
  // and a zero length that callers test before dividing.
  glm::dvec3 start{0.0}, dir{0, 1, 0};
  double length = 0.0;
};
std::vector<Segment> segments(const std::vector<Bone>& bones, const std::vector<ZoneEnds>& zones) {
  std::vector<Segment> out;
  for (const Bone& b : bones) {
    if (b.zone < 0) {
      // An empty segment keeps the result index for index with the bones.
      out.push_back({});
      continue;
    }
    const glm::dvec3 a = point(zones[b.zone].a), e = point(zones[b.zone].b);
    // Stretches the capsule's vector to the whole bone, so `along` is not a unit vector. A capsule
    // 2 m long covering 0.25 to 0.75 of its bone gives a 4 m bone that starts 1 m before the
    // capsule's first point. The zone's start and end must differ.
    const glm::dvec3 along = (e - a) / (b.to - b.from);
    const double l = glm::length(along);
    out.push_back({a - along * b.from, l > 1e-9 ? along / l : glm::dvec3(0, 1, 0), l});
  }
  return out;
}

// World frames of one moment: each joint at its bone's start, turned from the rest the short way.
std::vector<Frame> frames_at(const std::vector<Bone>& bones, const std::vector<ZoneEnds>& zones,
                             const std::vector<Segment>& rest) {
  // `rest` must come from the same bone list, as the two segment lists are compared by index.
  const auto seg = segments(bones, zones);
  std::vector<Frame> out(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].zone < 0) continue;
    out[i].at = seg[i].start;
    // The right-hand factor acts first: +Y is laid on the rest direction, then swung to the
    // present one. Going through the rest direction keeps the roll the bone was bound with, where
    // a single arc from +Y could twist the skin. At rest the left factor is the identity.
    out[i].turn = arc(rest[i].dir, seg[i].dir) * arc(glm::dvec3(0, 1, 0), rest[i].dir);
    // A bone 2 m long at rest and 2.5 m long now gets 1.25. One with no rest length has no ratio
    // to take and keeps 1.
    out[i].scale = rest[i].length > 1e-9 ? seg[i].length / rest[i].length : 1.0;
  }
  return out;
}

// Undoes the parent's placement in reverse order: move, turn back, divide by its scale. This is
// exact because the scale is uniform and so commutes with the rotation; separate scales per axis
// would bring in shear that a glTF node cannot hold. Parent 1.5 and child 1.2 in the world give a
// local 0.8, so a parent's scale must not be zero.
Frame local_of(const std::vector<Bone>& bones, const std::vector<Frame>& world, std::size_t i) {
  if (bones[i].parent < 0) return world[i];
  const Frame& p = world[bones[i].parent];
  const glm::dquat back = glm::conjugate(p.turn);
  return {back * (world[i].at - p.at) / p.scale, glm::normalize(back * world[i].turn), world[i].scale / p.scale};
}

// The five attribute arrays run in parallel, one entry per add, and the indices count into them.
// Record positions.size() before adding a patch, since grid needs its first vertex.
struct Vertices {
  std::vector<Vec3> positions, normals;
  std::vector<std::array<float, 2>> uv;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  std::vector<std::uint32_t> indices;
  // A vertex on `joint`, or shared with `other` by `blend` (0..1).
  void add(glm::dvec3 p, glm::dvec3 n, double u, double v, int joint, int other = 0, double blend = 0.0) {
    positions.push_back({float(p.x), float(p.y), float(p.z)});
    const glm::dvec3 un = glm::normalize(n);
    normals.push_back({float(un.x), float(un.y), float(un.z)});
    uv.push_back({float(u), float(v)});
    // glTF wants joint number 0 wherever the weight is 0, so `other` is dropped when nothing is
    // blended. The two weights sum to 1.
    joints.push_back({std::uint16_t(joint), std::uint16_t(blend > 0.0 ? other : 0), 0, 0});
    weights.push_back({float(1.0 - blend), float(blend), 0.0f, 0.0f});
  }
  // Expects (rows + 1) x (cols + 1) vertices, added row by row from `first`, and writes two
  // triangles per cell. With 16 columns a row holds 17 vertices, so the first cell becomes 0, 1,
  // 18 and 0, 18, 17.
  void grid(std::uint32_t first, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        const std::uint32_t a = first + std::uint32_t(i * (cols + 1) + j), w = std::uint32_t(cols + 1);
        indices.insert(indices.end(), {a, a + 1, a + w + 1, a, a + w + 1, a + w});
      }
  }
};

// A capsule-shaped shell around a zone, bound to its bone; v runs over the band [v0, v1).
void shell(Vertices& v, glm::dvec3 a, glm::dvec3 b, double radius, int joint, double v0, double v1) {
  // A zone whose ends coincide still needs an axis; with +Y the shell closes into a sphere.
  glm::dvec3 d = b - a;
  const double l = glm::length(d);
  d = l > 1e-9 ? d / l : glm::dvec3(0, 1, 0);
  // The helper axis changes to X when the capsule is within about 26 degrees of vertical, because
  // a cross product with a nearly parallel Y would shrink towards zero.
  glm::dvec3 side = glm::cross(d, std::abs(d.y) < 0.9 ? glm::dvec3(0, 1, 0) : glm::dvec3(1, 0, 0));
  side = glm::normalize(side);
  // side, deep and d form a right-handed frame. That makes the grid's triangles wind
  // counter-clockwise seen from outside, which glTF takes as the front; swapping the factors would
  // turn the shell inside out.
  const glm::dvec3 deep = glm::cross(d, side);
  const std::uint32_t first = std::uint32_t(v.positions.size());
  const int rows = 2 * kHalfRings + 1;
  // Twelve rings: 0 to 5 climb around `a` from the pole to the equator, 6 to 11 climb around `b`
  // from the equator to the other pole. The equator angle thus occurs twice, at rings 5 and 6, and
  // the strip between them is the straight barrel.
  for (int i = 0; i <= rows; ++i) {
    const bool upper = i > kHalfRings;
    const double phi = kPi * (-0.5 + 0.5 * double(upper ? i - 1 : i) / kHalfRings);
    const glm::dvec3 centre = upper ? b : a;
    // The last column repeats the first position with u = 1 instead of 0; a shared column would
    // squeeze the whole picture backwards into the closing cell.
    for (int j = 0; j <= kAround; ++j) {
      const double theta = 2.0 * kPi * j / kAround;
      const glm::dvec3 n = std::cos(phi) * (std::cos(theta) * side + std::sin(theta) * deep) + std::sin(phi) * d;
      v.add(centre + radius * n, n, double(j) / kAround, v0 + (v1 - v0) * double(i) / rows, joint);
    }
  }
  v.grid(first, rows, kAround);
}

// A wing's membrane behind its three bones (rest pose), each strip bound to the bone it hangs from and
// shared half and half with the next bone at their joint, so the strips stay joined as the wing bends;
// both faces are written, so it shows from above and below whatever the renderer culls.
void membrane(Vertices& v, const std::vector<Segment>& rest, const std::array<int, 3>& wing) {
  constexpr int kSteps = 8, kChord = 3;
  for (const double face : {1.0, -1.0}) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t first = std::uint32_t(v.positions.size());
      const Segment& bone = rest[wing[k]];
      for (int i = 0; i <= kChord; ++i) {
        for (int s = 0; s <= kSteps; ++s) {
          // `span` runs over the whole wing, so the outline continues from strip to strip: halfway
          // along the middle bone it is (1 + 0.5) / 3 = 0.5.
          const double along = double(s) / kSteps, span = (k + along) / 3.0;
          const double chord = (2.6 - 1.6 * span) * (1.0 + 0.15 * std::sin(span * 21.0));  // ragged feather ends
          const glm::dvec3 lead = bone.start + bone.dir * (bone.length * along);
          // The outer half of a strip leans on the next bone, the inner half on the previous one,
          // and the wing's two ends stay with their own bone. The share grows from 0 at mid-bone
          // to 0.5 at the joint: 0.25 at along = 0.75. There both strips weigh the same two bones
          // equally, so their edges move together.
          const int other = along > 0.5 && k < 2 ? wing[k + 1] : along < 0.5 && k > 0 ? wing[k - 1] : wing[k];
          const double blend = other == wing[k] ? 0.0 : std::abs(along - 0.5);
          // Rows trail towards +Z and sink 4 cm each. The two sheets lie 1 cm to either side of
          // that surface, so they do not flicker against each other. v runs from 0.1 to 0.4,
          // inside the hide band.
          v.add(lead + glm::dvec3(0, -0.04 * i + 0.01 * face, chord * i / kChord), glm::dvec3(0, face, 0), span,
                0.1 + 0.3 * double(i) / kChord, wing[k], other, blend);
        }
      }
      v.grid(first, kChord, kSteps);
      // Reverses the 3 x 8 x 6 = 144 indices that grid has just appended, giving the second sheet
      // the opposite winding. It has to run right after the grid call, while those indices are
      // still the last ones.
      if (face < 0)
        for (std::size_t t = v.indices.size() - std::size_t(kChord * kSteps * 6); t < v.indices.size(); t += 3)
          std::swap(v.indices[t + 1], v.indices[t + 2]);
    }
  }
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct Pictures {
  std::vector<std::uint8_t> color, data, glow;
};

Pictures pictures(const CreatureLook& look, std::uint32_t seed) {
  Pictures p;
  const std::size_t texels = std::size_t(kPicture) * kPicture * 3;
  p.color.resize(texels);
  p.data.resize(texels);
  // Starts black, so that only the band which writes to it gives off light.
  p.glow.resize(texels, 0);
  for (int y = 0; y < kPicture; ++y) {
    const double v = (y + 0.5) / kPicture;
    for (int x = 0; x < kPicture; ++x) {
      const double u = (x + 0.5) / kPicture;
      const std::size_t i = (std::size_t(y) * kPicture + x) * 3;
      std::array<double, 3> c{};
      double rough = 0.8, metal = 0.0;
      if (v < kHideTo) {
        const double mottle = 0.5 + 0.5 * fbm(u * 12.0, v * 24.0, 4, seed);
        // Six stripes around u, bent by noise; only the crests of the sine pass the threshold, and
        // they darken the hide by up to 35 percent.
        const double stripe = smoothstep(0.55, 0.75, std::sin(u * 2.0 * kPi * 6.0 + 3.0 * fbm(u * 4.0, v * 4.0, 2, seed + 1)));
        // Zero in the middle of the hide band (v = 0.25) and 1 from 0.3 of the band's height away.
        // Since a shell spreads its length over v, its barrel takes the hide colour and its
        // rounded ends the belly colour.
        const double belly = smoothstep(0.05, 0.3, std::abs(v / kHideTo - 0.5));
        for (int k = 0; k < 3; ++k)
          c[k] = (look.hide[k] + (look.belly[k] - look.hide[k]) * belly) * (0.7 + 0.5 * mottle) * (1.0 - 0.35 * stripe);
        rough = 0.65 + 0.3 * mottle;
      } else if (v < kGlowTo) {
        const double pulse = 0.75 + 0.25 * std::sin(u * 2.0 * kPi * 3.0);
        for (int k = 0; k < 3; ++k) {
          c[k] = look.glow_color[k] * 0.6;
          p.glow[i + k] = srgb_byte(std::clamp(look.glow_color[k] * pulse, 0.0, 1.0));
        }
        rough = 0.3;
      } else {
        const double grain = 0.5 + 0.5 * value_noise(u * 40.0, v * 6.0, seed + 2);
        for (int k = 0; k < 3; ++k) c[k] = look.horn[k] * (0.8 + 0.3 * grain);
        rough = 0.45;
        metal = 0.05;
      }
      for (int k = 0; k < 3; ++k) p.color[i + k] = srgb_byte(std::clamp(c[k], 0.0, 1.0));
      // In glTF's metallic-roughness picture green holds roughness and blue metalness. Red is not
      // read for either and is left full.
      p.data[i] = 255;
      p.data[i + 1] = std::uint8_t(std::lround(std::clamp(rough, 0.0, 1.0) * 255));
      p.data[i + 2] = std::uint8_t(std::lround(metal * 255));
    }
  }
  return p;
}

nlohmann::json primitive(Bytes& bin, nlohmann::json& views, nlohmann::json& accessors, const Vertices& v, int material) {
  return {{"attributes",
           {{"POSITION", add_accessor(bin, views, accessors, v.positions, kFloat, "VEC3", kArrayBuffer, true)},
            {"NORMAL", add_accessor(bin, views, accessors, v.normals, kFloat, "VEC3", kArrayBuffer)},
            {"TEXCOORD_0", add_accessor(bin, views, accessors, v.uv, kFloat, "VEC2", kArrayBuffer)},
            {"JOINTS_0", add_accessor(bin, views, accessors, v.joints, kUnsignedShort, "VEC4", kArrayBuffer)},
            {"WEIGHTS_0", add_accessor(bin, views, accessors, v.weights, kFloat, "VEC4", kArrayBuffer)}}},
          {"indices", add_accessor(bin, views, accessors, v.indices, kUnsignedInt, "SCALAR", kIndexBuffer)},
          {"material", material}};
}

// One glTF animation: per bone (the top one stays) translation and rotation keys at every table frame.
nlohmann::json clip_of(Bytes& bin, nlohmann::json& views, nlohmann::json& accessors, const std::vector<Bone>& bones,
                       const nlohmann::json& clip, const ZonesAt& zones_at, const std::vector<Segment>& rest) {
  const std::string name = clip["name"].get<std::string>();
  const double seconds = clip["seconds"].get<double>();
  // Two seconds give 61 keys, both ends included, and a clip of no length still gets one. The
  // count and the times below match those of the motion tables and must change together with them.
  const int frames = std::max(1, int(std::lround(seconds * kFps)) + 1);
  std::vector<float> times;
  std::vector<std::vector<Vec3>> moves(bones.size());
  std::vector<std::vector<std::array<float, 4>>> turns(bones.size());
  std::vector<std::vector<Vec3>> sizes(bones.size());
  for (int f = 0; f < frames; ++f) {
    const double t = frames > 1 ? seconds * f / (frames - 1) : 0.0;
    times.push_back(float(t));
    const std::vector<Frame> world = frames_at(bones, zones_at(name, t, seconds), rest);
    for (std::size_t b = 0; b < bones.size(); ++b) {
      const Frame local = local_of(bones, world, b);
      moves[b].push_back({float(local.at.x), float(local.at.y), float(local.at.z)});
      // glTF stores a quaternion as x, y, z, w, while glm's constructor takes w first.
      turns[b].push_back({float(local.turn.x), float(local.turn.y), float(local.turn.z), float(local.turn.w)});
      sizes[b].push_back({float(local.scale), float(local.scale), float(local.scale)});
    }
  }
  // One time accessor serves all the clip's samplers. The final `true` is passed for the times and
  // for vertex positions, the two places where glTF demands minimum and maximum values.
  const int input = add_accessor(bin, views, accessors, times, kFloat, "SCALAR", 0, true);
  nlohmann::json channels = nlohmann::json::array(), samplers = nlohmann::json::array();
  for (std::size_t b = 0; b < bones.size(); ++b) {
    if (bones[b].parent < 0) continue;
    const int at = add_accessor(bin, views, accessors, moves[b], kFloat, "VEC3", 0);
    const int turn = add_accessor(bin, views, accessors, turns[b], kFloat, "VEC4", 0);
    const int size = add_accessor(bin, views, accessors, sizes[b], kFloat, "VEC3", 0);
    // The sampler goes in first, so its channel can refer to it as the last one. The target node
    // is the bone's own index.
    for (const auto& [output, path] : {std::pair{at, "translation"}, std::pair{turn, "rotation"}, std::pair{size, "scale"}}) {
      samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
      channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", b}, {"path", path}}}});
    }
  }
  return {{"name", name}, {"channels", channels}, {"samplers", samplers}};
}

}  // namespace

Bytes creature_model(const nlohmann::json& contract, const ZonesAt& zones_at, const CreatureLook& look) {
  const std::string slug = contract["slug"].get<std::string>();
  const std::vector<Bone> bones = bones_of(contract);
  const auto& clips = contract["clips"];
  // The first clip sets the bind pose and the rest lengths, so reordering the contract's clips
  // would change the binds and the scale keys.
  const nlohmann::json& resting = clips[0];
  const std::vector<ZoneEnds> rest_zones = zones_at(resting["name"].get<std::string>(), 0.0, resting["seconds"].get<double>());
  const std::vector<Segment> rest = segments(bones, rest_zones);
  const std::vector<Frame> rest_world = frames_at(bones, rest_zones, rest);

  Bytes bin;
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  Vertices body, wings;
  const auto& zones = contract["zones"];
  for (std::size_t z = 0; z < zones.size(); ++z) {
    const std::string zone_class = zones[z]["zone"].get<std::string>();
    int joint = 0;
    for (std::size_t b = 0; b < bones.size(); ++b)
      if (bones[b].name == zones[z]["bone"].get<std::string>()) joint = int(b);
    const bool glows = listed(look.glowing, zone_class), horn = listed(look.horny, zone_class);
    // Glowing wins when a class is in both lists. A horn zone spreads its shell over v from 0.75
    // to 1, a plain one over 0 to 0.5.
    const double v0 = glows ? kHideTo : horn ? kGlowTo : 0.0, v1 = glows ? kGlowTo : horn ? 1.0 : kHideTo;
    double girth = look.girth;
    // Factors multiply the general girth, and repeated entries add up as a product: girth 1.12
    // with a factor of 1.25 gives 1.4 times the zone's radius.
    for (const auto& [name, factor] : look.bulk)
      if (name == zone_class) girth *= factor;
    shell(body, point(rest_zones[z].a), point(rest_zones[z].b), zones[z]["radius"].get<double>() * girth, joint, v0, v1);
  }
  if (look.wings) {
    for (const char* side : {"l", "r"}) {
      // All three bone names of a side have to exist in the contract; an index that is not found
      // stays 0, which is the first bone.
      std::array<int, 3> wing{};
      for (std::size_t b = 0; b < bones.size(); ++b)
        for (int k = 0; k < 3; ++k)
          if (bones[b].name == std::string(k == 0 ? "wing_inner_" : k == 1 ? "wing_mid_" : "wing_tip_") + side) wing[k] = int(b);
      membrane(wings, rest, wing);
    }
  }
  nlohmann::json primitives = {primitive(bin, views, accessors, body, 0)};
  if (!wings.positions.empty()) primitives.push_back(primitive(bin, views, accessors, wings, 1));

  std::vector<float> binds;
  // The shells are built in rest-pose world space, so the inverse of each rest frame leaves them
  // unmoved at rest. Scale is left out because it is 1 there. glm's matrices are column-major, as
  // glTF expects.
  for (const Frame& f : rest_world) {
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), f.at) * glm::mat4_cast(f.turn);
    const glm::mat4 inverse(glm::inverse(m));
    binds.insert(binds.end(), glm::value_ptr(inverse), glm::value_ptr(inverse) + 16);
  }
  const int bind_view = add_buffer_view(bin, views, binds.data(), binds.size() * sizeof(float), 0);
  accessors.push_back({{"bufferView", bind_view}, {"componentType", kFloat}, {"count", bones.size()}, {"type", "MAT4"}});
  const int bind_accessor = int(accessors.size() - 1);

  nlohmann::json animations = nlohmann::json::array();
  for (const auto& clip : clips) animations.push_back(clip_of(bin, views, accessors, bones, clip, zones_at, rest));

  // Ties the noise to the slug, so two creatures with the same look still differ in pattern. The
  // value of std::hash depends on the standard library.
  const Pictures pics = pictures(look, std::uint32_t(std::hash<std::string>{}(slug) & 0xffff));
  nlohmann::json images = nlohmann::json::array(), textures = nlohmann::json::array();
  // This order fixes the texture numbers used by the materials: 0 colour, 1 roughness and
  // metalness, 2 glow.
  for (const auto* picture : {&pics.color, &pics.data, &pics.glow}) {
    const Bytes png = png_rgb8(kPicture, kPicture, *picture);
    images.push_back({{"bufferView", add_buffer_view(bin, views, png.data(), png.size(), 0)}, {"mimeType", "image/png"}});
    textures.push_back({{"source", images.size() - 1}, {"sampler", 0}});
  }
  nlohmann::json nodes = nlohmann::json::array(), skin_joints = nlohmann::json::array();
  int top = 0;
  for (std::size_t b = 0; b < bones.size(); ++b) {
    const Frame local = local_of(bones, rest_world, b);
    nlohmann::json node = {{"name", bones[b].name},
                           {"translation", {local.at.x, local.at.y, local.at.z}},
                           {"rotation", {local.turn.x, local.turn.y, local.turn.z, local.turn.w}}};
    nlohmann::json children = nlohmann::json::array();
    for (std::size_t c = 0; c < bones.size(); ++c)
      if (bones[c].parent == int(b)) children.push_back(c);
    // glTF does not allow an empty children list, so a leaf bone goes without one.
    if (!children.empty()) node["children"] = children;
    // The scene and the skin name a single top, so the contract should have exactly one bone
    // without a parent.
    if (bones[b].parent < 0) top = int(b);
    nodes.push_back(node);
    skin_joints.push_back(b);
  }
  // Comes after all the bones, which gives it the node number bones.size() that the scene lists
  // beside the top bone.
  nodes.push_back({{"name", slug + "_body"}, {"mesh", 0}, {"skin", 0}});
  const auto material = [&](const std::string& name, bool two_sided) {
    return nlohmann::json{{"name", name},
                          {"pbrMetallicRoughness",
                           {{"baseColorTexture", {{"index", 0}}}, {"metallicRoughnessTexture", {{"index", 1}}}, {"metallicFactor", 1.0},
                            {"roughnessFactor", 1.0}}},
                          {"emissiveTexture", {{"index", 2}}},
                          {"emissiveFactor", {1.0, 1.0, 1.0}},
                          {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4.0}}}}},
                          {"doubleSided", two_sided}};
  };
  while (bin.size() % 4) bin.push_back(0);
  // Built once nothing more is appended to `bin`, because byteLength must count the padding too,
  // and before the buffer is moved away below.
  const nlohmann::json doc = {
      {"asset", {{"version", "2.0"}, {"generator", "vantor assetgen"}}},
      {"extensionsUsed", {"KHR_materials_emissive_strength"}},
      {"scene", 0},
      {"scenes", {{{"name", slug}, {"nodes", {top, bones.size()}}}}},
      {"nodes", nodes},
      {"skins", {{{"name", slug + "_skin"}, {"joints", skin_joints}, {"inverseBindMatrices", bind_accessor}, {"skeleton", top}}}},
      {"meshes", {{{"name", slug + "_body"}, {"primitives", primitives}, {"extras", {{"lod_distances", look.lod_distances}}}}}},
      {"materials", {material(slug + "_hide", false), material(slug + "_membrane", true)}},
      {"textures", textures},
      {"images", images},
      {"samplers", {{{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kRepeat}, {"wrapT", kRepeat}}}},
      {"animations", animations},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", {{{"byteLength", bin.size()}}}},
  };
  return glb(doc, std::move(bin));
}

}  // namespace assetgen
