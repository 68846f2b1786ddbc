/*
 * Reads a stills plan from the command line: finds the options, cuts the viewpoint text at
 * semicolons and each entry at its colon and commas, and gives either a complete plan or the first
 * error met. Nothing partial is returned. Wrong combinations of options become `OptionError` and
 * unreadable viewpoint text becomes `SpecError`, so the caller can end the program differently for
 * each. The helpers at the end report an error and stop the process, or pass the removal of an old
 * still on to the shared rule.
 */
#include "client/hunt_view/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/fatal/fatal.h"
#include "base/text/decimal.h"
#include "client/check_frame/frame.h"

namespace hunt_view {

namespace {

constexpr std::string_view AT_WITHOUT_VIEW = "--hunt-view-at needs --hunt-view <directory>";
constexpr std::string_view RIFLE_WITHOUT_VIEW = "--hunt-view-rifle needs --hunt-view <directory>";
constexpr std::string_view VIEW_MISSING = "--hunt-view requires an output directory";
constexpr std::string_view AT_ABSENT = "--hunt-view needs --hunt-view-at \"name:x,z,tx,tz,eye[,scope];...\"";
constexpr std::string_view AT_MISSING = "--hunt-view-at requires \"name:x,z,tx,tz,eye[,scope];...\"";
// The order must match both the typed order and the `fields` array in `parse_entry`, since one
// index serves all three.
constexpr std::string_view FIELD_NAMES[5] = {"x", "z", "tx", "tz", "eye"};
constexpr std::uint8_t MAX_SCOPE = 2;

struct Found {
  bool present = false;
  std::optional<std::string> value;
};

// Whole arguments are compared, which keeps "--hunt-view" from matching "--hunt-view-at".
Found find(const std::vector<std::string>& args, std::string_view name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return {};
  const auto next = it + 1;
  if (next == args.end() || next->starts_with("--")) return {true, std::nullopt};
  return {true, *next};
}

// The result is a view into the caller's text, not a copy, so it must not outlive that text. Text
// made only of blanks becomes empty.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The name later becomes the still's file name, so leaving out dots and path separators keeps the
// file inside the chosen folder. The explicit ranges do not depend on the locale.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Accepts whole numbers only: "2", "+2" and "02" all give 2, while "3", "1.0", "-1" and empty text
// give none.
std::optional<std::uint8_t> scope_of(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  unsigned long long value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size() || value > MAX_SCOPE) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// `whole` is the full option text, used only to give an empty entry some context in its message.
// Checks run in the order name, number of values, scope, coordinates, and the first failure is the
// one reported.
std::variant<ViewSpec, SpecError> parse_entry(std::string_view entry, std::string_view whole) {
  if (entry.empty()) return SpecError{"empty entry in " + quoted(whole)};
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return SpecError{"entry " + quoted(entry) + " has no name: use name:x,z,tx,tz,eye[,scope]"};
  ViewSpec spec;
  const std::string_view name = trim(entry.substr(0, colon));
  if (name.empty() || !std::all_of(name.begin(), name.end(), name_char))
    return SpecError{"entry " + quoted(entry) + ": name " + quoted(name) + " must be letters, digits, _ or -"};
  spec.name = name;
  std::vector<std::string_view> values;
  std::string_view rest = entry.substr(colon + 1);
  for (;;) {
    const std::size_t comma = rest.find(',');
    // Without a comma `substr` takes all that is left, so the last value is stored before the loop
    // ends. A trailing comma adds an empty value: "a:1,2,3,4,5," counts six and is then refused
    // for its empty scope.
    values.push_back(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (values.size() != 5 && values.size() != 6)
    return SpecError{"entry " + quoted(entry) + " needs 5 numbers x,z,tx,tz,eye and an optional scope, found " +
                     std::to_string(values.size())};
  if (values.size() == 6) {
    const std::optional<std::uint8_t> scope = scope_of(values[5]);
    if (!scope) return SpecError{"entry " + quoted(entry) + ": scope " + quoted(values[5]) + " must be 0, 1 or 2"};
    spec.scope = *scope;
  }
  // Pointers in typed order let one loop read and report all five coordinates.
  float* fields[5] = {&spec.x, &spec.z, &spec.tx, &spec.tz, &spec.eye};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::optional<float> value = text::read_finite_float(values[i]);
    if (!value)
      return SpecError{"entry " + quoted(entry) + ": " + std::string(FIELD_NAMES[i]) + " " + quoted(values[i]) + " is not a number"};
    *fields[i] = *value;
  }
  return spec;
}

}  // namespace

std::variant<std::vector<ViewSpec>, SpecError> parse_specs(std::string_view text) {
  std::vector<ViewSpec> specs;
  std::string_view rest = text;
  for (;;) {
    const std::size_t semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    // One closing semicolon is allowed, so "a:0,0,1,1,2;" gives one viewpoint. Empty text, a lone
    // ";" and a doubled ";;" still reach `parse_entry` and fail as empty entries. A successful
    // result therefore holds at least one viewpoint, which `stage` relies on when it picks the
    // current one.
    if (semi == std::string_view::npos && trim(piece).empty() && !specs.empty()) break;  // after the last ";"
    auto entry = parse_entry(trim(piece), text);
    if (auto* error = std::get_if<SpecError>(&entry)) return *error;
    specs.push_back(std::move(std::get<ViewSpec>(entry)));
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return specs;
}

ParsedPlan read_plan(const std::vector<std::string>& args) {
  const Found view = find(args, VIEW_OPTION);
  const Found at = find(args, VIEW_AT_OPTION);
  // This option is a plain switch: its presence is enough and no value is read after it.
  const bool rifle = std::find(args.begin(), args.end(), VIEW_RIFLE_OPTION) != args.end();
  if (!view.present) {
    if (at.present) return OptionError{std::string(AT_WITHOUT_VIEW)};
    if (rifle) return OptionError{std::string(RIFLE_WITHOUT_VIEW)};
    return std::monostate{};
  }
  // The order of these tests decides which message a command line with several mistakes gets: the
  // directory first, then the absent viewpoint option, then its missing value.
  if (!view.value) return OptionError{std::string(VIEW_MISSING)};
  if (!at.present) return OptionError{std::string(AT_ABSENT)};
  if (!at.value) return OptionError{std::string(AT_MISSING)};
  auto specs = parse_specs(*at.value);
  if (auto* error = std::get_if<SpecError>(&specs)) return *error;
  return Plan{*view.value, std::move(std::get<std::vector<ViewSpec>>(specs)), rifle};
}

void fail_view_spec(std::string error) { fatal::end(VIEW_AT_OPTION, error); }

void fail(std::string_view tag, std::string_view message) {
  // Earlier normal output is flushed first so that it comes before the error when both streams go
  // to the same place.
  std::fflush(stdout);
  // A `string_view` need not end in a zero byte, so each length is passed as the precision, which
  // `printf` expects as an `int`.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(), static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
  std::exit(FAILED_EXIT_STATUS);
}

void clear_old_still(const std::filesystem::path& path, std::string_view tag) { check_frame::clear_old_still(path, tag); }

}  // namespace hunt_view
