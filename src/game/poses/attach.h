#pragma once

// Where the off hand takes hold of the rifle or the body.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "game/rifle/action.h"

namespace poses {

// Where a hand takes hold: the rifle frame (scale, rotation, translation) and a body point and rotation.
struct AttachFrames {
  math::Transform rifle;
  glm::vec3 body_point{0.0f};
  glm::quat body_rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The point of `key`: the fore-end, well and drop places on the rifle, the pouch on the body.
glm::vec3 attach_point(const AttachFrames& frames, rifle::HandKey key);

// The off hand's point between its two keys, by the pose's blend.
glm::vec3 blended_attach_point(const rifle::ActionPose& pose, const AttachFrames& frames);

}  // namespace poses
