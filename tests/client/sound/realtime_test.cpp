// The output callback's rule: no allocation and no lock inside mix, while the audio thread hands over
// voices, reverb sends and players and the frame changes every shared value.

// The replaced global allocation functions pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "client/sound/mix.h"

namespace {

// Thread-local, so the test thread can allocate and lock freely while the callback thread is
// inside mix; only the thread that set its own flag is counted.
thread_local bool inside_mix = false;
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

void note_allocation() {
  if (inside_mix) allocations.fetch_add(1);
}

}  // namespace

// Replaces the allocator for the whole test program. A request for 0 bytes asks malloc for 1,
// because malloc(0) may return null and that would be taken for a failure.
void* operator new(std::size_t n) {
  note_allocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// Frees count as well, since releasing memory on the audio thread breaks the rule as much as
// taking it.
void operator delete(void* p) noexcept {
  note_allocation();
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

// Stands in front of the library's function of the same name; RTLD_NEXT finds the next definition,
// so the lock is still really taken after it is counted.
extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  using Lock = int (*)(pthread_mutex_t*);
  static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (inside_mix) locks.fetch_add(1);
  return real(m);
}

namespace {

TEST(Realtime, MixNeitherAllocatesNorLocks) {
  {  // the hooks see what they are meant to see
    // Without this check a hook that is never reached would let the test pass on zeros. One new
    // and one delete give 2, the lock gives 1, and exchange clears both counters for the real run.
    std::mutex m;
    inside_mix = true;
    delete new int(1);
    m.lock();
    m.unlock();
    inside_mix = false;
    ASSERT_EQ(allocations.exchange(0), 2);
    ASSERT_EQ(locks.exchange(0), 1);
  }
  sound::force_loops();
  sound::Shared shared;
  sound::MixGraph graph(shared);
  std::atomic<bool> running{true};
  std::atomic<int> callbacks{0};
  std::thread callback([&] {
    // Allocated before the flag is set, so the buffer itself is not counted. It holds 441 stereo
    // frames, 10 ms at 44100 Hz.
    std::vector<float> out(2 * 441);
    while (running.load()) {
      inside_mix = true;
      sound::mix(graph, out.data(), 441);
      inside_mix = false;
      callbacks.fetch_add(1);
    }
  });

  auto track = std::make_shared<const std::vector<float>>(2 * 44100, 0.1f);
  // The graph is handed a plain reference, so this list keeps the players alive until the callback
  // thread has been joined.
  std::vector<std::shared_ptr<sound::Player>> players;
  for (int round = 0; round < 300; ++round) {
    auto voice = std::make_unique<sound::Voice>();
    // Lengths grow from 100 to 2193 frames and delays run from 0 to 1200, so voices start and end
    // at varied points within a block.
    voice->samples.assign(2 * (100 + round * 7), 0.25f);
    voice->delay = static_cast<std::uint64_t>(round % 5) * 300;
    graph.add_voice(std::move(voice));
    auto send = std::make_unique<sound::ReverbSend>();
    send->reversed.assign(500, 0.1f);
    graph.add_send(std::move(send));
    if (round % 20 == 0) {
      if (!players.empty()) players.back()->stop.store(true);
      auto p = std::make_shared<sound::Player>();
      p->track = track;
      p->repeat = round % 40 == 0;
      graph.add_player(*p);
      players.push_back(p);
    }
    if (!players.empty()) players.back()->volume.store(0.1f * static_cast<float>(round % 3));
    shared.master_volume.store(round % 7 == 0 ? 0.0f : 0.8f);
    shared.duck.store(0.5f);
    // Raised after the values it announces, as with the two generations below.
    shared.duck_generation.fetch_add(1);
    shared.beds[round % 4].gain.store(0.5f);
    shared.beds[round % 4].loop.store(static_cast<std::uint8_t>(round % 2));
    shared.beds_generation.fetch_add(1);
    shared.drone_voices[round % 8].level.store(0.7f);
    shared.drone_voices[round % 8].kind.store(static_cast<std::uint8_t>(round % 5));
    shared.drone_generation.fetch_add(1);
    shared.room.size.store(static_cast<float>(5 + round % 50));
    shared.ambience_variant.store(static_cast<std::uint32_t>(round % 2));
    shared.ambience_setting.store(static_cast<std::uint32_t>(round % 4));
    // Runs here with the flag off, so what it frees is not counted; the same free inside mix would
    // be.
    graph.collect();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // The 300 rounds may finish before enough blocks were mixed, so wait for 200, but at most 30 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (callbacks.load() < 200 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  running = false;
  callback.join();
  for (auto& p : players) p->stop.store(true);
  EXPECT_GE(callbacks.load(), 200);
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(locks.load(), 0);
}

TEST(Realtime, AFullPoolDropsAndCountsTheNewVoice) {
  sound::force_loops();
  sound::Shared shared;
  sound::MixGraph graph(shared);
  for (std::size_t i = 0; i < sound::VOICE_POOL + 3; ++i) {
    auto voice = std::make_unique<sound::Voice>();
    voice->samples.assign(2 * 44100, 0.0f);
    // All the adds succeed, even the three beyond the pool: the limit is applied later, when mix
    // takes the voices in.
    ASSERT_TRUE(graph.add_voice(std::move(voice)));
  }
  std::vector<float> out(2 * 64);
  // A block of 64 frames cannot finish voices of 44100 frames, so no slot comes free and exactly
  // three are dropped.
  sound::mix(graph, out.data(), 64);
  EXPECT_EQ(graph.voice_count, sound::VOICE_POOL);
  EXPECT_EQ(graph.dropped_voices.load(), 3u);
}

}  // namespace
