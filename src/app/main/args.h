#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Option lookup over the argument list (program name first). Options are whole arguments matched
// exactly; the first occurrence counts; a value is the argument right after it.

using Args = std::vector<std::string>;

// True when an argument is exactly `name`.
bool has_arg(const Args& args, std::string_view name);

// A copy of the argument after the first exact match of `name`; none when absent or last.
std::optional<std::string> arg_value(const Args& args, std::string_view name);

// The value unless it is empty or starts with "--" (a lone "-" stays): an option followed directly by
// another option has no value.
std::optional<std::string> option_value(std::optional<std::string> value);

// The value of an environment variable when it is set, valid UTF-8 and not blank (returned untrimmed).
std::optional<std::string> env_text(const char* name);

// Moves `at` past the first "--deathmatch-connect", "--spectate" or "--connect"; false when none is left.
bool find_deathmatch_connect(Args::const_iterator& at, Args::const_iterator end);

// True when an argument is exactly "--deathmatch-autopilot".
bool has_deathmatch_autopilot(const Args& args);

// The capture moments of "--capture" without "--capture-at": 8, 11, 14 and 17 seconds.
std::vector<float> default_capture_times();

// The fallback value of a check report's text fields.
inline constexpr std::string_view unknown_text() { return "unknown"; }

// A wrong command line: the message on standard error, the start-failure dialog when enabled, status 2.
[[noreturn]] void exit_with_message(std::string_view message);
[[noreturn]] void exit_with_string(const std::string& message);

inline constexpr int COMMAND_LINE_EXIT_STATUS = 2;
