#pragma once

// The lock-free hand-offs between the frame, the audio thread and the output callback: a bounded
// many-producer queue (the command channel) and a single-producer single-consumer ring (everything that
// crosses into or out of the callback). Neither allocates after construction, locks or waits.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace sound {

// Bounded queue for any number of producers and consumers (sequence numbers per cell). N is a power of two.
template <class T, std::size_t N>
class BoundedQueue {
  static_assert(N >= 2 && (N & (N - 1)) == 0);
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  BoundedQueue() {
    for (std::size_t i = 0; i < N; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }

  // False when the queue is full; never waits.
  bool try_push(const T& value) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & (N - 1)];
      const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          cell.value = value;
          cell.sequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  std::optional<T> try_pop() {
    std::size_t pos = head_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[pos & (N - 1)];
      const std::size_t seq = cell.sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
      if (diff == 0) {
        if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          T value = cell.value;
          cell.sequence.store(pos + N, std::memory_order_release);
          return value;
        }
      } else if (diff < 0) {
        return std::nullopt;
      } else {
        pos = head_.load(std::memory_order_relaxed);
      }
    }
  }

 private:
  struct Cell {
    std::atomic<std::size_t> sequence{0};
    T value{};
  };
  alignas(64) std::array<Cell, N> cells_{};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::atomic<std::size_t> head_{0};
};

// One producer, one consumer. Holds up to N - 1 values.
template <class T, std::size_t N>
class SpscRing {
  static_assert(N >= 2 && (N & (N - 1)) == 0);
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  bool try_push(const T& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) & (N - 1);
    if (next == head_.load(std::memory_order_acquire)) return false;
    items_[tail] = value;
    tail_.store(next, std::memory_order_release);
    return true;
  }
  std::optional<T> try_pop() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    T value = items_[head];
    head_.store((head + 1) & (N - 1), std::memory_order_release);
    return value;
  }
  static constexpr std::size_t capacity() { return N - 1; }

 private:
  std::array<T, N> items_{};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::atomic<std::size_t> head_{0};
};

}  // namespace sound
