#pragma once

// The open list of the cell and node searches: a binary min-heap of (cost, cell) pairs.

#include <cstdint>
#include <optional>
#include <vector>

namespace world {

// A search entry: (cost, cell), ordered by the IEEE total order of the cost, ties to the smaller cell.
struct HeapEntry {
  float cost = 0.0f;
  std::uint32_t node = 0;
};

void heap_push(std::vector<HeapEntry>& heap, HeapEntry entry);

// Removes and returns the least entry (none when empty): the last entry moves to the root, sinks to a
// leaf along the smaller children and rises back while it is smaller than its parent.
std::optional<HeapEntry> heap_pop_min(std::vector<HeapEntry>& heap);

}  // namespace world
