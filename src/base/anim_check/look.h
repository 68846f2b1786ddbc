#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace anim_check {

// The rotation of a camera or actor that looks along `direction` with +Y up: its -Z turns onto the
// direction and its +Y leans to world +Y. A zero or non-finite direction looks along -Z; a vertical
// one takes (0, 0, -1) as its right.
glm::quat look_along(glm::vec3 direction);

}  // namespace anim_check
