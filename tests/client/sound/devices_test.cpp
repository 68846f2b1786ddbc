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

}  // namespace
