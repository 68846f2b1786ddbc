#pragma once

// Limb and segment solvers shared by the figure poses, the body models and the ragdoll, and the body
// model's joint frames, bounds and contact probes. Figure space: +X right, +Y up, -Z forward; metres.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"

namespace actors::body {

struct LimbSolve {
  glm::vec3 middle{0.0f};  // elbow or knee
  glm::vec3 end{0.0f};     // the reached wrist or ankle
};

// Places the middle joint of a two-segment limb from `root` toward `target`, bending toward the
// `pole` side; the end stops short of a target out of reach (0.9995 of the full length) and
// keeps 2 cm off a folded limb. A zero reach points down, a pole on the limb line bends toward a
// fixed side. The lengths must leave a range to reach (every limb's do); others end the program.
LimbSolve two_bone_ik(glm::vec3 root, glm::vec3 target, float upper, float lower, glm::vec3 pole);
// Whether two_bone_ik can solve a limb of these lengths (a folded or straight limb keeps a bend): false for
// lengths measured off a degenerate pose (a bone of no length, NaN), which two_bone_ik refuses.
bool two_bone_solvable(float upper, float lower);

// The rotation that turns local +Y onto `dir` and local -Z toward `hint`: how limb segments (bone
// along +Y, front along -Z) are oriented. A zero direction is +Y; a hint along the direction uses a
// fixed side.
glm::quat aim_rotation(glm::vec3 dir, glm::vec3 hint);

// ---- The skinned body model's joints and poses. ----

// The seventeen joints of a body model, by kind (0 .. 10) and, for the paired kinds, side (0 left, 1 right).
enum JointKind : std::uint8_t { Pelvis = 0, Spine, Chest, Neck, Head, UpperArm, Forearm, Hand, Thigh, Shin, Foot };
inline constexpr std::size_t JOINT_COUNT = 17;
struct JointId {
  std::uint8_t kind = 0;
  std::uint8_t side = 0;  // 0 for the central kinds
  bool operator==(const JointId&) const = default;
};
// The (kind, side) of every joint index, in index order.
extern const std::array<JointId, JOINT_COUNT> JOINTS;
// A joint's index 0 .. 16; a side above 1 on a paired kind ends the program.
std::size_t joint_index(JointId joint);

// A node name's joint: "pelvis", "spine", "chest", "neck", "head", or "upper_arm", "forearm", "hand",
// "thigh", "shin", "foot" with ".L" or ".R"; none for anything else.
std::optional<JointId> parse_joint_name(std::string_view name);

// A pose as the body model reads it: rotations hand L/R, foot L/R, pelvis, abdomen, chest, head; points
// shoulder L/R, elbow L/R, wrist L/R, hip L/R, knee L/R, ankle L/R, pelvis, abdomen, chest, neck base, head.
inline constexpr std::size_t POSE_ROTATIONS = 8;
struct BodyPoseRecord {
  std::array<glm::quat, POSE_ROTATIONS> rotations;
  std::array<glm::vec3, JOINT_COUNT> points{};
  BodyPoseRecord() { rotations.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }
};
// The record's point a joint's rest translation fills, by joint index.
extern const std::array<std::uint8_t, JOINT_COUNT> JOINT_POINT;
// The rest pose of a model: identity rotations and the joints' rest positions (in JOINT_POINT order).
BodyPoseRecord rest_pose(const std::array<glm::vec3, JOINT_COUNT>& rest_points);

// A joint's frame in a pose: the segment's start and direction (+Y along it) and, for the limb
// segments and the neck, its length. The limb segments face their bend: an arm's +Z toward the side the
// elbow stands out from the shoulder-wrist line, a leg's -Z toward the side the knee stands out from the
// hip-ankle line (each leaned 0.02 toward the chest's back or the foot's front, which it takes alone on a
// straight limb); the neck's -Z toward the head's front.
struct SegmentFrame {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 origin{0.0f};
  bool has_length = false;
  float length = 0.0f;
};
SegmentFrame segment_frame(const BodyPoseRecord& pose, JointId joint);
// The inverse of a joint's rest frame (rotation and origin) as a matrix.
glm::mat4 inverse_rest_frame(const BodyPoseRecord& rest, std::size_t joint);
std::array<glm::mat4, JOINT_COUNT> inverse_rest_frames(const BodyPoseRecord& rest);

// Every joint's transform: the pose's frame, stretched along +Y by the segment's length over its rest length.
math::Transform joint_transform(const BodyPoseRecord& pose, const BodyPoseRecord& rest, std::size_t joint);
std::array<math::Transform, JOINT_COUNT> joint_transforms(const BodyPoseRecord& pose, const BodyPoseRecord& rest);

// The box of the mesh vertices bound to one joint, in the joint's rest frame.
struct JointBox {
  bool present = false;
  glm::vec3 min{0.0f}, max{0.0f};
};
struct Box {
  glm::vec3 centre{0.0f};
  glm::vec3 half{0.0f};
  bool operator==(const Box&) const = default;
};
inline constexpr float JOINT_BOX_MARGIN = 0.01f;
// The box around every present joint box under the transforms, each grown by the margin; an empty box
// at the origin when no joint box is present.
Box posed_bounds(const std::array<JointBox, JOINT_COUNT>& boxes, const std::array<math::Transform, JOINT_COUNT>& joints);

// Measured lengths of a pose.
std::array<float, 2> upper_arm_lengths(const BodyPoseRecord& pose);
struct LegData {
  float thigh = 0.0f, shin = 0.0f;
  glm::vec3 hip_to_knee{0.0f};
};
std::array<LegData, 2> leg_lengths(const BodyPoseRecord& pose);
// Per side, the rigid motion that takes the hand joint from `before` to `after` (unit scale).
std::array<math::Transform, 2> hand_corrections(const std::array<math::Transform, JOINT_COUNT>& before,
                                                const std::array<math::Transform, JOINT_COUNT>& after);


// ---- Contact probes measured from a body mesh (what settles a fallen body on the floor). ----

enum ProbeClass : std::int64_t { LineProbe = -1, HeadProbe = 2, UpperArmProbe = 3, KneeProbe = 4, FootProbe = 5 };
struct ProbeInfluence {
  std::uint64_t joint = 0;  // joint index, below 17
  float weight = 0.0f;      // 0: the influence does not apply
};
struct ContactProbe {
  std::int64_t cls = LineProbe;
  float t = 0.0f;           // line probes: 0 the pelvis end .. 1 the shoulder end
  std::uint64_t side = 0;   // upper-arm, knee and foot probes
  float divisor = 1.0f;     // the share of its slot's lift that reaches the probe
  std::array<ProbeInfluence, 4> influences{};
  std::uint64_t anchor = 0;  // the dominant joint
  glm::vec3 rest{0.0f};
};

struct SkinMeasure {
  std::array<glm::mat4, JOINT_COUNT> inverse_rest{};
  std::vector<ContactProbe> probes;

  struct State;
  // The measuring of one body: begun from its rest pose, fed every skinned mesh, finished into the
  // measure or nothing when a mesh was rejected. A mesh is rejected for lists of different lengths or a
  // broken vertex: a negative weight, four weights summing more than 0.000001 off 1, or a weighted skin
  // joint past the skin or standing for no body joint. Each joint is probed over the vertices weighing at
  // least 0.25 on it: the farthest in each of 24 directions and the farthest from the centre in each cell
  // of a grid over their box (5 cm, 2.5 cm for the head); a probe keeps its vertex's dominant joint.
  static State begin(const BodyPoseRecord& rest);
  static void add_mesh(State& state, const std::vector<std::optional<JointId>>& skin_joints,
                       const std::vector<glm::vec3>& positions, const std::vector<std::array<std::uint16_t, 4>>& joints,
                       const std::vector<glm::vec4>& weights);
  static std::optional<SkinMeasure> finish(State state);
};

inline constexpr std::size_t PROBE_DIRECTIONS = 24;
struct SkinMeasure::State {
  std::array<glm::mat4, JOINT_COUNT> inverse_rest{};
  std::array<bool, JOINT_COUNT> has_length{};
  std::array<float, JOINT_COUNT> length{};
  float pelvis_height = 0.0f;
  float shoulder_height = 0.0f;  // of the shoulders' mid-point above the pelvis
  std::array<glm::vec3, PROBE_DIRECTIONS> directions{};
  std::vector<ContactProbe> probes;
  bool valid = true;
};

// One mesh's skinning data as the measuring job copies it.
struct SkinMeshRecord {
  std::vector<std::optional<JointId>> skin_joints;
  std::vector<glm::vec3> positions;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<glm::vec4> weights;
};
// The whole measuring of one body (the background job); nothing without a mesh list.
std::optional<SkinMeasure> measure_skin(const BodyPoseRecord& rest, const std::optional<std::vector<SkinMeshRecord>>& meshes);

// ---- The lift line of the torso: the lowest line over the needed lifts. ----

// A line L(t) = a + (b - a) t over the torso (0 pelvis end, 1 shoulder end).
struct LiftLine {
  float a = 0.0f, b = 0.0f;
  bool operator==(const LiftLine&) const = default;
};
struct LiftSample {
  float t = 0.0f, need = 0.0f;
};
// The upper hull of the samples with (0, 0) and (1, 0), sorted by t.
std::vector<LiftSample> upper_hull(std::vector<LiftSample> samples);
// Of the candidate lines (through each hull point the shortest, then through each neighbouring pair)
// that stay on or above every hull point, the one of smallest a^2 + b^2, the earlier on a tie; `first`
// is the first feasible one.
LiftLine best_lift_line(LiftLine first, const std::vector<LiftSample>& hull);
// The line a set of line samples needs: (0, 0) without a positive sample.
LiftLine fit_lift_line(const std::vector<LiftSample>& samples);

}  // namespace actors::body
