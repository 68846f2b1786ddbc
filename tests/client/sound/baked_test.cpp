/*
 * Feeds small WAV images, built in memory, to the cue reader and checks which it refuses and with
 * what message, how 16-bit samples become floats, and how chunks are walked. The mono and stereo
 * decoders are checked on the same kind of image. A refusal comes back as an ordinary value of the
 * result, while the check meant for embedded images ends the process.
 */
#include <gtest/gtest.h>

#include <variant>

#include "client/sound/baked.h"
#include "test_audio.h"

namespace {

using sound_test::wav;

// An accepted image gives an empty text, so a row that wrongly passes fails on the comparison.
std::string refusal(const std::vector<std::uint8_t>& bytes) {
  const auto r = sound::read_baked_cue(bytes);
  return std::holds_alternative<sound::WavError>(r) ? std::get<sound::WavError>(r).message : "";
}

TEST(BakedCue, RefusalsQuoteTheirRule) {
  auto header_only = wav({});
  EXPECT_EQ(header_only.size(), 44u);
  const struct { std::vector<std::uint8_t> bytes; std::string message; } table[] = {
      {header_only, "baked cue is not a RIFF WAVE"},
      {wav({1}, {.bits = 8}), "baked cue must be 16-bit (found 8, required 16)"},
      {wav({1}, {.bits = 24}), "baked cue must be 16-bit (found 24, required 16)"},
      {wav({1}, {.rate = 48000}), "baked cue must be 44100 Hz (found 48000, required 44100)"},
      {wav({1}, {.format = 3}), "baked cue must be PCM (found 3, required 1)"},
      {wav({1}, {.format = 0xFFFE}), "baked cue must be PCM (found 65534, required 1)"},
      {wav({1, 2, 3, 4}, {.channels = 4}), "baked cue must be mono or stereo"},
      {wav({1, 2}, {.fmt_size = 14}), "baked cue must be PCM (found 0, required 1)"},
  };
  for (const auto& row : table) EXPECT_EQ(refusal(row.bytes), row.message);
  auto not_riff = wav({1});
  not_riff[0] = 'X';
  EXPECT_EQ(refusal(not_riff), "baked cue is not a RIFF WAVE");
}

TEST(BakedCue, SamplesChannelsAndChunks) {
  const auto mono = std::get<sound::BakedCue>(sound::read_baked_cue(wav({32767, -32768, 16384})));
  ASSERT_EQ(mono.frames, 3u);
  // Full scale is held to 0.92 on both sides, while 16384 / 32768 = 0.5 lies below the limit and
  // stays exact.
  EXPECT_FLOAT_EQ(mono.samples[0], 0.92f);
  EXPECT_FLOAT_EQ(mono.samples[1], -0.92f);
  EXPECT_FLOAT_EQ(mono.samples[2], 0.5f);

  const auto stereo_bytes = wav({16384, -16384}, {.channels = 2});
  const auto stereo = std::get<sound::BakedCue>(sound::read_baked_cue(stereo_bytes));
  EXPECT_EQ(stereo.frames, 1u);
  EXPECT_FLOAT_EQ(stereo.samples[0], 0.5f);
  EXPECT_FLOAT_EQ(stereo.samples[1], -0.5f);
  // Mixing to mono averages the two channels: (0.5 - 0.5) / 2 = 0.
  EXPECT_EQ(sound::decode_cue(stereo_bytes), std::vector<float>{0.0f});
  EXPECT_EQ(sound::decode_stereo(wav({16384})), (std::vector<float>{0.5f, 0.5f}));

  // An odd chunk before the data is followed by its pad byte; the data may claim more than there is.
  auto odd = wav({});
  odd.resize(36);  // up to the end of "fmt "
  sound_test::tag(odd, "LIST");
  sound_test::put32(odd, 3);
  odd.insert(odd.end(), {1, 2, 3, 0});
  sound_test::tag(odd, "data");
  // Claims 1000 bytes where three follow: two make the one sample, the third is half a sample and
  // is dropped.
  sound_test::put32(odd, 1000);
  sound_test::put16(odd, 16384);
  odd.push_back(7);  // an odd trailing byte
  const auto cut = std::get<sound::BakedCue>(sound::read_baked_cue(odd));
  ASSERT_EQ(cut.frames, 1u);
  EXPECT_FLOAT_EQ(cut.samples[0], 0.5f);

  // An image with no data chunk is accepted as an empty cue, not refused.
  auto no_data = wav({});
  no_data.resize(36);
  sound_test::tag(no_data, "junk");
  sound_test::put32(no_data, 4);
  sound_test::put32(no_data, 0);
  EXPECT_EQ(std::get<sound::BakedCue>(sound::read_baked_cue(no_data)).frames, 0u);
}

TEST(BakedCueDeathTest, AnEmbeddedImageThatFailsEndsTheProgram) {
  EXPECT_EXIT(sound::check_baked_cue(wav({1}, {.rate = 22050})), testing::ExitedWithCode(101),
              "baked cue must be 44100 Hz");
}

}  // namespace
