/*
 * Finds options by a linear scan of the argument list and ends the program with a message on a
 * wrong command line. arg_value hands back whatever follows the name, so option_value is the
 * separate step that rejects another option as a value.
 */
#include "app/main/args.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/win_launch/launcher.h"
#include "base/posix/env.h"
#include "base/text/fold.h"

bool has_arg(const Args& args, std::string_view name) {
  return std::find(args.begin(), args.end(), name) != args.end();
}

std::optional<std::string> arg_value(const Args& args, std::string_view name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

std::optional<std::string> option_value(std::optional<std::string> value) {
  if (!value || value->empty() || (value->size() >= 2 && value->starts_with("--"))) return std::nullopt;
  return value;
}

void exit_with_message(std::string_view message) {
  std::fflush(stdout);
  // The precision bounds the read, since a string_view need not end in a null character.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  win_launch::report_start_failure(message);
  std::exit(COMMAND_LINE_EXIT_STATUS);
}

void exit_with_string(const std::string& message) { exit_with_message(message); }

std::optional<std::string> env_text(const char* name) {
  std::optional<std::string> value = posix::env_var(name);
  if (!value || text::is_blank(*value)) return std::nullopt;
  return value;
}

bool find_deathmatch_connect(Args::const_iterator& at, Args::const_iterator end) {
  for (; at != end; ++at) {
    if (*at == "--deathmatch-connect" || *at == "--spectate" || *at == "--connect") {
      // Stepping past the option lets a caller search on from here. When the option was the last
      // argument, `at` now equals `end` and must not be dereferenced.
      ++at;
      return true;
    }
  }
  return false;
}

bool has_deathmatch_autopilot(const Args& args) { return has_arg(args, "--deathmatch-autopilot"); }

std::vector<float> default_capture_times() { return {8.0f, 11.0f, 14.0f, 17.0f}; }
