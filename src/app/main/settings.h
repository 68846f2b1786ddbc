#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/decals/catalogue.h"
#include "app/main/args.h"
#include "app/main/launch.h"
#include "app/main/options.h"
#include "client/preferences/file.h"
#include "client/preferences/run_settings.h"
#include "client/preferences/stored.h"

// What start-up has already settled from the command line (and validated) before the client starts.
struct LaunchFacts {
  launch::SharedOptions shared;  // spectate target, spectator key, "--map", hunt flags, party, drone seat
  std::optional<std::filesystem::path> check_dir;
  std::optional<std::filesystem::path> menu_check_dir;
  std::optional<std::filesystem::path> survival_check_dir;
  std::optional<preferences::WindowPosition> window_position;
  std::optional<std::string> hunt_connect;                 // the "--hunt-connect" address
  std::optional<std::filesystem::path> hunt_preview_dir;  // hunt_preview::output_dir
  bool hunt_view = false;                                  // hunt stills options given
  bool hunt_shots = false;                                 // a hunt shots plan is present
};

// The launch facts of a client start, with the two the launch does not carry: the "--hunt-connect"
// address and the hunt preview folder (hunt_preview::output_dir).
LaunchFacts launch_facts(const launch::ClientStart& start, std::optional<std::string> hunt_connect,
                         std::optional<std::filesystem::path> hunt_preview_dir);

// The values the audio engine starts with: the client creates its sound handle from them
// (client::start_sound).
struct AudioStart {
  bool audio_thread = false;                // false in a check run: no thread, no output device
  std::optional<std::string> output_device;  // the preferred device, when one is set
  float master_volume = 1.0f;
  float music_volume = 0.35f;
  std::uint8_t scene_flag = 0;   // 0 future look, 1 classic look
  std::uint8_t scene_class = 0;  // the map's room class for reverb
  float scene_level = 1.0f;
};

struct RunStart {
  Settings settings;
  AudioStart audio;
  std::vector<std::string> stdout_lines;  // lines start-up writes to standard output
};

// A wrong option value: start-up ends through exit_with_message with this text.
struct RunOptionError {
  std::string message;
};

// Builds the run's settings from the stored preferences (after the secret repair), the argument list
// and the launch facts: option overrides, the mode rules and the audio start values. Pure.
std::variant<RunStart, RunOptionError> build_settings(const StoredSettings& stored, const Args& args,
                                                      const LaunchFacts& facts);

// The working record of the run: the store's settings, with a new player secret (saved at once, a
// failed save ignored) when the stored one is not 64 hexadecimal digits.
StoredSettings repair_player_secret(preferences::PreferenceStore& store);

// "--window-size" WIDTHxHEIGHT within 960x540 to 7680x4320; none for anything else.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(std::string_view text);

extern const std::string_view WINDOW_SIZE_MESSAGE;
