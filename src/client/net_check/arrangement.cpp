/*
 * Finds a place for the rival and for three cameras by casting rays through the level. arrange
 * walks distances and turns, candidate turns each pair into points, spot_open drops spots that
 * fail, and the find functions then try camera places in a fixed order. The first candidate with
 * all three views ends the search, so the order of the header's constant arrays decides the result
 * as much as their values do. with_defaults supplies a place for a camera that was not found.
 * Nothing is kept between calls.
 */
#include "client/net_check/arrangement.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace net_check {

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 DOWN{0.0f, -1.0f, 0.0f};
constexpr glm::vec3 NO_DIRECTION{0.0f, 0.0f, -1.0f};
// Share and extra length put the flight target a little past halfway: 0.5 * 8.5 + 0.2 = 4.45 along
// the line at the first distance.
constexpr float FLIGHT_TARGET_SHARE = 0.5f;
constexpr float FLIGHT_TARGET_BEYOND = 0.2f;
constexpr float FLIGHT_TARGET_HEIGHT = 1.6f;
constexpr float CAUGHT_HEIGHT = 1.55f;
constexpr float SIDE_BACK = 0.4f;
constexpr float SIDE_HEIGHT = 1.2f;
// A remembered candidate looks at the flight target of the first distance; its cameras by default:
constexpr float DEFAULT_FLIGHT_ALONG = 4.45f;
constexpr float DEFAULT_FLIGHT_ASIDE = 7.0f;
constexpr float DEFAULT_FLIGHT_HEIGHT = 0.5f;

glm::vec3 lift(float h) { return {0.0f, h, 0.0f}; }

// Sight lines, floor and head room all go through this one cast, so they agree on what counts as
// solid.
bool hits(const world::RayProbe& rays, glm::vec3 origin, glm::vec3 direction, float reach) {
  return rays.cast(origin, direction, reach, true).has_value();
}

// Height is dropped before normalising: from (0, 0, 0) to (3, 2, 4) the length is 5 and the result
// (0.6, 0, 0.8). Points above one another have no horizontal direction and get the fixed one.
glm::vec3 base_direction(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 flat(b.x - a.x, 0.0f, b.z - a.z);
  const float length = std::sqrt(flat.x * flat.x + flat.z * flat.z);
  // Written as a negated comparison so that NaN is caught along with zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return NO_DIRECTION;
  return flat / length;
}

template <std::size_t N>
std::optional<glm::vec3> view_of(const world::RayProbe& rays, glm::vec3 eye, const std::array<glm::vec3, N>& targets) {
  return view_clear(rays, eye, std::span<const glm::vec3>(targets));
}

}  // namespace

// Odd turns go negative, even ones positive, two per step: 3 gives k = 2 and -30, 4 gives +30. The
// last, 23, gives -180; one more would be +180, the same direction again.
float turn_degrees(std::size_t i) {
  const float k = static_cast<float>((i + 1) / 2);
  return (i % 2 == 1 ? -1.0f : 1.0f) * k * TURN_STEP_DEGREES;
}

glm::vec3 first_start(const world::Arena& arena, std::size_t side) {
  const std::vector<glm::vec3>& list = arena.starts[side];
  return list.empty() ? arena.side_spawns[side] : list.front();
}

// The base must be a unit horizontal vector, as the turn keeps its length. A base of (0, 0, -1)
// turned by 90 degrees becomes (-1, 0, 0).
Candidate candidate(glm::vec3 shooter, glm::vec3 base, float d, float degrees) {
  const float a = degrees * DEGREES_TO_RADIANS;
  const float c = std::cos(a), s = std::sin(a);
  Candidate out;
  out.shooter = shooter;
  out.eye = shooter + lift(SHOOTER_EYE);
  out.direction = glm::vec3(base.x * c + base.z * s, 0.0f, -base.x * s + base.z * c);
  // The rival's feet are set at the shooter's height whatever the ground does there; the floor
  // probe in spot_open settles whether the spot can be used.
  out.rival = shooter + d * out.direction;
  // Horizontal and square to the direction: facing (0, 0, -1) it is (1, 0, 0), the right-hand
  // side.
  out.side = glm::vec3(-out.direction.z, 0.0f, out.direction.x);
  out.launch = shooter + LAUNCH_FORWARD * out.direction + lift(LAUNCH_HEIGHT);
  out.aim = out.rival + lift(RIVAL_CHEST);
  out.distance = d;
  return out;
}

bool line_clear(const world::RayProbe& rays, glm::vec3 p, glm::vec3 q) {
  const float r = glm::length(q - p);
  // Also keeps the division below away from a zero length when p and q coincide.
  if (r < LINE_SLACK) return true;
  // The cast stops 0.05 early, so a surface right at q does not block the view: a line of 2 is
  // probed for 1.95.
  return !hits(rays, p, (q - p) / r, r - LINE_SLACK);
}

bool spot_open(const world::RayProbe& rays, const Candidate& c) {
  // Starting 0.5 above the feet with a reach of 1, the downward ray accepts floor from 0.5 above
  // to 0.5 below them. The upward ray needs 1.9 free from the same point, so up to 2.4 above the
  // feet.
  const glm::vec3 probe = c.rival + lift(FLOOR_PROBE_HEIGHT);
  return line_clear(rays, c.eye, c.rival + lift(RIVAL_HEAD)) && line_clear(rays, c.eye, c.rival + lift(RIVAL_CHEST)) &&
         line_clear(rays, c.eye, c.rival + lift(RIVAL_SHINS)) && line_clear(rays, c.launch, c.aim) &&
         hits(rays, probe, DOWN, FLOOR_REACH) && !hits(rays, probe, UP, HEAD_ROOM);
}

// Hands the eye itself back, so the searches can return the first success directly. One blocked
// target rejects the place.
std::optional<glm::vec3> view_clear(const world::RayProbe& rays, glm::vec3 eye, std::span<const glm::vec3> targets) {
  if (hits(rays, eye, UP, CAMERA_HEAD_ROOM)) return std::nullopt;
  for (const glm::vec3& target : targets)
    if (!line_clear(rays, eye, target)) return std::nullopt;
  return eye;
}

glm::vec3 flight_target(const Candidate& c) {
  return c.shooter + (FLIGHT_TARGET_SHARE * c.distance + FLIGHT_TARGET_BEYOND) * c.direction + lift(FLIGHT_TARGET_HEIGHT);
}

std::array<glm::vec3, FLIGHT_POINTS> flight_line(const Candidate& c) {
  std::array<glm::vec3, FLIGHT_POINTS> points{};
  for (std::size_t k = 0; k < FLIGHT_POINTS; ++k) {
    // Runs from 0 to 1 in steps of 0.2, so both ends, launch and aim, are among the points.
    const float t = static_cast<float>(k) / static_cast<float>(FLIGHT_POINTS - 1);
    points[k] = (1.0f - t) * c.launch + t * c.aim;
  }
  return points;
}

std::array<glm::vec3, 3> rival_points(const Candidate& c) {
  return {c.rival + lift(RIVAL_HEAD), c.rival + lift(RIVAL_CHEST), c.rival + lift(RIVAL_SHINS)};
}

// Tries the heights lowest first, straight out to the side of the flight target. The six points of
// the line must be visible; the target itself is not tested.
std::optional<glm::vec3> flight_view_at(const world::RayProbe& rays, const Candidate& c, float s, float distance) {
  const std::array<glm::vec3, FLIGHT_POINTS> line = flight_line(c);
  const glm::vec3 m = flight_target(c);
  for (const float h : FLIGHT_HEIGHTS)
    if (std::optional<glm::vec3> eye = view_of(rays, m + distance * s * c.side + lift(h), line)) return eye;
  return std::nullopt;
}

// All distances and heights on one side are tried before the other side: at most 2 * 4 * 3 = 24
// places.
std::optional<glm::vec3> find_flight_view(const world::RayProbe& rays, const Candidate& c) {
  for (const float s : SIDES)
    for (const float distance : FLIGHT_DISTANCES)
      if (std::optional<glm::vec3> eye = flight_view_at(rays, c, s, distance)) return eye;
  return std::nullopt;
}

// The camera stands on the shooter's side of the rival, `back` before it and shifted sideways, so
// that it looks past the shooter's line at all three body points.
std::optional<glm::vec3> caught_view_at(const world::RayProbe& rays, const Candidate& c, float s, float back) {
  const std::array<glm::vec3, 3> targets = rival_points(c);
  for (const float w : CAUGHT_OFFSETS)
    if (std::optional<glm::vec3> eye = view_of(rays, c.rival - back * c.direction + w * s * c.side + lift(CAUGHT_HEIGHT), targets))
      return eye;
  return std::nullopt;
}

std::optional<glm::vec3> find_caught_view(const world::RayProbe& rays, const Candidate& c) {
  for (const float s : SIDES)
    for (const float back : CAUGHT_BACKS)
      if (std::optional<glm::vec3> eye = caught_view_at(rays, c, s, back)) return eye;
  return std::nullopt;
}

std::optional<glm::vec3> side_view_at(const world::RayProbe& rays, const Candidate& c, float s, float w) {
  return view_of(rays, c.rival + w * s * c.side - SIDE_BACK * c.direction + lift(SIDE_HEIGHT), rival_points(c));
}

std::optional<glm::vec3> find_side_view(const world::RayProbe& rays, const Candidate& c) {
  for (const float s : SIDES)
    for (const float w : SIDE_DISTANCES)
      if (std::optional<glm::vec3> eye = side_view_at(rays, c, s, w)) return eye;
  return std::nullopt;
}

// Default places are not ray-tested. The flight target uses the fixed 4.45 for any distance, and
// arrange replaces it when all three views were found.
Arrangement with_defaults(const Candidate& c, std::optional<glm::vec3> flight, std::optional<glm::vec3> caught,
                          std::optional<glm::vec3> side) {
  Arrangement a;
  a.flight_target = c.shooter + DEFAULT_FLIGHT_ALONG * c.direction + lift(FLIGHT_TARGET_HEIGHT);
  a.flight_eye = flight.value_or(a.flight_target + DEFAULT_FLIGHT_ASIDE * c.side + lift(DEFAULT_FLIGHT_HEIGHT));
  a.caught_eye = caught.value_or(c.rival - CAUGHT_BACKS[0] * c.direction + CAUGHT_OFFSETS[0] * c.side + lift(CAUGHT_HEIGHT));
  a.side_eye = side.value_or(c.rival + SIDE_DISTANCES[0] * c.side - SIDE_BACK * c.direction + lift(SIDE_HEIGHT));
  a.shooter = c.shooter;
  a.rival = c.rival;
  a.direction = c.direction;
  return a;
}

Search arrange(const world::Arena& arena, const world::RayProbe& rays) {
  const glm::vec3 shooter = first_start(arena, 0);
  const glm::vec3 base = base_direction(shooter, first_start(arena, 1));
  std::optional<Arrangement> best;
  for (const float d : RIVAL_DISTANCES) {
    for (std::size_t i = 0; i < TURN_COUNT; ++i) {
      const Candidate c = candidate(shooter, base, d, turn_degrees(i));
      // Rejected before the camera searches, which cost far more casts.
      if (!spot_open(rays, c)) continue;
      const std::optional<glm::vec3> flight = find_flight_view(rays, c);
      const std::optional<glm::vec3> caught = find_caught_view(rays, c);
      const std::optional<glm::vec3> side = find_side_view(rays, c);
      if (flight && caught && side) {
        Arrangement a = with_defaults(c, flight, caught, side);
        // The flight camera was placed around this point, which moves with the distance: 5.45
        // along the line for a rival at 10.5.
        a.flight_target = flight_target(c);
        return Search{a, true};
      }
      // Keeps the first spot that passed, however many of its cameras were found; later incomplete
      // ones do not replace it.
      if (!best) best = with_defaults(c, flight, caught, side);
    }
  }
  if (best) return Search{*best, false};
  // No spot passed at all: the rival goes 8.5 straight along the base direction, untested, with
  // every camera at its default.
  return Search{with_defaults(candidate(shooter, base, RIVAL_DISTANCES[0], 0.0f), std::nullopt, std::nullopt, std::nullopt), false};
}

Search arrange(const world::Arena& arena) { return arrange(arena, arena.ray_probe()); }

}  // namespace net_check
