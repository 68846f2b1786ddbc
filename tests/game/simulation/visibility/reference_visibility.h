#pragma once

#include "game/simulation/visibility.h"

namespace visibility_reference {

// The earlier sight test over a caller's budget, which it leaves as the test left it.
visibility::Sighting sees_bodies(const world::Arena& arena, const simulation::Fighter& viewer,
                                 const visibility::VisibilityBody& now, const visibility::VisibilityBody& later,
                                 visibility::WorkBudget& budget);

}  // namespace visibility_reference
