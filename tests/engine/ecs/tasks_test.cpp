/*
 * Checks that polling a compute task does not wait, that its result is handed out once, and that a
 * task dropped before it starts never runs. Atomic flags hold workers busy while the tests look at
 * unfinished state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/ecs/tasks.h"

namespace {

using namespace std::chrono_literals;

// Polls up to 5000 times with 1 ms sleeps, so a stuck task fails the test after at least 5 seconds
// instead of hanging it. T must be default constructible for the failure path.
template <class T>
T wait_for(ecs::Task<T>& task) {
  for (int i = 0; i < 5000; ++i) {
    if (auto v = task.poll()) return *v;
    std::this_thread::sleep_for(1ms);
  }
  ADD_FAILURE() << "task never finished";
  return T{};
}

TEST(ComputeTasks, AResultIsHandedOutOnceAndPollingNeverWaits) {
  std::atomic<bool> release{false};
  ecs::Task<int> task = ecs::spawn_compute([&release, input = std::vector<int>{1, 2, 3}] {
    while (!release) std::this_thread::sleep_for(1ms);
    return input[0] + input[1] + input[2];
  });
  EXPECT_FALSE(task.poll());  // still running: no wait
  release = true;
  EXPECT_EQ(wait_for(task), 6);
  EXPECT_FALSE(task.poll());
  EXPECT_FALSE(task.valid());
}

TEST(ComputeTasks, ADroppedTaskThatHasNotStartedNeverRuns) {
  // Occupy every worker, queue one more task and drop it before a worker is free.
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  std::vector<ecs::Task<int>> blockers;
  for (std::size_t i = 0; i < ecs::compute_threads(); ++i)
    blockers.push_back(ecs::spawn_compute([&] {
      // Lets the test wait until each worker is held; a free one could start the task that is
      // about to be dropped.
      ++started;
      while (!release) std::this_thread::sleep_for(1ms);
      return 0;
    }));
  while (started < int(ecs::compute_threads())) std::this_thread::sleep_for(1ms);
  std::atomic<bool> ran{false};
  {
    ecs::Task<int> dropped = ecs::spawn_compute([&] {
      ran = true;
      return 1;
    });
  }
  ecs::Task<int> after = ecs::spawn_compute([] { return 2; });
  release = true;
  EXPECT_EQ(wait_for(after), 2);
  for (auto& b : blockers) wait_for(b);
  EXPECT_FALSE(ran);
}

}  // namespace
