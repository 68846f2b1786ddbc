/*
 * Stores the components of one type as a sparse set whose values are reached only through the
 * function pointers in TypeInfo. The value column and the entity, added-tick and changed-tick
 * arrays share one row order, so a push or erase must touch all of them together with the sparse
 * table. Each such change also bumps the pool's version, which tells the cached block comparisons
 * between pools that they are stale. Broken invariants end in fail(), which does not return.
 */
#include "engine/ecs/storage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ecs {

// Relaxed order is enough: callers need distinct numbers, not ordering with other memory.
std::uint32_t next_type_index() {
  static std::atomic<std::uint32_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
void default_failure(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // _Exit skips static destructors and atexit handlers.
  std::_Exit(101);
}
FailureHandler failure_handler = default_failure;
}  // namespace

void set_failure_handler(FailureHandler handler) { failure_handler = handler ? handler : default_failure; }

void fail(std::string_view message) {
  failure_handler(message);
  std::abort();  // a handler must not return
}

Column::~Column() {
  for (std::size_t i = 0; i < size_; ++i) info_->destroy(at(i));
  ::operator delete(data_, std::align_val_t{info_->align});
}

void Column::grow() {
  // Capacity goes 0, 16, 32, 64 and so on.
  const std::size_t capacity = std::max<std::size_t>(16, capacity_ * 2);
  auto* data = static_cast<std::byte*>(::operator new(capacity * info_->size, std::align_val_t{info_->align}));
  // Each old element is destroyed right after its move, so the old block holds no live objects
  // when it is freed.
  for (std::size_t i = 0; i < size_; ++i) {
    info_->move_construct(data + i * info_->size, at(i));
    info_->destroy(at(i));
  }
  ::operator delete(data_, std::align_val_t{info_->align});
  data_ = data;
  capacity_ = capacity;
}

// src must not point into this column: grow() frees the old block before the move.
void Column::push_move(void* src) {
  if (size_ == capacity_) grow();
  info_->move_construct(at(size_), src);
  ++size_;
}

// Requires i < size_; on an empty column size_ - 1 would wrap.
void Column::swap_remove(std::size_t i) {
  const std::size_t last = size_ - 1;
  info_->destroy(at(i));
  if (i != last) {
    info_->move_construct(at(i), at(last));
    info_->destroy(at(last));
  }
  --size_;
}

std::uint32_t ComponentPool::push(Entity e, void* value, Tick tick) {
  // Index 100 with a table of 64 grows it to max(101, 128) = 128, and new slots start as no_row.
  if (e.index >= sparse.size()) sparse.resize(std::max<std::size_t>(e.index + 1, sparse.size() * 2), no_row);
  const auto row = static_cast<std::uint32_t>(dense.size());
  column.push_move(value);
  dense.push_back(e);
  added.push_back(tick);
  changed.push_back(tick);
  sparse[e.index] = row;
  ++version;
  return row;
}

void ComponentPool::erase(Entity e) {
  const std::uint32_t row = row_of(e);
  if (row == no_row) return;
  const std::uint32_t last = static_cast<std::uint32_t>(dense.size() - 1);
  column.swap_remove(row);
  // Erasing A from rows [A, B, C] puts C in row 0, so C's sparse entry must become 0.
  if (row != last) {
    dense[row] = dense[last];
    added[row] = added[last];
    changed[row] = changed[last];
    sparse[dense[row].index] = row;
  }
  dense.pop_back();
  added.pop_back();
  changed.pop_back();
  sparse[e.index] = no_row;
  ++version;
}

const std::vector<bool>& ComponentPool::aligned_blocks(const ComponentPool& other) {
  Alignment* a = nullptr;
  for (Alignment& x : alignments)
    if (x.other == &other) a = &x;
  if (!a) a = &alignments.emplace_back(Alignment{&other, UINT64_MAX, UINT64_MAX, {}});
  if (a->version == version && a->other_version == other.version) return a->blocks;
  a->version = version;
  a->other_version = other.version;
  const std::size_t n = dense.size();
  // Rounds up: 600 rows make three blocks, the last covering rows 512 to 599.
  a->blocks.assign((n + block_rows - 1) / block_rows, false);
  for (std::size_t b = 0; b < a->blocks.size(); ++b) {
    const std::size_t start = b * block_rows;
    const std::size_t end = std::min(n, start + block_rows);
    a->blocks[b] = other.dense.size() >= end &&
                   std::memcmp(&other.dense[start], &dense[start], (end - start) * sizeof(Entity)) == 0;
  }
  return a->blocks;
}

void ComponentPool::clamp_ticks(Tick now) {
  // The unsigned difference stays right when the tick counter has wrapped past t.
  for (auto* ticks : {&added, &changed})
    for (Tick& t : *ticks)
      if (Tick(now - t) > max_tick_age) t = now - max_tick_age;
}

}  // namespace ecs
