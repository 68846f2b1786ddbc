/*
 * Reads MAP_CHECK_FRAMES on the first call of frames() and hands out that stored count afterwards.
 */
#include "client/map_check/switches.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "base/authored/once.h"

namespace map_check {
namespace {

std::uint32_t build_frames() { return parse_frames(std::getenv("MAP_CHECK_FRAMES")); }
constinit authored::Lazy<std::uint32_t> FRAMES(build_frames);

}  // namespace

std::uint32_t parse_frames(const char* value) {
  if (value == nullptr) return MIN_FRAMES;
  std::string_view text = value;
  // from_chars takes no plus sign, so one is dropped here; "++80" still fails the digit test.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return MIN_FRAMES;
  std::uint32_t count = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
  // "80x" stops early and 4294967296 overflows: both give 72.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return MIN_FRAMES;
  return std::max(count, MIN_FRAMES);
}

std::uint32_t frames() { return FRAMES.get(); }

}  // namespace map_check
