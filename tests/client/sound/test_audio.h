/*
 * Builds little-endian WAV bytes in memory, and finds the strongest tone in a sample buffer by
 * scanning a range of frequencies with a single-frequency detector.
 */
#pragma once

// Helpers of the sound tests: a canonical WAV image and a tone detector.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

inline void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, static_cast<std::uint16_t>(v));
  put16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void tag(std::vector<std::uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

struct WavForm {
  std::uint16_t format = 1, channels = 1, bits = 16;
  std::uint32_t rate = 44100;
  std::uint32_t fmt_size = 16;
};

inline std::vector<std::uint8_t> wav(const std::vector<std::int16_t>& samples, WavForm form = {}) {
  std::vector<std::uint8_t> b;
  tag(b, "RIFF");
  // The RIFF size stays zero, so a reader has to find its chunks without it.
  put32(b, 0);
  tag(b, "WAVE");
  tag(b, "fmt ");
  put32(b, form.fmt_size);
  put16(b, form.format);
  put16(b, form.channels);
  put32(b, form.rate);
  put32(b, form.rate * 2u * form.channels);
  put16(b, static_cast<std::uint16_t>(2 * form.channels));
  // A fmt_size below 16 leaves the bit depth out, and a larger one pads with zeros: 18 appends
  // two. The samples below are written as 16 bits whatever form.bits says.
  if (form.fmt_size >= 16) put16(b, form.bits);
  for (std::uint32_t i = 16; i < form.fmt_size; ++i) b.push_back(0);
  tag(b, "data");
  put32(b, static_cast<std::uint32_t>(samples.size() * 2));
  for (const std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

// Magnitude of one frequency over a mono buffer (Goertzel).
inline double magnitude(const std::vector<float>& x, double f) {
  // The sample rate is fixed at 44100 Hz, so a buffer at another rate reads shifted.
  const double w = 2 * 3.14159265358979 * f / 44100.0, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (const float v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2);
}

inline double loudest_frequency(const std::vector<float>& x, double from, double to, double step) {
  double best = from, best_m = -1;
  for (double f = from; f <= to; f += step) {
    const double m = magnitude(x, f);
    // The strict comparison keeps the lower frequency on a tie, so an empty or silent buffer gives
    // from.
    if (m > best_m) {
      best_m = m;
      best = f;
    }
  }
  return best;
}

}  // namespace sound_test
