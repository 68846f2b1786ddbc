#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"

namespace ecs {

// What the type-erased storage needs to know of a component type.
struct TypeInfo {
  std::uint32_t index = 0;
  std::size_t size = 0;
  std::size_t align = 0;
  void (*move_construct)(void* dst, void* src) = nullptr;
  void (*destroy)(void* ptr) = nullptr;
  std::string_view name;
  // Type indices of the lifecycle events OnAdd<T> and OnRemove<T>, for erased despawns.
  std::uint32_t on_add_event = 0;
  std::uint32_t on_remove_event = 0;
};

template <class T>
struct OnAdd {};
template <class T>
struct OnRemove {};

template <class T>
const TypeInfo& type_info() {
  static const TypeInfo info{
      type_index<T>(),
      sizeof(T),
      alignof(T),
      [](void* dst, void* src) { new (dst) T(std::move(*static_cast<T*>(src))); },
      [](void* ptr) { static_cast<T*>(ptr)->~T(); },
      type_name<T>(),
      type_index<OnAdd<T>>(),
      type_index<OnRemove<T>>(),
  };
  return info;
}

// A growable array of values of one erased type, moved element-wise when it grows.
class Column {
 public:
  explicit Column(const TypeInfo& info) : info_(&info) {}
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  ~Column();

  std::size_t size() const { return size_; }
  void* at(std::size_t i) { return data_ + i * info_->size; }
  template <class T>
  T* data() {
    return std::launder(reinterpret_cast<T*>(data_));
  }
  // Moves *src into a new last element (src stays valid but moved-from).
  void push_move(void* src);
  // Destroys element i and moves the last element into its place.
  void swap_remove(std::size_t i);

 private:
  void grow();

  const TypeInfo* info_;
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A sparse set of one component type: entities and values in dense, parallel arrays (iteration is a
// linear walk), with a sparse table from entity index to row for lookups.
struct ComponentPool {
  static constexpr std::uint32_t no_row = UINT32_MAX;

  explicit ComponentPool(const TypeInfo& type) : info(&type), column(type) {}

  const TypeInfo* info;
  std::vector<std::uint32_t> sparse;
  std::vector<Entity> dense;
  Column column;
  std::vector<Tick> added;
  std::vector<Tick> changed;
  // Bumped by every push and erase: rows mean something else afterwards.
  std::uint64_t version = 0;

  // Which blocks of rows hold the same entities as another pool, as of both pools' versions. Queries
  // walk such blocks without per-entity lookups; the answer is kept until either pool changes.
  static constexpr std::size_t block_rows = 256;
  struct Alignment {
    const ComponentPool* other = nullptr;
    std::uint64_t version = UINT64_MAX;
    std::uint64_t other_version = UINT64_MAX;
    std::vector<bool> blocks;
  };
  std::deque<Alignment> alignments;  // a deque: walks hold references while nested queries add pairs
  const std::vector<bool>& aligned_blocks(const ComponentPool& other);

  std::size_t size() const { return dense.size(); }
  std::uint32_t row_of(Entity e) const {
    if (e.index >= sparse.size()) return no_row;
    const std::uint32_t row = sparse[e.index];
    return row != no_row && dense[row] == e ? row : no_row;
  }
  // Lookup with a guess: iterating a pool filled in the same order as the driving pool hits the hint.
  std::uint32_t row_of(Entity e, std::uint32_t hint) const {
    if (hint < dense.size() && dense[hint] == e) return hint;
    return row_of(e);
  }
  bool contains(Entity e) const { return row_of(e) != no_row; }
  template <class T>
  T& get(std::uint32_t row) {
    return column.data<T>()[row];
  }

  // Appends a new row for e (which must be absent), moving the value in.
  std::uint32_t push(Entity e, void* value, Tick tick);
  void erase(Entity e);
  void clamp_ticks(Tick now);
};

}  // namespace ecs
