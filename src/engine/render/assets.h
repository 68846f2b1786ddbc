#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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

// A reference into a Store that keeps nothing alive (a weak handle: for lookups and for the frame's
// records). The generation tells a handle to a removed asset from one to the asset that later took
// its slot, so a handle to a freed asset finds nothing.
template <typename T>
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  bool operator==(const Handle&) const = default;
  auto operator<=>(const Handle&) const = default;
};

template <typename T>
struct Store;

// A counted reference that keeps its asset alive: copies share one count, and once the last one is
// gone the store frees the asset at its next collect() (the engine collects once a frame, in Last;
// the renderer then drops the GPU copy when it draws the next frame). Converts to the weak Handle
// that frame records carry.
template <typename T>
class StrongHandle {
 public:
  StrongHandle() = default;
  Handle<T> id() const { return lease_ ? lease_->handle : Handle<T>{}; }
  operator Handle<T>() const { return id(); }
  explicit operator bool() const { return lease_ != nullptr; }
  long use_count() const { return lease_.use_count(); }
  bool operator==(const StrongHandle& other) const { return id() == other.id(); }

 private:
  friend struct Store<T>;
  struct Lease {
    Handle<T> handle;
  };
  explicit StrongHandle(std::shared_ptr<const Lease> lease) : lease_(std::move(lease)) {}
  std::shared_ptr<const Lease> lease_;
};

// Assets of one kind, addressed by handles. Every write through `edit` raises the asset's version,
// which is how the renderer knows to upload it again and how systems see a changed store.
template <typename T>
struct Store {
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 1;
    std::uint64_t version = 0;
    // Set once a strong handle was handed out: the asset lives while one of them does.
    bool counted = false;
    std::weak_ptr<const typename StrongHandle<T>::Lease> lease;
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

  // Adds an asset that lives while strong handles to it do.
  StrongHandle<T> add_strong(T value) { return strong(add(std::move(value))); }

  // A strong handle to a present asset (none for a dead handle); from now on the asset is counted.
  StrongHandle<T> strong(Handle<T> handle) {
    if (!get(handle)) return {};
    Slot& slot = slots[handle.index];
    if (auto lease = slot.lease.lock()) return StrongHandle<T>(std::move(lease));
    auto lease = std::make_shared<const typename StrongHandle<T>::Lease>(typename StrongHandle<T>::Lease{handle});
    slot.lease = lease;
    slot.counted = true;
    return StrongHandle<T>(std::move(lease));
  }

  // Frees the counted assets whose last strong handle is gone; returns how many. Assets never counted
  // (added with add and never made strong) stay until removed.
  std::size_t collect() {
    return collect([](Handle<T>) { return false; });
  }
  // As collect(), keeping the assets for which held(handle) answers true (another asset holds them).
  template <class Held>
  std::size_t collect(Held&& held) {
    std::size_t freed = 0;
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      Slot& slot = slots[i];
      const Handle<T> handle{i, slot.generation};
      if (slot.counted && slot.value && slot.lease.expired() && !held(handle)) freed += remove(handle);
    }
    return freed;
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

  // A write the renderer must not see as a change (its copy stays as it is): the version is not raised.
  T* edit_unversioned(Handle<T> handle) {
    if (handle.index >= slots.size()) return nullptr;
    Slot& slot = slots[handle.index];
    return slot.generation == handle.generation && slot.value ? &*slot.value : nullptr;
  }

  bool remove(Handle<T> handle) {
    if (!get(handle)) return false;
    Slot& slot = slots[handle.index];
    slot.value.reset();
    slot.counted = false;
    slot.lease.reset();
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
