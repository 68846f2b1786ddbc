#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hunt_shots {

// The options of a "--shots" run, in the order of the `Shooting` record.
struct ShotOptions {
  std::string dir;
  std::uint64_t count = 15;
  float every = 2.0f;
  float delay = 0.0f;
  bool operator==(const ShotOptions&) const = default;
};

// The run's resource: the options, then the progress the shooting system keeps (real-time seconds).
struct Shooting {
  ShotOptions options;
  std::vector<std::filesystem::path> requested;
  bool started = false;
  float started_at = 0.0f;
  bool done = false;
  float done_at = 0.0f;
  std::uint64_t taken = 0;
  float next_at = 0.0f;
  bool warned = false;
};

// The option group is absent (monostate), read, or refused with its message.
struct OptionError {
  std::string message;
};
using ParsedShots = std::variant<std::monostate, ShotOptions, OptionError>;

ParsedShots parse_options(const std::vector<std::string>& args);

// Creates the stills folder with its parents (a fatal failure when it cannot) and gives the fresh
// resource for the capture system.
Shooting prepare_dir(const ShotOptions& options);

}  // namespace hunt_shots
