#pragma once

// The mix graph of one open output: what the output callback plays. The audio thread renders every voice
// and hands finished buffers over lock-free rings; the callback adds them from a fixed pool of voice slots,
// plays the music and bed players and the three endless sources, and hands spent buffers back for the
// audio thread to free. The callback never allocates, frees, locks, logs or waits. Output: interleaved
// stereo 32-bit floats at 44100 frames a second (the device layer converts to the device).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/sound/ring.h"
#include "client/sound/sources.h"

namespace sound {

inline constexpr std::size_t VOICE_POOL = 512;
inline constexpr std::size_t REVERB_SEND_CAPACITY = 32;
inline constexpr std::size_t PLAYER_SLOTS = 4;

// A finished cue: interleaved stereo, held back `delay` frames, scaled by `gain`.
struct Voice {
  std::vector<float> samples;
  std::uint64_t delay = 0;
  float gain = 1.0f;
  std::size_t frame = 0;  // frames played, the callback's
};

// A cue's mono send to the reverb, stored reversed and cleaned.
struct ReverbSend {
  std::vector<float> reversed;
  std::uint64_t delay = 0;
};

// A music or bed player: plays a shared decoded track from a frame, once or endlessly.
struct Player {
  std::shared_ptr<const std::vector<float>> track;  // interleaved stereo
  std::size_t first_frame = 0;
  bool repeat = false;
  std::atomic<float> volume{0.0f};
  std::atomic<bool> stop{false};
  std::atomic<bool> released{true};  // the callback holds it no more (or never did)
  std::atomic<std::uint64_t> played{0};  // frames played since it was started

  std::size_t frames() const { return track ? track->size() / 2 : 0; }
  bool has_queued() const;
};

struct MixGraph {
  enum class Kind : std::uint8_t { Voice, Send, Player };
  struct Item {
    Kind kind = Kind::Voice;
    void* pointer = nullptr;
  };

  explicit MixGraph(Shared& shared);
  ~MixGraph();  // only after the callback has stopped for good (the device is closed)
  MixGraph(const MixGraph&) = delete;
  MixGraph& operator=(const MixGraph&) = delete;

  Shared& shared;
  SpscRing<Item, 1024> inbox;    // audio thread -> callback: voices and players
  SpscRing<Item, 64> sends;      // audio thread -> callback: reverb sends (at most 32 waiting)
  SpscRing<Item, 4096> outbox;   // callback -> audio thread: spent voices and sends
  std::atomic<std::uint32_t> sends_waiting{0};
  std::array<Voice*, VOICE_POOL> voices{};
  std::size_t voice_count = 0;
  std::array<Player*, PLAYER_SLOTS> players{};
  BedSource bed;
  std::unique_ptr<ReverbSource> reverb;
  DroneSource drone;
  std::atomic<std::uint64_t> dropped_voices{0};
  // The callback's working blocks for the three sources (left and right each), reused every call.
  static constexpr std::size_t CHUNK = 256;
  std::array<std::array<float, CHUNK>, 6> scratch{};

  // Audio-thread side. Each returns false (and frees what it was given) when the hand-off is full.
  bool add_voice(std::unique_ptr<Voice> voice);
  bool add_send(std::unique_ptr<ReverbSend> send);
  bool add_player(Player& player);
  // Frees what the callback has handed back.
  void collect();

 private:
  std::size_t in_flight_ = 0;  // voices and sends handed over and not yet back (audio thread)
};

// Flushes denormals to zero on the calling thread: decaying filters and reverb tails would otherwise crawl.
void flush_denormals();

// Fills `frames` interleaved stereo frames. The callback's whole job; tests call it directly.
void mix(MixGraph& graph, float* out, std::size_t frames);

}  // namespace sound
