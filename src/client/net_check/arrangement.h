#pragma once

#include <array>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "game/world/arena.h"

// Where the net run stands its two fighters and its three outside cameras on any map: the shooter on the
// arena's first start point, the rival somewhere in front of it, every filmed view clear of the level.
namespace net_check {

// Seven points, +Y up: the flight camera and the point it looks at, the two fighters' feet, the unit
// horizontal direction from shooter to rival, and the caught and side cameras.
struct Arrangement {
  glm::vec3 flight_eye{0.0f};
  glm::vec3 flight_target{0.0f};
  glm::vec3 shooter{0.0f};
  glm::vec3 rival{0.0f};
  glm::vec3 direction{0.0f};
  glm::vec3 caught_eye{0.0f};
  glm::vec3 side_eye{0.0f};
  bool operator==(const Arrangement&) const = default;
};

// The search's answer: `clear` false when no candidate had every view clear (the arrangement is then
// the best one seen, or the default one).
struct Search {
  Arrangement arrangement;
  bool clear = false;
  bool operator==(const Search&) const = default;
};

inline constexpr const char* NO_CLEAR_ARRANGEMENT =
    "--net-check: no arrangement with every view clear on this map; using the best found";

inline constexpr float SHOOTER_EYE = 1.6256f;
inline constexpr float RIVAL_HEAD = 1.7f;
inline constexpr float RIVAL_CHEST = 1.25f;
inline constexpr float RIVAL_SHINS = 0.3f;
inline constexpr float LAUNCH_FORWARD = 0.8f;  // drone 0 stands this far towards the rival
inline constexpr float LAUNCH_HEIGHT = 2.4f;
inline constexpr float FLOOR_PROBE_HEIGHT = 0.5f;
inline constexpr float FLOOR_REACH = 1.0f;
inline constexpr float HEAD_ROOM = 1.9f;
inline constexpr float CAMERA_HEAD_ROOM = 0.4f;
inline constexpr float LINE_SLACK = 0.05f;  // a line of sight may stop this short of its end

inline constexpr std::array<float, 4> RIVAL_DISTANCES = {8.5f, 9.0f, 6.5f, 10.5f};
inline constexpr std::size_t TURN_COUNT = 24;
inline constexpr float TURN_STEP_DEGREES = 15.0f;
inline constexpr std::array<float, 2> SIDES = {1.0f, -1.0f};
inline constexpr std::array<float, 4> FLIGHT_DISTANCES = {6.5f, 5.0f, 8.0f, 4.0f};
inline constexpr std::array<float, 3> FLIGHT_HEIGHTS = {0.5f, 1.5f, 3.0f};
inline constexpr std::array<float, 4> CAUGHT_BACKS = {3.3f, 2.7f, 4.0f, 2.2f};
inline constexpr std::array<float, 3> CAUGHT_OFFSETS = {1.4f, 0.6f, 2.0f};
inline constexpr std::array<float, 3> SIDE_DISTANCES = {3.1f, 2.5f, 4.0f};
inline constexpr std::size_t FLIGHT_POINTS = 6;

// Turn `i` of the 24 in search order, in degrees: 0, -15, +15, -30, +30, ..., +165, -180.
float turn_degrees(std::size_t i);

// The first start point of a side (its base point when the list is empty), as a new match places it.
glm::vec3 first_start(const world::Arena& arena, std::size_t side);

// One candidate spot of the rival, with the points its tests and cameras use.
struct Candidate {
  glm::vec3 shooter{0.0f};
  glm::vec3 eye{0.0f};
  glm::vec3 direction{0.0f};
  glm::vec3 rival{0.0f};
  glm::vec3 side{0.0f};
  glm::vec3 launch{0.0f};
  glm::vec3 aim{0.0f};
  float distance = 0.0f;
};
// Distance `d` from the shooter along the base direction turned by `degrees` about +Y.
Candidate candidate(glm::vec3 shooter, glm::vec3 base, float d, float degrees);

// Whether the line from p to q is clear of the level (pass-through boxes block it).
bool line_clear(const world::RayProbe& rays, glm::vec3 p, glm::vec3 q);
// The rival's spot: seen by the shooter at head, chest and shins, the flight line open, floor under its
// feet and head room above.
bool spot_open(const world::RayProbe& rays, const Candidate& c);
// The eye when it has head room and a clear line to every target, in order.
std::optional<glm::vec3> view_clear(const world::RayProbe& rays, glm::vec3 eye, std::span<const glm::vec3> targets);

// The point the flight camera looks at, and the six points of the flight line from launch to aim.
glm::vec3 flight_target(const Candidate& c);
std::array<glm::vec3, FLIGHT_POINTS> flight_line(const Candidate& c);
std::array<glm::vec3, 3> rival_points(const Candidate& c);

std::optional<glm::vec3> flight_view_at(const world::RayProbe& rays, const Candidate& c, float s, float distance);
std::optional<glm::vec3> find_flight_view(const world::RayProbe& rays, const Candidate& c);
std::optional<glm::vec3> caught_view_at(const world::RayProbe& rays, const Candidate& c, float s, float back);
std::optional<glm::vec3> find_caught_view(const world::RayProbe& rays, const Candidate& c);
std::optional<glm::vec3> side_view_at(const world::RayProbe& rays, const Candidate& c, float s, float w);
std::optional<glm::vec3> find_side_view(const world::RayProbe& rays, const Candidate& c);

// The arrangement of a candidate with each camera not found at its default place.
Arrangement with_defaults(const Candidate& c, std::optional<glm::vec3> flight, std::optional<glm::vec3> caught,
                          std::optional<glm::vec3> side);

// The search over the 96 candidates (distances outer, turns inner): the first with all three cameras,
// else the first that passed the spot tests, else the rival 8.5 along the base direction.
Search arrange(const world::Arena& arena, const world::RayProbe& rays);
Search arrange(const world::Arena& arena);

}  // namespace net_check
