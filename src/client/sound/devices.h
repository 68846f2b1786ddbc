#pragma once

// Output devices as the engine sees them: a record of functions (SDL's in the game, a scripted fake in
// tests), the device-watch thread that reports the default device and the device list, and the settings
// row's label. Any call of the record may fail, by its result or by throwing; callers contain both.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/sound/sound.h"

namespace sound {

struct MixGraph;

struct Devices {
  std::function<bool()> start;                                      // the platform's audio layer
  std::function<std::optional<int>()> count;                        // none: listing failed
  std::function<std::optional<std::string>(int)> name;              // none: unreadable
  std::function<std::optional<std::optional<std::string>>()> default_device;  // none: no default
  std::function<std::uint32_t(const std::optional<std::string>&, MixGraph&)> open;  // 0: failed
  std::function<bool(std::uint32_t)> stopped;
  std::function<void(std::uint32_t)> close;
};

// SDL's devices; the callback runs sound::mix on the graph.
Devices sdl_devices();

// A bounded channel with a mutex: the device link between the audio and device-watch threads (neither
// is real-time). Either side may close it.
template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity) : capacity_(capacity) {}
  bool try_send(T value) {
    const std::lock_guard lock(lock_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(value));
    ready_.notify_all();
    return true;
  }
  // Waits while full; false once closed.
  bool send(T value) {
    std::unique_lock lock(lock_);
    ready_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(value));
    ready_.notify_all();
    return true;
  }
  std::optional<T> try_receive() {
    const std::lock_guard lock(lock_);
    return pop();
  }
  enum class Wait { Value, TimedOut, Closed };
  Wait receive_until(std::chrono::steady_clock::time_point deadline, T& out) {
    std::unique_lock lock(lock_);
    ready_.wait_until(lock, deadline, [&] { return closed_ || !items_.empty(); });
    if (auto v = pop()) {
      out = std::move(*v);
      return Wait::Value;
    }
    return closed_ ? Wait::Closed : Wait::TimedOut;
  }
  void close() {
    const std::lock_guard lock(lock_);
    closed_ = true;
    ready_.notify_all();
  }
  bool closed() const {
    const std::lock_guard lock(lock_);
    return closed_;
  }

 private:
  std::optional<T> pop() {
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    ready_.notify_all();
    return v;
  }
  std::size_t capacity_;
  mutable std::mutex lock_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

struct DeviceRequest {
  enum class Kind { Watch, Rescan };
  Kind kind = Kind::Watch;
  std::optional<std::string> wanted;
  bool waiting = false;
};

struct DeviceReport {
  std::optional<std::string> key;
  std::optional<std::string> default_name;
  std::optional<std::vector<std::string>> devices;
};

struct DeviceLink {
  std::shared_ptr<Channel<DeviceRequest>> requests = std::make_shared<Channel<DeviceRequest>>(8);
  std::shared_ptr<Channel<DeviceReport>> reports = std::make_shared<Channel<DeviceReport>>(4);
};

// Output devices in platform order: readable names, not blank, each once; none when listing fails.
std::optional<std::vector<std::string>> list_devices(const Devices& devices);
// The default output's name, none when there is none or it cannot be read; throws what the record throws.
std::optional<std::string> default_name(const Devices& devices);

// The device-watch thread's state: what it watches and when it checks next.
struct DeviceWatch {
  std::optional<std::string> wanted;  // none: the system default
  bool waiting = false;               // the engine waits for the wanted device to appear
  std::chrono::steady_clock::time_point deadline;
};
DeviceWatch start_watch(std::chrono::steady_clock::time_point now);
// One wake-up of the thread at `now`: a request, or none when the deadline passed. A Watch only changes
// what is watched; a rescan or the deadline checks and renews the deadline. Returns the report to send.
std::optional<DeviceReport> wake_watch(DeviceWatch& watch, const std::optional<DeviceRequest>& request,
                                       std::chrono::steady_clock::time_point now, Shared& shared, const Devices& devices);

// The device-watch thread's body: every 2 s (or at once on a rescan) it reports the default device and,
// while the engine waits for a picked device or after a rescan, the device list.
void watch_devices(DeviceLink link, Shared& shared, const Devices& devices);

// The settings row's text for a picked device.
std::string device_label(const std::optional<std::string>& name);

}  // namespace sound
