#include "base/authored/switches.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/authored/once.h"

namespace authored {

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < all.size()) args.push_back(all.substr(start));
  return args;
}

}  // namespace authored

namespace {

bool build_show_stats() { return has_show_stats(authored::process_arguments()); }
constinit authored::Lazy<bool> SHOW_STATS(build_show_stats);

}  // namespace

bool has_show_stats(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--show-stats") != args.end();
}

bool show_stats() { return SHOW_STATS.get(); }

namespace hunt_pad_look {
namespace {

std::optional<float> build_progress() { return parse_pad_look_progress(authored::process_arguments()); }
constinit authored::Lazy<std::optional<float>> PAD_LOOK_PROGRESS(build_progress);

}  // namespace

std::optional<float> parse_pad_look_progress(const std::vector<std::string>& args) {
  const auto option = std::find(args.begin(), args.end(), "--pad-look-progress");
  if (option == args.end() || option + 1 == args.end()) return std::nullopt;
  std::string_view text = *(option + 1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

std::optional<float> pad_look_progress() { return PAD_LOOK_PROGRESS.get(); }

}  // namespace hunt_pad_look

namespace map_check {
namespace {

std::uint32_t build_frames() { return parse_frames(std::getenv("MAP_CHECK_FRAMES")); }
constinit authored::Lazy<std::uint32_t> FRAMES(build_frames);

}  // namespace

std::uint32_t parse_frames(const char* value) {
  if (value == nullptr) return MIN_FRAMES;
  std::string_view text = value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return MIN_FRAMES;
  std::uint32_t count = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return MIN_FRAMES;
  return std::max(count, MIN_FRAMES);
}

std::uint32_t frames() { return FRAMES.get(); }

}  // namespace map_check
