#pragma once

// The cue set: every buffer a play can name, built once on the audio thread before the output opens.
// Synthesised cues from fixed recipes, the ground-class footsteps (six pitch variants each), landings and
// impacts, and the baked recordings.

#include <array>
#include <cstdint>

#include "client/sound/synth.h"

namespace sound {

inline constexpr std::size_t GROUND_CLASSES = 9;
inline constexpr std::size_t FOOTSTEP_VARIANTS = 6;

struct SynthesizedCues {
  static constexpr std::array<std::uint8_t, 26> KINDS{12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24, 25, 27,
                                                      28, 29, 30, 31, 33, 34, 35, 38, 39, 40, 41, 42, 20};
  std::array<Buffer, 26> buffers;
  const Buffer& of(std::uint8_t kind) const;
};

SynthesizedCues synthesize_cues();
// One synthesised cue by its recipe (kinds of SynthesizedCues::KINDS other than the baked 12 and 13).
Buffer synthesize_cue(std::uint8_t kind);

Buffer footstep_cue(std::uint8_t ground_class);
Buffer landing_body();
Buffer landing_cue(std::uint8_t ground_class);
Buffer impact_cue(std::uint8_t ground_class);
std::array<Buffer, FOOTSTEP_VARIANTS> footstep_variants(std::uint8_t ground_class);
// The cues the engine builds itself: kinds 36, 37 and 46.
Buffer engine_cue(std::uint8_t kind);

struct CueSet {
  SynthesizedCues synthesized;
  std::array<std::array<Buffer, FOOTSTEP_VARIANTS>, GROUND_CLASSES> footsteps;
  std::array<Buffer, GROUND_CLASSES> landings;
  std::array<Buffer, GROUND_CLASSES> impacts;
  std::array<Buffer, 6> extra;  // kinds 36, 37, 43, 44, 45, 46
  std::array<Buffer, 12> baked;  // kinds 0..11

  // The buffer of a kind 0..46; the ground class (9 or more reads as 0) and footstep variant where they apply.
  const Buffer& buffer(std::uint8_t kind, std::uint32_t ground_class, std::size_t footstep_variant) const;
};

CueSet build_cue_set();

}  // namespace sound
