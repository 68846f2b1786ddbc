#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace ecs {

// Background work off the frame: a task owns its input, runs on the compute pool's threads and yields
// one result, which a system polls once a frame without waiting. Dropping a task cancels it: a task
// that has not started never runs, and the result of one that has is thrown away.
namespace detail {

struct TaskControl {
  std::atomic<bool> cancelled{false};
};

// Queues a job on the process-wide compute pool (started on first use).
void submit_compute(std::shared_ptr<TaskControl> control, std::function<void()> job);

}  // namespace detail

template <class T>
class Task {
 public:
  Task() = default;
  Task(Task&&) noexcept = default;
  Task& operator=(Task&& other) noexcept {
    cancel();
    state_ = std::move(other.state_);
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { cancel(); }

  bool valid() const { return state_ != nullptr; }
  // The result once it is ready (handed out once); none while the work still runs.
  std::optional<T> poll() {
    if (!state_) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    if (!state_->result) return std::nullopt;
    std::optional<T> out = std::move(state_->result);
    state_->result.reset();
    state_.reset();
    return out;
  }

 private:
  template <class F>
  friend auto spawn_compute(F&& fn) -> Task<std::invoke_result_t<std::decay_t<F>>>;

  struct State {
    std::shared_ptr<detail::TaskControl> control = std::make_shared<detail::TaskControl>();
    std::mutex mutex;
    std::optional<T> result;
  };
  void cancel() {
    if (state_) state_->control->cancelled.store(true, std::memory_order_relaxed);
    state_.reset();
  }
  std::shared_ptr<State> state_;
};

// Starts `fn()` on the compute pool; the task holds its result.
template <class F>
auto spawn_compute(F&& fn) -> Task<std::invoke_result_t<std::decay_t<F>>> {
  using T = std::invoke_result_t<std::decay_t<F>>;
  Task<T> task;
  task.state_ = std::make_shared<typename Task<T>::State>();
  std::weak_ptr<typename Task<T>::State> weak = task.state_;
  detail::submit_compute(task.state_->control, [weak, fn = std::forward<F>(fn)]() mutable {
    T value = fn();
    if (auto state = weak.lock()) {
      std::lock_guard lock(state->mutex);
      state->result = std::move(value);
    }
  });
  return task;
}

// Threads of the compute pool (at least one).
std::size_t compute_threads();

}  // namespace ecs
