#pragma once

// The digit curls of a hand on the rifle, blended between the authored hand situations.

#include <cstdint>

#include "game/poses/pose.h"
#include "game/rifle/action.h"

namespace poses {

enum class Hand : std::uint8_t { Left = 0, Right = 1 };

// The right hand goes from the grip toward the bolt by the bolt hand weight; the left hand from
// the curls of its first hand place toward those of the second by the hand blend.
Curls stance_blend(const rifle::ActionPose& action, Hand hand);

}  // namespace poses
