#pragma once

// The collision world of a map and its queries: axis-aligned collider boxes (a few of them thin cover
// that only rifle shot traces pass through), ramps and decks, floor holes, the two sides' start lists and
// side spawn points, the playable half extents, an optional terrain height field, and a box grid built on
// first use. Metres, +y up; a ray is origin + t * direction with a unit direction.
//
// The queries are pure functions of their arguments and the arena, apart from the lazily built box grid.
// Copies of an arena share its grid until one of them calls reset_box_grid().

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace world {

struct BoxGrid;

struct ColliderBox {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};  // never below `min` on any axis
  bool pass_through = false;  // thin cover: shot traces pass it and report it; every other query treats it as solid

  bool operator==(const ColliderBox&) const = default;
};

inline constexpr std::int32_t RAMP_WEDGE = 0;  // solid from y = 0 up to its sloped top
inline constexpr std::int32_t RAMP_DECK = 1;   // a slab of `thickness` under its sloped top

// A ramp whose top slopes along x only, from y0 at x0 to y1 at x1, over z0..z1.
struct Ramp {
  std::int32_t kind = RAMP_WEDGE;
  float thickness = 0.0f;
  float x0 = 0.0f, x1 = 0.0f;  // x0 <= x1
  float z0 = 0.0f, z1 = 0.0f;  // z0 <= z1
  float y0 = 0.0f, y1 = 0.0f;

  bool operator==(const Ramp&) const = default;

  float top(float x) const;
  bool holds(float x, float z) const { return x0 <= x && x <= x1 && z0 <= z && z <= z1; }  // bounds inclusive

  // The lowest underside of a deck over a disc, counting only the part whose top is above `level`.
  std::optional<float> deck_under_circle(float x, float z, float radius, float level) const;
  // The underside at (x, z): the deck's slab bottom, 0 for a wedge; none outside the footprint.
  std::optional<float> underside_at(float x, float z) const;
  // The x range where the top lies strictly between y + 0.32 and (deck) y + height + thickness.
  std::optional<std::pair<float, float>> blocking_band(float y, float height) const;
};

// A rectangle without ground, bounds inclusive.
struct HoleRect {
  float min_x = 0.0f, max_x = 0.0f;
  float min_z = 0.0f, max_z = 0.0f;

  bool operator==(const HoleRect&) const = default;
};

// Terrain heights on an n x n grid, row by row along z: sample (i, j) is heights[j * n + i] at
// x = origin + i * cell, z = origin + j * cell. The samples are shared, never copied with the arena.
struct HeightField {
  std::shared_ptr<const std::vector<float>> heights;
  std::uint32_t n = 2;  // at least 2
  float origin = 0.0f;
  float cell = 1.0f;

  // A field over process-lifetime samples (the embedded forest grid), shared without ownership.
  static HeightField borrow(const std::vector<float>& heights, std::uint32_t n, float origin, float cell);

  float height_at(float x, float z) const;
  std::optional<float> ray_hit(glm::vec3 origin, glm::vec3 direction, float max_distance) const;

  float sample(std::uint32_t i, std::uint32_t j) const { return (*heights)[std::size_t{j} * n + i]; }
};

// Where the rifle shot stops, with the stretches of thin cover it crossed before (at most two).
struct ShotSpan {
  float entry = 0.0f;
  float exit = 0.0f;
  bool operator==(const ShotSpan&) const = default;
};
struct ShotTrace {
  std::vector<ShotSpan> spans;
  float distance = 0.0f;
  bool hit = false;
  bool operator==(const ShotTrace&) const = default;
};

inline constexpr std::size_t BOX_GRID_MIN_BOXES = 64;

// The arena's lazily built grid: built once under the flag, replaced (not changed) by a reset.
struct BoxGridSlot {
  std::once_flag once;
  std::shared_ptr<const BoxGrid> grid;
};

struct Arena;

// Floor heights of many points of one arena that does not change meanwhile: the box grid is checked once,
// each answer is floor_height's.
struct FloorProbe {
  const Arena* arena = nullptr;
  const BoxGrid* grid = nullptr;

  float height(glm::vec3 position, float step) const;
};

// Ray tests of many rays through one arena that does not change meanwhile: the box grid is checked
// once, each answer is ray_blocked's or ray_cast's. A caller may give a grid of its own built from the
// arena's boxes (build_box_grid), also below the arena's own threshold: the answers are the same.
struct RayProbe {
  const Arena* arena = nullptr;
  const BoxGrid* grid = nullptr;

  bool blocked(glm::vec3 origin, glm::vec3 direction, float max_distance) const;
  std::optional<float> cast(glm::vec3 origin, glm::vec3 direction, float max_distance, bool include_pass_through) const;
};

struct Arena {
  std::vector<ColliderBox> boxes;
  std::vector<Ramp> ramps;
  std::vector<HoleRect> holes;
  std::array<std::vector<glm::vec3>, 2> starts;  // side 0 (A) and side 1 (B)
  std::array<glm::vec3, 2> side_spawns{};        // one base point per side: empty start lists, payload, facing
  float hx = 0.0f;                               // playable square: -hx..hx by -hz..hz
  float hz = 0.0f;
  std::optional<HeightField> terrain;
  std::shared_ptr<BoxGridSlot> box_grid_slot = std::make_shared<BoxGridSlot>();

  // Ray queries.
  std::optional<float> ray_cast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                bool include_pass_through) const;
  bool ray_blocked(glm::vec3 origin, glm::vec3 direction, float max_distance) const;
  RayProbe ray_probe() const;
  ShotTrace trace_shot(glm::vec3 origin, glm::vec3 direction, float max_distance) const;
  float terrain_height(float x, float z) const;
  bool in_hole(glm::vec3 point) const;

  // The box grid: built on first use by the queries when there are 64 or more boxes.
  void ensure_box_grid() const;
  void reset_box_grid();
  // The built grid when it still matches the box list, else null (the queries then scan every box).
  const BoxGrid* valid_box_grid() const;

  // Floor and body queries.
  float floor_height(glm::vec3 position, float step) const;
  FloorProbe floor_probe() const;
  float floor_height_swept(glm::vec3 from, glm::vec3 to, float step) const;
  void collide_body(glm::vec3& position, glm::vec3& velocity, float radius, float height) const;
  // Calls visit(box) for each box near the horizontal rectangle of min and max, once, ascending.
  template <class Visit>
  void for_each_box_near(glm::vec3 min, glm::vec3 max, Visit&& visit) const;
  void collect_boxes_overlapping(glm::vec3 min, glm::vec3 max, std::vector<ColliderBox>& out) const;

  // Sight lines and sweeps.
  bool line_of_sight(glm::vec3 from, glm::vec3 to) const;
  bool line_clear(glm::vec3 from, glm::vec3 to) const;
  glm::vec3 sweep_to(glm::vec3 from, glm::vec3 to) const;
  glm::vec3 hover_point(glm::vec3 position) const;

  // Region candidates as box indices, ascending (all boxes without a valid grid).
  template <class Visit>
  void for_each_index_near(float x0, float z0, float x1, float z1, Visit&& visit) const;
};

// A copy of the arena whose box grid never matches its box list, so every query scans every box: the
// plain scan that the grid's answers and speed are measured against.
Arena plain_scan_copy(const Arena& arena);

// Primitive ray tests.
struct BoxSpan {
  float entry = 0.0f;
  float exit = 0.0f;
};
std::optional<BoxSpan> ray_box_span(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box);
std::optional<float> ray_box_exit(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box);
std::optional<float> ray_rounded_box(glm::vec3 origin, glm::vec3 direction, const ColliderBox& box);
bool ray_rounded_box_within(const ColliderBox& box, glm::vec3 origin, glm::vec3 direction, float max_distance);
// The rest of ray_rounded_box_within for a ray known to enter the plain box at `entry` (as ray_box_span
// finds it) and to miss the box shrunk by the edge radius (nonzero, as the rounded test finds it) within
// the limit: callers that have those two answers already skip working them out again.
bool rounded_box_within_past_inner(const ColliderBox& box, float radius, glm::vec3 origin, glm::vec3 direction,
                                   float entry, float max_distance);
std::optional<float> ray_ramp(glm::vec3 origin, glm::vec3 direction, const Ramp& ramp, float limit);

// Body helpers.
void push_out_of_box(glm::vec3& position, glm::vec3& velocity, float radius, float height, const ColliderBox& box);
void fit_clear_of_box(ColliderBox& query, const ColliderBox& keep, bool& blocked, const ColliderBox& box);

// The bots' two-height sight test between two standing places.
bool eye_line_clear(const Arena& arena, glm::vec3 a, glm::vec3 b);
bool segment_rounded_box(const ColliderBox& box, glm::vec3 from, glm::vec3 to);

}  // namespace world

#include "game/world/box_grid.h"

namespace world {

template <class Visit>
void Arena::for_each_index_near(float x0, float z0, float x1, float z1, Visit&& visit) const {
  if (const BoxGrid* grid = valid_box_grid()) {
    grid->for_each_region_box(boxes.size(), x0, z0, x1, z1, visit);
    return;
  }
  for (std::uint32_t i = 0; i < boxes.size(); ++i) visit(i);
}

template <class Visit>
void Arena::for_each_box_near(glm::vec3 min, glm::vec3 max, Visit&& visit) const {
  for_each_index_near(min.x, min.z, max.x, max.z, [&](std::uint32_t i) { visit(boxes[i]); });
}

}  // namespace world
