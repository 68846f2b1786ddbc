#include <gtest/gtest.h>

#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/mac/hmac.h"
#include "base/mac/lifetime.h"

namespace {

using namespace std::chrono_literals;

constexpr auto GENEROUS = 20s;

std::atomic<bool> exiting{false};
std::atomic<int> uses_while_exiting{0};

// Random bytes and a signature, over and over, as a worker that is never joined does.
void use_the_library_forever() {
  for (;;) {
    std::array<unsigned char, 8> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) std::_Exit(2);
    mac::hmac_sha256("worker key", "a message");
    if (exiting.load()) uses_while_exiting.fetch_add(1);
    std::this_thread::sleep_for(1ms);
  }
}

// Registered before the library's own exit handler, so it runs after that one: the exit stays here until
// the worker has used the library a few more times.
void hold_the_exit() {
  exiting.store(true);
  const auto deadline = std::chrono::steady_clock::now() + GENEROUS;
  while (uses_while_exiting.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

// The program's start as `main` has it, then a worker that is never joined, then the exit.
[[noreturn]] void exit_with_a_worker_running() {
  std::atexit(hold_the_exit);
  mac::keep_crypto_until_exit();
  std::array<unsigned char, 8> first{};
  if (RAND_bytes(first.data(), static_cast<int>(first.size())) != 1) std::_Exit(2);
  std::thread(use_the_library_forever).detach();
  std::exit(0);
}

// A worker that outlives `main` keeps using the crypto library while the process exits.
TEST(CryptoLifetime, AWorkerStillDrawsAndSignsWhileTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing has started the library yet
  EXPECT_EXIT(exit_with_a_worker_running(), testing::ExitedWithCode(0), "");
}

}  // namespace
