/*
 * Plans trails from the spawn sites to the forest's start point and places markers beside them.
 * trail_paths prices the grid once, searches once outward from the start cell, then for each site
 * follows the predecessors back, shortens the line and resamples it. plan_markers sets a first
 * marker near each site and chains further ones, preferably each in sight of the one before, until
 * the trail runs out or links to an earlier trail's marker. Each trail is judged against the
 * trails and markers before it, so the order of sites affects the result. The embedded forest's
 * markers are built once and kept in MARKERS.
 */
#include "client/maps/forest_trails.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/authored/once.h"
#include "base/maps/catalogue.h"
#include "game/maps/forest_ground.h"
#include "game/world/heap.h"

namespace maps::forest_trails {
namespace {

using forest::ForestGround;
using forest_life::ground_height;

// As a cell's cost this means it can't be entered; as a path cost or a join distance, that none
// was found.
constexpr float INF = std::numeric_limits<float>::infinity();

// Cell costs.
constexpr float TRAIL_MARGIN = 0.7f;
// Bare ground is cheaper than grass, so trails prefer it. Water multiplies the ground's cost: bare
// ground below the water line costs 0.6 * 8 = 4.8 before slope.
constexpr float GRASS_COST = 1.0f, BARE_COST = 0.6f, WATER_FACTOR = 8.0f, SLOPE_WEIGHT = 3.0f;
constexpr float SLOPE_PROBE = 0.6f;
constexpr float DEN_PUSH = 6.0f, DEN_REACH = 20.0f;
constexpr int OPEN_WINDOW = 3;
constexpr float DIAGONAL = 1.4142135f;
// The eight steps in the order they are relaxed.
constexpr std::array<std::array<int, 2>, 8> STEPS = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
// Shortcuts.
constexpr float BLOCKED_SAMPLE_COST = 50.0f, SHORTCUT_SLACK = 0.05f, SHORTCUT_MARGIN = 0.5f;
constexpr float MIN_SEGMENT = 0.0001f;

// Markers.
constexpr float EYE = 1.6f, TARGET = 0.9f, FLAT_AXIS = 1e-6f;
constexpr float MARKER_START_CLEARANCE = 14.0f, MARKER_MARGIN = 0.7f, MARKER_SPACING = 6.0f, TRUNK_CLEARANCE = 4.2f;
constexpr float MEADOW_KEEP = 1.3f, CLUMP_KEEP = 0.8f, TRUNK_SPOT_KEEP = 0.9f;
// Signs alternate and distances grow, so both sides of the trail are tried close by before going
// farther out.
constexpr std::array<float, 8> FIRST_OFFSETS = {1.2f, -1.2f, 2.2f, -2.2f, 3.2f, -3.2f, 4.2f, -4.2f};
constexpr std::array<float, 4> LATER_OFFSETS = {1.2f, -1.2f, 2.2f, -2.2f};
constexpr Range FIRST_RANGE = {3.5f, 8.0f};
constexpr float FIRST_REACH = 7.8f, NEXT_REACH = 30.0f;
constexpr float JOIN_DISTANCE = 6.0f;
constexpr float CHAIN_END_START = 14.0f, CHAIN_END_MARKER = 8.0f;
constexpr float JUNCTION_MIN = 6.0f, JUNCTION_MAX = 30.0f, JUNCTION_AHEAD = 2.0f, JUNCTION_NEAR = 8.2f;
constexpr int CHAIN_STEPS = 64;

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::uint32_t axis_cell(float c) {
  const float v = std::round((c - GRID_CENTRE0) / CELL);
  // Tested before the cast, which would be undefined for such values. Together with the upper
  // limit, it puts points outside the grid in the nearest edge cell.
  if (!(v > 0.0f)) return 0;  // negative or not a number
  return static_cast<std::uint32_t>(std::min(v, static_cast<float>(GRID_SIDE - 1)));
}

float sample_cost(const std::vector<float>& cost, float x, float z) {
  const float c = cost[cell_of(x, z)];
  return std::isinf(c) ? BLOCKED_SAMPLE_COST : c;
}

// The length of a straight walk from a to b times its mean sampled cost.
float line_cost(const std::vector<float>& cost, Point a, Point b) {
  const float w = distance(a, b);
  // At least one sample, so a line of no length costs zero instead of dividing by zero. A 2.5 m
  // line takes three, at 1/6, 1/2 and 5/6 of its length.
  const auto samples = static_cast<int>(std::max(std::ceil(w), 1.0f));
  float sum = 0.0f;
  for (int j = 0; j < samples; ++j) {
    const float t = (static_cast<float>(j) + 0.5f) / static_cast<float>(samples);
    sum += sample_cost(cost, a.x + t * (b.x - a.x), a.z + t * (b.z - a.z));
  }
  return w * sum / static_cast<float>(samples);
}

bool line_unblocked(const ForestGround& ground, Point a, Point b) {
  const float m = distance(a, b);
  // Steps of at most half a metre, with both ends tested.
  const auto steps = static_cast<int>(std::max(std::ceil(2.0f * m), 1.0f));
  for (int l = 0; l <= steps; ++l) {
    const float t = static_cast<float>(l) / static_cast<float>(steps);
    if (forest::blocked_at(ground, a.x + t * (b.x - a.x), a.z + t * (b.z - a.z), SHORTCUT_MARGIN)) return false;
  }
  return true;
}

bool terrain_clear(Point a, Point b, float y0, float y1) {
  const float r = distance(a, b);
  // Samples stand a metre apart from a on, without the ends: 3.4 m is tested at 1, 2 and 3 m. A
  // line of a metre or less has no samples and passes.
  const auto samples = static_cast<int>(std::ceil(r));
  for (int i = 1; i < samples; ++i) {
    const float f = static_cast<float>(i) / r;
    const float line = y0 * (1.0f - f) + y1 * f;
    // Ground that just touches the line blocks it, as does a height that is not a number.
    if (!(ground_height(a.x + f * (b.x - a.x), a.z + f * (b.z - a.z)) < line)) return false;
  }
  return true;
}

// Narrows the segment's share [t0, t1] axis by axis to what lies between the box's faces. Going
// from 0 to 10 on two axes, a box at 4..6 on one and 7..9 on the other leaves 0.4..0.6 and then t0
// = 0.7 > t1 = 0.6: a miss. Touching a face counts as a hit.
bool segment_hits_box(const std::array<float, 3>& p0, const std::array<float, 3>& p1, const forest::ForestObstacle& box) {
  float t0 = 0.0f, t1 = 1.0f;
  for (int a = 0; a < 3; ++a) {
    const float d = p1[a] - p0[a];
    // Along this axis the segment hardly moves, and dividing by d would be useless; it only has to
    // start between the faces.
    if (std::abs(d) < FLAT_AXIS) {
      if (p0[a] < box.min[a] || p0[a] > box.max[a]) return false;
      continue;
    }
    float enter = (box.min[a] - p0[a]) / d, leave = (box.max[a] - p0[a]) / d;
    // Moving in the negative direction meets the max face first.
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    if (t0 > t1) return false;
  }
  return true;
}

struct SightSegment {
  std::array<float, 3> p0, p1;
};
// The line runs from EYE above the ground at a to TARGET above the ground at b, so sight from a to
// b can differ from sight from b to a.
SightSegment sight_segment(Point a, Point b) {
  return {{a.x, ground_height(a.x, a.z) + EYE, a.z}, {b.x, ground_height(b.x, b.z) + TARGET, b.z}};
}

}  // namespace

// Cells are numbered row by row, with z choosing the row.
std::uint32_t cell_of(float x, float z) { return axis_cell(z) * GRID_SIDE + axis_cell(x); }

Point cell_point(std::uint32_t cell) {
  // The centre's second component is the world's z.
  const glm::vec2 c = cell_centre(cell);
  return {c.x, c.y};
}

float trail_cost(const ForestGround& ground, float x, float z, std::span<const Point> dens) {
  // Blocked and outside cells return before any height or grass is read.
  if (!forest::inside_scatter(x, z) || forest::blocked_at(ground, x, z, TRAIL_MARGIN)) return INF;
  float base = forest_life::grass_at(*ground.masks, x, z) ? GRASS_COST : BARE_COST;
  if (ground_height(x, z) < forest_life::WATER_LINE) base *= WATER_FACTOR;
  const float sx = std::abs(ground_height(x + SLOPE_PROBE, z) - ground_height(x - SLOPE_PROBE, z));
  const float sz = std::abs(ground_height(x, z + SLOPE_PROBE) - ground_height(x, z - SLOPE_PROBE));
  // The steeper axis counts, as rise over the 1.2 m between the probes: 0.3 m on dry bare ground
  // gives 0.3 / 1.2 * 3 + 0.6 = 1.35.
  float cost = std::max(sx, sz) / (2.0f * SLOPE_PROBE) * SLOPE_WEIGHT + base;
  // The push falls evenly from 6 at the den to nothing at 20 m, so 10 m adds 3. Several dens add
  // up.
  for (const Point d : dens) cost += DEN_PUSH * std::max(0.0f, 1.0f - distance({x, z}, d) / DEN_REACH);
  return cost;
}

std::vector<float> cost_field(const ForestGround& ground, std::span<const Point> dens) {
  std::vector<float> cost(GRID_SIDE * GRID_SIDE);
  for (std::uint32_t i = 0; i < cost.size(); ++i) {
    const Point c = cell_point(i);
    cost[i] = trail_cost(ground, c.x, c.z, dens);
  }
  return cost;
}

std::optional<std::uint32_t> nearest_open_cell(const std::vector<float>& cost, float x, float z) {
  const auto col0 = static_cast<int>(axis_cell(x)), row0 = static_cast<int>(axis_cell(z));
  std::optional<std::uint32_t> best;
  // Looks three cells each way, at most 49 cells. If none of them is open the result is empty, and
  // the callers give up that trail, or all trails when it is the start.
  for (int row = row0 - OPEN_WINDOW; row <= row0 + OPEN_WINDOW; ++row) {
    for (int col = col0 - OPEN_WINDOW; col <= col0 + OPEN_WINDOW; ++col) {
      // Must come before the casts to unsigned, where a negative row or column would become a huge
      // cell number.
      if (row < 0 || col < 0 || row >= static_cast<int>(GRID_SIDE) || col >= static_cast<int>(GRID_SIDE)) continue;
      const auto cell = static_cast<std::uint32_t>(row) * GRID_SIDE + static_cast<std::uint32_t>(col);
      if (!finite_cost(cost, cell)) continue;
      if (!best || by_distance({x, z}, cell, *best)) best = cell;
    }
  }
  return best;
}

// Dijkstra's search from start over the eight neighbours. The start must be an open cell, as
// nearest_open_cell provides; cells it can't reach keep an infinite cost and NO_CELL.
Search shortest_paths(const std::vector<float>& cost, std::uint32_t start) {
  Search s{std::vector<float>(cost.size(), INF), std::vector<std::uint32_t>(cost.size(), NO_CELL)};
  const auto side = static_cast<int>(GRID_SIDE);
  const auto finite = [&](int col, int row) { return finite_cost(cost, static_cast<std::uint32_t>(row * side + col)); };
  // One bit a cell, 64 to a word: cell 70 is bit 6 of word 1.
  std::vector<std::uint64_t> settled((cost.size() + 63) / 64, 0);
  std::vector<world::HeapEntry> heap;
  s.best[start] = 0.0f;
  world::heap_push(heap, {0.0f, start});
  while (const auto top = world::heap_pop_min(heap)) {
    const auto [c, i] = *top;
    // The settled tests take 16-bit cell numbers, so GRID_SIDE squared must not exceed 65536.
    const auto cell = static_cast<std::uint16_t>(i);
    // A cell is pushed again whenever a cheaper way is found, and its older entries stay in the
    // heap. Only the first one popped, the cheapest, counts.
    if (cell_marked(settled, cell)) continue;
    settled[i / 64] |= std::uint64_t{1} << (i % 64);
    const int col = static_cast<int>(i % GRID_SIDE), row = static_cast<int>(i / GRID_SIDE);
    for (const auto& [dc, dr] : STEPS) {
      const int nc = col + dc, nr = row + dr;
      if (nc < 0 || nr < 0 || nc >= side || nr >= side) continue;
      const bool diagonal = dc != 0 && dr != 0;
      // A diagonal step needs both cells beside it open, or the path would cut the corner of a
      // blocked one. The bounds test above already covers these two cells.
      if (diagonal && (!finite(col + dc, row) || !finite(col, row + dr))) continue;
      const auto n = static_cast<std::uint32_t>(nr * side + nc);
      if (std::isinf(cost[n]) || !cell_clear(settled, static_cast<std::uint16_t>(n))) continue;
      // A step costs the sum of both cells, times √2 on a diagonal: from 1.0 to 0.6 it is 1.6
      // straight and about 2.26 diagonally. The sum is the same both ways, so a path found from
      // the start also serves the walk towards it.
      const float candidate = (cost[n] + cost[i]) * (diagonal ? DIAGONAL : 1.0f) + c;
      // On equal cost the earlier way stays, so the order of STEPS can decide between equal paths.
      if (s.best[n] > candidate) {
        s.best[n] = candidate;
        s.predecessor[n] = i;
        world::heap_push(heap, {candidate, n});
      }
    }
  }
  return s;
}

Polyline trace_trail(Point site, std::uint32_t start, const std::vector<std::uint32_t>& predecessor,
                     const std::vector<float>& cost, Point start_point) {
  const auto first = nearest_open_cell(cost, site.x, site.z);
  if (!first) return {};
  Polyline line{site};
  std::uint32_t cell = *first;
  // The search ran from the start, so the predecessors lead from the site towards it and the line
  // needs no reversing. A site in the start's own cell skips the loop.
  while (cell != start) {
    line.push_back(cell_point(cell));
    cell = predecessor[cell];
    // The site's cell was never reached; no partial line is returned.
    if (cell == NO_CELL) return {};
  }
  line.push_back(cell_point(start));
  line.push_back(start_point);
  return line;
}

Polyline simplify_trail(const ForestGround& ground, const std::vector<float>& cost, const Polyline& q) {
  const std::size_t n = q.size();
  if (n <= 1) return q;
  std::vector<float> along(n, 0.0f);
  // Running costs, so the cost of walking the line from a to k is one subtraction.
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + line_cost(cost, q[i - 1], q[i]);
  Polyline out{q[0]};
  std::size_t a = 0;
  while (a < n - 1) {
    // The next point is always accepted, shortcut or not, so every round advances and the loop
    // ends.
    std::size_t next = a + 1;
    for (std::size_t k = a + 2; k < n; ++k) {
      // Stops at the first point that fails, even if a later one would pass. A shortcut may cost
      // at most SHORTCUT_SLACK more than the stretch it replaces and must keep clear of obstacles.
      if (!(line_cost(cost, q[a], q[k]) <= along[k] - along[a] + SHORTCUT_SLACK) || !line_unblocked(ground, q[a], q[k])) break;
      next = k;
    }
    out.push_back(q[next]);
    a = next;
  }
  return out;
}

Trail resample_trail(const Polyline& line) {
  Trail out;
  float length = 0.0f, dx = 1.0f, dz = 0.0f;
  std::uint32_t whole = 0;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    const float w = distance(a, b);
    // Too short to give a direction by division; its length is not counted either.
    if (w < MIN_SEGMENT) continue;
    dx = (b.x - a.x) / w, dz = (b.z - a.z) / w;
    const float end = length + w;
    // The metre count runs on across corners. For segments of 1.5 m and 1.2 m, the points at 0 and
    // 1 fall on the first and the one at 2 on the second, at t = 0.5 / 1.2.
    for (; static_cast<float>(whole) <= end; ++whole) {
      const float t = (static_cast<float>(whole) - length) / w;
      out.push_back({a.x + t * (b.x - a.x), a.z + t * (b.z - a.z), dx, dz, static_cast<float>(whole)});
    }
    length = end;
  }
  // The end is added whatever its distance, here at 2.7. On a line of whole length it can repeat
  // the last point, so s need not rise strictly. A single point gets the direction (1, 0).
  if (!line.empty()) out.push_back({line.back().x, line.back().z, dx, dz, length});
  return out;
}

std::vector<Trail> trail_paths(const ForestGround& ground, std::span<const Point> sites, std::span<const Point> dens) {
  // One entry a site, in site order; it stays empty where no trail was found.
  std::vector<Trail> trails(sites.size());
  const std::vector<float> cost = cost_field(ground, dens);
  const Point start_point{ground.start_x, ground.start_z};
  const auto start = nearest_open_cell(cost, start_point.x, start_point.z);
  if (!start) return trails;
  const Search search = shortest_paths(cost, *start);
  for (std::size_t i = 0; i < sites.size(); ++i) {
    const Polyline line = trace_trail(sites[i], *start, search.predecessor, cost, start_point);
    if (!line.empty()) trails[i] = resample_trail(simplify_trail(ground, cost, line));
  }
  return trails;
}

// Tests every obstacle of the manifest and needs no buckets. The terrain and box tests are the
// same as in clear_line.
bool clear_line_plain(const forest::Manifest& manifest, Point a, Point b) {
  const SightSegment seg = sight_segment(a, b);
  if (!terrain_clear(a, b, seg.p0[1], seg.p1[1])) return false;
  for (const auto& box : manifest.obstacles) {
    if (segment_hits_box(seg.p0, seg.p1, box)) return false;
  }
  return true;
}

bool clear_line(const ForestGround& ground, Point a, Point b) {
  const SightSegment seg = sight_segment(a, b);
  if (!terrain_clear(a, b, seg.p0[1], seg.p1[1])) return false;
  // The buckets list every box over each cell it touches, so the cells under the segment's rectangle
  // hold every box the segment can meet.
  using forest_grid::cell_of;
  const int c0 = cell_of(std::min(a.x, b.x)), c1 = cell_of(std::max(a.x, b.x));
  const int r0 = cell_of(std::min(a.z, b.z)), r1 = cell_of(std::max(a.z, b.z));
  std::vector<std::uint16_t> seen;
  for (int row = r0; row <= r1; ++row) {
    for (int col = c0; col <= c1; ++col) {
      for (const std::uint16_t i : ground.buckets->cells[forest_grid::cell_index(row, col)]) {
        // A box is listed in each cell it touches, so it can turn up several times; once is
        // enough.
        if (std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
        seen.push_back(i);
        if (segment_hits_box(seg.p0, seg.p1, ground.manifest->obstacles.at(i))) return false;
      }
    }
  }
  return true;
}

KeepOff keep_off(const ForestGround& ground, const forest_life::LifePlacements& p) {
  KeepOff keep;
  // Trunks carry no radius here: site_acceptable holds all of them to TRUNK_CLEARANCE, while each
  // circle brings its own.
  for (const auto& t : forest::standing_trunks(*ground.manifest)) keep.trunks.push_back({t.x, t.z});
  for (const auto& s : p.meadow_spots) keep.circles.push_back({{s.x, s.z}, MEADOW_KEEP});
  for (const auto& s : p.clump_spots) keep.circles.push_back({{s.x, s.z}, CLUMP_KEEP});
  for (const auto& s : p.trunk_spots) keep.circles.push_back({{s.x, s.z}, TRUNK_SPOT_KEEP});
  keep.start = {ground.start_x, ground.start_z};
  return keep;
}

namespace {

bool site_acceptable(const ForestGround& ground, const KeepOff& keep, Point c, Point reference, float reach, bool sight,
                     const std::vector<TrailMarker>& markers) {
  // The comparisons are negated so that a distance or height that is not a number refuses the
  // site.
  if (!(distance(c, reference) <= reach) || !forest::inside_scatter(c.x, c.z)) return false;
  if (!(ground_height(c.x, c.z) >= forest_life::WATER_LINE)) return false;
  if (!(distance(c, keep.start) >= MARKER_START_CLEARANCE) || forest::blocked_at(ground, c.x, c.z, MARKER_MARGIN)) return false;
  for (const auto& m : markers) {
    if (!(distance(c, m.position) >= MARKER_SPACING)) return false;
  }
  for (const Point t : keep.trunks) {
    if (!(distance(c, t) >= TRUNK_CLEARANCE)) return false;
  }
  for (const auto& circle : keep.circles) {
    if (!(distance(c, circle.centre) >= circle.radius)) return false;
  }
  // The sight line comes last, being the costliest test. Without sight, all the other conditions
  // still hold.
  return !sight || clear_line(ground, reference, c);
}

}  // namespace

std::optional<Site> site_beside_trail(const ForestGround& ground, const KeepOff& keep, const Trail& trail, Range range,
                                      std::span<const float> offsets, Point reference, float reach, bool sight,
                                      const std::vector<TrailMarker>& markers) {
  // Walks back from the trail's end, so the farthest acceptable place in the range wins.
  for (auto p = trail.rbegin(); p != trail.rend(); ++p) {
    // The lower end is excluded: a chain that passes its current s as lo always moves ahead.
    if (!(range.lo < p->s && p->s <= range.hi)) continue;
    for (const float k : offsets) {
      // Steps sideways by k along (-dz, dx), the direction turned a quarter: heading (1, 0) with k
      // = 1.2 gives (x, z + 1.2).
      const Point c{p->x - k * p->dz, p->z + k * p->dx};
      if (site_acceptable(ground, keep, c, reference, reach, sight, markers)) return Site{p->s, c};
    }
  }
  return std::nullopt;
}

namespace {

// How far along trail j the first point lies that comes within JOIN_DISTANCE of an earlier trail;
// infinite if none does, as for the first trail.
float join_distance(const std::vector<Trail>& trails, std::size_t j) {
  for (const TrailPoint& p : trails[j]) {
    for (std::size_t e = 0; e < j; ++e) {
      for (const TrailPoint& q : trails[e]) {
        if (distance({p.x, p.z}, {q.x, q.z}) < JOIN_DISTANCE) return p.s;
      }
    }
  }
  return INF;
}

// The chain goes on only while some point ahead is far enough from both the start and the current
// marker.
bool chain_can_go_on(const Trail& trail, const KeepOff& keep, Point m, float s_m) {
  return std::any_of(trail.begin(), trail.end(), [&](const TrailPoint& p) {
    return p.s > s_m && distance({p.x, p.z}, keep.start) >= CHAIN_END_START && distance({p.x, p.z}, m) >= CHAIN_END_MARKER;
  });
}

struct Junction {
  std::size_t marker = 0;
  float s = 0.0f;
};

std::optional<Junction> find_junction(const ForestGround& ground, const Trail& trail, const std::vector<TrailMarker>& markers,
                                      std::size_t earlier, Point m, float s_m) {
  std::optional<Junction> best;
  for (std::size_t e = 0; e < earlier; ++e) {
    const Point ep = markers[e].position;
    const float d = distance(ep, m);
    // Markers from before this trail only, neither too close to be worth a link nor too far.
    if (!(JUNCTION_MIN <= d && d <= JUNCTION_MAX)) continue;
    const TrailPoint* nearest = nullptr;
    float nearest_distance = INF;
    // Finds the trail point nearest to that marker, at least JUNCTION_AHEAD past the current one,
    // so a link never leads back along the trail.
    for (const TrailPoint& p : trail) {
      if (!(p.s > s_m + JUNCTION_AHEAD)) continue;
      const float pd = distance({p.x, p.z}, ep);
      if (pd < nearest_distance) nearest = &p, nearest_distance = pd;
    }
    if (nearest == nullptr || !(nearest_distance <= JUNCTION_NEAR) || !clear_line(ground, m, ep)) continue;
    // The junction farthest along the trail wins; on a tie, the later marker.
    if (!best || nearest->s >= best->s) best = Junction{e, nearest->s};
  }
  return best;
}

// Places the chain of trail j after its first marker (index `current`).
void chain_markers(const ForestGround& ground, const KeepOff& keep, const Trail& trail, std::size_t j, std::size_t earlier,
                   float join, std::size_t current, float s_m, std::vector<TrailMarker>& markers) {
  // Each round adds at most one marker, so a trail has no more than 65 with its first.
  for (int step = 0; step < CHAIN_STEPS; ++step) {
    // A copy, because the push_back below may move the markers; for the same reason they are
    // linked by index, not by pointer.
    const Point m = markers[current].position;
    if (!chain_can_go_on(trail, keep, m, s_m)) return;
    const auto junction = find_junction(ground, trail, markers, earlier, m, s_m);
    // Looks first only as far as the join and only for places in sight of the current marker.
    std::optional<Site> site =
        site_beside_trail(ground, keep, trail, {s_m, join}, LATER_OFFSETS, m, NEXT_REACH, true, markers);
    if (junction) {
      // The link is taken unless a site farther along than the junction exists. It ends this
      // chain, which continues through the earlier trail's marker.
      if (!site || !(site->s > junction->s)) {
        markers[current].next = junction->marker;
        return;
      }
    } else if (!site) {
      // With no junction and no site before the join, the search goes past the join, and then does
      // without sight. If that fails too, the chain ends here.
      site = site_beside_trail(ground, keep, trail, {s_m, INF}, LATER_OFFSETS, m, NEXT_REACH, true, markers);
      if (!site) site = site_beside_trail(ground, keep, trail, {s_m, INF}, LATER_OFFSETS, m, NEXT_REACH, false, markers);
      if (!site) return;
    }
    markers.push_back({std::nullopt, site->position, j});
    markers[current].next = markers.size() - 1;
    current = markers.size() - 1;
    s_m = site->s;
  }
}

}  // namespace

std::vector<TrailMarker> plan_markers(const ForestGround& ground, const KeepOff& keep, const std::vector<Trail>& trails) {
  std::vector<TrailMarker> markers;
  for (std::size_t j = 0; j < trails.size(); ++j) {
    const Trail& trail = trails[j];
    if (trail.empty()) continue;
    // Taken before this trail adds its own, so indices below it belong to earlier trails.
    const std::size_t earlier = markers.size();
    const float join = join_distance(trails, j);
    const Point first{trail.front().x, trail.front().z};
    // The first marker stands beside the stretch from 3.5 to 8 m, within 7.8 m of the trail's
    // beginning, in sight of it if possible.
    std::optional<Site> site = site_beside_trail(ground, keep, trail, FIRST_RANGE, FIRST_OFFSETS, first, FIRST_REACH, true, markers);
    if (!site) site = site_beside_trail(ground, keep, trail, FIRST_RANGE, FIRST_OFFSETS, first, FIRST_REACH, false, markers);
    // Such a trail gets no markers but still counts as an earlier trail in join_distance.
    if (!site) continue;
    markers.push_back({std::nullopt, site->position, j});
    chain_markers(ground, keep, trail, j, earlier, join, markers.size() - 1, site->s, markers);
  }
  return markers;
}

namespace {

std::vector<Point> flat(const std::vector<glm::vec3>& points) {
  std::vector<Point> out;
  for (const glm::vec3& p : points) out.push_back({p.x, p.z});
  return out;
}

std::vector<TrailMarker> build_markers() {
  const ForestGround& ground = forest::embedded_ground();
  return plan_markers(ground, keep_off(ground, forest_life::placements()), embedded_trails());
}
// constinit makes the holder ready before any dynamic initialisation; build_markers runs only when
// the value is first asked for.
constinit authored::Lazy<std::vector<TrailMarker>> MARKERS(build_markers);

}  // namespace

// Plans the trails anew on each call, grid and search included, so callers should keep the result.
std::vector<Trail> embedded_trails() {
  return trail_paths(forest::embedded_ground(), flat(forest_spawn_sites(MapId::LanternWilds)),
                     flat(forest_den_sites(MapId::LanternWilds)));
}

// Returns the planned markers, not a grid.
const std::vector<TrailMarker>& trail_grid() { return MARKERS.get(); }

}  // namespace maps::forest_trails
