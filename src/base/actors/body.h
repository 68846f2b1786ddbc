#pragma once

// Limb and segment solvers shared by the figure poses, the body models and the ragdoll. Figure
// space: +X right, +Y up, -Z forward; metres.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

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

// The rotation that turns local +Y onto `dir` and local -Z toward `hint`: how limb segments (bone
// along +Y, front along -Z) are oriented. A zero direction is +Y; a hint along the direction uses a
// fixed side.
glm::quat aim_rotation(glm::vec3 dir, glm::vec3 hint);

}  // namespace actors::body
