#pragma once

// The audio thread's engine: builds the cue set, opens the output, renders each played cue into a voice,
// starts and fades music and the menus' bed track, and supervises the output device (a new pick, a changed
// default, a missing or returning device, a stream that stopped pulling samples). Passes take an injected
// clock and device record, so tests drive them without threads or hardware.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "client/sound/cues.h"
#include "client/sound/devices.h"
#include "client/sound/mix.h"
#include "client/sound/sound.h"

namespace sound {

struct EngineOptions {
  Devices devices;
  std::function<double()> now;                    // monotonic seconds
  std::function<void(const std::string&)> log;    // one line, without its line end
  bool watch_devices = true;                      // start the device-watch thread
};

struct MusicPlayer {
  std::shared_ptr<Player> player;
  std::uint32_t track = 0;
  float volume = 0.0f;  // its own volume, before the settings
};

// Where the players of a closing output had got to, in frames of their track (the bed's may pass its length).
struct OutputResume {
  std::uint32_t music_track = 0;
  float music_volume = 0.0f;
  std::optional<std::uint64_t> music_position;
  std::optional<std::uint64_t> bed_position;
};

struct Output {
  std::uint32_t stream = 0;  // 0: no output open
  std::optional<std::string> name;
  std::unique_ptr<MixGraph> graph;
  std::array<std::shared_ptr<const std::vector<float>>, 6> music_cache{};
  std::shared_ptr<const std::vector<float>> bed_cache;
  std::shared_ptr<Player> bed;
  float bed_level = 0.0f, bed_target = 0.0f, bed_rate = 0.0f;
  std::optional<MusicPlayer> music;
  std::optional<std::string> stuck;
  std::uint32_t restarts = 0;
  std::vector<std::shared_ptr<Player>> retired;  // stopped players the callback may still hold

  bool open() const { return stream != 0; }
};

struct Engine {
  std::shared_ptr<Shared> shared;
  std::shared_ptr<const CueSet> cues;
  EngineOptions options;
  std::optional<std::string> wanted;
  Output output;
  std::uint32_t footstep_counter = 0;
  std::optional<DeviceLink> link;
  std::thread watcher;
  std::shared_ptr<std::binary_semaphore> watcher_done;
  bool request_delivered = false;
  std::optional<std::string> last_wanted;
  bool last_waiting = false;
  double next_check = 0.0;
  std::uint32_t last_heartbeat = 0, last_pick = 0, last_rescan = 0;
  std::uint64_t dropped_commands = 0;  // plays of unknown kinds

  Engine(std::shared_ptr<Shared> shared, std::shared_ptr<const CueSet> cues, EngineOptions options,
         std::optional<std::string> wanted);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

EngineOptions default_engine_options();

// Start-up after the cue set: the first output (no reason, no log line of its own) and the watcher.
void engine_start(Engine& engine);
void engine_command(Engine& engine, const Command& command);
// The rest of a pass: supervision, volumes and the bed fade.
void engine_pass(Engine& engine);
void engine_stop(Engine& engine);

bool open_output(Engine& engine, const std::optional<std::string>& picked, const std::optional<std::string>& reason);
OutputResume take_resume(Output& output);
void close_output(Engine& engine);
std::optional<MusicPlayer> start_music(Output& output, std::uint32_t track, float volume, std::uint64_t position);
void start_bed(Output& output, std::uint64_t position);
void play_cue(Engine& engine, const CueRequest& request);
void supervise(Engine& engine);

// Runs until the command channel closes.
void engine_loop(CommandChannel& commands, std::shared_ptr<Shared> shared, std::optional<std::string> device);

}  // namespace sound
