/*
 * Builds KTX2 files in memory and checks what decode_ktx2 makes of them. A Ktx2Layout describes
 * the file, write_ktx2 turns it into bytes, and the tests decode those bytes as they are or after
 * overwriting chosen ones. Sound files must give the expected format, size and byte order; broken
 * ones must give no image and an error that starts with "ktx2: ". The patched offsets, such as 80
 * + 24, rely on the header and level entry sizes that write_ktx2 uses.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "engine/render/ktx2.h"

namespace render {
namespace {

// Nothing ties the header fields to the bytes in levels, so a test can claim a size its data does
// not have.
struct Ktx2Layout {
  std::uint32_t vk_format = 43;
  std::uint32_t width = 4, height = 4;
  std::uint32_t layers = 0, faces = 1;
  std::uint32_t texel = 4;
  std::vector<std::vector<std::uint8_t>> levels;  // level-major, as the file keeps them
  bool zstd = false;
};

// Overwrites four existing bytes with the low 32 bits of v, lowest byte first: 0x01020304 is
// stored as 04 03 02 01. The vector must already reach at + 4.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  put32(out, at, v & 0xffffffffu);
  put32(out, at + 4, v >> 32);
}

// Writes an 80-byte header, a 24-byte entry for each level, then the level data in the same order.
// With one level the data starts at byte 104, with three at byte 152.
std::vector<std::uint8_t> write_ktx2(const Ktx2Layout& layout) {
  const std::size_t levels = layout.levels.size();
  std::vector<std::uint8_t> out(80 + 24 * levels, 0);
  const std::uint8_t id[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  std::memcpy(out.data(), id, 12);
  put32(out, 12, layout.vk_format);
  put32(out, 16, 1);
  put32(out, 20, layout.width);
  put32(out, 24, layout.height);
  put32(out, 32, layout.layers);
  put32(out, 36, layout.faces);
  put32(out, 40, levels);
  put32(out, 44, layout.zstd ? 2 : 0);
  for (std::size_t l = 0; l < levels; ++l) {
    std::vector<std::uint8_t> data = layout.levels[l];
    if (layout.zstd) {
      // The buffer starts at zstd's worst-case size and is then cut to the length actually
      // written, which becomes the stored length in the entry.
      std::vector<std::uint8_t> packed(ZSTD_compressBound(data.size()));
      packed.resize(ZSTD_compress(packed.data(), packed.size(), data.data(), data.size(), 3));
      data = packed;
    }
    // An entry holds the offset, the stored length and the unpacked length. The offset is right
    // only because out.size() is read before the insert below; the two lengths differ once the
    // level is compressed.
    put64(out, 80 + 24 * l, out.size());
    put64(out, 80 + 24 * l + 8, data.size());
    put64(out, 80 + 24 * l + 16, layout.levels[l].size());
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

// Counts up from `first`, wrapping past 255, so distinct starting values show which level a
// decoded byte came from.
std::vector<std::uint8_t> filled(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

TEST(Ktx2, PlainAndSupercompressedMipChains) {
  for (const bool zstd : {false, true}) {
    SCOPED_TRACE(zstd ? "zstd" : "plain");
    Ktx2Layout layout;
    layout.zstd = zstd;
    layout.levels = {filled(64, 0), filled(16, 100), filled(4, 200)};
    const DecodedImage decoded = decode_ktx2(write_ktx2(layout), ImageEncoding::Srgb);
    ASSERT_TRUE(decoded.image) << decoded.error;
    const Image& image = *decoded.image;
    EXPECT_EQ(image.size, glm::uvec2(4, 4));
    EXPECT_EQ(image.mip_levels, 3u);
    EXPECT_EQ(image.format, TextureFormat::Rgba8Srgb);
    EXPECT_FALSE(image.generate_mips);
    ASSERT_EQ(image.data.size(), expected_bytes(image));
    // Level 0 takes 4 x 4 x 4 = 64 bytes and level 1 takes 16, so levels 1 and 2 start at bytes 64
    // and 80.
    EXPECT_EQ(image.data[64], 100);
    EXPECT_EQ(image.data[80], 200);
  }
  // The vk_format is the one that gave Rgba8Srgb above; the encoding argument alone changes the
  // result.
  Ktx2Layout linear;
  linear.levels = {filled(64, 0)};
  EXPECT_EQ(decode_ktx2(write_ktx2(linear), ImageEncoding::Linear).image->format, TextureFormat::Rgba8Unorm);
}

TEST(Ktx2, CubeFacesBecomeLayersWithTheirOwnMips) {
  Ktx2Layout layout;
  layout.vk_format = 123;  // shared-exponent HDR
  layout.width = layout.height = 2;
  layout.faces = 6;
  std::vector<std::uint8_t> big, small;
  for (std::uint8_t face = 0; face < 6; ++face) {
    // Each face is filled with its own number in the large level and that number plus 10 in the
    // small one, so a swapped face or level shows.
    const auto b = std::vector<std::uint8_t>(16, face);
    const auto s = std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(face + 10));
    big.insert(big.end(), b.begin(), b.end());
    small.insert(small.end(), s.begin(), s.end());
  }
  layout.levels = {big, small};
  layout.zstd = true;
  const DecodedImage decoded = decode_ktx2(write_ktx2(layout), ImageEncoding::Linear);
  ASSERT_TRUE(decoded.image) << decoded.error;
  const Image& image = *decoded.image;
  EXPECT_EQ(image.dimension, ImageDimension::Cube);
  EXPECT_EQ(image.format, TextureFormat::Rgb9e5);
  ASSERT_EQ(image.data.size(), expected_bytes(image));
  // Face 2: its 2 x 2 level, then its 1 x 1 level.
  EXPECT_EQ(image.data[2 * 20], 2);
  // The file stores all six large faces first, but the image keeps each face's levels together, 16
  // + 4 = 20 bytes a face. Face 2 starts at byte 40 and its small level at 56.
  EXPECT_EQ(image.data[2 * 20 + 16], 12);
}

TEST(Ktx2, BrokenFilesAreRefusedWithAReason) {
  Ktx2Layout layout;
  layout.levels = {filled(64, 0)};
  const std::vector<std::uint8_t> good = write_ktx2(layout);

  // The level entry still claims 64 bytes from byte 104, but the file now ends at 158.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<std::uint8_t> not_ktx = good;
  not_ktx[1] = 'X';
  Ktx2Layout odd_format = layout;
  odd_format.vk_format = 131;  // a block-compressed format
  Ktx2Layout short_level = layout;
  short_level.levels = {filled(60, 0)};
  Ktx2Layout bad_zstd = layout;
  bad_zstd.zstd = true;
  std::vector<std::uint8_t> corrupt = write_ktx2(bad_zstd);
  corrupt[80 + 24] ^= 0xff;  // the Zstandard frame's magic number
  Ktx2Layout huge = layout;
  huge.width = 1u << 20;

  for (const auto& bytes : {truncated, not_ktx, write_ktx2(odd_format), write_ktx2(short_level), corrupt,
                            write_ktx2(huge), std::vector<std::uint8_t>{}}) {
    const DecodedImage decoded = decode_ktx2(bytes, ImageEncoding::Srgb);
    EXPECT_FALSE(decoded.image);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(decoded.error.rfind("ktx2: ", 0), 0u) << decoded.error;
  }
}

TEST(Ktx2, HeaderSizesAreCheckedAgainstTheFileBeforeAnyAllocation) {
  // 104 bytes: a header claiming 16384 x 16384 float texels in 2048 layers, and one level entry that
  // points past the end. Decoding must refuse it at once instead of reserving terabytes.
  Ktx2Layout claim;
  claim.vk_format = 109;
  claim.width = claim.height = 16384;
  claim.layers = 2048;
  claim.levels = {{}};
  std::vector<std::uint8_t> bytes = write_ktx2(claim);
  // Offset and stored length both become 1 MiB, far beyond the 104 bytes present.
  put64(bytes, 80, 1u << 20);
  put64(bytes, 88, 1u << 20);
  ASSERT_EQ(bytes.size(), 104u);
  DecodedImage decoded = decode_ktx2(bytes, ImageEncoding::Linear);
  EXPECT_FALSE(decoded.image);
  EXPECT_EQ(decoded.error.rfind("ktx2: ", 0), 0u) << decoded.error;

  // A size within the side limits whose level lies in the file but whose whole picture is over the cap.
  claim.layers = 16;
  claim.width = claim.height = 8192;
  claim.zstd = true;
  bytes = write_ktx2(claim);
  // Only the unpacked length is changed, to the 16 GiB that the claimed size needs; offset and
  // stored length still match the file, so the size cap has to refuse it.
  put64(bytes, 80 + 16, std::uint64_t{8192} * 8192 * 16 * 16);
  decoded = decode_ktx2(bytes, ImageEncoding::Linear);
  EXPECT_FALSE(decoded.image);
  EXPECT_NE(decoded.error.find("larger than"), std::string::npos) << decoded.error;

  // A single level entry that fits the file but names a later level past the end.
  Ktx2Layout two;
  two.levels = {filled(64, 0), filled(16, 0)};
  bytes = write_ktx2(two);
  // This is the second entry's offset: the file has 208 bytes and the entry now says 209, while
  // level 0 stays valid.
  put64(bytes, 80 + 24, bytes.size() + 1);
  decoded = decode_ktx2(bytes, ImageEncoding::Srgb);
  EXPECT_FALSE(decoded.image);
  EXPECT_NE(decoded.error.find("level 1"), std::string::npos) << decoded.error;
}

}  // namespace
}  // namespace render
