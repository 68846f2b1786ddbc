/*
 * Checks the client's sounds by length, peak, silence at the end and, for two of them, the loudest
 * frequency. Cues are synthesised afresh where repeatability matters, while the tests on the
 * finished set share one set that is built on first use. Embedded recordings are decoded and
 * checked for size, level and a smooth loop point. Exact sample counts tie the tables to the
 * recipes and the embedded images, so a change to a length has to be made in both places.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/assets/sounds.h"
#include "client/sound/baked.h"
#include "client/sound/cues.h"
#include "test_audio.h"

namespace {

using sound::Buffer;

float peak(const Buffer& b) {
  float p = 0;
  // std::max keeps p when the sample is NaN, so a peak alone would not reveal one; hence the
  // separate isfinite check on the buffers below.
  for (const float s : b) p = std::max(p, std::fabs(s));
  return p;
}

const sound::CueSet& cue_set() {
  static const sound::CueSet set = sound::build_cue_set();
  return set;
}

TEST(CueSynthesis, LengthsEndingsAndPeaks) {
  // Lengths are in samples at 44100 Hz: 9702 is 0.22 s. Finished rows must end in 530 zeros, about
  // 12 ms, and peak at 0.9 or less; the others only stay within 0.92.
  const struct { std::uint8_t kind; std::size_t n; bool finished; } table[] = {
      {14, 9702, true},  {16, 8820, true},  {17, 5513, true},  {18, 7497, true},  {19, 14994, true},
      {20, 17640, true}, {21, 2646, true},  {22, 3528, true},  {23, 9702, false}, {24, 8820, false},
      {25, 7939, true},  {27, 14994, true}, {28, 2205, false}, {29, 3970, true},  {30, 4851, true},
      {31, 5292, true},  {33, 11466, true}, {34, 8820, true},  {35, 26461, true}, {38, 26461, true},
      {39, 22050, true}, {40, 39690, true}, {41, 22050, true}, {42, 27342, true}, {12, 55125, true},
      {13, 12348, true}};
  const auto& set = cue_set();
  for (const auto& row : table) {
    const Buffer& b = set.buffer(row.kind, 0, 0);
    ASSERT_EQ(b.size(), row.n) << int(row.kind);
    EXPECT_GT(peak(b), 0.01f) << int(row.kind);
    for (const float s : b) ASSERT_TRUE(std::isfinite(s));
    if (row.finished) {
      EXPECT_LE(peak(b), 0.9f) << int(row.kind);
      for (std::size_t i = b.size() - 530; i < b.size(); ++i) ASSERT_EQ(b[i], 0.0f) << int(row.kind);
    } else {
      EXPECT_LE(peak(b), 0.92f) << int(row.kind);
    }
  }
}

// Synthesis must not depend on a random state or on earlier calls: each cue is computed twice and
// compared sample by sample.
TEST(CueSynthesis, BuildsAreBitIdentical) {
  for (const std::uint8_t kind : {17, 18, 20, 35, 40, 42}) EXPECT_EQ(sound::synthesize_cue(kind), sound::synthesize_cue(kind));
  for (std::uint8_t c = 0; c < 9; ++c) {
    EXPECT_EQ(sound::footstep_cue(c), sound::footstep_cue(c));
    EXPECT_EQ(sound::landing_cue(c), sound::landing_cue(c));
    EXPECT_EQ(sound::impact_cue(c), sound::impact_cue(c));
  }
}

TEST(CueSynthesis, SpectraWhereRecipesFixFrequencies) {
  EXPECT_NEAR(sound_test::loudest_frequency(sound::synthesize_cue(28), 200, 8000, 10), 2080, 20);
  EXPECT_NEAR(sound_test::loudest_frequency(sound::synthesize_cue(16), 20, 1000, 1), 64, 4);
}

TEST(CueSynthesis, SecondHitAndDarkening) {
  // The darkening low-pass keeps its first sample: the same recipe without it matches up to there.
  const Buffer blast = sound::synthesize_cue(40);
  const Buffer ring = sound::synthesize_cue(42);
  // 2205 samples are 0.05 s, and 7056 in the next check are 0.16 s.
  EXPECT_NE(blast[2205], 0.0f);
  EXPECT_NE(ring[7056], 0.0f);
  // The headshot tick's second burst starts at 0.045 s: the head of the cue before it is the first hit alone.
  const Buffer tick = sound::synthesize_cue(18);
  // 0.045 s * 44100 = 1984.5, so sample 1985 is the first one after the second burst starts; the
  // window is about 7 ms long.
  EXPECT_GT(peak(Buffer(tick.begin() + 1985, tick.begin() + 2300)), 0.05f);
}

TEST(GroundCues, ClassesLengthsAndEndings) {
  const std::size_t footstep_lengths[9] = {8820, 7939, 6174, 6174, 9702, 9702, 9261, 11907, 8820};
  for (std::uint8_t c = 0; c < 9; ++c) {
    EXPECT_EQ(sound::footstep_cue(c).size(), footstep_lengths[c]) << int(c);
    const Buffer landing = sound::landing_cue(c);
    ASSERT_EQ(landing.size(), 12348u);
    // Only classes 4 and up are held to a silent tail here: the last 221 samples, 5 ms.
    if (c >= 4) {
      for (std::size_t i = 12127; i < 12348; ++i) ASSERT_EQ(landing[i], 0.0f) << int(c);
    }
    const Buffer impact = sound::impact_cue(c);
    EXPECT_EQ(impact.size(), c <= 3 ? 3087u : 3528u);
    EXPECT_NEAR(peak(impact), 0.55f, 1e-5) << int(c);
  }
  // Classes 2 and 3 come straight from embedded recordings, unaltered after decoding.
  EXPECT_EQ(sound::footstep_cue(2), sound::decode_cue(assets::sounds::ground_2()));
  EXPECT_EQ(sound::footstep_cue(3), sound::decode_cue(assets::sounds::ground_3()));
}

TEST(CueSet, EveryKindAndTheFootstepVariants) {
  const auto& set = cue_set();
  for (std::uint8_t kind = 0; kind <= 46; ++kind) EXPECT_FALSE(set.buffer(kind, 0, 0).empty()) << int(kind);
  const std::size_t calls[12] = {199298, 121605, 329828, 85880, 218750, 120145, 147457, 258876, 199904, 220500, 86729, 165785};
  for (std::uint8_t k = 0; k < 12; ++k) EXPECT_EQ(set.buffer(k, 0, 0).size(), calls[k]);
  EXPECT_EQ(set.buffer(43, 0, 0).size(), 90405u);
  const Buffer& tail_b = set.buffer(44, 0, 0);
  ASSERT_EQ(tail_b.size(), 54243u);
  // The cue opens with 0.42 s of silence: 18522 zeros, followed by 35721 more samples.
  for (std::size_t i = 0; i < 18522; ++i) ASSERT_EQ(tail_b[i], 0.0f);
  EXPECT_EQ(set.buffer(45, 0, 0).size(), 52038u);
  EXPECT_EQ(set.buffer(46, 0, 0).size(), 5292u);
  EXPECT_EQ(set.buffer(36, 0, 0).size(), 22050u);
  EXPECT_EQ(set.buffer(37, 0, 0).size(), 13231u);
  // Variants: lengths floor(n / rate); ground class 9 or more reads as class 0.
  const float rates[6] = {1.0f, 0.94f, 1.05f, 0.97f, 1.08f, 0.91f};
  for (std::size_t v = 0; v < 6; ++v) {
    // For the rate 0.94 this is floor(9702 / 0.94) = 10321 samples: a slower variant is longer.
    EXPECT_EQ(set.buffer(15, 4, v).size(), static_cast<std::size_t>(std::floor(9702.0f / rates[v])));
    for (std::size_t i = set.buffer(15, 4, v).size() - 221; i < set.buffer(15, 4, v).size(); ++i) ASSERT_EQ(set.buffer(15, 4, v)[i], 0.0f);
  }
  // Comparing addresses shows that an out-of-range class hands out the class 0 buffer itself, not
  // an equal copy.
  EXPECT_EQ(&set.buffer(26, 12, 0), &set.buffer(26, 0, 0));
  EXPECT_EQ(&set.buffer(32, 9, 0), &set.buffer(32, 0, 0));
}

}  // namespace

namespace {

TEST(EmbeddedSounds, SizesPeaksAndSeamlessLoops) {
  namespace s = assets::sounds;
  // With a 44-byte header and 16-bit mono samples, 398640 bytes hold (398640 - 44) / 2 = 199298
  // samples, the length expected of kind 0 above.
  const struct { assets::Bytes bytes; std::size_t size; bool loop; } table[] = {
      {s::call_0(), 398640, false},   {s::call_2(), 659700, false},       {s::call_11(), 331614, false},
      {s::blast_tail_x(), 180854, false}, {s::blast_tail_y(), 71486, false}, {s::drone_event_z(), 104120, false},
      {s::shot(), 110294, false},     {s::cycle_click(), 24740, false},   {s::ground_0(), 12392, false},
      {s::music_0(), 882044, false},  {s::music_5(), 882044, false},      {s::menu_bed(), 7408844, true},
      {s::drone_0a(), 281106, true},  {s::drone_0b(), 56738, true},       {s::drone_1a(), 230300, true},
      {s::drone_2a(), 54084, true},   {s::drone_3a(), 54702, true},       {s::drone_3b(), 93190, true},
      {s::bed_0(), 2002184, true},    {s::bed_4(), 2002184, true},        {s::emitter(), 1102544, true},
  };
  for (const auto& row : table) {
    ASSERT_EQ(row.bytes.size(), row.size);
    const sound::BakedCue cue = sound::check_baked_cue(row.bytes);
    float p = 0, step = 0;
    for (std::size_t i = 0; i < cue.samples.size(); ++i) {
      p = std::max(p, std::fabs(cue.samples[i]));
      // Compares each sample with the one a frame earlier on the same channel; in stereo that is
      // two places back.
      if (i >= cue.channels) step = std::max(step, std::fabs(cue.samples[i] - cue.samples[i - cue.channels]));
    }
    EXPECT_LE(p, 0.8f + 1.0f / 32768) << row.size;
    EXPECT_GT(p, 0.1f) << row.size;
    if (row.loop) {  // the jump from the last frame back to the first is no larger than any step inside
      for (std::size_t c = 0; c < cue.channels; ++c) {
        EXPECT_LE(std::fabs(cue.samples[c] - cue.samples[cue.samples.size() - cue.channels + c]), step + 1e-6f) << row.size;
      }
    }
  }
}

}  // namespace
