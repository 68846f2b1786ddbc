/*
 * Checks a lazily built static in two situations: twelve threads asking for it at once, and a
 * builder that throws on its first call. Each builder counts its own runs in a global that is
 * never reset, so FLAKY must still be unbuilt when its test starts.
 */
#include "base/authored/once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> builds{0};

std::vector<int> slow_build() {
  builds.fetch_add(1);
  // Keeps the first build running long enough for the other threads to ask for the value in the
  // middle of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return {1, 2, 3};
}

constinit authored::Lazy<std::vector<int>> SLOW(slow_build);

TEST(LazyStatics, ConcurrentFirstUseBuildsOnce) {
  constexpr int threads = 12;
  // Each thread writes only its own slot, and the slots are read after the joins, so they need no
  // lock.
  std::vector<const std::vector<int>*> seen(threads, nullptr);
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = &SLOW.get();
    });
  }
  go.store(true);
  for (auto& t : pool) t.join();
  EXPECT_EQ(builds.load(), 1);
  for (const auto* value : seen) {
    EXPECT_EQ(value, &SLOW.get());
    EXPECT_EQ(*value, (std::vector<int>{1, 2, 3}));
  }
}

int failing_attempts = 0;
int fails_first() {
  // Call one raises the count to 1 and throws; call two raises it to 2 and returns 42.
  if (++failing_attempts == 1) throw 7;
  return 42;
}
constinit authored::Lazy<int> FLAKY(fails_first);

TEST(LazyStatics, ABuilderThatThrowsLeavesItNotStarted) {
  EXPECT_THROW(FLAKY.get(), int);
  EXPECT_FALSE(FLAKY.is_complete());
  EXPECT_EQ(FLAKY.get(), 42);
  EXPECT_TRUE(FLAKY.is_complete());
}

}  // namespace
