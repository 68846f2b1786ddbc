/*
 * Generates sound cues by adding layers into a caller's buffer. The noise functions fill a private
 * layer, shape and filter it, then add it at an offset; the sine functions write straight into the
 * buffer. Both drop what runs past its end. crackle and chirp_cluster draw random parameters and
 * call those functions for each click or chirp. Calls share no state, and a seed fixes the
 * sequence of draws, so adding or moving one draw changes the sound. finish_one_shot belongs last,
 * because anything added later escapes its limit and its silent ending.
 */
#include "client/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sound {

namespace {

// At least one sample, so a zero, negative or NaN duration still gives a layer and the fades that
// divide by its length never divide by zero.
std::size_t layer_length(float dur) { return std::max<std::size_t>(samples(dur), 1); }
std::size_t offset_of(float start) { return samples(std::max(start, 0.0f)); }

// The share of the gap to the input that low_pass closes per sample; 1000 Hz gives about 0.142.
// The upper limit keeps the filter stable and is reached near 6670 Hz, so higher cutoffs all act
// alike.
float low_k(float cutoff) { return std::clamp(TWO_PI * cutoff / SAMPLE_RATE, 0.001f, 0.95f); }
float high_k(float cutoff) { return std::clamp(1.0f - TWO_PI * cutoff / SAMPLE_RATE, 0.02f, 0.995f); }

float peak_of(const Buffer& b) {
  float peak = 0.0f;
  for (const float s : b) {
    if (!std::isnan(s)) peak = std::max(peak, std::fabs(s));
  }
  return peak;
}

// A near-silent layer gets 0, which drops it, instead of a huge factor that would blow up rounding
// noise. A layer peaking at 0.5 with target 0.25 gets 0.5.
float scale_for(const Buffer& layer, float target) {
  const float peak = peak_of(layer);
  return peak > 0.00001f ? target / peak : 0.0f;
}

void add_at(Buffer& buf, std::size_t o, const Buffer& layer, float g) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (o >= buf.size()) return;
  const std::size_t n = std::min(layer.size(), buf.size() - o);
  for (std::size_t k = 0; k < n; ++k) buf[o + k] += layer[k] * g;
}

}  // namespace

std::size_t samples(float seconds) {
  const float product = seconds * SAMPLE_RATE;
  if (!(product > 0.0f)) return 0;
  const float c = std::ceil(product);
  // Converting a float outside the integer's range is undefined, and the limit itself rounds up
  // when made a float, so an equal value is already too large.
  if (c >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(c);
}

void low_pass(Buffer& buf, float cutoff, std::size_t first) {
  const float k = low_k(cutoff);
  float y = 0.0f;
  for (std::size_t i = first; i < buf.size(); ++i) buf[i] = y = y + (buf[i] - y) * k;
}

void high_pass(Buffer& buf, float cutoff, std::size_t first) {
  const float k = high_k(cutoff);
  float y = 0.0f, p = 0.0f;
  for (std::size_t i = first; i < buf.size(); ++i) {
    // Copied before it is overwritten, since the next step needs the unfiltered sample. With k =
    // 0.5 a run of ones becomes 0.5, 0.25, 0.125: only changes get through.
    const float x = buf[i];
    y = k * (y + x - p);
    p = x;
    buf[i] = y;
  }
}

void gain(Buffer& buf, float factor) {
  for (float& s : buf) s *= factor;
}

void mix(const Buffer& source, Buffer& target, float factor, std::size_t first) { add_at(target, first, source, factor); }

bool normalise(Buffer& buf, float peak) {
  const float p = peak_of(buf);
  if (!(p > 0.00001f)) return false;
  gain(buf, peak / p);
  return true;
}

void linear_fade_out(Buffer& buf, std::size_t first, std::size_t count) {
  for (std::size_t j = 0; j < count && first + j < buf.size(); ++j) {
    buf[first + j] *= 1.0f - static_cast<float>(j) / static_cast<float>(count);
  }
}

void noise_burst(Buffer& buf, float start, float dur, float peak, std::uint32_t seed, float highpass, float lowpass,
                 float decay) {
  const std::size_t o = offset_of(start), n = layer_length(dur);
  if (o >= buf.size()) return;
  const float d = decay > 0.001f ? decay : 0.001f;
  Noise noise(seed);
  Buffer layer(n);
  for (std::size_t k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    layer[k] = noise.white() * (1.0f - std::exp(-t / 0.0005f)) * std::exp(-t / d);
  }
  // Filtering changes the level, so it must come before scale_for measures the peak.
  low_pass(layer, lowpass);
  high_pass(layer, highpass);
  add_at(buf, o, layer, scale_for(layer, peak));
}

void steep_noise_burst(Buffer& buf, float start, float dur, float peak, std::uint32_t seed, float highpass,
                       float lowpass, float attack, float decay) {
  const std::size_t o = offset_of(start), n = layer_length(dur);
  if (o >= buf.size()) return;
  const float a = std::max(attack, 0.0004f), d = std::max(decay, 0.001f);
  Noise noise(seed);
  Buffer layer(n);
  for (std::size_t k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    layer[k] = noise.white() * (1.0f - std::exp(-t / a)) * std::exp(-t / d);
  }
  low_pass(layer, lowpass);
  low_pass(layer, lowpass);
  high_pass(layer, highpass);
  high_pass(layer, highpass);
  add_at(buf, o, layer, scale_for(layer, peak));
}

// The amplitude is a plain factor applied before the filters and no peak is measured, so the final
// level depends on both cutoffs.
void noise_tail(Buffer& buf, float start, float dur, float amplitude, std::uint32_t seed, float lowpass,
                float highpass) {
  const std::size_t o = offset_of(start), n = layer_length(dur);
  if (o >= buf.size()) return;
  Noise noise(seed);
  Buffer layer(n);
  for (std::size_t k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    const float fall = 1.0f - static_cast<float>(k) / static_cast<float>(n);
    layer[k] = noise.white() * (1.0f - std::exp(-850.0f * t)) * std::pow(fall, 1.8f) * amplitude;
  }
  if (lowpass > 0.0f) low_pass(layer, lowpass);
  if (highpass > 0.0f) high_pass(layer, highpass);
  add_at(buf, o, layer, 1.0f);
}

void tone_partial(Buffer& buf, float start, float length, float frequency, float g, float decay) {
  const std::size_t o = offset_of(start), n = layer_length(length);
  const float d = decay > 0.001f ? decay : 0.001f;
  const float w = TWO_PI * frequency;
  for (std::size_t k = 0; k < n && o + k < buf.size(); ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    buf[o + k] += std::sin(t * w) * g * (1.0f - std::exp(-t / 0.0011f)) * std::exp(-t / d);
  }
}

void power_tone(Buffer& buf, float start, float length, float frequency, float g) {
  // Uses samples, not layer_length: a length of 0 adds nothing, and the loop that divides by l
  // never runs.
  const std::size_t o = offset_of(start), l = samples(length);
  const float w = TWO_PI * frequency;
  for (std::size_t k = 0; k < l && o + k < buf.size(); ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    const float fall = 1.0f - static_cast<float>(k) / static_cast<float>(l);
    buf[o + k] += std::sin(t * w) * g * (1.0f - std::exp(-180.0f * t)) * std::pow(fall, 2.4f);
  }
}

void glide_tone(Buffer& buf, float start, float dur, float from, float to, float glide, float g, float decay) {
  const std::size_t o = offset_of(start), n = layer_length(dur);
  const float gl = std::max(glide, 0.001f), d = std::max(decay, 0.001f);
  float phase = 0.0f;
  for (std::size_t k = 0; k < n && o + k < buf.size(); ++k) {
    const float t = static_cast<float>(k) / SAMPLE_RATE;
    const float freq = to + (from - to) * std::exp(-t / gl);
    // The phase is summed sample by sample because the frequency moves; multiplying t by a
    // changing frequency would bend the pitch wrongly. From 400 to 520 with glide 0.01, freq is
    // about 476 after 0.01 s.
    phase += TWO_PI * freq / SAMPLE_RATE;
    buf[o + k] += std::sin(phase) * g * (1.0f - std::exp(-t / 0.0015f)) * std::exp(-t / d);
  }
}

void crackle(Buffer& buf, std::uint32_t seed, std::uint32_t fewest, std::uint32_t most, float from, float to,
             float scale, float peak) {
  Noise noise(seed);
  const float u = noise.uniform();
  // Expects fewest <= most. With 3 to 6 the span is 4, and a draw of 0.6 gives 3 + 2 = 5 clicks.
  const std::uint64_t span = static_cast<std::uint64_t>(most) - fewest + 1;
  const std::uint64_t count = fewest + static_cast<std::uint64_t>(std::floor(static_cast<float>(span) * u));
  if (count == 0) return;
  const std::uint64_t clicks = std::min<std::uint64_t>(count, most);
  for (std::uint64_t k = 0; k < clicks; ++k) {
    // The draws stay clear of 0, where the logarithm is infinite. Adding two such waits makes
    // clicks rare right at from and densest about one scale after it.
    const float u1 = 0.0005f + 0.999f * noise.uniform();
    const float u2 = 0.0005f + 0.999f * noise.uniform();
    float time = from + scale * (-std::log(u1) - std::log(u2));
    // Late clicks are folded back into the range rather than lost: with from 0.1, to 0.5 and time
    // 0.7, the remainder of 0.6 by 0.4 is 0.2, giving 0.3.
    if (time > to) {
      float r = std::fmod(time - from, to - from);
      if (r < 0.0f) r += std::fabs(to - from);
      time = from + r;
    }
    const float length = 0.0006f + 0.0019f * noise.uniform();
    const float click_peak = (0.35f + 0.65f * noise.uniform()) * peak;
    // A seed of its own gives each click different noise; k + 1 keeps the first click from reusing
    // the scatter's own seed.
    const std::uint32_t click_seed = seed ^ static_cast<std::uint32_t>(0x9E3779B9u * static_cast<std::uint32_t>(k + 1));
    noise_burst(buf, time, length, click_peak, click_seed, 1500.0f, 9000.0f, 0.4f * length);
  }
}

void chirp_cluster(Buffer& buf, std::uint32_t seed, float start, float span, float g) {
  Noise noise(seed);
  const int count = std::min(5 + static_cast<int>(std::floor(4.0f * noise.uniform())), 8);
  for (int i = 0; i < count; ++i) {
    const float f0 = 400.0f + 1000.0f * noise.uniform();
    const float length = 0.008f + 0.017f * noise.uniform();
    // Each chirp starts in the first half of its own slot, so they stay in order. With span 0.4
    // and 8 chirps, chirp 2 starts between 0.1 and 0.125.
    const float offset = span * (static_cast<float>(i) + 0.5f * noise.uniform()) / static_cast<float>(count);
    const float chirp_gain = (0.6f + 0.4f * noise.uniform()) * g;
    glide_tone(buf, start + offset, length, f0, 1.3f * f0, length / 3.912023f, chirp_gain, 0.45f * length);
  }
}

void fluttered_noise(Buffer& buf, float start, float length, float peak, std::uint32_t seed, float depth) {
  const std::size_t s0 = samples(start), n = layer_length(length);
  if (s0 >= buf.size()) return;
  Noise noise(seed);
  Buffer layer(n);
  for (float& s : layer) s = noise.white();
  float y = 0.0f, prev = 0.0f;
  for (float& s : layer) {
    const float x = s;
    y = 0.94016016f * (y + x - prev);
    prev = x;
    s = y;
  }
  y = 0.0f;
  for (float& s : layer) s = y = y + 0.5129131f * (s - y);
  // Measured before the envelope below is applied, so peak is a ceiling that the result stays
  // under.
  const float g = scale_for(layer, peak);
  const std::size_t count = std::min(n, buf.size() - s0);
  for (std::size_t j = 0; j < count; ++j) {
    const float t = static_cast<float>(j) / SAMPLE_RATE;
    const float fall = std::pow(1.0f - static_cast<float>(j) / static_cast<float>(n), 1.4f);
    const float flutter = 1.0f - depth * (0.5f + 0.25f * std::sin(TWO_PI * 7.0f * t) + 0.25f * std::sin(71.0f * t + 1.0f));
    buf[s0 + j] += layer[j] * g * (1.0f - std::exp(-t / 0.035f)) * fall * flutter;
  }
}

void swept_noise(Buffer& buf, float start, float length, float peak, std::uint32_t seed, float cutoff_from,
                 float cutoff_to, float glide, float highpass, float decay) {
  const std::size_t s0 = samples(start), n = layer_length(length);
  if (s0 >= buf.size()) return;
  const float d = decay > 0.001f ? decay : 0.001f;
  const float gl = glide > 0.001f ? glide : 0.001f;
  Noise noise(seed);
  Buffer layer(n);
  float a = 0.0f, b = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / SAMPLE_RATE;
    // The cutoff moves with every sample, so low_pass cannot be used here. From 6000 to 500 with
    // glide 0.1, it stands at about 2523 after 0.1 s.
    const float f = std::exp(-t / gl) * (cutoff_from - cutoff_to) + cutoff_to;
    const float k = low_k(f);
    const float w = noise.white();
    a += k * (w - a);
    b += k * (a - b);
    layer[i] = b * (1.0f - std::exp(-t / 0.0008f)) * std::exp(-t / d);
  }
  high_pass(layer, highpass);
  add_at(buf, s0, layer, scale_for(layer, peak));
}

Buffer resample(const Buffer& source, float factor) {
  if (source.empty()) return {};
  if (!std::isfinite(factor) || !(factor > 0.0f)) return source;
  const std::size_t n = source.size();
  const float length = std::floor(static_cast<float>(n) / factor);
  const std::size_t out_n = length >= static_cast<float>(std::numeric_limits<std::size_t>::max())
                                ? std::numeric_limits<std::size_t>::max()
                                : static_cast<std::size_t>(length);
  Buffer out(out_n);
  for (std::size_t i = 0; i < out_n; ++i) {
    const float p = static_cast<float>(i) * factor;
    const float h = std::floor(p);
    const std::size_t hi_index = static_cast<std::size_t>(h);
    // Positions past the last sample have no right-hand neighbour, so that sample is held. With 4
    // samples and factor 0.5, output 7 reads position 3.5 and gets sample 3.
    const std::size_t lo = std::min(hi_index, n - 1), hi = std::min(hi_index + 1, n - 1);
    out[i] = source[lo] + (source[hi] - source[lo]) * (p - h);
  }
  return out;
}

// tanh stays within 1, so the output stays within 0.9, below OUTPUT_LIMIT; an input of 1 gives
// about 0.70.
void soft_clip(Buffer& buf) {
  for (float& s : buf) s = std::isfinite(s) ? std::tanh(1.05f * s) * 0.9f : 0.0f;
}

void clamp_buffer(Buffer& buf) {
  for (float& s : buf) s = std::isfinite(s) ? std::clamp(s, -OUTPUT_LIMIT, OUTPUT_LIMIT) : 0.0f;
}

void finish_one_shot(Buffer& buf) {
  constexpr std::size_t TAIL = 530, FADE = 1059;
  soft_clip(buf);
  const std::size_t n = buf.size();
  if (n > TAIL) {
    const std::size_t count = std::min(FADE, n - TAIL);
    // For 44100 samples the squared fade covers 42511 to 43569 and the silence starts at 43570.
    const std::size_t first = n - TAIL - count;
    for (std::size_t j = 0; j < count; ++j) {
      const float f = 1.0f - static_cast<float>(j) / static_cast<float>(count);
      buf[first + j] *= f * f;
    }
  }
  // A buffer of 530 samples or fewer becomes silent altogether.
  std::fill(buf.end() - static_cast<std::ptrdiff_t>(std::min(n, TAIL)), buf.end(), 0.0f);
  clamp_buffer(buf);
}

}  // namespace sound
