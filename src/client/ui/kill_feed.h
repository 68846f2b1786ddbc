#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "client/ui/state.h"
#include "game/simulation/simulation.h"

namespace kill_feed {

// Within this distance of a blast point a destroyed drone counts as taken down by the other side's drone.
inline constexpr float DRONE_BLAST_REACH = 2.0f;

// The feed lines of one duel or two-against-two step, in event order: a fighter who went down this
// step (health above 0 before, 0 after) gets one line, from the first shot, knife hit or (in a second
// pass) damage that explains it; every destroyed drone gets a line. `blast_points` are the points of
// the step's explosions. Names are left to the fighter rules and every line starts at age 0.
std::vector<FeedEntry> push_events(std::span<const simulation::SimEvent> events,
                                   std::array<std::uint16_t, 2> health_before,
                                   std::array<std::uint16_t, 2> health_after,
                                   std::span<const glm::vec3> blast_points, const simulation::Simulation& sim);

}  // namespace kill_feed
