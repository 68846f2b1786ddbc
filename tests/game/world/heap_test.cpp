#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world/heap.h"

namespace world {
namespace {

TEST(SearchHeap, TotalOrderTiesToTheSmallerNode) {
  std::vector<HeapEntry> heap;
  heap_push(heap, {1.0f, 5});
  heap_push(heap, {1.0f, 2});
  heap_push(heap, {-0.0f, 9});
  heap_push(heap, {0.0f, 1});
  std::vector<std::uint32_t> order;
  while (auto e = heap_pop_min(heap)) order.push_back(e->node);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{9, 1, 2, 5}));
  EXPECT_FALSE(heap_pop_min(heap));
}

// Every pop leaves a heap: no parent above either child, so a long run comes out sorted (infinities
// last, equal costs by cell).
TEST(SearchHeap, PopsKeepTheHeapShape) {
  std::vector<HeapEntry> heap;
  for (std::uint32_t i = 0; i < 200; ++i) {
    const float cost = i % 17 == 0 ? std::numeric_limits<float>::infinity() : static_cast<float>((i * 37) % 23);
    heap_push(heap, {cost, 199 - i});
  }
  const auto parent_ok = [&] {
    for (std::size_t k = 1; k < heap.size(); ++k) {
      const HeapEntry& p = heap[(k - 1) / 2];
      const HeapEntry& c = heap[k];
      if (p.cost > c.cost || (p.cost == c.cost && p.node > c.node)) return false;
    }
    return true;
  };
  HeapEntry last{-1.0f, 0};
  while (const auto e = heap_pop_min(heap)) {
    ASSERT_TRUE(parent_ok());
    EXPECT_TRUE(last.cost < e->cost || (last.cost == e->cost && last.node < e->node));
    last = *e;
  }
}

}  // namespace
}  // namespace world
