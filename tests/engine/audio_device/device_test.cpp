// Real outputs on SDL's dummy driver, whose device thread pulls every block as a sound card would.
#include "engine/audio_device/audio_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto GENEROUS = 20s;

std::atomic<int> pulls{0};

void count_pull(void* user, float* out, std::size_t frames) {
  static_cast<std::atomic<int>*>(user)->fetch_add(1);
  std::fill(out, out + 2 * frames, 0.0f);
}

bool wait_for_pulls(int count) {
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
  while (pulls.load() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::uint32_t open_counted() {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!audio_device::start()) return 0;
  return audio_device::open_output(std::nullopt, &count_pull, &pulls);
}

// Opened and closed over and over: each stream pulls, and once it is closed its callback never runs again.
TEST(AudioDevice, AClosedOutputsCallbackHasReturnedForGood) {
  for (int round = 0; round < 8; ++round) {
    pulls.store(0);
    const std::uint32_t id = open_counted();
    ASSERT_NE(id, 0u) << round;
    ASSERT_TRUE(wait_for_pulls(2)) << round;
    audio_device::close_output(id);
    const int after_close = pulls.load();
    std::this_thread::sleep_for(30ms);  // more than two blocks of the dummy device
    EXPECT_EQ(pulls.load(), after_close) << round;
  }
}

// Registered before the output opens, so it runs after the exit handlers of whatever the output set up:
// the exit stays here while the device pulls a few more blocks.
void hold_the_exit() {
  const int at_exit = pulls.load();
  wait_for_pulls(at_exit + 3);
}

[[noreturn]] void exit_with_the_output_open() {
  std::atexit(hold_the_exit);
  if (open_counted() == 0 || !wait_for_pulls(2)) std::_Exit(2);
  std::exit(0);
}

// An output still open while the process exits (its audio thread did not end in time) keeps pulling
// through its own callback.
TEST(AudioDevice, AnOutputStillOpenWhileTheProcessExitsKeepsItsCallback) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no output opened yet
  EXPECT_EXIT(exit_with_the_output_open(), testing::ExitedWithCode(0), "");
}

}  // namespace
