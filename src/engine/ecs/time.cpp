/*
 * Builds the fixed-step clock and spends its accumulated time step by step.
 */
#include "engine/ecs/time.h"

#include <cmath>

#include "engine/ecs/entity.h"

namespace ecs {

FixedTime FixedTime::from_duration(Duration step) {
  if (step <= Duration::zero()) fail("ecs: the fixed timestep must be longer than zero");
  FixedTime t;
  t.timestep = step;
  return t;
}

FixedTime FixedTime::from_seconds(double seconds) {
  // Rounds to whole nanoseconds: 0.4e-9 seconds becomes zero and is refused.
  return from_duration(Duration(static_cast<std::int64_t>(std::llround(seconds * 1e9))));
}

bool FixedTime::expend() {
  // 15 ms at a 7 ms step yields two steps and leaves 1 ms.
  if (overstep < timestep) return false;
  overstep -= timestep;
  advance(timestep);
  return true;
}

}  // namespace ecs
