/*
 * Picks where a staged rival stands, names the stills and judges the recorded result. find_spot
 * scans a grid and uses miss_point and spot_in_view to keep candidates whose body and miss point
 * can both be seen from the shooter's eye. still_name turns a phase and still index into a file
 * name, and passed reads the JSON shot records back by key. No state is kept between calls.
 */
#include "client/impact_check/impact.h"

#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

namespace impact_check {

namespace {

bool sight_clear(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  // The ray stops at the target itself, so geometry behind it does not count as blocking.
  const float d = glm::distance(from, to);
  // Written as a negation so that a NaN distance, like a zero one, returns before the division.
  if (!(d > 0.0f)) return true;
  return !arena.ray_cast(from, (to - from) / d, d, true).has_value();
}

// Null means the record is no object, has no "hit" or holds something other than a bool there. The
// pointer reaches into the record and lasts no longer than it.
const bool* hit_of(const report_json::Value& shot) {
  const auto* object = std::get_if<report_json::Object>(&shot.v);
  if (!object) return nullptr;
  const auto hit = object->find("hit");
  return hit == object->end() ? nullptr : std::get_if<bool>(&hit->second.v);
}

// Zero counts whether it is stored unsigned or signed; any other type, such as a float, is not a
// match.
bool fired_by_local(const report_json::Value& shot) {
  const auto* object = std::get_if<report_json::Object>(&shot.v);
  if (!object) return false;
  const auto player = object->find("player");
  if (player == object->end()) return false;
  const report_json::Value& p = player->second;
  if (const auto* u = std::get_if<std::uint64_t>(&p.v)) return *u == 0;
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) return *i == 0;
  return false;
}

}  // namespace

bool spot_in_view(const world::Arena& arena, glm::vec3 eye, glm::vec3 spot) {
  return sight_clear(arena, eye, spot + glm::vec3(0.0f, CHEST_HEIGHT, 0.0f)) &&
         sight_clear(arena, eye, spot + glm::vec3(0.0f, STANDING_EYE, 0.0f));
}

glm::vec3 miss_point(glm::vec3 shooter, glm::vec3 spot) {
  const float dx = spot.x - shooter.x, dz = spot.z - shooter.z;
  const float h = std::hypot(dx, dz);
  // With the shooter at the origin and the spot at (0, 0, -70), side is (1, 0, 0) and the miss
  // lands at (1.5, 0, -70). When h is 0 this division gives non-finite values, which the next test
  // catches.
  const glm::vec3 side = glm::vec3(-dz, 0.0f, dx) / h;
  if (h == 0.0f || !std::isfinite(side.x) || !std::isfinite(side.z)) return spot;
  return spot + MISS_OFFSET * side;
}

std::optional<glm::vec3> find_spot(const world::Arena& arena, glm::vec3 shooter) {
  const glm::vec3 eye = shooter + glm::vec3(0.0f, STANDING_EYE, 0.0f);
  std::optional<glm::vec3> best;
  float best_score = 0.0f;
  for (int i = -GRID_REACH; i <= GRID_REACH; ++i) {
    for (int j = -GRID_REACH; j <= GRID_REACH; ++j) {
      const glm::vec3 p(GRID_STEP * float(i), 0.0f, GRID_STEP * float(j));
      const float d = glm::distance(shooter, p);
      if (d < MIN_RANGE) continue;
      // The floor must be at exactly 0, because the candidate was built with y = 0 and the rival
      // is placed there unchanged.
      if (arena.floor_height(glm::vec3(p.x, FLOOR_PROBE_HEIGHT, p.z), FLOOR_STEP) != 0.0f) continue;
      const glm::vec3 t = miss_point(shooter, p);
      const float to_t = glm::distance(eye, t);
      std::optional<float> ground;
      if (to_t > 0.0f) ground = arena.ray_cast(eye, (t - eye) / to_t, to_t, true);
      if (!sight_clear(arena, eye, p + glm::vec3(0.0f, CHEST_HEIGHT, 0.0f)) ||
          !sight_clear(arena, eye, p + glm::vec3(0.0f, STANDING_EYE, 0.0f)) || !spot_in_view(arena, eye, t))
        continue;
      // The ray at the miss point may meet its ground, but nothing nearer: with to_t = 70, a hit
      // at 69.97 passes and one at 69.9 is rejected. No hit at all also passes.
      if (ground && !(*ground > to_t - GROUND_SLACK)) continue;
      const float score = std::fabs(d - BEST_RANGE);
      if (!best || score < best_score) {
        best = p;
        best_score = score;
      }
    }
  }
  return best;
}

// Needs phase below 2 and still at most 4, since both index tables unchecked. Phase 1, still 4
// gives 10 + 4 + 1 = 15 and 12 * 1000 / 60 = 200, so "15-hit-200ms.png".
std::string still_name(std::uint32_t phase, std::uint32_t still) {
  const std::string number = std::to_string(PHASE_FIRST_STILL[phase] + still + 1);
  if (still == 0) return number + "-" + PHASE_NAMES[phase] + "-aim.png";
  char ms[8];
  std::snprintf(ms, sizeof ms, "%03u", FRAMES_AFTER_SHOT[still - 1] * 1000 / FRAMES_PER_SECOND);
  return number + "-" + PHASE_NAMES[phase] + "-" + ms + "ms.png";
}

bool passed(const std::vector<report_json::Value>& shots, const std::vector<std::uint64_t>& particles) {
  std::vector<const report_json::Value*> local;
  for (const report_json::Value& shot : shots) {
    if (fired_by_local(shot)) local.push_back(&shot);
  }
  // Both sizes are tested before any indexing, so an unfinished run with fewer shots or counts
  // simply fails.
  if (local.size() != 2 || particles.size() != 2 || particles[0] == 0 || particles[1] == 0) return false;
  const bool* first = hit_of(*local[0]);
  const bool* second = hit_of(*local[1]);
  return first && second && !*first && *second;
}

}  // namespace impact_check
