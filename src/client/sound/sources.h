#pragma once

// The three endless sources every output carries, computed frame by frame inside the output callback:
// the ambience bed, the room reverb and the drone engines. Each reads its parameters from sound::Shared
// without locks. Fixed state only: nothing here allocates after the loop tables are built (the audio
// thread forces them before it opens an output).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "client/sound/reverb.h"
#include "client/sound/sound.h"
#include "client/sound/synth.h"

namespace sound {

struct DroneLoop {
  Buffer a;
  Buffer b;  // empty for kinds 1 and 2
  float b_speed = 1.0f;
  float b_weight = 0.0f;
  float gain = 1.0f;
};

// Built once on first use from the embedded loops, read-only afterwards.
const std::array<DroneLoop, 4>& drone_loops();
const std::array<Buffer, 5>& bed_loops();
const Buffer& emitter_loop();
// Builds the three tables now (the audio thread, before any output exists).
void force_loops();

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

struct DroneSource {
  struct Target {
    float level = 0, pan = 0, pitch = 0, far = 0;
    std::uint8_t kind = 0;
  };
  struct Voice {
    double pos_a = 0.0, pos_b = 0.0;
    float level = 0, pan = 0, pitch = 0, far = 0, filter = 0;
    std::uint8_t kind = 0;
    float cached_mix = -1, mix_a = 1, mix_b = 0;       // sqrt(1 - m), sqrt(m) of the last B mix
    float cached_pan = 2, pan_left = 0, pan_right = 0;  // the pan's two gains
    float cached_cutoff = -1, coefficient = 0;          // the low-pass coefficient of the last cutoff
  };
  const Shared* shared = nullptr;
  const std::array<DroneLoop, 4>* loops = nullptr;
  bool copied = false;
  std::uint32_t copied_generation = 0;
  std::array<Target, 8> targets{};
  std::array<Voice, 8> voices{};
  std::uint32_t watched_generation = 0;
  std::uint32_t unchanged = 0;

  static DroneSource make(const Shared& shared, const std::array<DroneLoop, 4>& loops);
  // `frames` frames into two channels, the same as as many single frames.
  void render(float* left, float* right, std::size_t frames);
  StereoFrame frame();
};

// Per-frame smoothing factors of the bed source's layers.
struct LayerState {
  float level = 0, pan = 0, cutoff = 20000, muffle = 0;
  float f1 = 0, f2 = 0, f3 = 0;
  std::uint8_t loop = 0;
  float coefficient_cutoff = -1.0f, coefficient = 0.0f;
  float gains_pan = 2.0f, gain_left = 0.0f, gain_right = 0.0f;  // cos and sin of the pan angle, cached
};
struct LayerMix {
  std::array<LayerState, 4> states{};
  std::uint64_t frame = 0;
  // (offset + frame) modulo each loop's length, kept by increments: [layer][0 bed loop L4, 1 emitter loop].
  std::array<std::array<std::size_t, 2>, 4> positions{};
  std::array<std::size_t, 2> lengths{};
  std::uint32_t last_generation = 0;
  std::uint32_t unchanged = UINT32_MAX;  // silent until the generation first changes
};
StereoFrame mix_layers(LayerMix& mix, const std::array<BedLayer, 4>& targets, std::uint32_t generation, float gain,
                       const Buffer& bed_loop_4, const Buffer& emitter);
// The same for `frames` frames, with a gain per frame.
void mix_layers(LayerMix& mix, const std::array<BedLayer, 4>& targets, std::uint32_t generation, const float* gain,
                const Buffer& bed_loop_4, const Buffer& emitter, float* left, float* right, std::size_t frames);

// The 16 target gains of the bed's four directional channels: per channel left pan, right pan, low, high.
std::array<float, 16> bed_gains(float heading, const reverb::Room& room);

struct BedSource {
  const Shared* shared = nullptr;
  Shared* heartbeat_owner = nullptr;  // the same record, for the counter it advances
  const std::array<Buffer, 5>* loops = nullptr;
  const Buffer* emitter = nullptr;
  std::uint64_t n = 0;
  std::uint32_t block = 0;
  float heading = 0.0f;
  reverb::Room room;
  std::array<float, 16> gains{}, gain_targets{};
  std::array<float, 4> lp{};
  std::array<std::size_t, 4> channel_pos{};  // (n + offset) modulo the loops' shared length
  std::size_t channel_length = 0;
  float w_alt = 0, w2 = 0, w3 = 0, w4 = 0;
  float base = 0;
  int event = -1;  // -1 none, 0 sweep, 1 swell
  std::uint64_t event_start = 0, event_length = 1;
  float start_angle = 0, end_angle = 0;
  std::uint32_t random = 0;
  std::uint32_t counter = 0;
  std::optional<std::uint64_t> next_event;
  float noise_left = 0, noise_right = 0;
  float duck_level = 0, smoothed_duck = 0;
  std::uint32_t last_duck = 0;
  std::array<BedLayer, 4> layer_targets{};
  std::uint32_t beds_generation = 0;
  LayerMix layers;

  static BedSource make(Shared& shared, const std::array<Buffer, 5>& loops, const Buffer& emitter);
  void render(float* left, float* right, std::size_t frames);
  StereoFrame frame();
  // One frame of the bed without its layers; the layers' gain for that frame.
  StereoFrame bed_frame(float& layer_gain);
};

struct ReverbSource {
  const Shared* shared = nullptr;
  reverb::Reverb reverb;
  std::uint32_t countdown = 0;
  // Takes the waiting sends off the output's send channel (called every 256 frames).
  void (*take_sends)(void* context, reverb::Reverb& reverb) = nullptr;
  void* context = nullptr;

  static std::unique_ptr<ReverbSource> make(const Shared& shared);
  void render(float* left, float* right, std::size_t frames);
  StereoFrame frame();
};

}  // namespace sound
