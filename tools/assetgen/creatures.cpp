// Motion tables ("HMOT" version 1): for every clip of a contract, round(seconds x 30) + 1 frames, and
// per frame each zone capsule's two end points in hundredths of a metre. The capsules hang on a
// simple procedural skeleton that breathes, walks, strikes or falls as each clip's name suggests.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "common.h"
#include "creature_models.h"
#include "groups.h"

namespace assetgen {
namespace {

// Computes creature poses from a clip's name and a time, and writes them both as motion tables and
// as skinned models. The name and time become a handful of motion amounts, and a pose function for
// each creature turns those into capsules in the contract's zone order. Tables and models call the
// same functions at the same times, which keeps the hit zones and the visible body together. Y
// points up and the creatures face -Z.
constexpr double PI = 3.14159265358979323846;
constexpr double FPS = 30.0;

struct P {
  double x, y, z;
};
P add(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P lerp(P a, P b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

struct Capsule {
  P a, b;
};

// What a clip does to the body at time t (seconds) of a clip `length` long.
struct Motion {
  // sway, bob and lean are offsets in metres. The others are factors the poses multiply: stride
  // and wing lie within -1 to 1, head_reach, head_lift and fall within 0 to 1.
  double sway = 0, bob = 0, stride = 0, lean = 0, head_reach = 0, head_lift = 0, fall = 0, wing = 0;
};

// A clip name that matches no branch gives all zeros, the neutral pose.
Motion motion_of(const std::string& clip, double t, double length) {
  // Runs from 0 to one full turn over the clip, so the repeating motions end on the values they
  // began with. Idle's half-speed sway also returns to 0, as a single half wave.
  const double cycle = 2.0 * PI * t / length;
  const double u = length > 0 ? t / length : 0.0;
  Motion m;
  if (clip == "idle" || clip == "hover") {
    m.bob = 0.15 * std::sin(cycle);
    m.sway = 0.1 * std::sin(cycle * 0.5);
    m.wing = clip == "hover" ? std::sin(cycle * 2.0) : 0.0;
  } else if (clip == "walk" || clip == "charge" || clip == "fly") {
    m.stride = std::sin(cycle);
    // Twice the stride's frequency: the body is highest as the legs pass the middle and lowest at
    // either end of a step.
    m.bob = 0.3 * std::cos(2.0 * cycle);
    m.lean = clip == "charge" ? 0.35 : 0.1;
    m.wing = clip == "fly" ? std::sin(cycle) : 0.0;
  } else if (clip == "glide") {
    m.sway = 0.3 * std::sin(cycle);
    m.wing = 0.15 * std::sin(cycle);
  } else if (clip == "call" || clip == "screech") {
    // The min holds the sine at 0 once the move is over: the head is highest at u = 0.31 and back
    // at 0.625. The strike below works alike, with its peak near 0.38.
    m.head_lift = std::sin(PI * std::min(1.0, u * 1.6));
    m.bob = -0.2 * m.head_lift;
  } else if (clip == "stomp_l" || clip == "stomp_r") {
    // The legs rise and land within the first half and stand still for the rest. The sign selects
    // which diagonal pair is lifted, since the pose multiplies it by each leg's phase.
    const double lift = std::sin(PI * std::min(1.0, u / 0.5));
    m.stride = (clip == "stomp_l" ? 1.0 : -1.0) * lift;
    m.bob = 0.4 * lift;
  } else if (clip == "strike" || clip == "dive") {
    m.head_reach = std::sin(PI * std::min(1.0, u * 1.3));
    m.lean = 0.4 * m.head_reach;
    m.wing = clip == "dive" ? -0.8 * m.head_reach : 0.0;
  } else if (clip == "hit") {
    m.sway = 0.4 * std::sin(PI * u) * std::exp(-3.0 * u);
    m.bob = -0.3 * std::sin(PI * u);
  } else if (clip == "death") {
    // Nothing moves for the first tenth; from three quarters on the fallen pose is held.
    m.fall = smoothstep(0.1, 0.75, u);
  }
  return m;
}

// The strider: a tall four-legged body, neck rising forward to the head and its lure.
std::vector<Capsule> strider_pose(const Motion& m) {
  // A full fall takes the body from 14 m to 3 m. The capsules below (4 + 1 + 1 + 4 + 3 + 12 = 25)
  // must be pushed in the order of the contract's zones: motion_table checks their number but
  // cannot notice a swap.
  const double drop = 11.0 * m.fall;
  const P body{m.sway, 14.0 + m.bob - drop, 0.0};
  const P chest = add(body, {0.0, 0.8, -4.5 - m.lean});
  const P pelvis = add(body, {0.0, -0.2, 4.0});
  P neck_base = add(chest, {0.0, 1.5, -1.5});
  P head = add(chest, {0.1, 7.0 + 2.0 * m.head_lift - 3.0 * m.fall, -5.0 - 2.5 * m.head_reach});
  std::vector<Capsule> out;
  const P lure_root = add(head, {0.0, 1.2, 0.5});
  const P lure_tip = add(head, {0.0, 3.0, -2.0});
  out.push_back({lure_root, lerp(lure_root, lure_tip, 0.4)});
  out.push_back({lerp(lure_root, lure_tip, 0.4), lerp(lure_root, lure_tip, 0.7)});
  out.push_back({lerp(lure_root, lure_tip, 0.7), lerp(lure_root, lure_tip, 0.9)});
  out.push_back({lerp(lure_root, lure_tip, 0.9), lure_tip});
  out.push_back({head, add(head, {0.0, -0.3, -1.6})});
  out.push_back({add(head, {0.0, -0.8, -0.4}), add(head, {0.0, -1.1, -1.5 - m.head_reach})});
  for (int i = 0; i < 4; ++i) {
    out.push_back({lerp(neck_base, head, i / 4.0), lerp(neck_base, head, (i + 1) / 4.0)});
  }
  out.push_back({add(chest, {0.0, 0.0, 1.0}), add(chest, {0.0, 0.3, -1.0})});
  out.push_back({lerp(chest, pelvis, 0.2), lerp(chest, pelvis, 0.8)});
  out.push_back({pelvis, add(pelvis, {0.0, -0.3, 1.5})});
  const P hips[4] = {add(chest, {-2.6, -0.5, 0.0}), add(pelvis, {-2.4, -0.5, 0.0}), add(chest, {2.6, -0.5, 0.0}),
                     add(pelvis, {2.4, -0.5, 0.0})};
  const double feet_z[4] = {-12.8, 8.0, -12.8, 8.0};
  // Legs 0 and 3, a diagonal pair, move against legs 1 and 2.
  const double phase[4] = {1.0, -1.0, -1.0, 1.0};
  for (int leg = 0; leg < 4; ++leg) {
    const double side = leg < 2 ? -1.0 : 1.0;
    const double swing = phase[leg] * m.stride;
    // Feet are placed from the ground, not from the body, so they stay down while it bobs or
    // falls. A swing of 0.5 lifts the foot 0.6 m and shifts it 0.75 m along +Z; at -0.5 the max
    // keeps it at height 0 and it slides 0.75 m the other way.
    const P foot{side * 8.7 + m.sway * 0.2, std::max(0.0, 1.2 * swing), feet_z[leg] + 1.5 * swing};
    const P knee = add(lerp(hips[leg], foot, 0.45), {side * 2.5, 3.0 - 2.0 * m.fall, 0.0});
    out.push_back({hips[leg], knee});
    out.push_back({knee, add(foot, {0.0, 1.0, 0.0})});
    out.push_back({add(foot, {0.0, 1.0, 0.0}), foot});
  }
  return out;
}

// The matriarch: a great bird, its root at the centre of mass.
std::vector<Capsule> matriarch_pose(const Motion& m) {
  // Positions are relative to the creature itself, with no flying height. The order is again the
  // contract's: seven capsules for the trunk and head, then five for each side, 17 in all.
  const P chest{m.sway, m.bob - 0.8 * m.fall, -0.3 - 0.3 * m.lean};
  const P tail = add(chest, {0.0, -0.1, 1.6});
  const P neck = add(chest, {0.0, 0.5 + 0.4 * m.head_lift, -0.9 - 0.8 * m.head_reach});
  const P head = add(neck, {0.0, 0.4 + 0.3 * m.head_lift, -0.7 - 0.6 * m.head_reach});
  std::vector<Capsule> out;
  out.push_back({add(neck, {0.0, -0.3, 0.1}), add(neck, {0.0, -0.5, -0.3})});
  out.push_back({head, add(head, {0.0, 0.0, -0.5})});
  out.push_back({add(head, {0.0, -0.05, -0.5}), add(head, {0.0, -0.15, -0.9})});
  out.push_back({chest, neck});
  out.push_back({neck, head});
  out.push_back({add(chest, {0.0, 0.0, 0.6}), add(chest, {0.0, 0.1, -0.6})});
  out.push_back({add(chest, {0.0, 0.0, 0.6}), tail});
  for (double side : {-1.0, 1.0}) {
    // The rise adds up along the wing: with wing = 1 the beat is 1.6 and the tip ends 1.6 x (0.6 +
    // 0.9 + 1.1) = 4.16 m above the shoulder. The sideways steps stay fixed, so the wing bones
    // lengthen with the beat, which the model follows by scaling their joints.
    const double beat = 1.6 * m.wing - 1.2 * m.fall;
    const P shoulder = add(chest, {side * 0.5, 0.3, -0.2});
    const P elbow = add(shoulder, {side * 2.1, 0.6 * beat, 0.2});
    const P wrist = add(elbow, {side * 1.9, 0.9 * beat, 0.4});
    const P tip = add(wrist, {side * 1.7, 1.1 * beat, 0.8});
    out.push_back({shoulder, elbow});
    out.push_back({elbow, wrist});
    out.push_back({wrist, tip});
    const P hip = add(chest, {side * 0.3, -0.5, 0.4});
    const P knee = add(hip, {0.0, -0.6, -0.1 - 0.5 * m.head_reach});
    out.push_back({hip, knee});
    out.push_back({knee, add(knee, {0.0, -0.5, -0.2})});
  }
  return out;
}

// Sixteen bits reach about 327 m either way, so a pose must keep its coordinates within that.
std::int16_t hundredths(double metres) { return static_cast<std::int16_t>(std::lround(metres * 100.0)); }

// After the header each clip is a frame count followed by its frames, at 12 bytes per zone: 300
// bytes a frame for 25 zones. Names and lengths are not stored, so a reader has to take clips and
// zones in the contract's order.
Bytes motion_table(const nlohmann::json& contract, const std::function<std::vector<Capsule>(const Motion&)>& pose) {
  const auto& clips = contract["clips"];
  const auto& zones = contract["zones"];
  Bytes out = {'H', 'M', 'O', 'T'};
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint16_t>(zones.size()));
  put_u16(out, static_cast<std::uint16_t>(clips.size()));
  for (const auto& clip : clips) {
    const double seconds = clip["seconds"].get<double>();
    const auto frames = static_cast<std::uint16_t>(std::max(1L, std::lround(seconds * FPS) + 1));
    put_u16(out, frames);
    for (int f = 0; f < frames; ++f) {
      const double t = frames > 1 ? seconds * f / (frames - 1) : 0.0;
      const std::vector<Capsule> capsules = pose(motion_of(clip["name"].get<std::string>(), t, seconds));
      // Stops before the file is written, as the table is finished before write_file is entered.
      if (capsules.size() != zones.size()) throw std::runtime_error("zone count of the procedural skeleton");
      for (const Capsule& c : capsules) {
        for (double v : {c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z}) put_i16(out, hundredths(v));
      }
    }
  }
  return out;
}

// The same poses as the motion tables, for the models' clips.
ZonesAt zones_of(std::vector<Capsule> (*pose)(const Motion&)) {
  // Captures a plain function pointer by value, so the callback may outlive this call. The model
  // gets unrounded positions, which differ from the table's by up to half a centimetre per
  // coordinate.
  return [pose](const std::string& clip, double t, double seconds) {
    std::vector<ZoneEnds> out;
    for (const Capsule& c : pose(motion_of(clip, t, seconds))) out.push_back({{{c.a.x, c.a.y, c.a.z}}, {{c.b.x, c.b.y, c.b.z}}});
    return out;
  };
}

// A grey-green giant with a pale belly, a heavy trunk and neck, and a blue-white lure.
const CreatureLook STRIDER_LOOK{{0.3, 0.32, 0.24}, {0.62, 0.56, 0.44}, {0.55, 0.85, 1.0}, {0.1, 0.09, 0.08},
                                {"lure"}, {}, 1.12, false, {{"body", 1.45}, {"neck", 1.25}, {"leg", 1.2}}, {30.0, 70.0}};
// A rust-brown bird with a cream breast, a glowing crop and horn talons.
const CreatureLook MATRIARCH_LOOK{{0.42, 0.2, 0.09}, {0.72, 0.62, 0.46}, {1.0, 0.45, 0.12}, {0.6, 0.52, 0.32},
                                  {"crop"}, {"leg"}, 1.1, true, {{"body", 1.2}}, {20.0, 45.0}};

}  // namespace

void make_creatures(const std::filesystem::path& out, const std::filesystem::path& docs) {
  const auto strider = nlohmann::json::parse(read_text(docs / "creatures/strider.json"));
  const auto matriarch = nlohmann::json::parse(read_text(docs / "creatures/matriarch.json"));
  // Building the tables first means a pose with the wrong number of capsules throws here, before
  // creature_model indexes the same zones without a check of its own.
  write_file(out / "strider.motion.bin", motion_table(strider, strider_pose));
  write_file(out / "matriarch.motion.bin", motion_table(matriarch, matriarch_pose));
  write_file(out / "strider.glb", creature_model(strider, zones_of(strider_pose), STRIDER_LOOK));
  write_file(out / "matriarch.glb", creature_model(matriarch, zones_of(matriarch_pose), MATRIARCH_LOOK));
}

}  // namespace assetgen
