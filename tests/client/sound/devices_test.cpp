#include <gtest/gtest.h>

#include <thread>

#include "client/sound/devices.h"
#include "fake_devices.h"

namespace {

TEST(DeviceList, PlatformOrderEachNameOnceNoBlanks) {
  sound_test::FakeDevices fake;
  fake.names = {std::string("Speakers"), std::string("Speakers"), std::string("   "), std::nullopt, std::string("USB ")};
  EXPECT_EQ(sound::list_devices(fake.record()), (std::vector<std::string>{"Speakers", "USB "}));
  fake.throw_count = true;
  EXPECT_FALSE(sound::list_devices(fake.record()));
}

TEST(DeviceWatch, RescanPublishesTheListAndReports) {
  sound_test::FakeDevices fake;
  fake.names = {std::string("Speakers"), std::string("HDMI")};
  fake.default_device = std::optional<std::string>("Speakers");
  const sound::Devices devices = fake.record();
  sound::Shared shared;
  sound::DeviceLink link;
  std::thread watcher([&] { sound::watch_devices(link, shared, devices); });
  // A Watch only changes what the thread watches: no report of its own.
  ASSERT_TRUE(link.requests->try_send({sound::DeviceRequest::Kind::Watch, std::string("HDMI"), true}));
  ASSERT_TRUE(link.requests->try_send({sound::DeviceRequest::Kind::Rescan, std::nullopt, false}));
  sound::DeviceReport report;
  ASSERT_EQ(link.reports->receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(30), report),
            sound::Channel<sound::DeviceReport>::Wait::Value);
  EXPECT_EQ(report.key, "HDMI");
  EXPECT_EQ(report.default_name, "Speakers");
  EXPECT_EQ(report.devices, (std::vector<std::string>{"Speakers", "HDMI"}));
  EXPECT_EQ(shared.devices_listed.load(), 1u);
  {
    const std::lock_guard lock(shared.devices_lock);
    EXPECT_EQ(shared.devices, (std::vector<std::string>{"Speakers", "HDMI"}));
  }
  link.requests->close();
  watcher.join();
  EXPECT_TRUE(link.reports->closed());
}

// The watch's timing on an injected clock: checks every 2 s; a Watch between checks changes the key of
// the next check without starting one; a rescan checks at once and restarts the period.
TEST(DeviceWatch, AWatchBetweenChecksWaitsForTheNextDeadline) {
  sound_test::FakeDevices fake;
  fake.names = {std::string("Speakers"), std::string("HDMI")};
  fake.default_device = std::optional<std::string>("Speakers");
  const sound::Devices devices = fake.record();
  sound::Shared shared;
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  sound::DeviceWatch w = sound::start_watch(t0);
  EXPECT_EQ(w.deadline, t0 + 2s);
  // The first deadline: a check of the default only (nobody waits for a device), key none.
  std::optional<sound::DeviceReport> r = sound::wake_watch(w, std::nullopt, t0 + 2s, shared, devices);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, std::nullopt);
  EXPECT_EQ(r->default_name, "Speakers");
  EXPECT_FALSE(r->devices);
  EXPECT_EQ(w.deadline, t0 + 4s);
  // 1.5 s after that check a Watch arrives: no check, the deadline stays.
  EXPECT_FALSE(sound::wake_watch(w, sound::DeviceRequest{sound::DeviceRequest::Kind::Watch, std::string("HDMI"), true},
                                 t0 + 3500ms, shared, devices));
  EXPECT_EQ(w.deadline, t0 + 4s);
  // 0.5 s later the check names the new wanted device and, since the engine waits for it, lists devices.
  r = sound::wake_watch(w, std::nullopt, t0 + 4s, shared, devices);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->key, "HDMI");
  EXPECT_EQ(r->devices, (std::vector<std::string>{"Speakers", "HDMI"}));
  EXPECT_EQ(shared.devices_listed.load(), 0u);  // only a rescan publishes the list
  EXPECT_EQ(w.deadline, t0 + 6s);
  // A rescan at 5 s checks at once, publishes, and the next check is 2 s after it.
  r = sound::wake_watch(w, sound::DeviceRequest{sound::DeviceRequest::Kind::Rescan, std::nullopt, false}, t0 + 5s, shared,
                        devices);
  ASSERT_TRUE(r);
  EXPECT_EQ(shared.devices_listed.load(), 1u);
  EXPECT_EQ(w.deadline, t0 + 7s);
  // A default that cannot be read abandons the check (nothing sent) but still renews the deadline.
  fake.throw_default = true;
  EXPECT_FALSE(sound::wake_watch(w, std::nullopt, t0 + 7s, shared, fake.record()));
  EXPECT_EQ(w.deadline, t0 + 9s);
}

}  // namespace
