// A target for checking the fuzz script itself (scripts/fuzz_target_test.sh): an input that begins "SLOW"
// sleeps FUZZ_SLEEP_MS (3000) milliseconds, like a parser that hangs; with FUZZ_SLEEP_ONCE naming a file,
// it sleeps only while that file exists and removes it, like an input a busy machine held up once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || std::memcmp(data, "SLOW", 4) != 0) return 0;
  if (const char* once = std::getenv("FUZZ_SLEEP_ONCE")) {
    std::error_code error;
    if (!std::filesystem::remove(once, error)) return 0;
  }
  const char* ms = std::getenv("FUZZ_SLEEP_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atoi(ms) : 3000));
  return 0;
}
