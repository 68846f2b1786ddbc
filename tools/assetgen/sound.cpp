// The sound group: the recordings the game embeds, made here from the game's own synthesis primitives and
// additive tones with fixed seeds. Canonical 44-byte-header 16-bit PCM WAVs at 44100 Hz of exact lengths;
// loops wrap seamlessly (periodic tones with whole cycles per loop, noise cross-faded over the seam); every
// peak is at most 0.8.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "client/sound/synth.h"
#include "common.h"
#include "groups.h"

namespace assetgen {

namespace {

using sound::Buffer;
constexpr float RATE = 44100.0f;
// Target for the loudest absolute sample of a file. It stays below 1.0, so the clamp in wav()
// never cuts a finite sample scaled to it.
constexpr float PEAK = 0.8f;
constexpr float PI2 = 6.2831855f;

// Header and samples are built in memory in one pass, so both size fields come from the sample
// count. For stereo, samples must already be interleaved left, right; channels only changes the
// header fields and does not rearrange data.
Bytes wav(const std::vector<float>& samples, std::uint16_t channels) {
  Bytes out;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // This size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
  put_u32(out, 36 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, channels);
  put_u32(out, 44100);
  // Bytes per second: 88200 for mono, 176400 for stereo. The field after it is the bytes per
  // frame, 2 or 4.
  put_u32(out, 44100u * 2u * channels);
  put_u16(out, static_cast<std::uint16_t>(2 * channels));
  put_u16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put_u32(out, data_bytes);
  for (const float s : samples) {
    // A NaN or infinite sample becomes silence here, because std::lround has no defined result for
    // it. Scaling by 32767 keeps both signs symmetric: -1.0 gives -32767 and still fits 16 bits.
    const float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    put_i16(out, static_cast<std::int16_t>(std::lround(v * 32767.0f)));
  }
  return out;
}

// Raises quiet buffers as well as lowering loud ones, so the gains used in the builders below only
// set the balance of layers within one sound, not its final loudness. A buffer whose peak is 1e-6
// or less is left as it is, which avoids dividing by zero on silence.
void scale_to_peak(std::vector<float>& b, float peak) {
  float m = 0.0f;
  for (const float s : b) m = std::max(m, std::fabs(s));
  if (m > 1e-6f) {
    for (float& s : b) s *= peak / m;
  }
}

// Takes the buffer by value, so the scaling works on this function's own copy and the caller's
// buffer is unchanged.
void write_mono(const std::filesystem::path& out, const char* name, Buffer b, float peak = PEAK) {
  scale_to_peak(b, peak);
  write_file(out / name, wav(b, 1));
}

void write_stereo(const std::filesystem::path& out, const std::string& name, std::vector<float> b) {
  // One peak is taken over both interleaved channels, so left and right get the same gain and the
  // stereo balance is kept.
  scale_to_peak(b, PEAK);
  write_file(out / name, wav(b, 2));
}

// A frequency near f with a whole number of cycles in n samples, so a loop of n samples wraps cleanly.
float whole_cycles(float f, std::size_t n) {
  const float seconds = static_cast<float>(n) / RATE;
  // With n = 551250 (12.5 s) and f = 3, 37.5 cycles round to 38, giving 3.04 Hz. The lower limit
  // of one cycle stops a very low f from becoming 0 Hz. n must be above zero.
  return std::max(1.0f, std::round(f * seconds)) / seconds;
}

// Filtered noise over n samples that wraps: n + fade samples made, the overhang cross-faded into the start.
Buffer looped_noise(std::size_t n, std::uint32_t seed, float low, float high) {
  // The fade is half a second, or a quarter of the loop when that is shorter: 27020 samples give a
  // fade of 6755.
  const std::size_t fade = std::min<std::size_t>(n / 4, 22050);
  Buffer b(n + fade);
  sound::Noise noise(seed);
  for (float& s : b) s = noise.white();
  // Filtering must come before the cross-fade: it runs over the overhang too, so sample n
  // continues smoothly from sample n - 1. Filtering the finished loop would start from a fresh
  // filter state and bring the seam back.
  sound::low_pass(b, low);
  sound::low_pass(b, low);
  if (high > 0.0f) sound::high_pass(b, high);
  for (std::size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    // At i = 0 the result is exactly b[n], the natural successor of the loop's last sample, and by
    // the end of the fade it is almost purely b[i]. The sine and cosine weights have squares that
    // sum to 1, which holds the noise level steady through the fade.
    b[i] = b[i] * std::sin(t * 1.5707964f) + b[n + i] * std::cos(t * 1.5707964f);
  }
  b.resize(n);
  return b;
}

// A slow periodic swell over a loop of n samples: 1 - depth .. 1.
float swell(std::size_t i, std::size_t n, float cycles, float phase, float depth) {
  // cycles must be a whole number, or the gain jumps where the loop wraps.
  const float t = static_cast<float>(i) / static_cast<float>(n);
  return 1.0f - depth * (0.5f + 0.5f * std::sin(PI2 * cycles * t + phase));
}

// Ambience calls: phrases of gliding whistles, chirps and rasps from the listed seeds.
Buffer call(int index, std::size_t n) {
  Buffer b(n);
  // One generator, seeded by the index, supplies the draws for the whole call, so adding, removing
  // or reordering a draw changes everything after it.
  sound::Noise r(0xCA110000u + static_cast<std::uint32_t>(index));
  const float seconds = static_cast<float>(n) / RATE;
  const float base = 500.0f + 180.0f * static_cast<float>(index % 6) + 900.0f * r.uniform();
  float t = 0.05f;
  while (t < seconds - 0.6f) {
    const int notes = 2 + static_cast<int>(r.uniform() * 4);
    // With draws between 0 and 1 a note lasts at most 0.33 s, so one that starts before the last
    // 0.4 s ends inside the buffer.
    for (int k = 0; k < notes && t < seconds - 0.4f; ++k) {
      const float from = base * (0.8f + 0.5f * r.uniform());
      // Odd calls glide up by a factor of 1.35, even ones down to 0.7 of the starting pitch.
      const float to = from * (index % 2 ? 1.35f : 0.7f);
      const float length = 0.08f + 0.25f * r.uniform();
      sound::glide_tone(b, t, length, from, to, length / 3, 0.5f, length * 0.6f);
      // A quieter copy one octave higher follows the same glide.
      sound::glide_tone(b, t, length, 2 * from, 2 * to, length / 3, 0.12f, length * 0.4f);
      // These two layers depend on the index alone: calls 0, 3, 6 and 9 get chirps, calls 1, 5 and
      // 9 get the rasp, so call 9 has both.
      if (index % 3 == 0) sound::chirp_cluster(b, r.step(), t, length, 0.25f);
      if (index % 4 == 1) sound::noise_burst(b, t, length, 0.2f, r.step(), 1200, 5000, length * 0.5f);
      t += length + 0.04f + 0.1f * r.uniform();
    }
    t += 0.5f + 1.2f * r.uniform();
  }
  sound::finish_one_shot(b);
  return b;
}

Buffer shot() {
  // 1.25 s. The longest layer, the tail, starts at 0.03 s and runs 1.15 s, so it ends before the
  // buffer does.
  Buffer b(55125);
  sound::steep_noise_burst(b, 0, 0.05f, 0.9f, 0x5407A001, 300, 9000, 0.0004f, 0.012f);
  sound::noise_burst(b, 0, 0.3f, 0.55f, 0x5407A002, 40, 900, 0.09f);
  sound::glide_tone(b, 0, 0.4f, 140, 48, 0.05f, 0.6f, 0.12f);
  sound::noise_tail(b, 0.03f, 1.15f, 0.18f, 0x5407A003, 1400, 90);
  sound::finish_one_shot(b);
  return b;
}

Buffer cycle_click() {
  Buffer b(12348);
  sound::noise_burst(b, 0, 0.015f, 0.6f, 0xC1C1E001, 900, 6000, 0.003f);
  sound::tone_partial(b, 0, 0.04f, 1900, 0.2f, 0.006f);
  // The second half of the click, 0.11 s after the first, with a lower tone.
  sound::noise_burst(b, 0.11f, 0.02f, 0.7f, 0xC1C1E002, 700, 5000, 0.004f);
  sound::tone_partial(b, 0.11f, 0.05f, 1250, 0.25f, 0.01f);
  sound::finish_one_shot(b);
  return b;
}

Buffer ground(int cls) {
  Buffer b(6174);
  // The class is part of the seed, so each of the four sounds has its own noise.
  const std::uint32_t seed = 0x6A0D0000u + static_cast<std::uint32_t>(cls);
  switch (cls) {
    case 0:  // wood
      sound::noise_burst(b, 0, 0.06f, 0.5f, seed, 120, 1800, 0.018f);
      sound::tone_partial(b, 0, 0.1f, 210, 0.3f, 0.02f);
      break;
    case 1:  // stone
      sound::steep_noise_burst(b, 0, 0.05f, 0.6f, seed, 900, 7000, 0.0005f, 0.01f);
      sound::tone_partial(b, 0, 0.05f, 1400, 0.1f, 0.008f);
      break;
    case 2:  // leaf litter
      sound::crackle(b, seed, 30, 60, 0, 0.12f, 0.02f, 0.5f);
      // The offset of 16 keeps this second noise layer off the seeds of the other classes.
      sound::noise_burst(b, 0, 0.1f, 0.2f, seed + 16, 300, 3000, 0.03f);
      break;
    default:  // soft ground
      sound::noise_burst(b, 0, 0.09f, 0.6f, seed, 50, 700, 0.025f);
      break;
  }
  sound::finish_one_shot(b);
  return b;
}

// Round-win stingers: a rising arpeggio into a held chord, spread across the two channels.
std::vector<float> music(int track) {
  constexpr std::size_t FRAMES = 220500;
  constexpr std::array<float, 6> ROOTS{220.0f, 246.94f, 196.0f, 261.63f, 174.61f, 233.08f};
  constexpr std::array<std::array<float, 4>, 2> CHORDS{{{1.0f, 1.25f, 1.5f, 2.0f}, {1.0f, 1.2f, 1.5f, 1.8f}}};
  // track must be 0 to 5, as the array access is unchecked. Even tracks use the major chord, odd
  // ones the minor chord with a seventh.
  const float root = ROOTS[static_cast<std::size_t>(track)];
  const auto& chord = CHORDS[static_cast<std::size_t>(track % 2)];
  Buffer left(FRAMES), right(FRAMES);
  for (std::size_t k = 0; k < 4; ++k) {
    const float start = 0.12f * static_cast<float>(k);
    const float f = root * chord[k];
    // Notes alternate sides: even ones are louder on the left, odd ones on the right.
    Buffer& near = k % 2 ? right : left;
    Buffer& far = k % 2 ? left : right;
    sound::tone_partial(near, start, 0.6f, f * 2, 0.35f, 0.25f);
    sound::tone_partial(far, start, 0.6f, f * 2, 0.2f, 0.25f);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    const float f = root * chord[k];
    for (int h = 1; h <= 3; ++h) {
      const float g = 0.18f / static_cast<float>(h);
      // The channels are detuned in opposite directions, so a 220 Hz partial sounds at 220.44 Hz
      // on the left and 219.56 Hz on the right, which widens the chord.
      sound::tone_partial(left, 0.5f, 4.4f, f * static_cast<float>(h) * 1.002f, g, 1.6f);
      sound::tone_partial(right, 0.5f, 4.4f, f * static_cast<float>(h) * 0.998f, g, 1.6f);
    }
  }
  sound::noise_burst(left, 0.5f, 1.5f, 0.1f, 0x3051C000u + static_cast<std::uint32_t>(track), 2000, 9000, 0.4f);
  sound::noise_burst(right, 0.5f, 1.5f, 0.1f, 0x3051C100u + static_cast<std::uint32_t>(track), 2000, 9000, 0.4f);
  // The chord runs from 0.5 s to 4.9 s, so the last half second is faded to end without a click.
  for (Buffer* b : {&left, &right}) sound::linear_fade_out(*b, FRAMES - 22050, 22050);
  std::vector<float> out(2 * FRAMES);
  for (std::size_t i = 0; i < FRAMES; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

// The menus' bed: a slow pad of whole-cycle partials under a breath of wind, 42 s, wrapping.
std::vector<float> menu_bed() {
  constexpr std::size_t FRAMES = 1852200;
  // Separate seeds make the two winds independent, which spreads them across the stereo field.
  const Buffer wind_l = looped_noise(FRAMES, 0xBEDA0001, 500, 60);
  const Buffer wind_r = looped_noise(FRAMES, 0xBEDA0002, 500, 60);
  constexpr std::array<float, 6> PAD{110.0f, 164.8f, 220.0f, 277.2f, 329.6f, 440.0f};
  std::array<float, 6> freq{};
  for (std::size_t k = 0; k < PAD.size(); ++k) freq[k] = whole_cycles(PAD[k], FRAMES);
  std::vector<float> out(2 * FRAMES);
  for (std::size_t i = 0; i < FRAMES; ++i) {
    const float t = static_cast<float>(i) / RATE;
    float l = 0.0f, r = 0.0f;
    for (std::size_t k = 0; k < PAD.size(); ++k) {
      // Each partial swells at its own whole rate, 2 to 7 times per loop, so the balance of the
      // pad keeps shifting and still wraps.
      const float a = 0.12f / static_cast<float>(k + 1) * swell(i, FRAMES, static_cast<float>(k + 2), static_cast<float>(k), 0.7f);
      const float s = std::sin(PI2 * freq[k] * t);
      l += a * s * (k % 2 ? 0.7f : 1.0f);
      r += a * s * (k % 2 ? 1.0f : 0.7f);
    }
    const float w = swell(i, FRAMES, 3, 0.5f, 0.6f);
    out[2 * i] = l + 2.5f * w * wind_l[i];
    out[2 * i + 1] = r + 2.5f * w * wind_r[i];
  }
  return out;
}

// A rotor's hum: harmonics of a blade rate with whole cycles per loop, over a wrapping noise wash.
Buffer rotor(std::size_t n, float blade, std::uint32_t seed, float brightness) {
  Buffer b = looped_noise(n, seed, 1800 * brightness, 200);
  for (float& s : b) s *= 0.5f;
  std::array<float, 6> freq{};
  // Each harmonic is rounded on its own. For 28347 samples and a blade rate of 150, the first two
  // become 96 and 193 cycles, about 149.35 and 300.25 Hz, so they are only nearly in a 1 to 2
  // ratio, but both wrap.
  for (std::size_t h = 0; h < freq.size(); ++h) freq[h] = whole_cycles(blade * static_cast<float>(h + 1), n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / RATE;
    float s = 0.0f;
    for (std::size_t h = 0; h < freq.size(); ++h) {
      // Higher harmonics fall off faster at low brightness: at 1.0 the weights begin 1, 0.3, 0.12.
      // The constant phase per harmonic does not affect wrapping.
      s += std::sin(PI2 * freq[h] * t + static_cast<float>(h)) * std::pow(brightness * 0.6f, static_cast<float>(h)) /
           static_cast<float>(h + 1);
    }
    b[i] += s;
  }
  return b;
}

// Ambience loops: wind, an alternate wind, insects, rain patter, a stream; all wrap.
Buffer bed_loop(int index, std::size_t n) {
  // Steps of 16 leave room for derived seeds such as seed + 1 in the rain, without meeting the
  // next loop's seed.
  const std::uint32_t seed = 0xB0DE0000u + static_cast<std::uint32_t>(index) * 16;
  switch (index) {
    case 0:
    case 1: {
      Buffer b = looped_noise(n, seed, index == 0 ? 700.0f : 450.0f, 40);
      for (std::size_t i = 0; i < n; ++i) b[i] *= swell(i, n, index == 0 ? 5.0f : 3.0f, 1.0f, 0.7f);
      return b;
    }
    case 2: {  // insects: a whole-cycle buzz pulsing over a faint hiss
      Buffer b = looped_noise(n, seed, 6000, 2500);
      const float f = whole_cycles(4200, n), pulse = whole_cycles(11, n);
      for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / RATE;
        // Clipping the negative half leaves silence between pulses, and squaring the gate below
        // softens each pulse's edges.
        const float gate = std::max(0.0f, std::sin(PI2 * pulse * t));
        b[i] = 0.3f * b[i] + 0.5f * gate * gate * std::sin(PI2 * f * t) * swell(i, n, 7, 0, 0.8f);
      }
      return b;
    }
    case 3: {  // rain patter
      Buffer b = looped_noise(n, seed, 3000, 400);
      Buffer drops(n);
      // The drops are not cross-faded as the noise is, so their span stops 0.01 s short of the
      // seam.
      sound::crackle(drops, seed + 1, 2000, 2600, 0, static_cast<float>(n) / RATE - 0.01f, 0.006f, 0.8f);
      for (std::size_t i = 0; i < n; ++i) b[i] = 0.6f * b[i] + drops[i];
      return b;
    }
    default: {  // a stream
      Buffer b = looped_noise(n, seed, 1200, 150);
      for (std::size_t i = 0; i < n; ++i) b[i] *= swell(i, n, 37, 0.3f, 0.5f);
      return b;
    }
  }
}

Buffer emitter_loop(std::size_t n) {
  Buffer b = looped_noise(n, 0xE3170001, 2200, 300);
  const float f = whole_cycles(3.0f, n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / RATE;
    // The gain moves between 0.4 and 1.0 about three times a second.
    b[i] *= 0.7f + 0.3f * std::sin(PI2 * f * t);
  }
  return b;
}

}  // namespace

void make_sounds(const std::filesystem::path& out) {
  // Lengths in samples, in order of the number in the file name; the count must match the loop
  // below.
  constexpr std::array<std::size_t, 12> CALLS{199298, 121605, 329828, 85880, 218750, 120145,
                                              147457, 258876, 199904, 220500, 86729, 165785};
  for (int i = 0; i < 12; ++i) {
    const std::string name = "call_" + std::to_string(i) + ".wav";
    write_mono(out, name.c_str(), call(i, CALLS[static_cast<std::size_t>(i)]));
  }
  {
    Buffer x(90405);  // the long rumble after a blast
    sound::noise_burst(x, 0, 2.0f, 0.7f, 0xB1A5A001, 30, 400, 0.6f);
    sound::glide_tone(x, 0, 1.5f, 70, 38, 0.3f, 0.4f, 0.5f);
    sound::finish_one_shot(x);
    write_mono(out, "blast_tail_x.wav", x);
    Buffer y(35721);  // falling debris
    sound::crackle(y, 0xB1A5A002, 40, 70, 0, 0.7f, 0.08f, 0.7f);
    sound::noise_burst(y, 0, 0.6f, 0.2f, 0xB1A5A003, 200, 2500, 0.2f);
    sound::finish_one_shot(y);
    write_mono(out, "blast_tail_y.wav", y);
    Buffer z(52038);  // a drone's chirp and whirr
    sound::glide_tone(z, 0, 0.5f, 600, 1500, 0.12f, 0.4f, 0.3f);
    sound::swept_noise(z, 0.1f, 1.0f, 0.3f, 0xD0E7A001, 6000, 900, 0.3f, 300, 0.4f);
    sound::finish_one_shot(z);
    write_mono(out, "drone_event_z.wav", z);
  }
  write_mono(out, "shot.wav", shot());
  write_mono(out, "cycle_click.wav", cycle_click());
  // The temporary string lives until the whole call has finished, so the pointer from c_str()
  // stays valid inside write_mono.
  for (int c = 0; c < 4; ++c) write_mono(out, ("ground_" + std::to_string(c) + ".wav").c_str(), ground(c));
  // The six tracks match the six roots in music().
  for (int t = 0; t < 6; ++t) write_stereo(out, "music_" + std::to_string(t) + ".wav", music(t));
  write_stereo(out, "menu_bed.wav", menu_bed());
  write_mono(out, "drone_0a.wav", rotor(140531, 96, 0xD3010001, 1.0f));
  write_mono(out, "drone_0b.wav", rotor(28347, 150, 0xD3010002, 1.3f));
  write_mono(out, "drone_1a.wav", rotor(115128, 82, 0xD3010003, 0.8f));
  write_mono(out, "drone_2a.wav", rotor(27020, 120, 0xD3010004, 1.1f));
  write_mono(out, "drone_3a.wav", rotor(27329, 70, 0xD3010005, 0.9f));
  write_mono(out, "drone_3b.wav", rotor(46573, 133, 0xD3010006, 1.4f));
  // All five beds last 22.7 s, and index 4 takes the default branch, the stream.
  for (int l = 0; l < 5; ++l) write_mono(out, ("bed_" + std::to_string(l) + ".wav").c_str(), bed_loop(l, 1001070));
  write_mono(out, "emitter.wav", emitter_loop(551250));
}

}  // namespace assetgen
