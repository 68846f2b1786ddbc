// The real audio thread on SDL's dummy driver (set for every test): a device list after a rescan, a
// moving heartbeat, and both threads gone when the handle is dropped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/sound/sound.h"

namespace {

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

bool has_thread(const std::string& name) {
  const auto names = thread_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <class F>
bool wait_for(F done, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(SdlDummy, PlaysListsDevicesAndEndsWithTheHandle) {
  {
    const auto sound = sound::Sound::start(true, std::nullopt);
    auto& shared = *sound.shared();
    ASSERT_TRUE(wait_for([&] { return shared.heartbeat.load() > 10; }));
    EXPECT_TRUE(has_thread("vantor-audio"));
    EXPECT_TRUE(has_thread("vantor-audio-de"));
    sound.rescan_devices();
    ASSERT_TRUE(wait_for([&] { return sound.devices_listed(); }));
    const auto devices = sound.devices();
    EXPECT_NE(std::find(devices.begin(), devices.end(), "System audio output device"), devices.end());
    sound.play(sound::SHOT, 1.0f);
    sound.play_music("round-win", 0.8f);
    sound.set_bed(true, 0.5f);
    const std::uint32_t beat = shared.heartbeat.load();
    EXPECT_TRUE(wait_for([&] { return shared.heartbeat.load() > beat + 10; }));
  }
  // A joined thread can still be listed for a moment: the kernel wakes the joiner before it removes the
  // thread's task entry, so wait for the entries to go.
  EXPECT_TRUE(wait_for([] { return !has_thread("vantor-audio") && !has_thread("vantor-audio-de"); },
                       std::chrono::seconds(10)));
}

TEST(SdlDummy, NoAudioSwitchRunsSilent) {
  ::setenv("VANTOR_NO_AUDIO", "1", 1);
  const auto sound = sound::Sound::start(true, std::nullopt);
  EXPECT_TRUE(wait_for([&] { return !sound.running(); }));
  ::unsetenv("VANTOR_NO_AUDIO");
  sound.set_master_volume(0.5f);
  EXPECT_FLOAT_EQ(sound.shared()->master_volume.load(), 0.5f);
  EXPECT_EQ(sound.shared()->heartbeat.load(), 0u);
}

}  // namespace
