#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/world/arena.h"
#include "game/world/heap.h"

// A graph of standing points laid over an arena on a 0.5 m grid, with directed walking links. Built once
// per map and shared read-only by every bot of the tick.
namespace bot_nav {

inline constexpr float GRID_PITCH = 0.5f;

struct Link {
  std::uint32_t target = 0;
  float cost = 0.0f;
  bool operator==(const Link&) const = default;
};

struct NavGraph {
  std::vector<glm::vec3> nodes;                  // y is the floor the bot stands on; a node's id is its index
  std::vector<std::vector<std::uint32_t>> cells;  // rows x columns buckets, row-major, ids ascending
  std::vector<std::vector<Link>> links;          // per node
  std::vector<bool> usable;                      // per node: reaches a kept component
  std::vector<std::uint64_t> ramp_side_steps;    // (source << 32) | target, ascending
  float origin_x = 0.0f;                         // centre of cell (row 0, column 0)
  float origin_z = 0.0f;
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;

  static NavGraph build(const world::Arena& arena, bool leave_out_pass_through);

  // The walking links leaving node n, in neighbour-cell order (`arena` is the build's working copy).
  std::vector<Link> links_of(const world::Arena& arena, std::uint32_t n) const;

  std::optional<std::uint32_t> nearest_node(glm::vec3 point, bool usable_only) const;
  std::optional<std::vector<glm::vec3>> find_path(glm::vec3 start, glm::vec3 goal, bool avoid_side_steps) const;
  std::optional<glm::vec3> find_vantage(const world::Arena& arena, glm::vec3 from, glm::vec3 target, float max_cost,
                                        float min_range) const;
  // The node points from `start` to `end` by the predecessors of a search.
  std::vector<glm::vec3> trace_path(const std::vector<std::uint32_t>& previous, std::uint32_t start,
                                    std::uint32_t end) const;

  bool is_side_step(std::uint32_t from, std::uint32_t to) const;
  // (column, row) of a point, saturated to 32 bits (NaN reads as 0).
  std::pair<std::int32_t, std::int32_t> cell_of(glm::vec3 point) const;
  bool inside(std::int32_t column, std::int32_t row) const;
};

// The surface height of a ramp at x.
float ramp_surface(const world::Ramp& ramp, float x);

// The searches' open list is the world's (cost, node) heap.
using world::HeapEntry;
using world::heap_pop_min;
using world::heap_push;

}  // namespace bot_nav
