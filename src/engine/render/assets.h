#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace render {

// Versions are unique across all stores, so a cache keyed by slot and version never mistakes an
// asset of one store for an asset of another (or of an earlier store in the same slot).
inline std::uint64_t next_asset_version() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// A reference into a Store. The generation tells a handle to a removed asset from one to the asset
// that later took its slot.
template <typename T>
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  bool operator==(const Handle&) const = default;
  auto operator<=>(const Handle&) const = default;
};

// Assets of one kind, addressed by handles. Every write through `edit` raises the asset's version,
// which is how the renderer knows to upload it again and how systems see a changed store.
template <typename T>
struct Store {
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 1;
    std::uint64_t version = 0;
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
  std::uint64_t version = 0;  // raised by every add, edit and remove

  Handle<T> add(T value) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.emplace_back();
    }
    Slot& slot = slots[index];
    slot.value = std::move(value);
    slot.version = version = next_asset_version();
    return {index, slot.generation};
  }

  const T* get(Handle<T> handle) const {
    if (handle.index >= slots.size()) return nullptr;
    const Slot& slot = slots[handle.index];
    return slot.generation == handle.generation && slot.value ? &*slot.value : nullptr;
  }

  T* edit(Handle<T> handle) {
    if (handle.index >= slots.size()) return nullptr;
    Slot& slot = slots[handle.index];
    if (slot.generation != handle.generation || !slot.value) return nullptr;
    slot.version = version = next_asset_version();
    return &*slot.value;
  }

  bool remove(Handle<T> handle) {
    if (!get(handle)) return false;
    Slot& slot = slots[handle.index];
    slot.value.reset();
    ++slot.generation;
    version = next_asset_version();
    free.push_back(handle.index);
    return true;
  }

  bool contains(Handle<T> handle) const { return get(handle) != nullptr; }

  std::uint64_t version_of(Handle<T> handle) const { return get(handle) ? slots[handle.index].version : 0; }

  std::size_t size() const { return slots.size() - free.size(); }
};

}  // namespace render
