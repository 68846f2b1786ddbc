/*
 * Picks two authored curl sets for each digit of a hand and mixes them by a weight from the rifle
 * action. The right hand uses one fixed pair of sets, while the left hand's pair follows its two
 * hand places.
 */
#include "game/poses/stance.h"

#include <algorithm>

#include "game/poses/rig.h"

namespace poses {
namespace {

const Vec3& curls_of(const CurlSet& set, rifle::HandKey key) {
  switch (key) {
    case rifle::HandKey::Fore: return set.fore;
    case rifle::HandKey::Well:
    case rifle::HandKey::Drop: return set.mag;
    case rifle::HandKey::Pouch: return set.pouch;
  }
  return set.fore;
}

// Only the two curl angles are mixed; the third number of a set is not used.
glm::vec2 pair_blend(const Vec3& a, const Vec3& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
}

}  // namespace

Curls stance_blend(const rifle::ActionPose& action, Hand hand) {
  const DigitCurls& c = pose_table().digit_curls;
  const std::array<const CurlSet*, 5> sets = {&c.thumb, &c.index, &c.middle, &c.ring, &c.pinky};
  Curls curls{};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const CurlSet& set = *sets[k];
    // The clamp keeps the curls between the two sets: a bolt weight of 0.25 stands a quarter of
    // the way from grip to bolt.
    curls[k] = hand == Hand::Right
                   ? pair_blend(set.grip, set.bolt, std::clamp(action.bolt_hand, 0.0f, 1.0f))
                   : pair_blend(curls_of(set, action.hand_from), curls_of(set, action.hand_to),
                                std::clamp(action.hand_blend, 0.0f, 1.0f));
  }
  return curls;
}

}  // namespace poses
