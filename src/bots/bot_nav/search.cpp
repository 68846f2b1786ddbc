/*
 * Snaps points to graph nodes and searches the links from there, either for a path to a goal or
 * for a place with a clear line to a target. Both searches use per-thread arrays that a lease
 * sizes on entry and restores on every exit, so a second lease must not be taken on a thread while
 * one is alive. A start on a usable node confines the search to usable nodes; from any other start
 * all links are open.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "bots/bot_nav/graph.h"
#include "game/simulation/simulation.h"
#include "game/simulation/simulation.h"

namespace bot_nav {

namespace {

constexpr std::int32_t SNAP_REACH = 8;  // cells each way: a 17 x 17 window
constexpr float SNAP_MAX_ABOVE = simulation::CLIMB_HEIGHT;
constexpr float SNAP_HEIGHT_WEIGHT = 2.0f;
constexpr float EYE_AT_TARGET = 0.001f;
constexpr float INF = std::numeric_limits<float>::infinity();

float horizontal(glm::vec3 a, glm::vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }
float distance3(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Working arrays of one search, kept per thread so that a search neither allocates nor clears arrays
// of the whole graph: only the entries it touched are put back (cost infinite, no previous node).
struct SearchScratch {
  std::vector<float> cost;
  std::vector<std::uint32_t> previous;
  std::vector<std::uint32_t> touched;
  std::vector<HeapEntry> heap;

  // Every cost write must go through here: an entry leaving INF is noted once, and the lease
  // resets only noted entries. A missed one would spoil the thread's next search.
  void set_cost(std::uint32_t node, float c) {
    if (cost[node] == INF) touched.push_back(node);
    cost[node] = c;
  }
};

// The thread's scratch, sized for the graph and clean; put back by the returned guard.
class ScratchLease {
 public:
  // The arrays only grow; a smaller graph uses the front part of them.
  explicit ScratchLease(std::size_t nodes) : scratch_(thread_scratch()) {
    if (scratch_.cost.size() < nodes) {
      scratch_.cost.resize(nodes, INF);
      scratch_.previous.resize(nodes, 0);
    }
  }
  ~ScratchLease() {
    for (const std::uint32_t n : scratch_.touched) {
      scratch_.cost[n] = INF;
      scratch_.previous[n] = 0;
    }
    scratch_.touched.clear();
    scratch_.heap.clear();
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  SearchScratch& operator*() { return scratch_; }

 private:
  static SearchScratch& thread_scratch() {
    thread_local SearchScratch scratch;
    return scratch;
  }
  SearchScratch& scratch_;
};

}  // namespace

// Scores nodes by flat distance plus twice the height difference: one on the same level 1 m away
// scores 1.0 and beats one 0.6 straight below the point, at 1.2. Nodes more than a climb above the
// point are skipped, while lower ones have no limit. Ties keep the lowest id.
std::optional<std::uint32_t> NavGraph::nearest_node(glm::vec3 point, bool usable_only) const {
  const auto [column, row] = cell_of(point);
  std::optional<std::uint32_t> best;
  float best_score = INF;
  // 64-bit, since a saturated cell plus or minus 8 would overflow 32 bits.
  for (std::int64_t r = std::int64_t{row} - SNAP_REACH; r <= std::int64_t{row} + SNAP_REACH; ++r) {
    for (std::int64_t c = std::int64_t{column} - SNAP_REACH; c <= std::int64_t{column} + SNAP_REACH; ++c) {
      if (r < 0 || c < 0 || r >= rows || c >= columns) continue;
      for (const std::uint32_t id : cells[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)]) {
        const glm::vec3 n = nodes[id];
        if (n.y - point.y > SNAP_MAX_ABOVE) continue;
        if (usable_only && !usable[id]) continue;
        const float score = SNAP_HEIGHT_WEIGHT * std::fabs(n.y - point.y) + horizontal(n, point);
        if (!best || score < best_score) {
          best = id;
          best_score = score;
        }
      }
    }
  }
  return best;
}

std::vector<glm::vec3> NavGraph::trace_path(const std::vector<std::uint32_t>& previous, std::uint32_t start,
                                            std::uint32_t end) const {
  std::vector<glm::vec3> points{nodes[end]};
  // Ends only if the predecessors lead back to start, which holds for nodes the search has given a
  // cost. When start equals end, the result is that single point.
  for (std::uint32_t at = end; at != start;) {
    at = previous[at];
    points.push_back(nodes[at]);
  }
  std::reverse(points.begin(), points.end());
  return points;
}

// Expands nodes by cost so far plus straight distance to the goal. If the goal can't be reached,
// the path leads to the expanded node nearest to it, so a result alone doesn't prove arrival.
std::optional<std::vector<glm::vec3>> NavGraph::find_path(glm::vec3 start, glm::vec3 goal, bool avoid_side_steps) const {
  const auto s = nearest_node(start, false);
  if (!s) return std::nullopt;
  const bool u = usable[*s];
  const auto g = nearest_node(goal, u);
  if (!g) return std::nullopt;
  const glm::vec3 goal_point = nodes[*g];
  ScratchLease lease(nodes.size());
  SearchScratch& scratch = *lease;
  const std::vector<float>& cost = scratch.cost;
  std::vector<std::uint32_t>& previous = scratch.previous;
  std::vector<HeapEntry>& heap = scratch.heap;
  scratch.set_cost(*s, 0.0f);
  heap_push(heap, {distance3(nodes[*s], goal_point), *s});
  std::uint32_t closest = *s;
  float closest_distance = distance3(nodes[*s], goal_point);
  std::uint32_t end = closest;
  bool reached = false;
  while (const auto e = heap_pop_min(heap)) {
    const std::uint32_t v = e->node;
    if (v == *g) {
      end = v;
      reached = true;
      break;
    }
    const float to_goal = distance3(nodes[v], goal_point);
    if (to_goal < closest_distance) {
      closest = v;
      closest_distance = to_goal;
    }
    for (const Link& l : links[v]) {
      if (u && !usable[l.target]) continue;
      if (avoid_side_steps && is_side_step(v, l.target)) continue;
      const float c = cost[v] + l.cost;
      if (c < cost[l.target]) {
        scratch.set_cost(l.target, c);
        previous[l.target] = v;
        heap_push(heap, {c + distance3(nodes[l.target], goal_point), l.target});
      }
    }
  }
  if (!reached) end = closest;
  return trace_path(previous, *s, end);
}

// Expands nodes in order of walking cost, so the first one that passes is the cheapest; the start
// node itself can be the answer. The result is the floor point, not the eye.
std::optional<glm::vec3> NavGraph::find_vantage(const world::Arena& arena, glm::vec3 from, glm::vec3 target,
                                                float max_cost, float min_range) const {
  const auto s = nearest_node(from, false);
  if (!s) return std::nullopt;
  const bool u = usable[*s];
  ScratchLease lease(nodes.size());
  SearchScratch& scratch = *lease;
  const std::vector<float>& cost = scratch.cost;
  std::vector<HeapEntry>& heap = scratch.heap;
  scratch.set_cost(*s, 0.0f);
  heap_push(heap, {0.0f, *s});
  // Every node within the budget may test its sight line: the box grid is checked once for all of them,
  // and a line needs only to know whether anything blocks it.
  const world::RayProbe rays = arena.ray_probe();
  while (const auto e = heap_pop_min(heap)) {
    const std::uint32_t v = e->node;
    // An entry pushed before a cheaper way was found is skipped, which spares a second sight test.
    if (e->cost > cost[v]) continue;
    const glm::vec3 node = nodes[v];
    if (horizontal(node, target) >= min_range) {
      const glm::vec3 eye = node + glm::vec3(0.0f, simulation::EYE_HEIGHT_STANDING, 0.0f);
      const float d = distance3(eye, target);
      // The distance check comes first, so the direction is never divided by almost zero.
      if (d < EYE_AT_TARGET || !rays.blocked(eye, (target - eye) / d, d)) return node;
    }
    for (const Link& l : links[v]) {
      if (u && !usable[l.target]) continue;
      const float c = cost[v] + l.cost;
      if (c <= max_cost && c < cost[l.target]) {
        scratch.set_cost(l.target, c);
        heap_push(heap, {c, l.target});
      }
    }
  }
  return std::nullopt;
}

}  // namespace bot_nav
