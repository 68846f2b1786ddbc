#include "client/sound/baked.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fatal/fatal.h"

namespace sound {

namespace {

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tag_is(std::span<const std::uint8_t> b, std::size_t at, const char* tag) { return std::memcmp(&b[at], tag, 4) == 0; }

std::string mismatch(const char* rule, std::uint32_t found, std::uint32_t required) {
  return std::string(rule) + " (found " + std::to_string(found) + ", required " + std::to_string(required) + ")";
}

}  // namespace

std::variant<BakedCue, WavError> read_baked_cue(std::span<const std::uint8_t> b) {
  if (b.size() < 45 || !tag_is(b, 0, "RIFF") || !tag_is(b, 8, "WAVE")) return WavError{"baked cue is not a RIFF WAVE"};
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t data_begin = 0, data_length = 0;
  std::size_t offset = 12;
  while (b.size() >= 8 && offset <= b.size() - 8) {
    const std::uint64_t size = u32(b, offset + 4);
    const std::size_t body = offset + 8;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size() - body));
    if (tag_is(b, offset, "fmt ") && length >= 16) {
      format = u16(b, body);
      channels = u16(b, body + 2);
      rate = u32(b, body + 4);
      bits = u16(b, body + 14);
    } else if (tag_is(b, offset, "data")) {
      data_begin = body;
      data_length = length;
    }
    const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
    if (next > b.size()) break;
    offset = static_cast<std::size_t>(next);
  }
  if (format != 1) return WavError{mismatch("baked cue must be PCM", format, 1)};
  if (rate != 44100) return WavError{mismatch("baked cue must be 44100 Hz", rate, 44100)};
  if (bits != 16) return WavError{mismatch("baked cue must be 16-bit", bits, 16)};
  if (channels != 1 && channels != 2) return WavError{"baked cue must be mono or stereo"};
  BakedCue cue;
  cue.channels = channels;
  cue.frames = data_length / (2u * channels);
  cue.samples.resize(cue.frames * channels);
  for (std::size_t i = 0; i < cue.samples.size(); ++i) {
    const auto value = static_cast<std::int16_t>(u16(b, data_begin + 2 * i));
    cue.samples[i] = std::clamp(static_cast<float>(value) / 32768.0f, -OUTPUT_LIMIT, OUTPUT_LIMIT);
  }
  return cue;
}

BakedCue check_baked_cue(std::span<const std::uint8_t> bytes) {
  auto result = read_baked_cue(bytes);
  if (auto* error = std::get_if<WavError>(&result)) fatal::end(error->message);
  return std::move(std::get<BakedCue>(result));
}

Buffer decode_cue(std::span<const std::uint8_t> bytes) {
  BakedCue cue = check_baked_cue(bytes);
  if (cue.channels == 1) return std::move(cue.samples);
  Buffer mono(cue.frames);
  for (std::size_t f = 0; f < cue.frames; ++f) mono[f] = (cue.samples[2 * f] + cue.samples[2 * f + 1]) * 0.5f;
  clamp_buffer(mono);
  return mono;
}

std::vector<float> decode_stereo(std::span<const std::uint8_t> bytes) {
  BakedCue cue = check_baked_cue(bytes);
  if (cue.channels == 2) return std::move(cue.samples);
  std::vector<float> out(2 * cue.frames);
  for (std::size_t f = 0; f < cue.frames; ++f) out[2 * f] = out[2 * f + 1] = cue.samples[f];
  return out;
}

}  // namespace sound
