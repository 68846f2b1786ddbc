#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace math {

// A placement in space: scale, then rotation, then translation. Shared by the headless code (map
// cameras, arena pieces) and the client's scene, which uses it as the entity transform.
struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  bool operator==(const Transform&) const = default;
};

// A rotation that turns the forward axis (-z) onto `direction`, keeping `up` above.
glm::quat look_rotation(glm::vec3 direction, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

inline Transform looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f)) {
  return Transform{eye, look_rotation(target - eye, up), glm::vec3(1.0f)};
}

inline glm::mat4 to_matrix(const Transform& t) {
  glm::mat4 m = glm::mat4_cast(t.rotation);
  m[0] *= t.scale.x;
  m[1] *= t.scale.y;
  m[2] *= t.scale.z;
  m[3] = glm::vec4(t.translation, 1.0f);
  return m;
}

// The outer transform applied after the inner one, decomposed back into scale, rotation and translation
// (exact where the scales are uniform).
Transform combine(const Transform& outer, const Transform& inner);

}  // namespace math
