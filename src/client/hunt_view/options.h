#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hunt_view {

inline constexpr std::string_view VIEW_OPTION = "--hunt-view";
inline constexpr std::string_view VIEW_AT_OPTION = "--hunt-view-at";
inline constexpr std::string_view VIEW_RIFLE_OPTION = "--hunt-view-rifle";
inline constexpr int FAILED_EXIT_STATUS = 1;

// One planned still: the camera stands `eye` above the ground at (x, z) and looks at (tx, tz); scope
// 0, 1 or 2 narrows the view.
struct ViewSpec {
  std::string name;
  float x = 0.0f, z = 0.0f, tx = 0.0f, tz = 0.0f, eye = 0.0f;
  std::uint8_t scope = 0;
  bool operator==(const ViewSpec&) const = default;
};

// A stills run: the folder, the viewpoints in command-line order (at least one), and whether the
// first-person weapon view stays.
struct Plan {
  std::filesystem::path dir;
  std::vector<ViewSpec> specs;
  bool rifle = false;
  bool operator==(const Plan&) const = default;
};

// The option errors that end the program as command-line errors (their message); a viewpoint text that
// does not read is a `SpecError` (its entry's message).
struct OptionError {
  std::string message;
};
struct SpecError {
  std::string message;
};
using ParsedPlan = std::variant<std::monostate, Plan, OptionError, SpecError>;

// The plan of the arguments (the first occurrence of each option counts; a value that is missing or
// starts with "--" counts as missing); monostate without "--hunt-view".
ParsedPlan read_plan(const std::vector<std::string>& args);

// The viewpoints of a "--hunt-view-at" text, or the first failing entry's message.
std::variant<std::vector<ViewSpec>, SpecError> parse_specs(std::string_view text);

// Ends the program (the ordinary fatal path, status 101) with "--hunt-view-at: " and the reader's error.
[[noreturn]] void fail_view_spec(std::string error);

// Prints "<tag>: <message>" to standard error and ends the process with status 1.
[[noreturn]] void fail(std::string_view tag, std::string_view message);

// Removes the old still at `path` before a new one is asked for there; a missing file is fine, anything
// else (a folder of that name among them) prints `tag` and the error and ends with status 1. The hunt
// stills and every check and capture run share this one rule (`check_frame::clear_old_still`).
void clear_old_still(const std::filesystem::path& path, std::string_view tag);

}  // namespace hunt_view
