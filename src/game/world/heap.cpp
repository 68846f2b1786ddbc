/*
 * Keeps a vector in heap order between calls, so its elements must be changed only through these
 * two functions.
 */
#include "game/world/heap.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace world {

namespace {

// The IEEE total order of floats as an integer order.
std::int32_t total_order_key(float f) {
  // Negative floats have bits that grow as the value falls, so flipping the lower 31 reverses
  // them; -0.0 becomes -1, just below +0.0 at 0.
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? bits ^ std::numeric_limits<std::int32_t>::max() : bits;
}

// The standard heap puts the greatest first, so this reversed comparison brings the least forward.
bool greater(const HeapEntry& a, const HeapEntry& b) {
  const std::int32_t ka = total_order_key(a.cost);
  const std::int32_t kb = total_order_key(b.cost);
  if (ka != kb) return ka > kb;
  return a.node > b.node;
}

}  // namespace

void heap_push(std::vector<HeapEntry>& heap, HeapEntry entry) {
  heap.push_back(entry);
  std::push_heap(heap.begin(), heap.end(), greater);
}

std::optional<HeapEntry> heap_pop_min(std::vector<HeapEntry>& heap) {
  if (heap.empty()) return std::nullopt;
  std::pop_heap(heap.begin(), heap.end(), greater);
  const HeapEntry e = heap.back();
  heap.pop_back();
  return e;
}

}  // namespace world
