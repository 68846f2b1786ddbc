#pragma once

// The sound handle: the one resource through which the frame plays cues, publishes the listener, the room,
// the ambience and the drone voices, and chooses music and the output device. The frame never waits for
// audio: commands go on a lock-free ring of 64 and are dropped when it is full or has no reader; every
// shared value is an atomic that its writer clamps first.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/sound/reverb.h"
#include "client/sound/ring.h"
#include "client/sound/spatial.h"

namespace world {
struct Arena;
}

namespace sound {

inline constexpr std::uint8_t CUE_KINDS = 47;  // kinds 0..46
inline constexpr float HEADROOM = 0.22f;
inline constexpr float DEFAULT_MASTER_VOLUME = 1.0f;
inline constexpr float DEFAULT_MUSIC_VOLUME = 0.35f;
inline constexpr float DEFAULT_AMBIENCE_LEVEL = 0.58f;
inline constexpr std::size_t COMMAND_CAPACITY = 64;

// The cue kinds the frame names (the rest are in the catalogue by number).
enum Cue : std::uint8_t {
  SHOT = 12, CYCLE_CLICK = 13, RELOAD_START = 14, FOOTSTEP = 15, HIT_THUMP = 16, HIT_TICK = 17,
  HEADSHOT_TICK = 18, KILL_TONE = 19, KILL_STING = 20, WEAPON_TOGGLE = 21, EVENT_CLICK = 22, EVENT_TONE = 23,
  HURT = 24, HEADSHOT_KILL = 25, LANDING = 26, RELOAD_END = 27, UI_TICK = 28, CYCLE_FOLEY = 29,
  RELOAD_FOLEY_A = 30, RELOAD_FOLEY_B = 31, IMPACT = 32, THROW_SWISH = 33, THROW_STICK = 34,
  ACTION_CUE_0 = 35, PICKUP = 36, FIGHTER_CUE_B = 37, ACTION_CUE_1 = 38, ACTION_CUE_3 = 39, BLAST = 40,
  ACTION_CUE_4 = 41, STATE_RING = 42, BLAST_TAIL_A = 43, BLAST_TAIL_B = 44, DRONE_EVENT = 45, FLYBY = 46,
};

struct CueRow {
  float send = 0.0f;  // reverb send of play and play_own
  float wet = 0.0f;   // scale of play_at's distance wetness
};
// Row = kind - 12 for kinds 12..46, row 35 for the ambience calls 0..11.
extern const std::array<CueRow, 36> CUE_TABLE;
std::size_t cue_row(std::uint8_t kind);
bool reflection_row(std::size_t row);
bool duck_row(std::size_t row);

struct ListenerPose {
  glm::vec3 position{0.0f};
  float heading = 0.0f;  // radians; 0 looks along -Z
};

struct DroneVoice {
  float level = 0.0f;  // 0..1.5
  float pan = 0.0f;    // -1..1
  float pitch = 0.0f;  // -1..1.6
  float far = 0.0f;    // 0..1
  std::uint8_t kind = 0;
};

struct BedLayer {
  float gain = 0.0f;        // 0..1.5
  float pan = 0.0f;         // -1..1
  float cutoff = 20000.0f;  // 200..20000 Hz
  float muffle = 0.0f;      // 0..1
  std::uint8_t loop = 0;    // 1: the emitter loop, 0: bed loop L4
};

struct Tap {
  bool present = false;
  spatial::Placement placement;  // its gain scales the reflection
};

struct CueRequest {
  std::array<Tap, 4> taps{};
  float level = 1.0f;             // gain of the direct sound
  spatial::Placement direct;      // placement of the direct sound; its gain is not used (see level)
  float send = 0.0f;
  std::uint32_t variant = 0;      // ground class for footstep, landing and impact
  float volume = 0.0f;            // the caller's volume times the master volume
  std::uint8_t kind = 0;

  CueRequest sanitize() const;
};

enum class CommandTag : std::uint32_t { Play = 0, PlayMusic = 2, SetBed = 3, StopMusic = 4, DevicePicked = 5, RescanDevices = 6 };

struct Command {
  CommandTag tag = CommandTag::StopMusic;
  CueRequest play;
  std::uint32_t track = 0;
  float volume = 0.0f;  // PlayMusic, 0..1.5
  float fade = 0.0f;    // SetBed, seconds 0..10
  bool on = false;      // SetBed
};

struct SharedDrone {
  std::atomic<float> level{0}, pan{0}, pitch{0}, far{0};
  std::atomic<std::uint8_t> kind{0};
};
struct SharedBed {
  std::atomic<float> gain{0}, pan{0}, cutoff{20000}, muffle{0};
  std::atomic<std::uint8_t> loop{0};
};
struct SharedRoom {
  std::atomic<float> heading{0};
  std::array<std::atomic<float>, 8> levels{};
  std::atomic<float> open{1}, size{60}, enclosure{0};
};

// State both sides read and write without messages. A writer stores a block (room, beds, drones) and then
// bumps its counter; counters wrap and are compared only for inequality.
struct Shared {
  Shared();

  std::mutex picked_lock;
  std::optional<std::string> picked_device;
  std::mutex devices_lock;
  std::vector<std::string> devices;

  std::array<SharedDrone, 8> drone_voices;
  SharedRoom room;
  std::array<SharedBed, 4> beds;
  std::atomic<float> master_volume{DEFAULT_MASTER_VOLUME};
  std::atomic<float> music_volume{DEFAULT_MUSIC_VOLUME};
  std::atomic<std::uint32_t> ambience_variant{0};
  std::atomic<std::uint32_t> ambience_setting{0};
  std::atomic<float> ambience_level{DEFAULT_AMBIENCE_LEVEL};
  std::atomic<std::uint32_t> heartbeat{0};
  std::atomic<std::uint32_t> pick_generation{0};
  std::atomic<std::uint32_t> rescan_generation{0};
  std::atomic<std::uint32_t> devices_listed{0};
  std::atomic<std::uint32_t> drone_generation{0};
  std::atomic<std::uint32_t> duck_generation{0};
  std::atomic<float> duck{0};
  std::atomic<std::uint32_t> beds_generation{0};

  // Block readers: one copy each.
  reverb::Room load_room(float* heading = nullptr) const;
  std::array<DroneVoice, 8> load_drones() const;
  std::array<BedLayer, 4> load_beds() const;
  // The duck's atomic maximum, then its counter.
  void raise_duck(float duck);
};

enum class Received { Command, TimedOut, Closed };

// The command ring and its wake-up: many frame threads send, the audio thread receives.
struct CommandChannel {
  BoundedQueue<Command, COMMAND_CAPACITY> queue;
  std::counting_semaphore<1 << 20> ready{0};
  std::atomic<bool> closed{false};    // every handle is gone
  std::atomic<bool> listened{false};  // an audio thread reads it

  bool try_send(const Command& command);
  void close();
  // Waits up to `timeout` for one command.
  Received receive(Command& out, std::chrono::nanoseconds timeout);
};

struct Core;

// Where play_at and play_own measure rays and whose pose they place the sound for.
struct PlayContext {
  const world::Arena* arena = nullptr;
  ListenerPose listener;
};

class Sound {
 public:
  // Without `enabled` (check runs, --benchmark) no audio thread starts: values are still stored and
  // commands are dropped.
  static Sound start(bool enabled, std::optional<std::string> device);
  static Sound start_default(bool enabled) { return start(enabled, std::nullopt); }
  // A handle whose audio thread runs `body` (tests and the engine's own start).
  static Sound start_with(std::function<void(std::shared_ptr<CommandChannel>, std::shared_ptr<Shared>)> body);

  std::optional<ListenerPose> listener() const;
  void set_listener(const std::optional<ListenerPose>& pose) const;
  void set_master_volume(float volume) const;
  void set_music_volume(float volume) const;
  void set_ambience_context(bool variant, std::uint8_t setting, float level) const;
  std::vector<std::string> devices() const;
  bool devices_listed() const;
  void pick_device(const std::optional<std::string>& name) const;
  void rescan_devices() const;
  void set_bed(bool on, float fade) const;
  void stop_music() const;
  void play_music(std::string_view setting, float volume) const;
  void set_room(const std::optional<std::pair<float, reverb::Room>>& room) const;
  void set_beds(const std::vector<BedLayer>& layers) const;
  void set_drone_voices(const std::vector<DroneVoice>& voices) const;

  void play(std::uint8_t kind, float volume, float pan = 0.0f) const;
  void play_at(std::uint8_t kind, std::uint8_t variant, const PlayContext& context, glm::vec3 source, float volume,
               float range) const;
  void play_own(std::uint8_t kind, std::uint8_t variant, const PlayContext& context, float volume, float range) const;
  void flyby(const ListenerPose& listener, glm::vec3 origin, glm::vec3 end) const;

  const std::shared_ptr<Shared>& shared() const;
  // True while an audio thread reads the commands.
  bool running() const;

 private:
  std::shared_ptr<Core> core_;
  void send(const Command& command) const;
};

void set_ambience(Shared& shared, float heading, const reverb::Room& room);

// The request a play operation sends, before the channel (the pure part of play, play_at, play_own, flyby).
CueRequest play_request(std::uint8_t kind, float volume, float pan, float master);
CueRequest play_at_request(Shared& shared, std::uint8_t kind, std::uint8_t variant, const PlayContext& context,
                           glm::vec3 source, float volume, float range);
CueRequest play_own_request(Shared& shared, std::uint8_t kind, std::uint8_t variant, const PlayContext& context,
                            float volume, float range);
std::optional<CueRequest> flyby_request(float master, const ListenerPose& listener, glm::vec3 origin, glm::vec3 end);

// The body of the audio thread: runs the engine until the channel closes (VANTOR_NO_AUDIO=1: returns at once).
void run_audio_thread(std::shared_ptr<CommandChannel> commands, std::shared_ptr<Shared> shared,
                      std::optional<std::string> device);

}  // namespace sound
