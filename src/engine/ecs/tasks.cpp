/*
 * Runs background jobs in the order they were queued on a few worker threads, started by the first
 * call that needs the pool. Submitting threads and workers share the queue and the stop flag under
 * one mutex.
 */
#include "engine/ecs/tasks.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace ecs {

namespace {

// A fixed set of worker threads over one job queue. Lives for the process; the workers are joined when
// the process's statics are destroyed.
class ComputePool {
 public:
  ComputePool() {
    // 16 hardware threads give min(8, 4) = 4 workers; an unknown count is reported as 0 and gives
    // 1.
    const std::size_t n = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
  }
  ~ComputePool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  void submit(std::shared_ptr<detail::TaskControl> control, std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(Job{std::move(control), std::move(job)});
    }
    wake_.notify_one();
  }
  std::size_t threads() const { return workers_.size(); }

 private:
  struct Job {
    std::shared_ptr<detail::TaskControl> control;
    std::function<void()> run;
  };
  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // Checked after the wait, so stopping still drains the queue: a worker leaves only once no
        // job is left.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Cancellation is tested once, outside the lock; a job already running is not interrupted.
      if (!job.control->cancelled.load(std::memory_order_relaxed)) job.run();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

ComputePool& pool() {
  static ComputePool instance;
  return instance;
}

}  // namespace

void detail::submit_compute(std::shared_ptr<TaskControl> control, std::function<void()> job) {
  pool().submit(std::move(control), std::move(job));
}

std::size_t compute_threads() { return pool().threads(); }

}  // namespace ecs
