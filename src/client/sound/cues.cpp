#include "client/sound/cues.h"

#include <algorithm>
#include <cmath>

#include "base/assets/sounds.h"
#include "base/fatal/fatal.h"
#include "client/sound/baked.h"

namespace sound {

namespace {

constexpr std::uint8_t SHOT_KIND = 12;
constexpr std::uint8_t CYCLE_CLICK_KIND = 13;

// Layer shorthands in the recipes' argument orders.
struct Recipe {
  Buffer b;
  explicit Recipe(std::size_t n) : b(n, 0.0f) {}
  Recipe& B(float start, float dur, float peak, std::uint32_t seed, float hp, float lp, float decay) {
    noise_burst(b, start, dur, peak, seed, hp, lp, decay);
    return *this;
  }
  Recipe& Steep(float start, float dur, float peak, std::uint32_t seed, float hp, float lp, float attack, float decay) {
    steep_noise_burst(b, start, dur, peak, seed, hp, lp, attack, decay);
    return *this;
  }
  Recipe& N(float start, float dur, float amplitude, std::uint32_t seed, float lp, float hp) {
    noise_tail(b, start, dur, amplitude, seed, lp, hp);
    return *this;
  }
  Recipe& T(float f, float g, float decay, float start, float length) {
    tone_partial(b, start, length, f, g, decay);
    return *this;
  }
  Recipe& P(float f, float g, float start, float length) {
    power_tone(b, start, length, f, g);
    return *this;
  }
  Recipe& G(float from, float to, float glide, float g, float decay, float start, float length) {
    glide_tone(b, start, length, from, to, glide, g, decay);
    return *this;
  }
  Recipe& F(float start, float dur, float peak, std::uint32_t seed, float depth) {
    fluttered_noise(b, start, dur, peak, seed, depth);
    return *this;
  }
  Recipe& S(float start, float dur, float peak, std::uint32_t seed, float from, float to, float sweep, float hp,
            float decay) {
    swept_noise(b, start, dur, peak, seed, from, to, sweep, hp, decay);
    return *this;
  }
  Buffer finish() {
    finish_one_shot(b);
    return std::move(b);
  }
  Buffer clamped() {
    clamp_buffer(b);
    return std::move(b);
  }
};

// Two one-pole low-passes from sample `first` on, both starting at that sample's value (no step).
void darken(Buffer& b, float k, std::size_t first) {
  if (first >= b.size()) return;
  float s1 = b[first], s2 = b[first];
  for (std::size_t i = first; i < b.size(); ++i) {
    s1 += (b[i] - s1) * k;
    s2 += (s1 - s2) * k;
    b[i] = s2;
  }
}

void high_pass_k(Buffer& b, float k) {
  float y = 0.0f, p = 0.0f;
  for (float& s : b) {
    const float x = s;
    y = k * (y + x - p);
    p = x;
    s = y;
  }
}

Buffer ground(std::size_t index) { return decode_cue(assets::sounds::grounds()[index]); }

Buffer cut_to(Buffer b, std::size_t n) {
  b.resize(n, 0.0f);
  return b;
}

// The last `count` samples faded out linearly.
void fade_last(Buffer& b, std::size_t count) { linear_fade_out(b, b.size() - std::min(count, b.size()), std::min(count, b.size())); }

Buffer first_of(const Buffer& b, std::size_t n) { return Buffer(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size()))); }

void landing_ending(Buffer& b) {
  constexpr std::size_t SILENT = 221, FADE = 530;
  const std::size_t n = b.size();
  if (n > SILENT) {
    const std::size_t count = std::min(FADE, n - SILENT);
    linear_fade_out(b, n - SILENT - count, count);
  }
  std::fill(b.end() - static_cast<std::ptrdiff_t>(std::min(n, SILENT)), b.end(), 0.0f);
  clamp_buffer(b);
}

}  // namespace

Buffer synthesize_cue(std::uint8_t kind) {
  switch (kind) {
    case 14: return Recipe(9702).B(0, 0.02f, 0.52f, 0x5531A001, 550, 2200, 0.0045f).T(680, 0.2f, 0.014f, 0, 0.045f)
                 .B(0.04f, 0.12f, 0.24f, 0xD1017B23, 160, 1000, 0.055f).T(180, 0.1f, 0.05f, 0.045f, 0.1f).finish();
    case 16: return Recipe(8820).B(0, 0.055f, 0.4f, 0xDEAD0BAD, 90, 800, 0.02f).T(64, 0.62f, 0.042f, 0, 0.14f)
                 .T(190, 0.2f, 0.026f, 0.004f, 0.08f).B(0, 0.016f, 0.16f, 0xDEAD0BAE, 500, 1600, 0.005f).finish();
    case 17: {
      Recipe r(5513);
      r.B(0, 0.006f, 0.62f, 0x51D10001, 2200, 9500, 0.0015f);
      const float partials[8][3] = {{2613, 0.2f, 0.09f},   {2627, 0.2f, 0.0855f}, {2930, 0.16f, 0.085f},
                                    {2950, 0.16f, 0.08075f}, {3147, 0.13f, 0.078f}, {3173, 0.13f, 0.0741f},
                                    {5502, 0.09f, 0.065f},  {5538, 0.09f, 0.06175f}};
      for (const auto& p : partials) r.T(p[0], p[1], p[2], 0.003f, 0.11f);
      r.G(3150, 2550, 0.045f, 0.09f, 0.085f, 0, 0.11f);
      high_pass_k(r.b, 0.743543446f);
      return r.finish();
    }
    case 18: {
      Recipe r(7497);
      const float partials[8][3] = {{2972, 0.2f, 0.085f}, {2988, 0.2f, 0.0799f},  {3309, 0.17f, 0.078f},
                                    {3331, 0.17f, 0.07332f}, {3705, 0.13f, 0.072f}, {3735, 0.13f, 0.06768f},
                                    {6318, 0.1f, 0.06f},   {6362, 0.1f, 0.0564f}};
      for (int hit = 0; hit < 2; ++hit) {
        const float h = hit == 0 ? 0.0f : 0.045f, a = hit == 0 ? 1.0f : 0.78f;
        r.B(h, 0.005f, 0.66f * a, 0x51D10101u + static_cast<std::uint32_t>(hit), 2600, 10800, 0.0013f);
        for (const auto& p : partials) r.T(p[0], p[1] * a, p[2], h + 0.002f, 0.11f);
        r.G(3520, 2850, 0.045f, 0.1f * a, 0.08f, h, 0.1f);
      }
      high_pass_k(r.b, 0.700800657f);
      return r.finish();
    }
    case 19: return Recipe(14994).B(0, 0.028f, 0.18f, 0x517E0001, 160, 1400, 0.008f).T(88, 0.36f, 0.055f, 0, 0.16f)
                 .T(160, 0.16f, 0.06f, 0.045f, 0.16f).T(240, 0.08f, 0.045f, 0.12f, 0.12f).finish();
    case 20: return Recipe(17640).S(0, 0.32f, 0.4f, 0x5B1A5401, 7500, 550, 0.07f, 240, 0.09f)
                 .B(0.004f, 0.05f, 0.12f, 0x5B1A5402, 3800, 11000, 0.011f).G(680, 150, 0.055f, 0.36f, 0.08f, 0.01f, 0.24f)
                 .G(1360, 300, 0.055f, 0.07f, 0.035f, 0.01f, 0.12f).G(760, 1240, 0.014f, 0.17f, 0.017f, 0.13f, 0.06f)
                 .G(1020, 1640, 0.014f, 0.13f, 0.017f, 0.205f, 0.06f).G(880, 1420, 0.014f, 0.09f, 0.017f, 0.28f, 0.06f)
                 .finish();
    case 21: return Recipe(2646).B(0, 0.012f, 0.3f, 0x5C0F3A11, 800, 2400, 0.0032f).T(1420, 0.09f, 0.007f, 0, 0.028f).finish();
    case 22: return Recipe(3528).B(0, 0.016f, 0.46f, 0xC1A00007, 700, 2600, 0.0032f).T(1050, 0.12f, 0.008f, 0, 0.035f)
                 .T(380, 0.08f, 0.012f, 0.002f, 0.03f).finish();
    case 23: return Recipe(9702).N(0, 0.105f, 0.31f, 0x99112204, 1700, 0).P(410, 0.19f, 0.025f, 0.14f)
                 .P(1920, 0.23f, 0.1f, 0.1f).N(0.112f, 0.021f, 0.3f, 0x4500AA77, 0, 1400).clamped();
    case 24: return Recipe(8820).N(0, 0.075f, 0.33f, 0x71A98F13, 800, 0).P(78, 0.42f, 0, 0.16f).P(185, 0.18f, 0.015f, 0.12f).clamped();
    case 25: return Recipe(7939).B(0, 0.016f, 0.74f, 0x16AB0051, 1300, 3800, 0.0032f)
                 .B(0.002f, 0.04f, 0.32f, 0x16AB0052, 180, 1100, 0.012f).T(150, 0.38f, 0.018f, 0, 0.07f)
                 .T(680, 0.11f, 0.01f, 0.006f, 0.045f).finish();
    case 27: return Recipe(14994).B(0, 0.036f, 0.64f, 0x21C04401, 70, 1300, 0.011f).T(92, 0.4f, 0.028f, 0, 0.09f)
                 .T(390, 0.13f, 0.014f, 0.004f, 0.05f).B(0.145f, 0.026f, 0.56f, 0x21C04402, 320, 2000, 0.0055f)
                 .T(290, 0.28f, 0.02f, 0.145f, 0.065f).T(820, 0.11f, 0.011f, 0.148f, 0.04f).finish();
    case 28: return Recipe(2205).N(0, 0.008f, 0.22f, 0x50F100AA, 0, 2200).P(2080, 0.16f, 0.001f, 0.032f).clamped();
    case 29: return Recipe(3970).B(0, 0.05f, 0.18f, 0xB0171101, 420, 1600, 0.028f)
                 .B(0.014f, 0.018f, 0.36f, 0xB0171102, 700, 2200, 0.004f).T(620, 0.14f, 0.011f, 0.014f, 0.04f).finish();
    case 30: return Recipe(4851).B(0, 0.07f, 0.22f, 0xC1EA2201, 180, 1200, 0.032f)
                 .B(0.012f, 0.016f, 0.3f, 0xC1EA2202, 500, 2000, 0.004f).T(240, 0.12f, 0.02f, 0, 0.05f).finish();
    case 31: return Recipe(5292).B(0, 0.04f, 0.2f, 0xD2A03301, 200, 1400, 0.016f)
                 .B(0.018f, 0.02f, 0.34f, 0xD2A03302, 600, 2100, 0.0045f).T(340, 0.12f, 0.016f, 0.016f, 0.05f).finish();
    case 33: return Recipe(11466).B(0, 0.018f, 0.3f, 0x7A0B0001, 500, 2200, 0.004f)
                 .B(0.01f, 0.14f, 0.26f, 0x7A0B0002, 350, 1300, 0.045f).B(0.05f, 0.18f, 0.2f, 0x7A0B0003, 900, 3000, 0.05f)
                 .finish();
    case 34: return Recipe(8820).B(0, 0.03f, 0.48f, 0x7A0B0011, 900, 4200, 0.006f).T(180, 0.42f, 0.03f, 0, 0.14f)
                 .T(430, 0.2f, 0.018f, 0.002f, 0.08f).B(0.004f, 0.06f, 0.18f, 0x7A0B0012, 150, 700, 0.015f).finish();
    case 35: return Recipe(26461).G(150, 55, 0.045f, 0.4f, 0.035f, 0, 0.14f).B(0, 0.03f, 0.26f, 0x4E700001, 80, 900, 0.008f)
                 .F(0.04f, 0.5f, 0.4f, 0x4E700002, 0.6f).S(0.04f, 0.42f, 0.1f, 0x4E700003, 6000, 1600, 0.1f, 500, 0.12f)
                 .finish();
    case 38: return Recipe(26461).B(0, 0.04f, 0.5f, 0x5A0C0001, 200, 1400, 0.008f).T(140, 0.3f, 0.025f, 0, 0.1f)
                 .B(0.03f, 0.55f, 0.22f, 0x5A0C0002, 1200, 6000, 0.25f).finish();
    case 39: return Recipe(22050).B(0, 0.05f, 0.5f, 0x40C40001, 80, 600, 0.012f).G(160, 70, 0.045f, 0.35f, 0.08f, 0, 0.3f)
                 .B(0.02f, 0.45f, 0.3f, 0x40C40002, 300, 2500, 0.14f).finish();
    case 40: {
      Recipe r(39690);
      r.B(0, 0.02f, 0.5f, 0xB1A50001, 900, 5000, 0.004f).B(0, 0.25f, 0.8f, 0xB1A50002, 50, 500, 0.06f)
          .G(120, 40, 0.045f, 0.7f, 0.14f, 0, 0.5f).B(0.08f, 0.8f, 0.25f, 0xB1A50003, 40, 300, 0.25f);
      darken(r.b, 0.128228277f, 2205);
      return r.finish();
    }
    case 41: return Recipe(22050).B(0, 0.3f, 0.45f, 0xE3900001, 2000, 9000, 0.09f).G(1800, 300, 0.045f, 0.3f, 0.15f, 0, 0.45f)
                 .T(60, 0.3f, 0.05f, 0, 0.2f).finish();
    case 42: {
      Recipe r(27342);
      r.B(0, 0.018f, 0.62f, 0xC1A61001, 1300, 8400, 0.0035f).B(0.004f, 0.07f, 0.26f, 0xC1A61002, 700, 5500, 0.02f);
      const float partials[8][3] = {{894, 0.24f, 0.16f},  {906, 0.24f, 0.1536f},  {2289, 0.2f, 0.13f},
                                    {2311, 0.2f, 0.1248f}, {3884, 0.17f, 0.11f},  {3916, 0.17f, 0.1056f},
                                    {5979, 0.13f, 0.095f}, {6021, 0.13f, 0.0912f}};
      for (const auto& p : partials) r.T(p[0], p[1], p[2], 0, 0.6f);
      r.T(310, 0.08f, 0.11f, 0, 0.4f);
      darken(r.b, 0.926093102f, 7056);
      return r.finish();
    }
    default: fatal::end("sound: no recipe for cue kind", std::to_string(kind));
  }
}

const Buffer& SynthesizedCues::of(std::uint8_t kind) const {
  for (std::size_t i = 0; i < KINDS.size(); ++i) {
    if (KINDS[i] == kind) return buffers[i];
  }
  fatal::end("sound: no synthesised cue of kind", std::to_string(kind));
}

SynthesizedCues synthesize_cues() {
  SynthesizedCues cues;
  for (std::size_t i = 0; i < SynthesizedCues::KINDS.size(); ++i) {
    const std::uint8_t kind = SynthesizedCues::KINDS[i];
    if (kind == SHOT_KIND) {
      cues.buffers[i] = decode_cue(assets::sounds::shot());
    } else if (kind == CYCLE_CLICK_KIND) {
      cues.buffers[i] = decode_cue(assets::sounds::cycle_click());
    } else {
      cues.buffers[i] = synthesize_cue(kind);
    }
  }
  return cues;
}

Buffer footstep_cue(std::uint8_t c) {
  switch (c) {
    case 0: {
      Recipe r(8820);
      Buffer first(samples(0.06f), 0.0f);
      noise_burst(first, 0, 0.06f, 0.42f, 0x5E1F0001, 60, 700, 0.016f);
      low_pass(first, 1400);
      mix(first, r.b, 1.0f);
      r.T(118, 0.34f, 0.022f, 0, 0.12f).T(265, 0.24f, 0.014f, 0.002f, 0.08f).T(540, 0.14f, 0.009f, 0.003f, 0.06f)
          .T(760, 0.5f, 0.006f, 0.002f, 0.04f).B(0, 0.012f, 0.4f, 0x5E1F0004, 1000, 9000, 0.002f);
      Buffer gated = ground(0);
      for (std::size_t k = 0; k < gated.size(); ++k) {
        const float t = static_cast<float>(k) / SAMPLE_RATE;
        if (t >= 0.006f) gated[k] *= std::exp(-(t - 0.006f) / 0.006f);
      }
      low_pass(gated, 1500);
      mix(gated, r.b, 0.3f);
      r.B(0.004f, 0.035f, 0.07f, 0x5E1F0002, 1800, 6000, 0.008f).T(140, 0.14f, 0.018f, 0.062f, 0.08f);
      Buffer last(samples(0.04f), 0.0f);
      noise_burst(last, 0, 0.04f, 0.12f, 0x5E1F0003, 90, 900, 0.01f);
      low_pass(last, 900);
      mix(last, r.b, 1.0f, 2646);
      return r.finish();
    }
    case 1: {
      Recipe r(7939);
      r.b = cut_to(ground(1), 7939);
      return r.B(0, 0.03f, 0.3f, 0x5E1F0011, 450, 2200, 0.006f).T(165, 0.24f, 0.016f, 0, 0.07f)
          .T(520, 0.26f, 0.009f, 0.001f, 0.05f).B(0.05f, 0.04f, 0.08f, 0x5E1F0012, 1200, 5000, 0.012f).finish();
    }
    case 2: return ground(2);
    case 3: return ground(3);
    case 4: {
      Recipe r(9702);
      r.T(95, 0.3f, 0.026f, 0, 0.1f).B(0, 0.05f, 0.3f, 0xF0E57001, 60, 500, 0.012f)
          .Steep(0.004f, 0.16f, 0.1f, 0xF0E57002, 2200, 7000, 0.015f, 0.09f);
      Buffer slice = first_of(ground(2), 2646);
      fade_last(slice, 353);
      low_pass(slice, 1400);
      mix(slice, r.b, 0.18f);
      r.T(120, 0.1f, 0.016f, 0.07f, 0.07f).Steep(0.07f, 0.06f, 0.05f, 0xF0E57003, 150, 900, 0.003f, 0.012f);
      gain(r.b, 1.8f);
      return r.finish();
    }
    case 5: {
      Recipe r(9702);
      r.T(95, 0.21f, 0.026f, 0, 0.1f).B(0, 0.05f, 0.21f, 0xF0E57101, 60, 500, 0.012f);
      crackle(r.b, 0xF0E57102, 40, 90, 0, 0.14f, 0.03f, 0.16f);
      crackle(r.b, 0xF0E57103, 10, 18, 0.08f, 0.14f, 0.012f, 0.08f);
      gain(r.b, 1.7f);
      return r.finish();
    }
    case 6: {
      Recipe r(9261);
      Buffer slow = resample(ground(2), 0.82f);
      low_pass(slow, 2600);
      fade_last(slow, 441);
      mix(slow, r.b, 0.55f);
      r.Steep(0.006f, 0.07f, 0.14f, 0xF0E57201, 300, 1800, 0.008f, 0.03f).T(110, 0.2f, 0.022f, 0, 0.09f);
      gain(r.b, 1.8f);
      return r.finish();
    }
    case 7: {
      Recipe r(11907);
      r.Steep(0, 0.025f, 0.26f, 0xF0E57301, 250, 3500, 0.0008f, 0.008f)
          .Steep(0.004f, 0.2f, 0.16f, 0xF0E57302, 600, 5000, 0.004f, 0.055f);
      chirp_cluster(r.b, 0xF0E57303, 0.02f, 0.18f, 0.3f);
      Buffer low(r.b.size(), 0.0f);
      tone_partial(low, 0, 0.1f, 80, 0.1f, 0.022f);
      low_pass(low, 300);
      mix(low, r.b, 1.0f);
      return r.finish();
    }
    default: {
      Recipe r(8820);
      r.T(100, 0.22f, 0.022f, 0, 0.1f).T(170, 0.3f, 0.06f, 0, 0.2f).T(395, 0.18f, 0.035f, 0.001f, 0.15f)
          .T(740, 0.1f, 0.02f, 0.001f, 0.1f).B(0, 0.004f, 0.25f, 0xF0E57401, 1500, 7000, 0.0008f);
      gain(r.b, 1.9f);
      return r.finish();
    }
  }
}

Buffer landing_body() {
  Recipe r(12348);
  r.N(0, 0.12f, 0.76f, 0x16BD0051, 850, 0).N(0.022f, 0.17f, 0.32f, 0x16BD0052, 2200, 200)
      .P(78, 0.58f, 0.001f, 0.18f).P(126, 0.27f, 0.006f, 0.13f).N(0.046f, 0.035f, 0.16f, 0x16BD0053, 0, 1300);
  return std::move(r.b);
}

Buffer landing_cue(std::uint8_t c) {
  Recipe r(0);
  r.b = landing_body();
  switch (c) {
    case 0: return r.N(0, 0.03f, 0.14f, 0x16BD1101, 0, 1800).P(190, 0.08f, 0.002f, 0.06f).clamped();
    case 1: return r.N(0, 0.05f, 0.16f, 0x16BD1102, 620, 0).clamped();
    case 2: return r.N(0.004f, 0.05f, 0.14f, 0x16BD1103, 2400, 400).clamped();
    case 3: return r.P(230, 0.09f, 0.002f, 0.07f).N(0, 0.028f, 0.12f, 0x16BD1104, 0, 1100).clamped();
    case 4: r.Steep(0.004f, 0.14f, 0.1f, 0xF0E57501, 2200, 7000, 0.012f, 0.06f).B(0, 0.06f, 0.2f, 0xF0E57502, 60, 500, 0.016f); break;
    case 5: crackle(r.b, 0xF0E57511, 60, 110, 0, 0.2f, 0.035f, 0.14f); break;
    case 6: {
      Buffer slow = resample(ground(2), 0.7f);
      low_pass(slow, 2200);
      fade_last(slow, 441);
      mix(slow, r.b, 0.25f, 177);
      r.Steep(0.01f, 0.12f, 0.12f, 0xF0E57521, 300, 1800, 0.01f, 0.045f);
      break;
    }
    case 7:
      r.Steep(0, 0.03f, 0.22f, 0xF0E57531, 250, 3500, 0.001f, 0.01f).Steep(0.006f, 0.24f, 0.18f, 0xF0E57532, 600, 5000, 0.006f, 0.07f);
      chirp_cluster(r.b, 0xF0E57533, 0.03f, 0.2f, 0.12f);
      break;
    default:
      r.T(170, 0.14f, 0.06f, 0, 0.2f).T(395, 0.08f, 0.035f, 0.001f, 0.15f).B(0, 0.004f, 0.2f, 0xF0E57541, 1500, 7000, 0.0008f);
      break;
  }
  landing_ending(r.b);
  return std::move(r.b);
}

Buffer impact_cue(std::uint8_t c) {
  if (c <= 3) {
    Buffer b = first_of(ground(c), 3087);
    switch (c) {
      case 0: high_pass(b, 1100); break;
      case 1: low_pass(b, 650); break;
      case 2: high_pass(b, 480); break;
      default: high_pass(b, 220); break;
    }
    normalise(b, 0.55f);
    fade_last(b, 530);
    clamp_buffer(b);
    return b;
  }
  Recipe r(3528);
  switch (c) {
    case 4:
    case 5:
      r.Steep(0, 0.06f, 0.5f, 0xF0E57601, 150, 900, 0.0008f, 0.014f).Steep(0.003f, 0.07f, 0.22f, 0xF0E57602, 2000, 6000, 0.002f, 0.022f);
      if (c == 5) crackle(r.b, 0xF0E57603, 12, 20, 0.002f, 0.06f, 0.012f, 0.25f);
      break;
    case 6: {
      Buffer slice = first_of(ground(2), 3087);
      fade_last(slice, 353);
      low_pass(slice, 1800);
      low_pass(slice, 1800);
      mix(slice, r.b, 1.0f);
      r.T(120, 0.2f, 0.012f, 0, 0.06f);
      break;
    }
    case 7:
      r.Steep(0, 0.01f, 0.45f, 0xF0E57631, 3000, 8000, 0.0003f, 0.002f).G(1200, 650, 0.008f, 0.4f, 0.01f, 0.002f, 0.03f)
          .Steep(0.004f, 0.08f, 0.2f, 0xF0E57632, 2000, 6000, 0.003f, 0.025f);
      break;
    default:
      r.Steep(0, 0.008f, 0.5f, 0xF0E57641, 2000, 6000, 0.0003f, 0.0015f).T(230, 0.45f, 0.022f, 0, 0.07f)
          .T(510, 0.25f, 0.012f, 0.0005f, 0.05f);
      break;
  }
  normalise(r.b, 0.55f);
  linear_fade_out(r.b, 2777, 530);
  std::fill(r.b.begin() + 3307, r.b.end(), 0.0f);
  return r.clamped();
}

std::array<Buffer, FOOTSTEP_VARIANTS> footstep_variants(std::uint8_t c) {
  constexpr std::array<float, 6> RATES{1.0f, 0.94f, 1.05f, 0.97f, 1.08f, 0.91f};
  constexpr std::array<float, 6> GAINS{1.0f, 0.86f, 0.93f, 0.95f, 0.8f, 0.9f};
  const Buffer base = footstep_cue(c);
  std::array<Buffer, FOOTSTEP_VARIANTS> out;
  for (std::size_t i = 0; i < FOOTSTEP_VARIANTS; ++i) {
    Buffer v = resample(base, RATES[i]);
    gain(v, GAINS[i]);
    const std::size_t l = v.size();
    if (l > 221) {
      const std::size_t m = std::min<std::size_t>(l - 221, 530);
      linear_fade_out(v, l - 221 - m, m);
    }
    std::fill(v.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(l, 221)), v.end(), 0.0f);
    clamp_buffer(v);
    out[i] = std::move(v);
  }
  return out;
}

Buffer engine_cue(std::uint8_t kind) {
  switch (kind) {
    case 46: {
      Recipe r(5292);
      for (int j = 0; j < 20; ++j) r.b[89 + static_cast<std::size_t>(j)] += 0.85f - 1.7f * static_cast<float>(j) / 19.0f;
      Buffer second(5292, 0.0f);
      for (int j = 0; j < 27; ++j) second[230 + static_cast<std::size_t>(j)] = 0.4f - 0.8f * static_cast<float>(j) / 26.0f;
      low_pass(second, 6000);
      mix(second, r.b, 1.0f);
      return r.B(0.0025f, 0.04f, 0.22f, 0xC4AC0001, 2500, 11000, 0.007f).finish();
    }
    case 36:
      return Recipe(22050).B(0, 0.012f, 0.55f, 0x4E700010, 900, 7000, 0.003f).T(165, 0.45f, 0.028f, 0, 0.12f)
          .T(640, 0.16f, 0.018f, 0.001f, 0.09f).B(0.075f, 0.02f, 0.36f, 0x4E700011, 1500, 8000, 0.0035f)
          .T(2600, 0.14f, 0.012f, 0.075f, 0.05f).B(0.105f, 0.02f, 0.36f, 0x4E700012, 1500, 8000, 0.0035f)
          .T(3700, 0.14f, 0.012f, 0.105f, 0.05f).F(0.12f, 0.36f, 0.22f, 0x4E700013, 0.8f).finish();
    default:
      return Recipe(13231).S(0, 0.1f, 0.34f, 0x4E700020, 9000, 2600, 0.025f, 1500, 0.035f)
          .B(0.05f, 0.01f, 0.5f, 0x4E700021, 1000, 8000, 0.0035f).G(520, 300, 0.02f, 0.26f, 0.05f, 0.05f, 0.2f)
          .T(1150, 0.07f, 0.02f, 0.05f, 0.14f).finish();
  }
}

CueSet build_cue_set() {
  CueSet set;
  set.synthesized = synthesize_cues();
  for (std::uint8_t c = 0; c < GROUND_CLASSES; ++c) set.footsteps[c] = footstep_variants(c);
  for (std::uint8_t c = 0; c < GROUND_CLASSES; ++c) set.landings[c] = landing_cue(c);
  for (std::uint8_t c = 0; c < GROUND_CLASSES; ++c) set.impacts[c] = impact_cue(c);
  set.extra[2] = decode_cue(assets::sounds::blast_tail_x());
  set.extra[3] = Buffer(18522, 0.0f);
  const Buffer y = decode_cue(assets::sounds::blast_tail_y());
  set.extra[3].insert(set.extra[3].end(), y.begin(), y.end());
  set.extra[4] = decode_cue(assets::sounds::drone_event_z());
  set.extra[5] = engine_cue(46);
  set.extra[0] = engine_cue(36);
  set.extra[1] = engine_cue(37);
  const auto calls = assets::sounds::calls();
  for (std::size_t i = 0; i < calls.size(); ++i) set.baked[i] = decode_cue(calls[i]);
  return set;
}

const Buffer& CueSet::buffer(std::uint8_t kind, std::uint32_t ground_class, std::size_t footstep_variant) const {
  const std::size_t c = ground_class < GROUND_CLASSES ? ground_class : 0;
  if (kind < 12) return baked[kind];
  switch (kind) {
    case 15: return footsteps[c][footstep_variant % FOOTSTEP_VARIANTS];
    case 26: return landings[c];
    case 32: return impacts[c];
    case 36: return extra[0];
    case 37: return extra[1];
    case 43: return extra[2];
    case 44: return extra[3];
    case 45: return extra[4];
    case 46: return extra[5];
    default: return synthesized.of(kind);
  }
}

}  // namespace sound
