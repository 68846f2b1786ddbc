/*
 * Turns the argument list into checked shot options, a refusal message, or nothing when the whole
 * group is absent, and later creates the output folder. Options are looked up by name, so their
 * order on the command line does not matter. A value that passes its range check overwrites the
 * default in `ShotOptions`. Parsing reports trouble only through `OptionError`, while
 * `prepare_dir` can end the program, so it belongs after a successful parse.
 */
#include "client/hunt_shots/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "base/fatal/fatal.h"
#include "base/text/decimal.h"

namespace hunt_shots {

namespace {

constexpr std::string_view SHOTS = "--shots";
constexpr std::string_view EVERY = "--shots-every";
constexpr std::string_view COUNT = "--shots-count";
constexpr std::string_view DELAY = "--shots-delay";

// Both ends of these ranges are accepted. The refusal texts below spell the limits out by hand,
// except the upper delay limit, so a changed limit needs its text changed too.
constexpr float EVERY_MIN = 0.1f, EVERY_MAX = 60.0f;
constexpr std::uint64_t COUNT_MIN = 1, COUNT_MAX = 200;
constexpr float DELAY_MIN = 0.0f, DELAY_MAX = 120.0f;

constexpr std::string_view NEED_SHOTS = "--shots-every, --shots-count and --shots-delay need --shots <directory>.";
constexpr std::string_view SHOTS_MISSING = "--shots requires an output directory.";
constexpr std::string_view EVERY_BAD = "--shots-every requires seconds, from 0.1 to 60.";
constexpr std::string_view COUNT_BAD = "--shots-count requires a number, from 1 to 200.";
constexpr std::string_view DELAY_BAD_PREFIX = "--shots-delay requires seconds, from 0 to ";

struct Found {
  bool present = false;
  std::optional<std::string> value;  // none when missing: last, or followed by "--..."
};

// Compares whole arguments, so "--shots" does not match "--shots-every", and the first occurrence
// wins when an option is repeated.
Found find(const std::vector<std::string>& args, std::string_view name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return {};
  const auto next = it + 1;
  // A single dash still counts as a value: "--shots-delay -5" gets past this line and is refused
  // by the range check instead.
  if (next == args.end() || (next->size() >= 2 && next->starts_with("--"))) return {true, std::nullopt};
  return {true, *next};
}

// One or more digits after an optional "+", within 64 bits.
std::optional<std::uint64_t> parse_count(const std::string& text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  // `from_chars` does not take a leading "+", hence the strip above. It also reports overflow, so
  // twenty nines give none rather than a wrapped number.
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A missing value, unreadable text and a number out of range all come back as none, which lets the
// caller use one message for the three.
std::optional<float> seconds_within(const Found& found, float low, float high) {
  if (!found.value) return std::nullopt;
  const std::optional<float> value = text::read_finite_float(*found.value);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

std::string delay_message() {
  return std::string(DELAY_BAD_PREFIX) + std::to_string(static_cast<int>(DELAY_MAX)) + ".";
}

}  // namespace

ParsedShots parse_options(const std::vector<std::string>& args) {
  const Found shots = find(args, SHOTS);
  const Found every = find(args, EVERY);
  const Found count = find(args, COUNT);
  const Found delay = find(args, DELAY);
  // Without the directory option the others are refused rather than ignored, so "--shots-count 5"
  // alone is an error.
  if (!shots.present) {
    if (every.present || count.present || delay.present) return OptionError{std::string(NEED_SHOTS)};
    return std::monostate{};
  }
  if (!shots.value) return OptionError{std::string(SHOTS_MISSING)};
  ShotOptions options;
  options.dir = *shots.value;
  if (every.present) {
    const std::optional<float> value = seconds_within(every, EVERY_MIN, EVERY_MAX);
    if (!value) return OptionError{std::string(EVERY_BAD)};
    options.every = *value;
  }
  if (count.present) {
    const std::optional<std::uint64_t> value = count.value ? parse_count(*count.value) : std::nullopt;
    if (!value || *value < COUNT_MIN || *value > COUNT_MAX) return OptionError{std::string(COUNT_BAD)};
    options.count = *value;
  }
  if (delay.present) {
    const std::optional<float> value = seconds_within(delay, DELAY_MIN, DELAY_MAX);
    if (!value) return OptionError{delay_message()};
    options.delay = *value;
  }
  // Fields not named on the command line keep their defaults: "--shots out --shots-count 3" gives
  // 3 stills, 2 seconds apart, with no delay.
  return options;
}

Shooting prepare_dir(const ShotOptions& options) {
  std::error_code error;
  // A folder that already exists is not an error here, so a run can reuse one.
  std::filesystem::create_directories(options.dir, error);
  if (error) fatal::end("Cannot create the shots directory: " + error.message());
  return Shooting{options};
}

}  // namespace hunt_shots
