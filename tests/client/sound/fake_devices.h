#pragma once

// A scripted set of output devices for the engine's tests: names, a default, devices that refuse to
// open, streams that stop, and calls that throw.

#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/sound/devices.h"

namespace sound_test {

struct FakeDevices {
  std::mutex lock;
  std::vector<std::optional<std::string>> names;  // none: unreadable
  std::optional<std::optional<std::string>> default_device;
  std::set<std::string> refuse;  // names whose streams fail to open ("" for the platform default)
  bool throw_count = false, throw_open = false, throw_default = false;
  std::set<std::uint32_t> stopped;
  std::vector<std::string> opened;  // "" for the platform default
  std::vector<std::uint32_t> closed;
  std::uint32_t next_id = 1;

  sound::Devices record() {
    sound::Devices d;
    d.count = [this]() -> std::optional<int> {
      const std::lock_guard l(lock);
      if (throw_count) throw std::runtime_error("count");
      return static_cast<int>(names.size());
    };
    d.name = [this](int i) -> std::optional<std::string> {
      const std::lock_guard l(lock);
      if (i < 0 || static_cast<std::size_t>(i) >= names.size()) throw std::out_of_range("name");
      return names[static_cast<std::size_t>(i)];
    };
    d.default_device = [this] {
      const std::lock_guard l(lock);
      if (throw_default) throw std::runtime_error("default");
      return default_device;
    };
    d.open = [this](const std::optional<std::string>& name, sound::MixGraph&) -> std::uint32_t {
      const std::lock_guard l(lock);
      if (throw_open) throw std::runtime_error("open");
      const std::string key = name.value_or("");
      if (refuse.count(key)) return 0;
      if (name && std::find(names.begin(), names.end(), name) == names.end()) return 0;
      if (!name && names.empty()) return 0;
      opened.push_back(key);
      return next_id++;
    };
    d.stopped = [this](std::uint32_t id) {
      const std::lock_guard l(lock);
      return stopped.count(id) > 0;
    };
    d.close = [this](std::uint32_t id) {
      const std::lock_guard l(lock);
      closed.push_back(id);
    };
    return d;
  }
};

}  // namespace sound_test
