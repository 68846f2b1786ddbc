/*
 * Searches a map for places where a shooter and a victim can stand for each staged kill. Candidate
 * victim spots lie on a half-metre grid, and each is tried against eight directions at the stage's
 * distances until ground, surroundings and line of sight all suit. find_spot_plain scans
 * everything directly, while find_spot sorts the spots by distance and caches the victim tests to
 * reach the same answer sooner. Both share the same templated tests and differ in how they visit
 * boxes, so a rule changed in a test changes for both.
 */
#include "client/killcam_check/search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace killcam_check {

namespace {

constexpr std::size_t DIRECTIONS = 8;
constexpr float TURN = 0.78539816f;  // 45°, between neighbouring directions
constexpr float GRID_STEP = 0.5f;
constexpr float EDGE_MARGIN = 1.0f;
constexpr float FLOOR_PROBE = 0.3f;
constexpr float FLOOR_STEP = 0.6f;
constexpr float BODY_CLEARANCE = 0.35f;
constexpr std::array<float, 3> BODY_HEIGHTS = {0.2f, 0.9f, 1.7f};
// The open test: nothing within 3 m around, at knee and chest height.
constexpr std::array<float, 2> PROBE_HEIGHTS = {0.5f, 1.4f};
constexpr float OPEN_REACH = 3.0f;
// Cover: a box entered 0.45..0.95 m behind the victim (seen from the shooter) at both heights.
constexpr float COVER_CAP = 2.0f;
constexpr float COVER_NEAR = 0.45f;
constexpr float COVER_FAR = 0.95f;
constexpr float SIGHT_SLACK = 0.05f;

// Uses the same heading convention as the fighters' yaw: index 0 points along -z and index 2, a
// quarter turn on, along -x. The order decides which shooter spot wins, so reordering changes
// placements.
std::array<glm::vec3, DIRECTIONS> directions() {
  std::array<glm::vec3, DIRECTIONS> d{};
  for (std::size_t j = 0; j < DIRECTIONS; ++j) {
    const float a = static_cast<float>(j) * TURN;
    d[j] = glm::vec3(-std::sin(a), 0.0f, -std::cos(a));
  }
  return d;
}
const std::array<glm::vec3, DIRECTIONS> D = directions();

// Twice a half extent as a whole number of half-metre steps: not-a-number gives 0, the 32-bit range saturates.
std::int64_t steps_of(float half_extent) {
  // A half extent of 10.3 gives 20.6, cut to 20, so the grid runs from -10 to 10 m. The range
  // checks come before the cast because converting an out-of-range float to an integer is
  // undefined.
  const float n = std::trunc(2.0f * half_extent);
  if (std::isnan(n)) return 0;
  if (n >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (n <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int64_t>(n);
}

// Box visits: every box, or the arena's grid cells around the rectangle (the same answers).
struct AllBoxes {
  const world::Arena& arena;
  template <class Visit>
  void near(glm::vec3, glm::vec3, Visit&& visit) const {
    // Ignores the rectangle, which makes the plain scan independent of the arena's grid.
    for (const world::ColliderBox& box : arena.boxes) visit(box);
  }
};
struct NearBoxes {
  const world::Arena& arena;
  template <class Visit>
  void near(glm::vec3 min, glm::vec3 max, Visit&& visit) const {
    arena.for_each_box_near(min, max, visit);
  }
};

bool in_grown_box(glm::vec3 p, const world::ColliderBox& b, float grow) {
  return p.x >= b.min.x - grow && p.x <= b.max.x + grow && p.y >= b.min.y - grow && p.y <= b.max.y + grow &&
         p.z >= b.min.z - grow && p.z <= b.max.z + grow;
}

template <class Boxes>
bool ground_clear(const world::Arena& arena, const Boxes& boxes, glm::vec3 point) {
  // Written as negated "less than" so that a not-a-number coordinate is refused too. With a half
  // extent of 20 m, x must lie strictly between -19 and 19.
  if (!(std::abs(point.x) < arena.hx - EDGE_MARGIN) || !(std::abs(point.z) < arena.hz - EDGE_MARGIN)) return false;
  for (const world::HoleRect& h : arena.holes)
    if (point.x >= h.min_x && point.x <= h.max_x && point.z >= h.min_z && point.z <= h.max_z) return false;
  // Only ground at height exactly 0 is accepted, which matches grid_spot putting every candidate
  // at y = 0.
  if (arena.floor_height(point + glm::vec3(0.0f, FLOOR_PROBE, 0.0f), FLOOR_STEP) != 0.0f) return false;
  const glm::vec3 reach(BODY_CLEARANCE);
  bool blocked = false;
  boxes.near(point - reach, point + reach, [&](const world::ColliderBox& box) {
    // The visit cannot be stopped early, so once a box blocks the spot the flag skips the
    // remaining tests.
    for (const float h : BODY_HEIGHTS)
      if (!blocked && in_grown_box(point + glm::vec3(0.0f, h, 0.0f), box, BODY_CLEARANCE)) blocked = true;
  });
  return !blocked;
}

// The nearest entry of any box along `dir` from `from`, capped at `cap`.
template <class Boxes>
float nearest_entry(const Boxes& boxes, glm::vec3 from, glm::vec3 dir, float cap) {
  float nearest = cap;
  const glm::vec3 reach(cap);
  boxes.near(from - reach, from + reach, [&](const world::ColliderBox& box) {
    // A box whose span begins behind the start point, such as one the ray starts inside, is not
    // counted. If nothing is met the cap itself comes back, so callers must read that value as "no
    // hit".
    if (const std::optional<world::BoxSpan> span = world::ray_box_span(from, dir, box); span && span->entry >= 0.0f)
      nearest = std::min(nearest, span->entry);
  });
  return nearest;
}

// One ray that meets a box short of 3 m is enough to refuse the spot; a box entered at exactly 3 m
// does not count.
template <class Boxes>
bool in_the_open(const world::Arena& arena, const Boxes& boxes, glm::vec3 c) {
  if (arena.boxes.empty()) return true;
  for (const glm::vec3& dir : D)
    for (const float h : PROBE_HEIGHTS)
      if (nearest_entry(boxes, c + glm::vec3(0.0f, h, 0.0f), dir, OPEN_REACH) < OPEN_REACH) return false;
  return true;
}

// `dir` points from the shooter past the victim, so the rays look at what is behind it. Entries of
// 0.6 m and 1.2 m fail, as both heights must fall in the band. COVER_CAP lies beyond the band, so
// a miss fails as well.
template <class Boxes>
bool cover_behind(const Boxes& boxes, glm::vec3 c, glm::vec3 dir) {
  for (const float h : PROBE_HEIGHTS) {
    const float entry = nearest_entry(boxes, c + glm::vec3(0.0f, h, 0.0f), dir, COVER_CAP);
    if (!(entry >= COVER_NEAR && entry <= COVER_FAR)) return false;
  }
  return true;
}

bool sight_clear(const world::Arena& arena, glm::vec3 shooter, glm::vec3 victim) {
  const glm::vec3 eye = shooter + glm::vec3(0.0f, SHOOTER_EYE, 0.0f);
  // The head height is absolute, not added to the victim's own y, which holds because candidate
  // spots are at y = 0.
  const glm::vec3 head(victim.x, VICTIM_HEAD, victim.z);
  const float length = glm::distance(eye, head);
  const std::optional<float> hit = arena.ray_cast(eye, (head - eye) / length, length, true);
  // A hit within the last 5 cm counts as reaching the head: over 6 m, a hit at 5.96 m is clear and
  // one at 5.9 m is blocked.
  return !hit || *hit >= length - SIGHT_SLACK;
}

// The shooter spot at distance `d` from victim spot `c`, by the first direction that serves.
template <class Boxes>
std::optional<glm::vec3> shooter_spot(const world::Arena& arena, const Boxes& boxes, const KillcamStage& stage, glm::vec3 c,
                                      float d) {
  for (const glm::vec3& dir : D) {
    if (stage.at_cover && !cover_behind(boxes, c, dir)) continue;
    // Stepping back against `dir` makes it the way the shooter looks: from the origin with d = 6
    // and direction (0, 0, -1), the shooter stands at (0, 0, 6).
    const glm::vec3 s = c - d * dir;
    if (!ground_clear(arena, boxes, s)) continue;
    if (sight_clear(arena, s, c)) return s;
  }
  return std::nullopt;
}

glm::vec3 grid_spot(std::int64_t ix, std::int64_t iz) {
  return glm::vec3(static_cast<float>(ix) * GRID_STEP, 0.0f, static_cast<float>(iz) * GRID_STEP);
}

}  // namespace

std::string_view cause_name(KillCause cause) { return CAUSE_NAMES[static_cast<std::size_t>(cause)]; }

bool clear_ground(const world::Arena& arena, glm::vec3 point) { return ground_clear(arena, NearBoxes{arena}, point); }

// An earlier distance in the stage's list outranks nearness to the start: a later one is tried
// only if no spot on the whole map serves the earlier.
std::optional<Placement> find_spot_plain(const world::Arena& arena, const KillcamStage& stage, glm::vec3 start) {
  const AllBoxes boxes{arena};
  const std::int64_t nx = steps_of(arena.hx), nz = steps_of(arena.hz);
  for (const float d : stage.distances) {
    std::optional<Placement> kept;
    float kept_distance = 0.0f;
    for (std::int64_t ix = -nx; ix <= nx; ++ix) {
      for (std::int64_t iz = -nz; iz <= nz; ++iz) {
        const glm::vec3 c = grid_spot(ix, iz);
        const float away = glm::distance(c, start);
        // The strict comparison lets the first of equally near spots win, the tie rule that
        // find_spot has to reproduce. It also skips the costly tests for spots that could not win.
        if (kept && !(away < kept_distance)) continue;
        if (!ground_clear(arena, boxes, c)) continue;
        if (!stage.at_cover && !in_the_open(arena, boxes, c)) continue;
        if (const std::optional<glm::vec3> s = shooter_spot(arena, boxes, stage, c, d)) {
          kept = Placement{c, *s};
          kept_distance = away;
        }
      }
    }
    if (kept) return kept;
  }
  return std::nullopt;
}

std::optional<Placement> find_spot(const world::Arena& arena, const KillcamStage& stage, glm::vec3 start) {
  // The grid has to be ready before NearBoxes asks the arena for nearby boxes.
  arena.ensure_box_grid();
  const NearBoxes boxes{arena};
  const std::int64_t nx = steps_of(arena.hx), nz = steps_of(arena.hz);
  // The plain scan's loops just do not run for a negative extent, but the product reserved below
  // could turn negative and become a huge unsigned size.
  if (nx < 0 || nz < 0) return std::nullopt;
  // The spots nearest first, equally near ones in scan order: the first that serves is the one the
  // plain scan keeps.
  struct Candidate {
    float away;
    // std::sort does not keep equal elements in order, so the scan position is stored and compared
    // explicitly.
    std::uint32_t order;
    std::int32_t ix, iz;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<std::size_t>((2 * nx + 1) * (2 * nz + 1)));
  std::uint32_t order = 0;
  for (std::int64_t ix = -nx; ix <= nx; ++ix)
    for (std::int64_t iz = -nz; iz <= nz; ++iz)
      candidates.push_back({glm::distance(grid_spot(ix, iz), start), order++, static_cast<std::int32_t>(ix), static_cast<std::int32_t>(iz)});
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.away < b.away || (a.away == b.away && a.order < b.order); });
  // Whether a spot can hold the victim at all (unknown until first asked).
  enum class Victim : std::uint8_t { Unknown, Fits, Unfit };
  // The victim's tests do not depend on the distance, so their result is kept when the next
  // distance walks the same candidates again.
  std::vector<Victim> fits(candidates.size(), Victim::Unknown);
  for (const float d : stage.distances) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const glm::vec3 c = grid_spot(candidates[i].ix, candidates[i].iz);
      if (fits[i] == Victim::Unknown)
        fits[i] = ground_clear(arena, boxes, c) && (stage.at_cover || in_the_open(arena, boxes, c)) ? Victim::Fits : Victim::Unfit;
      if (fits[i] == Victim::Unfit) continue;
      if (const std::optional<glm::vec3> s = shooter_spot(arena, boxes, stage, c, d)) return Placement{c, *s};
    }
  }
  return std::nullopt;
}

// Prefers the side's first listed start and falls back to its spawn, so calling front() on an
// empty list is avoided.
glm::vec3 start_point(const world::Arena& arena, std::size_t side) {
  return arena.starts[side].empty() ? arena.side_spawns[side] : arena.starts[side].front();
}

Placements place_stages(const world::Arena& arena, const std::array<KillcamStage, STAGE_COUNT>& stages) {
  Placements out;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    // Alternates the side the search starts from: stages 0 and 2 use side 0, stages 1 and 3 use
    // side 1.
    const std::optional<Placement> p = find_spot(arena, stages[i], start_point(arena, i % 2));
    if (!p) {
      // Stops at the first stage that finds no spot. The placements are then incomplete, so the
      // caller must look at `missing` before indexing them by stage.
      out.missing = i;
      return out;
    }
    out.placements.push_back(*p);
  }
  return out;
}

}  // namespace killcam_check
