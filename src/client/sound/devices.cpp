/*
 * Connects the Devices record to SDL and runs the loop that watches the outputs. watch_devices
 * sleeps on the request channel, hands each request or timeout to wake_watch and sends on the
 * report that comes back; a rescan also publishes the list through Shared. Throws from listing or
 * from reading the default turn into empty results here, so they do not end the loop.
 */
#include "client/sound/devices.h"


#include <algorithm>

#include "base/text/fold.h"
#include "base/text/upper.h"
#include "base/text/utf8.h"
#include "client/sound/mix.h"
#include "engine/audio_device/audio_device.h"

namespace sound {

namespace {

// Limits throws in a row: a name call that returns, even with none, starts the count again.
constexpr int ABNORMAL_LIMIT = 32;
constexpr auto CHECK_PERIOD = std::chrono::seconds(2);

// Receives the graph address given to open_output, so the graph must stay in place until the
// output is closed.
void pull(void* user, float* out, std::size_t frames) { mix(*static_cast<MixGraph*>(user), out, frames); }

// UTF-8 text as code points; an invalid byte stands for itself.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const std::size_t n = text::utf8_sequence_length(s.substr(i));
    if (n == 0) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte. For C3 A9, n is 2: 0xC3 & 0x1F gives 3,
    // then 3 << 6 | 0x29 gives 0xE9.
    char32_t c = lead & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}


}  // namespace

Devices sdl_devices() {
  Devices d;
  d.start = [] { return audio_device::start(); };
  d.count = [] { return audio_device::output_count(); };
  d.name = [](int i) { return audio_device::output_name(i); };
  d.default_device = [] { return audio_device::default_output(); };
  d.open = [](const std::optional<std::string>& name, MixGraph& graph) {
    return audio_device::open_output(name, &pull, &graph);
  };
  d.stopped = [](std::uint32_t id) { return audio_device::stopped(id); };
  d.close = [](std::uint32_t id) { audio_device::close_output(id); };
  return d;
}

std::optional<std::vector<std::string>> list_devices(const Devices& devices) {
  std::optional<int> count;
  try {
    count = devices.count();
  } catch (...) {
    return std::nullopt;
  }
  if (!count) return std::nullopt;
  std::vector<std::string> names;
  int abnormal = 0;
  for (int i = 0; i < *count; ++i) {
    std::optional<std::string> name;
    try {
      name = devices.name(i);
    } catch (...) {
      if (++abnormal >= ABNORMAL_LIMIT) return std::nullopt;
      continue;
    }
    abnormal = 0;
    if (!name || text::is_blank(*name)) continue;
    if (std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(*name);
  }
  return names;
}

std::optional<std::string> default_name(const Devices& devices) {
  const auto found = devices.default_device();
  if (!found) return std::nullopt;
  return *found;
}

DeviceWatch start_watch(std::chrono::steady_clock::time_point now) {
  DeviceWatch w;
  w.deadline = now + CHECK_PERIOD;
  return w;
}

std::optional<DeviceReport> wake_watch(DeviceWatch& w, const std::optional<DeviceRequest>& request,
                                       std::chrono::steady_clock::time_point now, Shared& shared, const Devices& devices) {
  if (request && request->kind == DeviceRequest::Kind::Watch) {
    w.wanted = request->wanted;
    w.waiting = request->waiting;
    return std::nullopt;  // a Watch changes what is watched, not when
  }
  const bool rescan = request.has_value();
  // Renewed before anything can fail, so a default that throws is tried again after 2 s rather
  // than at once.
  w.deadline = now + CHECK_PERIOD;
  DeviceReport report;
  report.key = w.wanted;
  try {
    report.default_name = default_name(devices);
  } catch (...) {
    return std::nullopt;  // a failure reading the default abandons this check
  }
  if (rescan || w.waiting) report.devices = list_devices(devices);
  // A failed listing leaves the previous shared list in place, and the report still goes out with
  // devices empty.
  if (rescan && report.devices) {
    {
      const std::lock_guard lock(shared.devices_lock);
      shared.devices = *report.devices;
    }
    // Set after the list is stored, so a reader that sees 1 finds the result of a finished scan.
    shared.devices_listed.store(1);
  }
  return report;
}

void watch_devices(DeviceLink link, Shared& shared, const Devices& devices) {
  DeviceWatch watch = start_watch(std::chrono::steady_clock::now());
  for (;;) {
    DeviceRequest request;
    const auto got = link.requests->receive_until(watch.deadline, request);
    // Closed is returned only with the queue empty, so requests sent before the close are received
    // first.
    if (got == Channel<DeviceRequest>::Wait::Closed) break;
    std::optional<DeviceReport> report = wake_watch(
        watch, got == Channel<DeviceRequest>::Wait::Value ? std::optional(request) : std::nullopt,
        std::chrono::steady_clock::now(), shared, devices);
    // Waits while the report queue is full; closing that channel ends the loop too, even from this
    // wait.
    if (report && !link.reports->send(std::move(*report))) break;
  }
  link.reports->close();
}

std::string device_label(const std::optional<std::string>& name) {
  if (!name || text::is_blank(*name)) return "SYSTEM DEFAULT";
  const std::vector<char32_t> chars = code_points(text::trim_space(*name));
  // Counted in code points before uppercasing: 24 are kept whole, 25 become the first 22 plus two
  // dots.
  const bool cut = chars.size() >= 25;
  const std::size_t keep = cut ? 22 : chars.size();
  std::string out;
  for (std::size_t i = 0; i < keep; ++i) text::append_upper(out, chars[i]);
  if (cut) out += "..";
  return out;
}

}  // namespace sound
