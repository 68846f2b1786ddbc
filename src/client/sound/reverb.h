#pragma once

// The room reverb: the room a listener stands in (measured by spatial::probe_room), the tuning made from
// it, and the feedback-delay network that rings every cue's send. The processor has fixed buffers: it
// runs inside the output callback and never allocates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound::reverb {

struct Room {
  std::array<float, 8> levels{1, 1, 1, 1, 1, 1, 1, 1};  // openness towards -Z, then turning towards +X
  float open = 1.0f;       // openness overhead
  float size = 60.0f;      // metres, mean distance of the surfaces around
  float enclosure = 0.0f;  // fraction of probe rays that hit
};

struct Tuning {
  float decay = 1.0f;      // seconds to fall by 60 dB, 0.2..4
  float damping = 5000.0f; // Hz, 500..16000
  float wet = 0.0f;        // 0..1
  float predelay = 0.0f;   // seconds, 0..0.05
};

std::array<float, 8> clamp_levels(const std::array<float, 8>& levels);
Room clamp_room(const Room& room);
Tuning clamp_tuning(const Tuning& tuning);
Tuning room_tuning(const Room& room);

inline constexpr std::size_t SEND_QUEUE = 24;
inline constexpr std::size_t PREDELAY_LINE = 2207;
inline constexpr std::array<std::size_t, 4> ALLPASS_LENGTHS{142, 107, 379, 277};
inline constexpr std::array<std::size_t, 8> LINE_LENGTHS{1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};

// One queued send: its samples are stored reversed (next sample at the back), so playing shortens it.
struct QueuedSend {
  const float* samples = nullptr;  // owned by whoever queued it; see Reverb::done
  std::uint32_t remaining = 0;
  std::uint64_t delay = 0;
  void* owner = nullptr;  // handed back through `done` when the send is removed
};

struct Reverb {
  std::array<QueuedSend, SEND_QUEUE> queue{};
  std::size_t queued = 0;
  std::array<float, PREDELAY_LINE> predelay_line{};
  std::size_t write = 0;
  std::size_t predelay_samples = 1;
  std::array<std::array<float, 379>, 4> allpass{};
  std::array<std::size_t, 4> allpass_index{};
  std::array<std::array<float, 2797>, 8> lines{};
  std::array<std::size_t, 8> line_index{};
  std::array<float, 8> damp_state{};
  std::array<float, 8> feedback{};
  float damping_coefficient = 0.0f;
  Tuning target;
  Tuning current;
  std::uint32_t countdown = 0;
  // Called with a send's owner when the send leaves the queue (played out, or pushed out by a 25th).
  void (*done)(void* context, void* owner) = nullptr;
  void* done_context = nullptr;

  static Reverb make(const Tuning& tuning);
  void set_target(const Tuning& tuning);
};

// Queues one send whose samples are already reversed and cleaned (see reverse_and_clean). A send with no
// samples is handed straight back.
void queue_send(Reverb& reverb, const QueuedSend& send);
// One output frame (left, right).
std::array<float, 2> step(Reverb& reverb);
// `frames` output frames, the same as as many steps (a send that has played out leaves the queue at the end
// of its block of up to RENDER_BLOCK frames instead of on the next frame).
inline constexpr std::size_t RENDER_BLOCK = 256;
void render(Reverb& reverb, float* left, float* right, std::size_t frames);

// The stored form of a send: reversed, non-finite samples as 0.
std::vector<float> reverse_and_clean(const std::vector<float>& samples);

}  // namespace sound::reverb
