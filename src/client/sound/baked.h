#pragma once

// Baked cues: canonical 16-bit PCM WAV images at 44100 Hz, mono or stereo, carried in the program. The
// reader accepts exactly that form; an embedded image that fails it is broken data and ends the program.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "client/sound/synth.h"

namespace sound {

struct BakedCue {
  std::vector<float> samples;  // interleaved by frame
  std::size_t frames = 0;
  std::uint16_t channels = 0;
};

struct WavError {
  std::string message;
};

// The pure reader: the cue, or the reason it is refused.
std::variant<BakedCue, WavError> read_baked_cue(std::span<const std::uint8_t> bytes);
// The reader for embedded images: a refusal ends the program with its message.
BakedCue check_baked_cue(std::span<const std::uint8_t> bytes);
// Mono samples (a stereo image is averaged).
Buffer decode_cue(std::span<const std::uint8_t> bytes);
// Interleaved stereo (a mono image is widened).
std::vector<float> decode_stereo(std::span<const std::uint8_t> bytes);

}  // namespace sound
