#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace authored {

// A value built on first use and then kept, read-only, until the process ends. The state word is
// the only synchronisation: completion is published with release order, so a reader that sees
// Complete sees the whole value; threads that arrive while the builder runs sleep on the word.
// Constant-initialised (declare statics `constinit`), so a static of this type has no start-up order
// of its own: a first use during another file's start-up still finds it not started.
template <class T>
class Lazy {
 public:
  using Builder = T (*)();

  constexpr explicit Lazy(Builder builder) : builder_(builder) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  const T& get() {
    if (state_.load(std::memory_order_acquire) == COMPLETE) return *value();
    return slow_get();
  }
  const T& operator*() { return get(); }
  const T* operator->() { return &get(); }

  bool is_complete() const { return state_.load(std::memory_order_acquire) == COMPLETE; }

 private:
  enum : std::uint32_t { NOT_STARTED = 0, RUNNING = 1, RUNNING_WAITED = 2, COMPLETE = 3 };

  T* value() { return std::launder(reinterpret_cast<T*>(storage_)); }

  const T& slow_get() {
    for (;;) {
      std::uint32_t state = NOT_STARTED;
      if (state_.compare_exchange_strong(state, RUNNING, std::memory_order_acquire)) {
        try {
          ::new (static_cast<void*>(storage_)) T(builder_());
        } catch (...) {
          // Nothing is stored: the next user builds again.
          if (state_.exchange(NOT_STARTED, std::memory_order_release) == RUNNING_WAITED) state_.notify_all();
          throw;
        }
        if (state_.exchange(COMPLETE, std::memory_order_release) == RUNNING_WAITED) state_.notify_all();
        return *value();
      }
      if (state == COMPLETE) return *value();
      if (state == RUNNING &&
          !state_.compare_exchange_strong(state, RUNNING_WAITED, std::memory_order_acquire)) {
        continue;  // the state moved on meanwhile: look again
      }
      state_.wait(RUNNING_WAITED, std::memory_order_acquire);
    }
  }

  Builder builder_;
  std::atomic<std::uint32_t> state_{NOT_STARTED};
  alignas(T) unsigned char storage_[sizeof(T)]{};
};

}  // namespace authored
