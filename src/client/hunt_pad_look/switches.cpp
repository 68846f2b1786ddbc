/*
 * Finds the progress option in an argument list and turns its text into a share from 0 to 1; the
 * process's own arguments go through the same parser behind a lazy value.
 */
#include "client/hunt_pad_look/switches.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/authored/once.h"
#include "base/authored/switches.h"

namespace hunt_pad_look {
namespace {

std::optional<float> build_progress() { return parse_pad_look_progress(authored::process_arguments()); }
constinit authored::Lazy<std::optional<float>> PAD_LOOK_PROGRESS(build_progress);

}  // namespace

std::optional<float> parse_pad_look_progress(const std::vector<std::string>& args) {
  const auto option = std::find(args.begin(), args.end(), "--pad-look-progress");
  if (option == args.end() || option + 1 == args.end()) return std::nullopt;
  std::string_view text = *(option + 1);
  // from_chars takes no leading plus, so one is dropped: "+0.5" gives 0.5, "++0.5" gives nothing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  // from_chars also reads "inf" and "nan", and a NaN would pass through the clamp.
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

std::optional<float> pad_look_progress() { return PAD_LOOK_PROGRESS.get(); }

}  // namespace hunt_pad_look
