#pragma once

// The additive primitives every synthesised cue is made of: seeded noise bursts and tails, damped, power-law
// and gliding sines, click scatters and chirps, one-pole filters and the common ending. Mono 32-bit floats
// at 44100 samples a second; each primitive adds into a caller's buffer and never changes its length.
// Deterministic: every noise layer carries its own seed. Start-up work only, never on the mixing path.
// Plain C++ with no game headers: the asset generator builds the same file.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

using Buffer = std::vector<float>;

inline constexpr float SAMPLE_RATE = 44100.0f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float OUTPUT_LIMIT = 0.92f;

// ceil(d x 44100) with the product in single precision; negative or NaN gives 0; saturates.
std::size_t samples(float seconds);

// The linear congruential generator s = s x 1664525 + 1013904223; each draw steps first.
struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed) {}
  std::uint32_t step() { return state = state * 1664525u + 1013904223u; }
  float uniform() { return static_cast<float>(step() >> 8) / 16777216.0f; }
  float white() { return uniform() * 2.0f - 1.0f; }
};

void noise_burst(Buffer& buf, float start, float dur, float peak, std::uint32_t seed, float highpass, float lowpass,
                 float decay);
void steep_noise_burst(Buffer& buf, float start, float dur, float peak, std::uint32_t seed, float highpass,
                       float lowpass, float attack, float decay);
// lowpass or highpass of 0 leaves that filter out.
void noise_tail(Buffer& buf, float start, float dur, float amplitude, std::uint32_t seed, float lowpass,
                float highpass);
void glide_tone(Buffer& buf, float start, float dur, float from, float to, float glide, float gain, float decay);
void tone_partial(Buffer& buf, float start, float length, float frequency, float gain, float decay);
void power_tone(Buffer& buf, float start, float length, float frequency, float gain);
void crackle(Buffer& buf, std::uint32_t seed, std::uint32_t fewest, std::uint32_t most, float from, float to,
             float scale, float peak);
void chirp_cluster(Buffer& buf, std::uint32_t seed, float start, float span, float gain);
void fluttered_noise(Buffer& buf, float start, float length, float peak, std::uint32_t seed, float depth);
void swept_noise(Buffer& buf, float start, float length, float peak, std::uint32_t seed, float cutoff_from,
                 float cutoff_to, float glide, float highpass, float decay);
Buffer resample(const Buffer& source, float factor);

// In place over [first, end of buffer).
void low_pass(Buffer& buf, float cutoff, std::size_t first = 0);
void high_pass(Buffer& buf, float cutoff, std::size_t first = 0);
void gain(Buffer& buf, float factor);
void mix(const Buffer& source, Buffer& target, float factor, std::size_t first = 0);
// Scales to the peak; a layer whose peak is at most 0.00001 is left alone (returns false).
bool normalise(Buffer& buf, float peak);
void linear_fade_out(Buffer& buf, std::size_t first, std::size_t count);
void soft_clip(Buffer& buf);
void clamp_buffer(Buffer& buf);
void finish_one_shot(Buffer& buf);

}  // namespace sound
