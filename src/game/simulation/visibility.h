#pragma once

// Whether a fighter could see a target. The answer errs towards seeing: a target is a handful of sample
// points and a box larger than its body, and when the work budget runs out the target counts as seen
// (unless the test is strict).

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace visibility {

struct VisibilityBody {
  std::vector<glm::vec3> points;  // tested one by one
  glm::vec3 box_min{0.0f};        // faces sampled when no point is seen
  glm::vec3 box_max{0.0f};
  glm::vec3 anchor{0.0f};  // samples are pulled back toward it when cramped
  std::uint8_t cramped = 0;
};

struct WorkBudget {
  std::uint64_t remaining = 0;
  std::uint8_t strict = 0;
};

inline constexpr std::uint64_t WORK_PER_TEST = 40000;
// A moving target is also tested where its velocity takes it in this many seconds.
inline constexpr float VELOCITY_LOOKAHEAD = 0.12f;

struct Sighting {
  bool certain = false;
  bool seen = false;
};

VisibilityBody fighter_body(const world::Arena& arena, const simulation::Fighter& fighter, glm::vec3 offset);
VisibilityBody point_body(const world::Arena& arena, glm::vec3 point, glm::vec3 offset);
Sighting sees_bodies(const world::Arena& arena, const simulation::Fighter& viewer, const VisibilityBody& now,
                     const VisibilityBody& later, bool strict);
// The same test over the caller's budget, which it leaves as the test left it.
Sighting sees_bodies_spending(const world::Arena& arena, const simulation::Fighter& viewer,
                              const VisibilityBody& now, const VisibilityBody& later, WorkBudget& budget);
Sighting sees_fighter(const world::Arena& arena, const simulation::Fighter& viewer, const simulation::Fighter& target,
                      bool strict);
Sighting sees_fighter_loose(const world::Arena& arena, const simulation::Fighter& viewer,
                            const simulation::Fighter& target);

}  // namespace visibility
