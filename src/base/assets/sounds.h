#pragma once

// The embedded sounds (vantor_assets_sound): canonical 16-bit PCM WAVs at 44100 Hz made by the asset
// generator's sound group.

#include <array>

#include "base/assets/embedded.h"

namespace assets::sounds {

#define VANTOR_SOUND(name)                                                         \
  extern "C" const std::uint8_t vantor_embedded_sound_##name[];                    \
  extern "C" const std::uint8_t vantor_embedded_sound_##name##_end[];              \
  inline Bytes name() { return {vantor_embedded_sound_##name, vantor_embedded_sound_##name##_end}; }

VANTOR_SOUND(call_0) VANTOR_SOUND(call_1) VANTOR_SOUND(call_2) VANTOR_SOUND(call_3)
VANTOR_SOUND(call_4) VANTOR_SOUND(call_5) VANTOR_SOUND(call_6) VANTOR_SOUND(call_7)
VANTOR_SOUND(call_8) VANTOR_SOUND(call_9) VANTOR_SOUND(call_10) VANTOR_SOUND(call_11)
VANTOR_SOUND(blast_tail_x)   // mono, 90405 samples
VANTOR_SOUND(blast_tail_y)   // mono, 35721 samples
VANTOR_SOUND(drone_event_z)  // mono, 52038 samples
VANTOR_SOUND(shot)           // mono, 55125 samples
VANTOR_SOUND(cycle_click)    // mono, 12348 samples
VANTOR_SOUND(ground_0) VANTOR_SOUND(ground_1) VANTOR_SOUND(ground_2) VANTOR_SOUND(ground_3)  // mono, 6174 each
VANTOR_SOUND(music_0) VANTOR_SOUND(music_1) VANTOR_SOUND(music_2)  // stereo, 220500 frames each
VANTOR_SOUND(music_3) VANTOR_SOUND(music_4) VANTOR_SOUND(music_5)
VANTOR_SOUND(menu_bed)       // stereo, 1852200 frames, loops
VANTOR_SOUND(drone_0a) VANTOR_SOUND(drone_0b) VANTOR_SOUND(drone_1a)  // mono rotor loops
VANTOR_SOUND(drone_2a) VANTOR_SOUND(drone_3a) VANTOR_SOUND(drone_3b)
VANTOR_SOUND(bed_0) VANTOR_SOUND(bed_1) VANTOR_SOUND(bed_2) VANTOR_SOUND(bed_3) VANTOR_SOUND(bed_4)  // 22.7 s loops
VANTOR_SOUND(emitter)        // mono, 12.5 s loop

#undef VANTOR_SOUND

inline std::array<Bytes, 12> calls() {
  return {call_0(), call_1(), call_2(), call_3(), call_4(), call_5(),
          call_6(), call_7(), call_8(), call_9(), call_10(), call_11()};
}
inline std::array<Bytes, 4> grounds() { return {ground_0(), ground_1(), ground_2(), ground_3()}; }
inline std::array<Bytes, 6> music_tracks() { return {music_0(), music_1(), music_2(), music_3(), music_4(), music_5()}; }
inline std::array<Bytes, 5> bed_loops() { return {bed_0(), bed_1(), bed_2(), bed_3(), bed_4()}; }

}  // namespace assets::sounds
