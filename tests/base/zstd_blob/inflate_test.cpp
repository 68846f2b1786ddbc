/*
 * Checks zstd_blob::inflate on frames made here with the zstd library, on the blobs embedded in
 * the program, and on damaged input. Good frames must give back the bytes that went in. Damaged
 * ones must end the process with a message that tells a rejected stream from one that fails while
 * inflating.
 */
#include "base/zstd_blob/inflate.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <cstdint>
#include <vector>

#include "base/assets/embedded.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sample(std::size_t size) {
  Bytes data(size);
  // A fixed seed gives the same bytes on each run, so expected data can be rebuilt with another
  // call. The step relies on unsigned wrap-around, and the letters run from 'a' to 'g'.
  std::uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((x >> 16) % 7 + 'a');  // compressible, not trivial
  }
  return data;
}

Bytes frame(const Bytes& data, bool checksum = false) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  // The bound is the worst-case size for a single call, so the output fits; the resize then cuts
  // it to the real length.
  Bytes out(ZSTD_compressBound(data.size()));
  const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  out.resize(size);
  return out;
}

Bytes streamed_frame(const Bytes& data) {
  // A streamed frame does not carry its content size; the reader must not need it.
  ZSTD_CCtx* context = ZSTD_createCCtx();
  Bytes out(ZSTD_compressBound(data.size()) + 64);
  ZSTD_inBuffer in{data.data(), data.size(), 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  // A return of 0 means the frame is complete and fully flushed, so o.pos is then its length.
  while (ZSTD_compressStream2(context, &o, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(context);
  out.resize(o.pos);
  return out;
}

TEST(Inflate, WholeFrames) {
  // 0 covers empty content, and 3'000'000 exceeds zstd's 128 KiB block limit, so that frame needs
  // several blocks.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100'000}, std::size_t{3'000'000}}) {
    const Bytes data = sample(size);
    EXPECT_EQ(zstd_blob::inflate(frame(data)), data) << size;
    EXPECT_EQ(zstd_blob::inflate(streamed_frame(data)), data) << size;
  }
  // Only the first frame counts.
  Bytes two = frame(sample(1000));
  const Bytes second = frame(sample(50));
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(zstd_blob::inflate(two), sample(1000));
}

TEST(Inflate, EmbeddedBlobsInflateToTheirSizes) {
  struct Case {
    assets::Bytes blob;
    std::size_t size;
  };
  const Case cases[] = {
      {assets::forest_manifest(), 1'366'039},     {assets::forest_geometry(), 19'474'896},
      {assets::forest_sky_cube(), 56'623'104},    {assets::forest_specular_cube(), 8'388'600},
      {assets::night_sky_cube(), 8'388'600},
  };
  for (const Case& c : cases) {
    // Guards the read of the first byte below.
    ASSERT_GE(c.blob.size(), 4u);
    EXPECT_EQ(c.blob[0], 0x28);  // a plain Zstandard frame
    EXPECT_EQ(zstd_blob::inflate(c.blob).size(), c.size);
  }
}

using InflateDeathTest = ::testing::Test;

TEST(InflateDeathTest, BrokenBlobsEndTheProgram) {
  const Bytes good = frame(sample(200'000));

  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  Bytes cut(good.begin(), good.end() - 7);
  // The checksum is on here so that damage which still decodes, but to wrong bytes, is also
  // caught.
  Bytes corrupt = frame(sample(200'000), true);
  for (std::size_t i = 40; i < 80; ++i) corrupt[i] ^= 0x5A;
  Bytes bad_checksum = frame(sample(200'000), true);
  // The last byte belongs to the checksum, so the blocks still decode and the final comparison is
  // what fails.
  bad_checksum.back() ^= 1;
  Bytes wrong_magic = good;
  wrong_magic[0] = 0x29;
  const Case cases[] = {
      {"empty", {}, "^valid embedded zstd stream: "},
      {"three bytes", {0x28, 0xB5, 0x2F}, "^valid embedded zstd stream: "},
      {"wrong magic", wrong_magic, "^valid embedded zstd stream: "},
      {"skippable frame", {0x50, 0x2A, 0x4D, 0x18, 4, 0, 0, 0, 1, 2, 3, 4}, "^valid embedded zstd stream: "},
      {"last skippable magic", {0x5F, 0x2A, 0x4D, 0x18, 0, 0, 0, 0}, "^valid embedded zstd stream: "},
      {"names a dictionary", {0x28, 0xB5, 0x2F, 0xFD, 0x01, 0x00, 0x05, 0x01, 0x00, 0x00}, "^valid embedded zstd stream: "},
      {"window of 2 GiB", {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0xA8, 0x01, 0x00, 0x00}, "^valid embedded zstd stream: "},
      {"cut header", {0x28, 0xB5, 0x2F, 0xFD}, "^valid embedded zstd stream: "},
      {"cut last block", cut, "^embedded zstd stream inflates: "},
      {"cut after the header", Bytes(good.begin(), good.begin() + 12), "^embedded zstd stream inflates: "},
      {"corrupt block", corrupt, "^embedded zstd stream inflates: "},
      {"checksum mismatch", bad_checksum, "^embedded zstd stream inflates: "},
  };
  for (const Case& c : cases) {
    // The call runs in a child process, which must exit with 101 and print the message to stderr.
    // The ^ ties the match to the start of the output.
    EXPECT_EXIT(zstd_blob::inflate(c.bytes), ::testing::ExitedWithCode(101), c.message) << c.what;
  }
}

}  // namespace
