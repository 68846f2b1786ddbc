/*
 * Pins the building blocks of the synthesized sounds to fixed numbers, so a change in rounding,
 * noise or envelopes shows up here. The layer functions add into a buffer the caller has sized,
 * cut what runs past its end, and repeat exactly for the same seed. Finishing steps then clip the
 * sum and fade its end to silence.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/sound/synth.h"

namespace {

using sound::Buffer;

TEST(Synth, SecondsToSamples) {
  // The product is rounded up in float: 0.001 s is 44.1 and gives 45. 0.09f lies just above 0.09,
  // so 3969 becomes 3970, while 0.28f comes out at exactly 12348.
  const struct { float seconds; std::size_t n; } table[] = {
      {0.001f, 45}, {0.012f, 530}, {0.024f, 1059}, {0.09f, 3970}, {0.15f, 6616}, {0.18f, 7939}, {0.28f, 12348},
      {0.6f, 26461}, {-1.0f, 0}, {NAN, 0}, {0.0f, 0}};
  for (const auto& row : table) EXPECT_EQ(sound::samples(row.seconds), row.n) << row.seconds;
}

TEST(Synth, NoiseGeneratorFromSeedZero) {
  sound::Noise noise(0);
  EXPECT_EQ(noise.step(), 1013904223u);
  EXPECT_EQ(noise.step(), 1196435762u);
  EXPECT_EQ(noise.step(), 3519870697u);
  sound::Noise white(0);
  // The step value is divided by 2^31 and lowered by 1: 1013904223 gives 0.47214 - 1 = -0.52786.
  EXPECT_NEAR(white.white(), -0.52786f, 1e-4);
  EXPECT_NEAR(white.white(), -0.44287f, 1e-4);
  EXPECT_NEAR(white.white(), 0.63907f, 1e-4);
}

TEST(Synth, ToneCheckValues) {
  Buffer b(5000, 0.0f);
  sound::tone_partial(b, 0, 0.1f, 95, 0.3f, 0.026f);
  EXPECT_NEAR(b[100], 0.23431f, 2e-4);
  EXPECT_NEAR(b[4408], 0.0001737f, 2e-6);
  Buffer p(8000, 0.0f);
  sound::power_tone(p, 0, 7939.0f / 44100.0f, 78, 0.58f);
  EXPECT_NEAR(p[441], -0.41460f, 2e-4);
}

TEST(Synth, LayersThatAddNothingAndCutLayers) {
  Buffer b(100, 0.0f);
  sound::noise_burst(b, 0, 0, 0.5f, 1, 100, 1000, 0.01f);
  sound::steep_noise_burst(b, 0, 0, 0.5f, 1, 100, 1000, 0.01f, 0.01f);
  sound::noise_tail(b, 0, 0, 0.5f, 1, 0, 0);
  sound::noise_burst(b, 1.0f, 0.1f, 0.5f, 1, 100, 1000, 0.01f);  // starts past the end
  for (const float s : b) EXPECT_EQ(s, 0.0f);
  sound::noise_burst(b, 0, 0.1f, 0.5f, 1, 100, 5000, 0.01f);  // runs past the end, cut
  EXPECT_EQ(b.size(), 100u);
  Buffer a(3000, 0.0f), c(3000, 0.0f);
  sound::noise_burst(a, 0, 0.05f, 0.5f, 77, 100, 5000, 0.01f);
  sound::noise_burst(c, 0, 0.05f, 0.5f, 77, 100, 5000, 0.01f);
  EXPECT_EQ(a, c);
  float peak = 0;
  for (const float s : a) peak = std::max(peak, std::fabs(s));
  // The burst is scaled so that its loudest sample equals the requested level of 0.5.
  EXPECT_NEAR(peak, 0.5f, 1e-6);
}

TEST(Synth, ResampleAndEndings) {
  const Buffer src{0.0f, 1.0f, 2.0f, 3.0f};
  EXPECT_EQ(sound::resample(src, 1.0f), src);
  const Buffer slow = sound::resample(src, 0.5f);
  ASSERT_EQ(slow.size(), 8u);
  EXPECT_FLOAT_EQ(slow[1], 0.5f);
  EXPECT_FLOAT_EQ(slow[6], 3.0f);
  // At half speed the last output falls at source position 3.5, past the end, and holds the final
  // sample.
  EXPECT_FLOAT_EQ(slow[7], 3.0f);
  for (const float f : {0.0f, -1.0f, NAN}) EXPECT_EQ(sound::resample(src, f), src);

  // The last 530 samples are always silenced, so a buffer of just that length becomes all zeros.
  Buffer short_one(530, 0.5f);
  sound::finish_one_shot(short_one);
  for (const float s : short_one) EXPECT_EQ(s, 0.0f);
  Buffer clip{0.0f, 100.0f, NAN};
  sound::soft_clip(clip);
  EXPECT_EQ(clip[0], 0.0f);
  EXPECT_NEAR(clip[1], 0.9f, 1e-6);
  EXPECT_EQ(clip[2], 0.0f);
  Buffer ones(3000, 0.5f);
  sound::finish_one_shot(ones);
  const float clipped = std::tanh(1.05f * 0.5f) * 0.9f;
  // Ahead of the silent end runs a squared fade of 1059 samples. This is its last sample, with
  // gain (1/1059)^2; sample 3000 - 1589 is where the gain is still 1.
  EXPECT_NEAR(ones[3000 - 531], clipped / (1059.0f * 1059.0f), 1e-10);
  EXPECT_NEAR(ones[3000 - 1589], clipped, 1e-7);
  EXPECT_EQ(ones[3000 - 530], 0.0f);
}

TEST(Synth, CrackleWrapsIntoItsWindow) {
  Buffer b(44100, 0.0f);
  // A scale far past the window: every gap wraps back inside 0.2..0.3 s.
  sound::crackle(b, 9, 5, 5, 0.2f, 0.3f, 5.0f, 0.5f);
  float outside = 0, inside = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // The bound is 0.31 and not 0.3 because a grain that starts late in the window rings on a
    // little past it.
    const float t = static_cast<float>(i) / 44100.0f;
    (t >= 0.2f && t < 0.31f ? inside : outside) += std::fabs(b[i]);
  }
  EXPECT_GT(inside, 0.0f);
  EXPECT_EQ(outside, 0.0f);
}

}  // namespace
