#pragma once

// The first-person hands and arms on the moving rifle: where each hand goes, both arms solved with a
// two-bone reach, the hand and arm pieces' transforms, the digit curls and the published joint and
// glove records. The trigger arm works the bolt and holds the knife; the off arm holds the fore-end and
// handles the magazine. Pure; points in the rifle's own space, metres, radians.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "client/rifle/motion.h"
#include "client/rifle/parts.h"
#include "game/poses/pose.h"
#include "game/simulation/simulation.h"

namespace rifle {

// Six points in the rifle's space: off-arm shoulder, trigger shoulder, off-arm elbow, trigger elbow,
// off-hand target, trigger-hand target.
struct ViewArmJoints {
  std::array<float, 18> values{};
  bool operator==(const ViewArmJoints&) const = default;
};

// 10 digit values of the off hand, 10 of the trigger hand (base then tip joint, thumb first), then per
// hand (off, trigger) its wrist point and unit forearm direction in that hand's local space.
struct ViewGloveRig {
  std::array<float, 32> values{};
  bool operator==(const ViewGloveRig&) const = default;
};

// Where the trigger glove's wrist sits in its hand piece's frame (the glove's hand root turned a quarter
// about z, its wrist 0.085 down the palm): the trigger arm's end while the hand works the bolt.
inline constexpr glm::vec3 TRIGGER_WRIST_IN_HAND{0.105f, 0.0f, -0.012f};

inline constexpr float UPPER_ARM = 0.3f;
inline constexpr float TRIGGER_FOREARM = 0.27f;
inline constexpr float OFF_FOREARM = 0.28f;

struct Reach {
  glm::vec3 elbow{0.0f};
  glm::vec3 hand{0.0f};
};
// Two-bone reach from `root` toward `target` (upper arm 0.3, forearm `forearm`), bending toward `hint`:
// the reach stops at 0.995 of the full length and keeps 2 cm off a folded arm.
Reach reach(glm::vec3 root, glm::vec3 target, float forearm, glm::vec3 hint);

// A unit vector square to the unit vector `n`.
glm::vec3 perpendicular(glm::vec3 n);

// The rotation whose local +y runs along `dir` and local -z leans toward `hint`.
glm::quat segment_rotation(glm::vec3 dir, glm::vec3 hint);

enum class Arm : std::uint8_t { Trigger = 0, Off = 1 };

struct ArmRecord {
  glm::vec3 shoulder{0.0f}, elbow{0.0f}, target{0.0f}, hint{0.0f};
};

// The pieces of an arm that follow its record.
enum class ArmPiece : std::uint8_t { UpperArm, Sleeve, Elbow, Shoulder, Cuff };
math::Transform piece_transform(ArmPiece piece, const ArmRecord& arm);

struct ArmsFrame {
  std::array<ArmRecord, 2> arms;        // by `Arm`
  std::array<math::Transform, 2> hands;  // the HandPart transforms, by `Arm`
  poses::Curls trigger_curls{}, off_curls{};
  poses::Curls trigger_rest{}, off_rest{};
  ViewArmJoints joints;
  ViewGloveRig rig;
  bool knife_in_hand = false;
};

// Whether the trigger hand holds the knife: it is out and the fighter lives.
bool knife_in_hand(const simulation::Fighter& f);

// The hands and arms of one frame of motion for fighter `f`.
ArmsFrame arms_frame(const MotionFrame& motion, const simulation::Fighter& f);

// A finger segment turned about its base end by its hand's curls against the rest curls (its rotation
// and translation; the scale is left alone).
math::Transform digit_transform(const GloveDigit& digit, const ArmsFrame& frame);

}  // namespace rifle
