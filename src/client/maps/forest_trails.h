#pragma once

// The forest's trails: from each outer spawn site to the start point over a 2 m cost grid (grass
// dearer than bare soil, water eight times dearer, slopes and dens pushed away), shortened where a
// straight line is no dearer and resampled at 1 m; then marker sites beside each trail, each in sight
// of the one before, later trails joining the markers of earlier ones.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/maps/forest_queries.h"
#include "game/maps/forest_placement.h"

namespace maps::forest_trails {

// The search grid of `GRID_SIDE` x `GRID_SIDE` cells of 2 m, centres from -195 to 195, row from z,
// column from x.
inline constexpr float CELL = 2.0f;
inline constexpr float GRID_CENTRE0 = -195.0f;

struct Point {
  float x = 0.0f;
  float z = 0.0f;
};
using Polyline = std::vector<Point>;

struct TrailPoint {
  float x = 0.0f;
  float z = 0.0f;
  float dx = 1.0f;  // unit direction of the trail there
  float dz = 0.0f;
  float s = 0.0f;   // metres along the trail from its spawn site
};
using Trail = std::vector<TrailPoint>;

// The cell under (x, z): each axis round((c + 195) / 2) (halves away from zero), clamped to 0..195,
// not-a-number giving 0.
std::uint32_t cell_of(float x, float z);
// A cell's centre as a trail point.
Point cell_point(std::uint32_t cell);

float trail_cost(const forest::ForestGround& ground, float x, float z, std::span<const Point> dens);
std::vector<float> cost_field(const forest::ForestGround& ground, std::span<const Point> dens);
std::optional<std::uint32_t> nearest_open_cell(const std::vector<float>& cost, float x, float z);

inline constexpr std::uint32_t NO_CELL = 0xFFFFFFFFu;
struct Search {
  std::vector<float> best;
  std::vector<std::uint32_t> predecessor;
};
// One search from `start` over the whole grid; equal costs settle by the smaller cell index.
Search shortest_paths(const std::vector<float>& cost, std::uint32_t start);

Polyline trace_trail(Point site, std::uint32_t start, const std::vector<std::uint32_t>& predecessor,
                     const std::vector<float>& cost, Point start_point);
Polyline simplify_trail(const forest::ForestGround& ground, const std::vector<float>& cost, const Polyline& line);
Trail resample_trail(const Polyline& line);

// One trail per spawn site, in site order; empty where a site has no way to the start point.
std::vector<Trail> trail_paths(const forest::ForestGround& ground, std::span<const Point> sites,
                               std::span<const Point> dens);

struct TrailMarker {
  std::optional<std::size_t> next;  // the next marker along the way; none at a chain's end
  Point position;
  std::size_t trail = 0;
};

// The sight from an eye 1.6 m over A to a point 0.9 m over B: clear of the terrain (a sample on the
// line blocks) and of every obstacle box (touching a face is a hit). `clear_line` asks only the boxes
// of the buckets the segment crosses; `clear_line_plain` scans them all; they always agree.
bool clear_line(const forest::ForestGround& ground, Point a, Point b);
bool clear_line_plain(const forest::Manifest& manifest, Point a, Point b);

struct Site {
  float s = 0.0f;
  Point position;
};
struct Range {
  float lo = 0.0f;  // exclusive
  float hi = 0.0f;  // inclusive
};

// What the marker search keeps off: the standing trunk centres, the keep-off circles (meadow 1.3 m,
// clump 0.8 m, trunk spot 0.9 m) and the start point.
struct KeepOff {
  struct Circle {
    Point centre;
    float radius = 0.0f;
  };
  std::vector<Point> trunks;
  std::vector<Circle> circles;
  Point start;
};
KeepOff keep_off(const forest::ForestGround& ground, const forest_life::LifePlacements& placements);

// The acceptable candidate furthest along the trail within the range, beside it at one of the offsets.
std::optional<Site> site_beside_trail(const forest::ForestGround& ground, const KeepOff& keep, const Trail& trail,
                                      Range range, std::span<const float> offsets, Point reference, float reach,
                                      bool sight, const std::vector<TrailMarker>& markers);

std::vector<TrailMarker> plan_markers(const forest::ForestGround& ground, const KeepOff& keep,
                                      const std::vector<Trail>& trails);

// The embedded forest's trails (built anew on each call) and its markers (built once on first use,
// from any thread).
std::vector<Trail> embedded_trails();
const std::vector<TrailMarker>& trail_grid();

}  // namespace maps::forest_trails
