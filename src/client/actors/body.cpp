#include "client/actors/body.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math/frames.h"

namespace actors::body {
namespace {

// Points and rotations of the body pose record used here.
constexpr std::size_t ShoulderL = 0, ElbowL = 2, WristL = 4, HipL = 6, KneeL = 8, AnkleL = 10;
constexpr std::size_t PelvisP = 12, AbdomenP = 13, ChestP = 14, NeckBaseP = 15, HeadP = 16;
constexpr std::size_t PelvisRot = 4, AbdomenRot = 5, ChestRot = 6, HeadRot = 7;
// What turns with the torso: its points and both shoulders (the hips only rise), and its rotations.
constexpr std::array<std::size_t, 7> TORSO_POINTS = {PelvisP, AbdomenP, ChestP, NeckBaseP, HeadP, ShoulderL, ShoulderL + 1};
constexpr std::array<std::size_t, 4> TORSO_ROTATIONS = {PelvisRot, AbdomenRot, ChestRot, HeadRot};
// Joint indices of the points the floor is probed under.
constexpr std::size_t UPPER_ARM_JOINT = 5;  // + side: the shoulder's joint
constexpr std::size_t TorsoLow = 0, TorsoHigh = 1, HeadLift = 2, ArmLift = 3, KneeLift = 5, FootLift = 7;  // lift slots

const glm::vec3 NECK_BASE_OFFSET{0.0f, 0.3f, 0.012f};  // from the chest, in the chest's frame
constexpr float SHOULDER_CLEARANCE = 0.1f;
constexpr float ELBOW_REACH = 1.15f;  // of the upper arm's length, how far an elbow may hang below its shoulder
constexpr float LEG_STRETCH = 1.15f;  // of a leg segment's length, how far a knee lift may stretch it
constexpr float STRAIGHT_LEG = 0.9995f;  // of the leg's length: an ankle this far from the hip straightens it
constexpr float MIN_LEG = 0.0001f;
constexpr float MIN_KNEE_TURN = 0.0001f;  // of the knee's distance from the hip-ankle line and of its upward side
constexpr float PROBE_SKIN = 0.008f;
constexpr float IGNORED_DEPTH = 0.5f;    // a probe this deep (or over a floor this high) lies past a ledge
constexpr float FLOOR_REUSE_HEIGHT = 0.15f;
constexpr float FLOOR_REUSE_DISTANCE = 0.02f;
constexpr float MAX_LIFT = 0.5f;
constexpr float LIFT_STEP = 0.0005f;
constexpr int SETTLE_ROUNDS = 8;
constexpr float HEAD_SINK = 0.04f;
constexpr float HEAD_CLEAR_LOW = 0.1f, HEAD_CLEAR_HIGH = 0.3f;
constexpr float PARALLEL_COS = 0.99999976f;

// The shortest rotation from direction a onto direction b (none when either has no direction).
glm::quat shortest_rotation(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 u = math::normalize_or(a, glm::vec3(0.0f));
  const glm::vec3 v = math::normalize_or(b, glm::vec3(0.0f));
  if (u == glm::vec3(0.0f) || v == glm::vec3(0.0f)) return glm::quat(1, 0, 0, 0);
  const float c = glm::dot(u, v);
  if (c > PARALLEL_COS) return glm::quat(1, 0, 0, 0);
  if (c < -PARALLEL_COS) return glm::angleAxis(glm::pi<float>(), math::any_orthonormal(u));
  const glm::vec3 axis = glm::cross(u, v);
  return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

glm::vec3 torso_vector(const BodyPoseRecord& w) {
  return 0.5f * (w.points[ShoulderL] + w.points[ShoulderL + 1]) - w.points[PelvisP];
}

// The torso turned about the pelvis so that its shoulder end rises by (high - low) more than its
// pelvis end, then raised by `low`: its points, both shoulders and its rotations follow; the hips only rise.
BodyPoseRecord turn_torso(const BodyPoseRecord& w, float low, float high) {
  BodyPoseRecord out = w;
  const glm::vec3 torso = torso_vector(w);
  const glm::quat q = shortest_rotation(torso, torso + glm::vec3(0, high - low, 0));
  const glm::vec3 pelvis = w.points[PelvisP];
  const glm::vec3 raise(0, low, 0);
  for (const std::size_t p : TORSO_POINTS) out.points[p] = pelvis + q * (w.points[p] - pelvis) + raise;
  for (std::size_t s = 0; s < 2; ++s) out.points[HipL + s] += raise;
  for (const std::size_t r : TORSO_ROTATIONS) out.rotations[r] = q * w.rotations[r];
  return out;
}

// How far a point at `offset` from a segment's other end may rise before the segment is longer than `most`.
float rise_room(glm::vec3 offset, float most) {
  const float d = offset.y * offset.y - glm::dot(offset, offset) + most * most;
  return std::max(-offset.y + std::sqrt(std::max(d, 0.0f)), 0.0f);
}

// The knee raised by `lift`: first turned about the hip-ankle line toward up at its distance from the
// line, then straight up by what the turn could not give, as far as neither the thigh nor the shin grows
// past LEG_STRETCH times its length.
glm::vec3 lift_knee(glm::vec3 hip, glm::vec3 knee, glm::vec3 ankle, float lift) {
  const float thigh = glm::distance(hip, knee), shin = glm::distance(knee, ankle);
  const glm::vec3 u = math::normalize_or(ankle - hip, glm::vec3(0.0f));
  const glm::vec3 foot = hip + u * glm::dot(knee - hip, u);
  const float r = glm::distance(knee, foot);
  const glm::vec3 up_across = glm::vec3(0, 1, 0) - u * u.y;
  const float across = glm::length(up_across);
  glm::vec3 out = knee;
  if (r >= MIN_KNEE_TURN && across >= MIN_KNEE_TURN) {
    const glm::vec3 a = up_across / across;
    const glm::vec3 b = (knee - foot) / r;
    const float now = glm::dot(a, b);
    const glm::vec3 side = math::normalize_or(b - now * a, glm::vec3(0.0f));
    if (side != glm::vec3(0.0f)) {
      const float turned = std::min(now + lift / (across * r), 1.0f);
      out = foot + r * (turned * a + std::sqrt(std::max(1.0f - turned * turned, 0.0f)) * side);
    }
  }
  const float left = lift - (out.y - knee.y);
  const float room = std::min(rise_room(out - hip, LEG_STRETCH * thigh), rise_room(out - ankle, LEG_STRETCH * shin));
  out.y += std::max(std::min(left, room), 0.0f);
  return out;
}

// The joints of a pose with the fall's offsets added.
std::array<math::Transform, JOINT_COUNT> fallen_joints(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                       const std::array<glm::vec3, JOINT_COUNT>& ragdoll) {
  auto t = joint_transforms(pose, rest);
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) t[j].translation += ragdoll[j];
  return t;
}

// Raises a point (of the record, placed at `offset` in the fall's frame) to `clearance` above its floor.
void keep_above_floor(glm::vec3& point, glm::vec3 offset, const FloorQuery& floor, float clearance) {
  const float least = floor(point + offset) + clearance;
  if (point.y + offset.y < least) point.y = least - offset.y;  // a NaN floor leaves it
}

glm::mat4 joint_matrix(const math::Transform& t) { return math::to_matrix(t); }

}  // namespace

BodyPoseRecord body_pose_record(const poses::FigurePose& p, const BodyPoseRecord& rest) {
  BodyPoseRecord r;
  r.rotations = {p.hand_rot_l, p.hand_rot_r, p.foot_rot_l, p.foot_rot_r, p.pelvis_rot, p.abdomen_rot, p.chest_rot, p.head_rot};
  for (std::size_t s = 0; s < 2; ++s) {
    r.points[ShoulderL + s] = p.chest + p.chest_rot * (rest.points[ShoulderL + s] - rest.points[ChestP]);
  }
  r.points[ElbowL] = p.elbow_l, r.points[ElbowL + 1] = p.elbow_r;
  r.points[WristL] = p.wrist_l, r.points[WristL + 1] = p.wrist_r;
  r.points[HipL] = p.hip_l, r.points[HipL + 1] = p.hip_r;
  r.points[KneeL] = p.knee_l, r.points[KneeL + 1] = p.knee_r;
  r.points[AnkleL] = p.ankle_l, r.points[AnkleL + 1] = p.ankle_r;
  r.points[PelvisP] = p.pelvis;
  r.points[AbdomenP] = p.abdomen;
  r.points[ChestP] = p.chest;
  r.points[NeckBaseP] = p.chest + p.chest_rot * NECK_BASE_OFFSET;
  r.points[HeadP] = p.head;
  return r;
}

bool cache_holds(const PoseCache& cache, const PoseInput& input) {
  if (cache.tag == CACHE_INVALID || !(cache.input.pose == input.pose)) return false;
  if (cache.input.tag != input.tag) return false;
  if (input.tag == PointsTag::Ragdoll) return cache.input.ragdoll == input.ragdoll;
  return input.tag == PointsTag::Posed;
}

std::array<math::Transform, JOINT_COUNT> settle_pose(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                     const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                     const FloorQuery& floor, const Lifts& lifts,
                                                     const std::array<math::Transform, JOINT_COUNT>& before) {
  const auto arms = upper_arm_lengths(pose);
  const auto legs = leg_lengths(pose);
  const float low = lifts[TorsoLow], high = lifts[TorsoHigh];
  BodyPoseRecord w = turn_torso(pose, low, high);
  std::array<float, 2> arm_lift{};
  for (std::size_t s = 0; s < 2; ++s) {
    glm::vec3& shoulder = w.points[ShoulderL + s];
    keep_above_floor(shoulder, ragdoll[UPPER_ARM_JOINT + s], floor, SHOULDER_CLEARANCE);
  }
  for (std::size_t s = 0; s < 2; ++s) {
    const glm::vec3 shoulder = w.points[ShoulderL + s];
    glm::vec3& elbow = w.points[ElbowL + s];
    const glm::vec2 across(elbow.x - shoulder.x, elbow.z - shoulder.z);
    const float reach = ELBOW_REACH * arms[s];
    const float hang = std::sqrt(std::max(reach * reach - glm::dot(across, across), 0.0f));
    arm_lift[s] = std::max(shoulder.y - elbow.y - hang, 0.0f) + lifts[ArmLift + s];
    elbow.y += arm_lift[s];
    w.points[WristL + s].y += arm_lift[s];
    const float ankle_lift = lifts[FootLift + s];
    w.points[AnkleL + s].y += ankle_lift;
    const glm::vec3 hip = w.points[HipL + s], ankle = w.points[AnkleL + s];
    glm::vec3& knee = w.points[KneeL + s];
    if (!(ankle_lift <= 0.0f && high <= 0.0f && low <= 0.0f)) {
      // The knee solved again on the moved hip and ankle; a leg measured off a degenerate pose (knee on
      // the hip or the ankle) that cannot be solved keeps its knee where it is.
      const float l1 = legs[s].thigh, l2 = legs[s].shin;
      if (glm::distance(hip, ankle) >= STRAIGHT_LEG * (l1 + l2)) {
        knee = hip + (ankle - hip) * (l1 / std::max(l1 + l2, MIN_LEG));
      } else if (two_bone_solvable(l1, l2)) {
        knee = two_bone_ik(hip, ankle, l1, l2, legs[s].hip_to_knee).middle;
      }
    }
    if (lifts[KneeLift + s] > 0.0f) knee = lift_knee(hip, knee, ankle, lifts[KneeLift + s]);
  }
  w.points[HeadP].y += lifts[HeadLift];
  auto t = fallen_joints(w, rest, ragdoll);
  // The forearms keep their unrefitted frames, raised with their elbows.
  for (std::uint8_t s = 0; s < 2; ++s) {
    const std::size_t j = joint_index({Forearm, s});
    t[j] = before[j];
    t[j].translation.y += arm_lift[s];
  }
  return t;
}

namespace {

struct FloorMemo {
  bool set = false;
  float floor = 0.0f, x = 0.0f, z = 0.0f;
};

// One round's needs of the nine slots from where the probes sink into the floor.
struct RoundNeeds {
  Lifts needs{};
  std::vector<LiftSample> line;
  float head_clearance = std::numeric_limits<float>::infinity();
};

RoundNeeds probe_needs(const SkinMeasure& measure, const std::array<math::Transform, JOINT_COUNT>& t,
                       const std::array<float, JOINT_COUNT>& joint_floor, std::vector<FloorMemo>& memo,
                       const FloorQuery& floor) {
  std::array<glm::mat4, JOINT_COUNT> skin{};
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) skin[j] = joint_matrix(t[j]) * measure.inverse_rest[j];
  RoundNeeds out;
  for (std::size_t i = 0; i < measure.probes.size(); ++i) {
    const ContactProbe& probe = measure.probes[i];
    glm::vec3 p(0.0f);
    for (const ProbeInfluence& inf : probe.influences) {
      if (inf.weight > 0.0f) p += inf.weight * glm::vec3(skin[inf.joint] * glm::vec4(probe.rest, 1.0f));
    }
    FloorMemo& m = memo[i];
    float below;
    if (m.set && p.y - m.floor > FLOOR_REUSE_HEIGHT && glm::distance(glm::vec2(p.x, p.z), glm::vec2(m.x, m.z)) <= FLOOR_REUSE_DISTANCE) {
      below = m.floor;
    } else {
      below = floor(p);
      m = {true, below, p.x, p.z};
    }
    const float u = below + PROBE_SKIN - p.y;
    if (u >= IGNORED_DEPTH || below >= joint_floor[probe.anchor] + IGNORED_DEPTH) continue;
    if (probe.cls == LineProbe) {
      if (u > 0 || probe.t < 0 || probe.t > 1) out.line.push_back({probe.t, u / probe.divisor});
      continue;
    }
    const std::size_t slot = probe.cls == HeadProbe ? HeadLift
                             : probe.cls == UpperArmProbe ? ArmLift + probe.side
                             : probe.cls == KneeProbe ? KneeLift + probe.side
                                                      : FootLift + probe.side;
    if (u > 0) {
      out.needs[slot] = std::max(out.needs[slot], u / probe.divisor);
    } else if (probe.cls == HeadProbe) {
      out.head_clearance = std::min(out.head_clearance, -u / probe.divisor);
    }
  }
  return out;
}

// How far the head may sink toward the floor when nothing presses it up.
float head_sink(const BodyPoseRecord& w, const Lifts& lifts, const Lifts& needs, float clearance) {
  const float l0 = lifts[TorsoLow] + needs[TorsoLow], l1 = lifts[TorsoHigh] + needs[TorsoHigh];
  const float h1 = turn_torso(w, l0, l1).points[HeadP].y;
  const float h0 = turn_torso(w, lifts[TorsoLow], lifts[TorsoHigh]).points[HeadP].y;
  const float x = std::clamp((clearance - HEAD_CLEAR_LOW) / (HEAD_CLEAR_HIGH - HEAD_CLEAR_LOW), 0.0f, 1.0f);
  const float sink = std::min(lifts[HeadLift] + HEAD_SINK * (1.0f - (3.0f - 2.0f * x) * x * x), clearance + h1 - h0);
  return -std::max(sink, 0.0f);
}

}  // namespace

std::array<math::Transform, JOINT_COUNT> settle(const BodyPoseRecord& pose, const BodyPoseRecord& rest,
                                                const std::array<glm::vec3, JOINT_COUNT>& ragdoll,
                                                const SkinMeasure& measure, const FloorQuery& floor) {
  BodyPoseRecord w = pose;
  for (std::size_t s = 0; s < 2; ++s) {
    keep_above_floor(w.points[ShoulderL + s], ragdoll[UPPER_ARM_JOINT + s], floor, SHOULDER_CLEARANCE);
  }
  Lifts lifts{};
  const auto before = fallen_joints(pose, rest, ragdoll);
  auto t = settle_pose(w, rest, ragdoll, floor, lifts, before);
  std::array<float, JOINT_COUNT> joint_floor{};
  for (std::size_t j = 0; j < JOINT_COUNT; ++j) joint_floor[j] = floor(t[j].translation);
  std::vector<FloorMemo> memo(measure.probes.size());
  for (int round = 0; round < SETTLE_ROUNDS; ++round) {
    RoundNeeds r = probe_needs(measure, t, joint_floor, memo, floor);
    const LiftLine line = fit_lift_line(r.line);
    r.needs[TorsoLow] = std::max(line.a, 0.0f);
    r.needs[TorsoHigh] = std::max(line.b, 0.0f);
    if (r.needs[HeadLift] == 0.0f && std::isfinite(r.head_clearance)) {
      r.needs[HeadLift] = head_sink(w, lifts, r.needs, r.head_clearance);
    }
    bool moved = false;
    for (std::size_t i = 0; i < LIFT_SLOTS; ++i) {
      const float room = MAX_LIFT - lifts[i];
      const float d = std::isnan(room) ? r.needs[i] : std::min(r.needs[i], room);
      if (std::abs(d) > LIFT_STEP) lifts[i] += d, moved = true;
    }
    if (!moved) break;
    t = settle_pose(w, rest, ragdoll, floor, lifts, before);
  }
  return t;
}

}  // namespace actors::body

namespace actors::body {

bool body_shown(const BodyHolder& holder, const skins::PresentedOutfits* presented) {
  return holder.ready && holder.shown && holder.slot < FIRST_CROWD_SLOT &&
         *holder.shown == skins::presented_outfit(presented, holder.slot);
}

bool moves(const math::Transform& c) {
  return c.translation != glm::vec3(0.0f) || c.rotation != glm::quat(1, 0, 0, 0) || c.scale != glm::vec3(1.0f);
}

const std::array<math::Transform, JOINT_COUNT>& pose_holder(BodyHolder& holder, const PoseInput& input,
                                                            const PoseContext& context) {
  PoseCache& cache = holder.cache;
  if (input.tag == PointsTag::Empty || cache_holds(cache, input)) return cache.joints;
  const BodyPoseRecord rest = rest_pose(holder.rest_points);
  const BodyPoseRecord pose = body_pose_record(input.pose, rest);
  std::array<math::Transform, 2> hands{};
  std::array<math::Transform, JOINT_COUNT> joints{};
  if (input.tag == PointsTag::Posed) {
    joints = joint_transforms(pose, rest);
  } else {
    joints = joint_transforms(pose, rest);
    for (std::size_t j = 0; j < JOINT_COUNT; ++j) joints[j].translation += input.ragdoll[j];
    if (context.ragdoll && context.floor && holder.measure) {
      const auto settled = settle(pose, rest, input.ragdoll, *holder.measure, *context.floor);
      hands = hand_corrections(joints, settled);
      joints = settled;
    }
  }
  cache = {static_cast<std::uint8_t>(input.tag), input, joints, hands};
  return cache.joints;
}

void apply_joints(JointNodes& nodes, BoundedMeshes& bounded, std::uint64_t slot,
                  const std::array<math::Transform, JOINT_COUNT>& joints) {
  nodes.each([&](const BodyJoint& j, ecs::Mut<math::Transform> t) {
    if (j.slot != slot) return;
    const math::Transform& want = joints[joint_index(j.joint)];
    if (t.read() != want) *t = want;
  });
  bounded.each([&](ecs::Mut<BodyBounds> b) {
    if (b.read().slot != slot) return;
    const Box box = posed_bounds(b.read().boxes, joints);
    if (b.read().posed != box) b->posed = box;
  });
}

void apply_joints(ecs::World& world, std::uint64_t slot, const std::array<math::Transform, JOINT_COUNT>& joints) {
  auto nodes = world.query<const BodyJoint, math::Transform>();
  auto bounded = world.query<BodyBounds>();
  apply_joints(nodes, bounded, slot, joints);
}

namespace {

constexpr float FLOOR_STEP = 0.45f;
constexpr float RAMP_REACH = 0.5f;     // a fall this close to a ramp's surface lies on it
constexpr float RAMP_MARGIN = 0.02f;
constexpr float MIN_RAMP_SPAN = 0.0001f;

// A ramp's surface height over x, along its length.
float ramp_height(const world::Ramp& r, float x) {
  const float t = std::clamp((x - r.x0) / std::max(r.x1 - r.x0, MIN_RAMP_SPAN), 0.0f, 1.0f);
  return r.y0 + (r.y1 - r.y0) * t;
}
constexpr std::uint8_t HAND_L_KIND = 19, HAND_R_KIND = 20, DIGIT_KIND = 21;
constexpr std::uint8_t RIGHT_HAND_BIT = 1u << 4;  // of a digit's code
constexpr std::array<std::uint8_t, 3> HAND_ROLES = {outfit::Glove, outfit::GloveFinger, outfit::GloveThumb};

// The figure's fall points are where its body parts lie; the body reads how far each still lies from
// its place on the fallen pose.
PoseInput pose_input(const ActorPose& pose) {
  PoseInput in;
  in.tag = static_cast<PointsTag>(pose.joints.tag);
  in.pose = pose.joints.pose;
  if (in.tag != PointsTag::Ragdoll) return in;
  for (std::uint8_t s = 0, k = 0; s < model::BODY_SEGMENTS; ++s) {
    for (std::uint8_t side = 0; side < (s <= Head ? 1 : 2); ++side, ++k) {
      const auto part = static_cast<std::uint8_t>(model::segment_part(s, side));
      in.ragdoll[k] = pose.joints.points[k] - model::part_transform(part, 0, in.pose).translation;
    }
  }
  return in;
}

// The hand a procedural part hangs on (0 left, 1 right), or none.
std::optional<std::size_t> part_hand(const ActorPart& part) {
  if (part.kind == HAND_L_KIND) return 0;
  if (part.kind == HAND_R_KIND) return 1;
  if (part.kind == DIGIT_KIND) return (part.sub & RIGHT_HAND_BIT) ? 1 : 0;
  return std::nullopt;
}

math::Transform after(const math::Transform& correction, const math::Transform& t) {
  return {correction.translation + correction.rotation * t.translation, correction.rotation * t.rotation, t.scale};
}

void set_visibility(ecs::Mut<engine::Visibility>& v, engine::Visibility want) {
  if (v.read() != want) *v = want;
}

}  // namespace

float floor_below(const death::DeathReaction& fall, const world::Arena& arena, glm::vec3 point) {
  const glm::vec3 at = fall.root + math::rotation_y(fall.yaw) * point;
  const glm::vec3 probe(at.x, fall.root.y, at.z);
  float floor = arena.floor_height(probe, FLOOR_STEP);
  // A body lying on a ramp reaches the ramp's surface under its limbs, above a plain step's reach.
  for (const world::Ramp& ramp : arena.ramps) {
    if (!ramp.holds(fall.root.x, fall.root.z) || !ramp.holds(at.x, at.z)) continue;
    if (std::abs(fall.root.y - ramp_height(ramp, fall.root.x)) > RAMP_REACH) continue;
    const float step = std::max(ramp_height(ramp, at.x) - fall.root.y + RAMP_MARGIN, FLOOR_STEP);
    floor = std::max(floor, arena.floor_height(probe, step));
  }
  return floor - fall.root.y;
}

void pose(ecs::OptRes<world::Arena> arena, ecs::Query<BodyHolder> holders, ecs::Query<const Actor, const ActorPose> actors,
          JointNodes nodes, BoundedMeshes bounded,
          ecs::Query<ecs::Entity, const ActorPart, math::Transform, ecs::Changed<math::Transform>, ecs::Without<BodyJoint>> parts,
          ecs::Local<CorrectedParts> corrected) {
  holders.each([&](ecs::Mut<BodyHolder> held) {
    if (!held.read().ready) return;
    const std::uint64_t slot = held.read().slot;
    const ActorPose* found = nullptr;
    actors.each([&](const Actor& a, const ActorPose& p) {
      if (!found && a.slot == slot) found = &p;
    });
    if (!found || found->joints.tag == JointTag::Empty) return;
    PoseContext context;
    FloorQuery floor;
    if (arena && found->ragdoll) {
      const death::DeathReaction& fall = *found->ragdoll;
      floor = [&fall, &a = *arena](glm::vec3 p) { return floor_below(fall, a, p); };
      context = {true, &floor};
    }
    const PoseInput input = pose_input(*found);
    const bool cached = cache_holds(held.read().cache, input);
    const auto& joints = cached ? held.read().cache.joints : pose_holder(*held, input, context);
    apply_joints(nodes, bounded, slot, joints);
    const auto& hands = held.read().cache.hands;
    if (!moves(hands[0]) && !moves(hands[1])) return;
    parts.each([&](ecs::Entity e, const ActorPart& part, ecs::Mut<math::Transform> t) {
      const auto hand = part.actor == slot ? part_hand(part) : std::nullopt;
      if (!hand) return;
      const auto last = corrected->written.find(e.bits());
      if (last != corrected->written.end() && last->second == t.read()) return;  // our own write, not a new placement
      *t = after(hands[*hand], t.read());
      corrected->written[e.bits()] = t.read();
    });
  });
}

void cover(ecs::OptRes<skins::PresentedOutfits> presented, ecs::Query<const BodyHolder, engine::Visibility> holders,
           ecs::Query<const ActorPart, const outfit::Role, engine::Visibility, ecs::Without<BodyHolder>> parts,
           ecs::Query<const outfit::OutfitGear, engine::Visibility, ecs::Without<outfit::Role>, ecs::Without<BodyHolder>> gear) {
  const skins::PresentedOutfits* pair = presented ? &*presented : nullptr;
  std::array<bool, FIRST_CROWD_SLOT> shown{};
  holders.each([&](const BodyHolder& h, ecs::Mut<engine::Visibility> v) {
    const bool on = body_shown(h, pair);
    if (h.slot < FIRST_CROWD_SLOT) shown[h.slot] = on;
    set_visibility(v, on ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
  if (!shown[0] && !shown[1]) return;
  const auto covered = [&](std::uint64_t actor) { return actor < FIRST_CROWD_SLOT && shown[actor]; };
  parts.each([&](const ActorPart& part, const outfit::Role& role, ecs::Mut<engine::Visibility> v) {
    const bool hand = std::find(HAND_ROLES.begin(), HAND_ROLES.end(), role.role) != HAND_ROLES.end();
    if (!hand && covered(part.actor)) set_visibility(v, engine::Visibility::Hidden);
  });
  gear.each([&](const outfit::OutfitGear& g, ecs::Mut<engine::Visibility> v) {
    if (covered(g.actor)) set_visibility(v, engine::Visibility::Hidden);
  });
}

}  // namespace actors::body
