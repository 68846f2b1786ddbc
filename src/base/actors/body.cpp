#include "base/actors/body.h"

#include <algorithm>
#include <cmath>

#include "base/fatal/fatal.h"
#include "base/math/frames.h"

namespace actors::body {
namespace {

constexpr float MIN_REACH = 1e-5f;
constexpr float FOLD_MARGIN = 0.02f;     // the end never comes closer to the root than |upper - lower| + this
constexpr float REACH_SHARE = 0.9995f;   // of the full length: a straight limb keeps a bend direction
constexpr float MIN_PROJECTED_SQ = 1e-8f;

}  // namespace

LimbSolve two_bone_ik(glm::vec3 root, glm::vec3 target, float upper, float lower, glm::vec3 pole) {
  const float lo = std::abs(upper - lower) + FOLD_MARGIN;
  const float hi = REACH_SHARE * (upper + lower);
  if (!(hi >= lo)) fatal::end("two-bone limb lengths");
  const glm::vec3 d = target - root;
  const float length = glm::length(d);
  const glm::vec3 dir = length > MIN_REACH ? d / length : glm::vec3(0.0f, -1.0f, 0.0f);
  const float reach = std::clamp(length, lo, hi);
  const float along = (reach * reach + upper * upper - lower * lower) / (2.0f * reach);
  const float across = std::sqrt(std::max(upper * upper - along * along, 0.0f));
  const glm::vec3 p = pole - dir * glm::dot(dir, pole);
  const glm::vec3 bend =
      glm::dot(p, p) >= MIN_PROJECTED_SQ ? p / std::sqrt(glm::dot(p, p)) : glm::normalize(math::any_orthonormal(dir));
  return {root + dir * along + bend * across, root + dir * reach};
}

glm::quat aim_rotation(glm::vec3 dir, glm::vec3 hint) {
  const glm::vec3 a = math::normalize_or(dir, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::vec3 h = hint - a * glm::dot(a, hint);
  const glm::vec3 z = glm::dot(h, h) >= MIN_PROJECTED_SQ ? -h / std::sqrt(glm::dot(h, h)) : math::any_orthonormal(a);
  return math::basis_rotation(glm::cross(a, z), a, z);
}

}  // namespace actors::body
