/*
 * Lays standing points over an arena and joins neighbouring ones with directed links that a
 * walking body can take. A grid cell yields a node for each distinct floor height where a body
 * fits, and links are computed only after all nodes exist, because they look into the surrounding
 * cells. From the links come the list of steps onto the side of a wedge ramp and, last, the usable
 * flags, which need the complete link lists.
 */
#include "bots/bot_nav/graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "game/simulation/walk_physics.h"

namespace bot_nav {

namespace {

constexpr float EDGE_MARGIN = 0.6f;
constexpr float MERGE_HEIGHTS = 0.15f;
constexpr float BODY_RADIUS = 0.3f;
constexpr float BODY_BOTTOM = 0.05f;
constexpr float BODY_TOP = 1.75f;
constexpr float SLAB_HEADROOM = simulation::BODY_HEIGHT_STANDING;
constexpr float STEP_OVER = 0.4f;
constexpr float MAX_CLIMB = simulation::CLIMB_HEIGHT;
constexpr float MAX_DROP = 8.0f;
constexpr float CLIMB_PENALTY = 3.0f;
constexpr float DROP_PENALTY = 1.0f;
constexpr float KNEE_RAY = 0.45f;
constexpr float CHEST_RAY = 1.3f;
constexpr float SLAB_ABOVE = 0.05f;
constexpr float ON_RAMP = 0.01f;
constexpr float SIDE_STEP_LOW = 0.32f;
constexpr float MIN_RAY = 0.0001f;

struct Step {
  std::int32_t column;
  std::int32_t row;
};
constexpr Step NEIGHBOURS[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool box_holds(const world::ColliderBox& b, float x, float z) {
  return b.min.x <= x && x <= b.max.x && b.min.z <= z && z <= b.max.z;
}

bool hole_holds(const world::HoleRect& h, float x, float z) {
  return h.min_x <= x && x <= h.max_x && h.min_z <= z && z <= h.max_z;
}

float footprint_distance(const world::ColliderBox& b, float x, float z) {
  const float dx = std::fmax(std::fmax(b.min.x - x, 0.0f), x - b.max.x);
  const float dz = std::fmax(std::fmax(b.min.z - z, 0.0f), z - b.max.z);
  return std::sqrt(dx * dx + dz * dz);
}

// Floors a body could stand on at this point, ascending: the ground at 0 unless a hole is there,
// the box tops and the ramp surfaces. In a hole with no box or ramp the list is empty and the cell
// gets no node.
std::vector<float> floor_candidates(const world::Arena& arena, float x, float z) {
  std::vector<float> heights;
  const bool in_hole =
      std::any_of(arena.holes.begin(), arena.holes.end(), [&](const world::HoleRect& h) { return hole_holds(h, x, z); });
  if (!in_hole) heights.push_back(0.0f);
  for (const auto& b : arena.boxes) {
    if (box_holds(b, x, z)) heights.push_back(b.max.y);
  }
  for (const auto& r : arena.ramps) {
    if (r.holds(x, z)) heights.push_back(ramp_surface(r, x));
  }
  if (heights.size() <= 1) return heights;
  std::sort(heights.begin(), heights.end());
  std::vector<float> kept{heights.front()};
  for (std::size_t i = 1; i < heights.size(); ++i) {
    // Compared with the last height kept, not the last one seen: of 0, 0.1 and 0.2 the 0.1 is
    // merged into 0, while 0.2 is far enough above 0 to stay.
    if (!(heights[i] - kept.back() < MERGE_HEIGHTS)) kept.push_back(heights[i]);
  }
  return kept;
}

bool body_clear(const world::Arena& arena, float x, float z, float h) {
  for (const auto& b : arena.boxes) {
    if (b.min.y < h + BODY_TOP && b.max.y > h + BODY_BOTTOM && footprint_distance(b, x, z) < BODY_RADIUS) return false;
  }
  // Ramps are sampled at the centre and at four points one body radius away. A surface up to 0.4
  // above the floor passes as a step; above that, a non-wedge ramp blocks only if its underside is
  // too low to stand under.
  const float probes[5][2] = {{x, z}, {x + BODY_RADIUS, z}, {x - BODY_RADIUS, z}, {x, z + BODY_RADIUS}, {x, z - BODY_RADIUS}};
  for (const auto& p : probes) {
    for (const auto& r : arena.ramps) {
      if (!r.holds(p[0], p[1])) continue;
      const float s = ramp_surface(r, p[0]);
      if (r.kind != world::RAMP_WEDGE) {
        if (s > h + STEP_OVER && std::fmax(s - r.thickness, 0.0f) < h + SLAB_HEADROOM) return false;
      } else if (h + STEP_OVER < s && s < h + BODY_TOP) {
        return false;
      }
    }
  }
  return true;
}

// The points must differ in x or z, since the direction is divided by the length; links_of checks
// this with MIN_RAY.
bool horizontal_ray_blocked(const world::Arena& arena, glm::vec3 from, glm::vec3 to, float height) {
  const glm::vec3 d(to.x - from.x, 0.0f, to.z - from.z);
  const float length = std::sqrt(d.x * d.x + d.z * d.z);
  return arena.ray_blocked(glm::vec3(from.x, height, from.z), d / length, length);
}

// True when the link would pass through a non-wedge ramp lying over its lower end: the surface is
// more than 0.05 above that end, yet knee height at the upper end is above the underside. A lower
// end standing on the ramp itself doesn't count.
bool crosses_slab(const world::Arena& arena, glm::vec3 n, glm::vec3 m) {
  const glm::vec3 lower = n.y <= m.y ? n : m;
  const float hi = n.y <= m.y ? m.y : n.y;
  return std::any_of(arena.ramps.begin(), arena.ramps.end(), [&](const world::Ramp& r) {
    if (r.kind == world::RAMP_WEDGE || !r.holds(lower.x, lower.z)) return false;
    const float s = ramp_surface(r, lower.x);
    return s - lower.y > SLAB_ABOVE && hi + KNEE_RAY > std::fmax(s - r.thickness, 0.0f);
  });
}

bool stands_on_ramp(const world::Arena& arena, glm::vec3 p) {
  return std::any_of(arena.ramps.begin(), arena.ramps.end(), [&](const world::Ramp& r) {
    return r.holds(p.x, p.z) && std::fabs(ramp_surface(r, p.x) - p.y) < ON_RAMP;
  });
}

// Strongly connected components (iterative Tarjan): the component index of every node.
std::vector<std::uint32_t> components(const std::vector<std::vector<Link>>& links, std::uint32_t& count) {
  const std::size_t n = links.size();
  constexpr std::uint32_t UNSEEN = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> index(n, UNSEEN), low(n, 0), component(n, UNSEEN);
  std::vector<std::uint32_t> stack;
  std::vector<bool> on_stack(n, false);
  std::vector<std::pair<std::uint32_t, std::size_t>> frames;
  std::uint32_t next = 0;
  count = 0;
  for (std::uint32_t root = 0; root < n; ++root) {
    if (index[root] != UNSEEN) continue;
    frames.push_back({root, 0});
    index[root] = low[root] = next++;
    stack.push_back(root);
    on_stack[root] = true;
    while (!frames.empty()) {
      // These references point into frames, so they must not be used after a push or a pop; hence
      // the continue below and the copy in `done`.
      auto& [v, edge] = frames.back();
      if (edge < links[v].size()) {
        const std::uint32_t w = links[v][edge++].target;
        if (index[w] == UNSEEN) {
          index[w] = low[w] = next++;
          stack.push_back(w);
          on_stack[w] = true;
          frames.push_back({w, 0});
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        std::uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          component[w] = count;
        } while (w != v);
        ++count;
      }
      const std::uint32_t done = v;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[done]);
    }
  }
  return component;
}

// Pairs of start points for the two sides, the side spawns first. The shorter list is repeated:
// three starts against two give a0-b0, a1-b1, a2-b0. An empty list falls back on that side's
// spawn.
std::vector<std::pair<glm::vec3, glm::vec3>> start_pairs(const world::Arena& arena) {
  std::vector<std::pair<glm::vec3, glm::vec3>> pairs{{arena.side_spawns[0], arena.side_spawns[1]}};
  const auto& a = arena.starts[0];
  const auto& b = arena.starts[1];
  const std::size_t count = std::max<std::size_t>({a.size(), b.size(), 1});
  for (std::size_t k = 0; k < count; ++k) {
    pairs.emplace_back(a.empty() ? arena.side_spawns[0] : a[k % a.size()],
                       b.empty() ? arena.side_spawns[1] : b[k % b.size()]);
  }
  return pairs;
}

// Keeps the components that hold a start point, plus dead-end components that both sides can
// reach. A pit that only one side can drop into, with no start in it and no link out, stays
// unusable.
void mark_usable(NavGraph& g, const world::Arena& arena) {
  const std::size_t n = g.nodes.size();
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> component = components(g.links, count);
  std::vector<bool> sink(count, true);
  for (std::uint32_t v = 0; v < n; ++v) {
    for (const Link& l : g.links[v]) {
      if (component[l.target] != component[v]) sink[component[v]] = false;
    }
  }
  std::vector<bool> kept(count, false);
  std::array<std::vector<bool>, 2> reached{std::vector<bool>(n, false), std::vector<bool>(n, false)};
  std::vector<std::uint32_t> queue;
  for (const auto& pair : start_pairs(arena)) {
    const glm::vec3 points[2] = {pair.first, pair.second};
    for (int side = 0; side < 2; ++side) {
      // Has to accept any node, as the usable flags aren't filled yet.
      const auto start = g.nearest_node(points[side], false);
      if (!start) continue;
      kept[component[*start]] = true;
      auto& marks = reached[side];
      if (marks[*start]) continue;
      marks[*start] = true;
      queue.assign(1, *start);
      while (!queue.empty()) {
        const std::uint32_t v = queue.back();
        queue.pop_back();
        for (const Link& l : g.links[v]) {
          if (!marks[l.target]) {
            marks[l.target] = true;
            queue.push_back(l.target);
          }
        }
      }
    }
  }
  for (std::uint32_t v = 0; v < n; ++v) {
    if (sink[component[v]] && reached[0][v] && reached[1][v]) kept[component[v]] = true;
  }
  // Widen backward: every node with a link path to a usable node is usable.
  std::vector<std::vector<std::uint32_t>> incoming(n);
  for (std::uint32_t v = 0; v < n; ++v) {
    for (const Link& l : g.links[v]) incoming[l.target].push_back(v);
  }
  g.usable.assign(n, false);
  queue.clear();
  for (std::uint32_t v = 0; v < n; ++v) {
    if (kept[component[v]]) {
      g.usable[v] = true;
      queue.push_back(v);
    }
  }
  while (!queue.empty()) {
    const std::uint32_t v = queue.back();
    queue.pop_back();
    for (const std::uint32_t u : incoming[v]) {
      if (!g.usable[u]) {
        g.usable[u] = true;
        queue.push_back(u);
      }
    }
  }
}

// Number of 0.5 m cells across the full width, which is twice the half extent: 10 gives 40. The
// negated test also turns NaN into 1, and the cap keeps the cast within range.
std::uint32_t grid_count(float half_extent) {
  const double count = std::floor(4.0 * static_cast<double>(half_extent));
  if (!(count >= 1.0)) return 1;
  return count > 1.0e6 ? 1000000u : static_cast<std::uint32_t>(count);
}

}  // namespace

// Height runs linearly along x: from 0 at x0 = 2 to 2 at x1 = 6, x = 3 gives 0.5. The lower bound
// on the width avoids a division by zero. x isn't clamped to the ramp, so the callers here test
// holds first.
float ramp_surface(const world::Ramp& r, float x) {
  return r.y0 + (x - r.x0) / std::fmax(r.x1 - r.x0, 0.0001f) * (r.y1 - r.y0);
}

std::vector<Link> NavGraph::links_of(const world::Arena& arena, std::uint32_t n) const {
  std::vector<Link> out;
  const glm::vec3 a = nodes[n];
  const auto [column, row] = cell_of(a);
  // Only the eight surrounding cells are searched, so two floors of the same cell are never linked
  // directly.
  for (const Step& s : NEIGHBOURS) {
    const std::int32_t c = column + s.column;
    const std::int32_t r = row + s.row;
    if (!inside(c, r)) continue;
    for (const std::uint32_t m : cells[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)]) {
      const glm::vec3 b = nodes[m];
      const float dy = b.y - a.y;
      // The cost is the flat length plus a penalty for the height change: a straight 0.5 m link
      // that drops 2 m costs 0.5 + 1 = 1.5. Climbs and drops have different limits, so a link down
      // may have no link back up.
      float penalty = 0.0f;
      if (std::fabs(dy) <= STEP_OVER) {
        penalty = 0.0f;
      } else if (dy > STEP_OVER && dy <= MAX_CLIMB) {
        penalty = CLIMB_PENALTY;
      } else if (dy >= -MAX_DROP && dy < -STEP_OVER) {
        penalty = DROP_PENALTY;
      } else {
        continue;
      }
      // The rays run above the higher floor, so the edge being climbed or dropped from doesn't
      // block its own link.
      const float top = std::fmax(a.y, b.y);
      const float d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
      if (d >= MIN_RAY) {
        if (horizontal_ray_blocked(arena, a, b, top + KNEE_RAY)) continue;
        if (horizontal_ray_blocked(arena, a, b, top + CHEST_RAY)) continue;
      }
      if (crosses_slab(arena, a, b)) continue;
      out.push_back(Link{m, d + penalty});
    }
  }
  return out;
}

NavGraph NavGraph::build(const world::Arena& source, bool leave_out_pass_through) {
  world::Arena arena = source;
  if (leave_out_pass_through) {
    std::erase_if(arena.boxes, [](const world::ColliderBox& b) { return b.pass_through; });
    // The boxes have changed, so the box grid is reset before links_of casts rays through this
    // arena.
    arena.reset_box_grid();
  }
  NavGraph g;
  g.columns = grid_count(arena.hx);
  g.rows = grid_count(arena.hz);
  g.origin_x = 0.25f - arena.hx;
  g.origin_z = 0.25f - arena.hz;
  g.cells.assign(static_cast<std::size_t>(g.rows) * g.columns, {});
  for (std::uint32_t row = 0; row < g.rows; ++row) {
    for (std::uint32_t column = 0; column < g.columns; ++column) {
      const float x = static_cast<float>(column) * GRID_PITCH + g.origin_x;
      const float z = static_cast<float>(row) * GRID_PITCH + g.origin_z;
      if (std::fabs(z) > arena.hz - EDGE_MARGIN || std::fabs(x) > arena.hx - EDGE_MARGIN) continue;
      for (const float h : floor_candidates(arena, x, z)) {
        if (!body_clear(arena, x, z, h)) continue;
        g.cells[static_cast<std::size_t>(row) * g.columns + column].push_back(static_cast<std::uint32_t>(g.nodes.size()));
        g.nodes.emplace_back(x, h, z);
      }
    }
  }
  g.links.resize(g.nodes.size());
  for (std::uint32_t n = 0; n < g.nodes.size(); ++n) g.links[n] = g.links_of(arena, n);

  // Finds links that step from outside a wedge ramp onto it where its surface is more than 0.32
  // and at most 0.4 above the source. They stay ordinary links; find_path leaves them out on
  // request.
  for (std::uint32_t n = 0; n < g.nodes.size(); ++n) {
    const glm::vec3 a = g.nodes[n];
    if (stands_on_ramp(arena, a)) continue;
    for (const Link& l : g.links[n]) {
      const glm::vec3 b = g.nodes[l.target];
      for (const auto& r : arena.ramps) {
        if (r.kind != world::RAMP_WEDGE || !r.holds(b.x, b.z) || r.holds(a.x, a.z)) continue;
        const float rise = ramp_surface(r, b.x) - a.y;
        if (!(rise > SIDE_STEP_LOW && rise <= STEP_OVER)) continue;
        if (std::fabs(b.y - a.y) <= STEP_OVER) g.ramp_side_steps.push_back((std::uint64_t{n} << 32) | l.target);
        break;
      }
    }
  }
  // is_side_step does a binary search, and neighbour order alone doesn't leave the targets
  // ascending.
  std::sort(g.ramp_side_steps.begin(), g.ramp_side_steps.end());
  mark_usable(g, arena);
  return g;
}

std::pair<std::int32_t, std::int32_t> NavGraph::cell_of(glm::vec3 p) const {
  // Converting a float beyond the integer's range is undefined, so far-off points are pinned to
  // the limits first.
  auto saturate = [](float v) -> std::int32_t {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
  };
  // Times 2 divides by the pitch: with origin -9.75, x = 0.1 gives 19.7 and so column 20, whose
  // centre is 0.25.
  return {saturate(std::round((p.x - origin_x) * 2.0f)), saturate(std::round((p.z - origin_z) * 2.0f))};
}

bool NavGraph::inside(std::int32_t column, std::int32_t row) const {
  return column >= 0 && row >= 0 && static_cast<std::uint32_t>(column) < columns && static_cast<std::uint32_t>(row) < rows;
}

bool NavGraph::is_side_step(std::uint32_t from, std::uint32_t to) const {
  return std::binary_search(ramp_side_steps.begin(), ramp_side_steps.end(), (std::uint64_t{from} << 32) | to);
}

}  // namespace bot_nav
