/*
 * Turns a hand key into a world point, on the rifle through its scale, rotation and translation or
 * on the body, and mixes two such points in a straight line.
 */
#include "game/poses/attach.h"

#include <array>

namespace poses {
namespace {

constexpr std::array<glm::vec3, 3> RIFLE_PLACES = {
    glm::vec3(0.0f, -0.085f, -0.16f),   // fore-end
    glm::vec3(-0.01f, -0.305f, 0.035f),  // magazine well
    glm::vec3(-0.05f, -0.47f, 0.095f),   // below the well
};
constexpr glm::vec3 POUCH_PLACE(-0.1f, 0.03f, -0.19f);

}  // namespace

glm::vec3 attach_point(const AttachFrames& frames, rifle::HandKey key) {
  // Pouch leaves before the lookup below, where the key's value indexes a table of three.
  if (key == rifle::HandKey::Pouch) return frames.body_point + frames.body_rotation * POUCH_PLACE;
  const math::Transform& t = frames.rifle;
  return t.translation + t.rotation * (t.scale * RIFLE_PLACES[static_cast<std::size_t>(key)]);
}

glm::vec3 blended_attach_point(const rifle::ActionPose& pose, const AttachFrames& frames) {
  const glm::vec3 from = attach_point(frames, pose.hand_from);
  const glm::vec3 to = attach_point(frames, pose.hand_to);
  // A blend of 0 gives the first point, 1 the second.
  return from * (1.0f - pose.hand_blend) + to * pose.hand_blend;
}

}  // namespace poses

