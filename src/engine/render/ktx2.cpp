/*
 * Turns the bytes of a KTX2 file into one Image whose data holds, for each layer or cube face, its
 * whole mip chain. The header is read and checked first, then the level index, and only then is
 * the pixel buffer allocated and filled, so a refused header or index costs no large allocation.
 * Levels are copied as stored, or inflated with Zstandard and then placed. Each failure leaves
 * through refuse, which returns a reason and no image.
 */
#include "engine/render/ktx2.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace render {
namespace {

constexpr std::array<std::uint8_t, 12> kIdentifier = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                                       0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kHeaderBytes = 80;
// Three 64-bit numbers for each level: offset in the file, stored length and inflated length.
constexpr std::size_t kLevelEntryBytes = 24;
constexpr std::uint32_t kNoSupercompression = 0;
constexpr std::uint32_t kZstandard = 2;
constexpr std::uint32_t kMaxSide = 16384;
// The most decoded bytes one texture may claim (all levels, layers and faces): far above any texture
// the game ships, far below what would exhaust the machine.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 30;

// The Vulkan formats the decoder takes, with the image format for each encoding.
struct FormatRow {
  std::uint32_t vk_format;
  TextureFormat srgb;
  TextureFormat linear;
};
// The UNORM and sRGB variants of a format share a result, because the caller's encoding decides
// between them and not the file. Formats without an sRGB form repeat the same value in both
// columns.
constexpr FormatRow kFormats[] = {
    {9, TextureFormat::R8Srgb, TextureFormat::R8Unorm},         // R8_UNORM
    {15, TextureFormat::R8Srgb, TextureFormat::R8Unorm},        // R8_SRGB
    {16, TextureFormat::Rg8Unorm, TextureFormat::Rg8Unorm},     // R8G8_UNORM
    {37, TextureFormat::Rgba8Srgb, TextureFormat::Rgba8Unorm},  // R8G8B8A8_UNORM
    {43, TextureFormat::Rgba8Srgb, TextureFormat::Rgba8Unorm},  // R8G8B8A8_SRGB
    {97, TextureFormat::Rgba16Float, TextureFormat::Rgba16Float},
    {109, TextureFormat::Rgba32Float, TextureFormat::Rgba32Float},
    {123, TextureFormat::Rgb9e5, TextureFormat::Rgb9e5},  // E5B9G9R9_UFLOAT_PACK32
};

// Little-endian reads over the file's bytes. u32 and u64 check no bounds, so a caller must first
// establish with has that the bytes are there.
struct Reader {
  std::span<const std::uint8_t> bytes;

  bool has(std::uint64_t offset, std::uint64_t length) const {
    // Subtracting after the first test, instead of adding offset and length, keeps huge values
    // from wrapping round. With 100 bytes, offset 90 and length 20 fail because 20 > 10.
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  std::uint32_t u32(std::size_t at) const {
    std::uint32_t v = 0;
    // Starts from the highest byte, so 01 02 00 00 reads as 0x0201 = 513 whatever the machine's
    // own byte order.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
  }
  std::uint64_t u64(std::size_t at) const { return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32); }
};

DecodedImage refuse(std::string reason) {
  DecodedImage result;
  result.error = "ktx2: " + std::move(reason);
  return result;
}

}  // namespace

DecodedImage decode_ktx2(std::span<const std::uint8_t> bytes, ImageEncoding encoding) {
  const Reader in{bytes};
  // The length test must come first: it keeps memcmp and the header reads below inside the buffer.
  if (!in.has(0, kHeaderBytes) || std::memcmp(bytes.data(), kIdentifier.data(), kIdentifier.size()) != 0) {
    return refuse("not a KTX2 file");
  }
  const std::uint32_t vk_format = in.u32(12);
  const std::uint32_t width = in.u32(20), height = in.u32(24), depth = in.u32(28);
  const std::uint32_t layer_count = in.u32(32), face_count = in.u32(36);
  // A stored count of 0 is taken as one level.
  const std::uint32_t level_count = std::max(in.u32(40), 1u);
  const std::uint32_t scheme = in.u32(44);

  const FormatRow* row = nullptr;
  for (const FormatRow& r : kFormats) {
    if (r.vk_format == vk_format) row = &r;
  }
  if (!row) return refuse("texel format " + std::to_string(vk_format) + " is not supported");
  if (scheme != kNoSupercompression && scheme != kZstandard) return refuse("unsupported supercompression");
  // A depth of 0 or 1 passes as a flat picture; volumes are refused.
  if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide || depth > 1) {
    return refuse("unsupported size");
  }
  if (face_count != 1 && face_count != 6) return refuse("face count must be 1 or 6");
  if (face_count == 6 && (layer_count > 1 || width != height)) return refuse("unsupported cube map");
  if (layer_count > 2048) return refuse("too many layers");
  // The limit of 15 comes first so that the shift stays below 32 bits. It matches the largest
  // side, as 16384 >> 14 = 1. A 256 x 64 picture may have 9 levels (256 >> 8 = 1), but a tenth
  // would shift to 0.
  if (level_count > 15 || (std::max(width, height) >> (level_count - 1)) == 0) return refuse("too many mip levels");

  Image image;
  image.size = {width, height};
  image.format = encoding == ImageEncoding::Srgb ? row->srgb : row->linear;
  image.mip_levels = level_count;
  image.generate_mips = false;
  image.dimension = face_count == 6 ? ImageDimension::Cube : layer_count > 1 ? ImageDimension::D2Array : ImageDimension::D2;
  // A cube gives 6 x 1 = 6 slices and an array of four layers gives 4. A stored layer count of 0
  // counts as one.
  const std::uint32_t slices = face_count * std::max(layer_count, 1u);  // images per level
  image.layers = image.dimension == ImageDimension::Cube ? 6 : slices;
  const std::size_t texel = bytes_per_texel(image.format);

  // KTX2 keeps each level with all its layers and faces; the image keeps each layer (or face) with
  // all its levels.
  std::vector<std::uint64_t> level_bytes(level_count), level_start(level_count);
  // Ends as the byte size of one slice's whole chain, while level_start records where each level
  // begins in it. For 4 x 4 RGBA8 with three levels the sizes are 64, 16 and 4, the starts 0, 64
  // and 80, and the total 84.
  std::uint64_t per_slice = 0;
  for (std::uint32_t level = 0; level < level_count; ++level) {
    const std::uint64_t w = std::max(width >> level, 1u), h = std::max(height >> level, 1u);
    level_bytes[level] = w * h * texel;
    level_start[level] = per_slice;
    per_slice += level_bytes[level];
  }
  // The header's sizes are only claims: the level index must fit the file and every level must lie
  // inside it before anything is allocated, and the whole picture must stay within the cap.
  if (per_slice * slices > kMaxDecodedBytes) return refuse("the picture is larger than " + std::to_string(kMaxDecodedBytes >> 20) + " MiB");
  // Must precede the loop, which reads the index entries without further bounds checks.
  if (!in.has(kHeaderBytes, static_cast<std::uint64_t>(level_count) * kLevelEntryBytes)) return refuse("truncated");
  for (std::uint32_t level = 0; level < level_count; ++level) {
    const std::size_t entry = kHeaderBytes + level * kLevelEntryBytes;
    const std::uint64_t offset = in.u64(entry), length = in.u64(entry + 8), full = in.u64(entry + 16);
    if (!in.has(offset, length)) return refuse("level " + std::to_string(level) + " lies outside the file");
    const std::uint64_t expected = level_bytes[level] * slices;
    // Zstandard levels are checked by their claimed inflated length, plain ones by their stored
    // length, since that is what the copy below reads.
    if ((scheme == kZstandard ? full : length) != expected) return refuse("level " + std::to_string(level) + " has the wrong size");
  }
  image.data.resize(per_slice * slices);

  std::vector<std::uint8_t> inflated;
  for (std::uint32_t level = 0; level < level_count; ++level) {
    const std::size_t entry = kHeaderBytes + level * kLevelEntryBytes;
    const std::uint64_t offset = in.u64(entry), length = in.u64(entry + 8);
    const std::size_t expected = level_bytes[level] * slices;
    std::span<const std::uint8_t> data = bytes.subspan(offset, length);
    if (scheme == kZstandard && slices == 1) {  // one slice: the level inflates straight into its place
      std::uint8_t* place = image.data.data() + level_start[level];
      // The output limit is exactly this level's size, so a stream that inflates to more gives an
      // error instead of running into the next level. One that inflates to less is caught by the
      // comparison with expected.
      const std::size_t got = ZSTD_decompress(place, expected, data.data(), data.size());
      if (ZSTD_isError(got) || got != expected) return refuse("level " + std::to_string(level) + " does not inflate");
      continue;
    }
    if (scheme == kZstandard) {
      // The buffer is shared by all levels to reuse its memory. data points into it from here on,
      // so it must not be resized before the copies below are done.
      inflated.resize(expected);
      const std::size_t got = ZSTD_decompress(inflated.data(), inflated.size(), data.data(), data.size());
      if (ZSTD_isError(got) || got != expected) return refuse("level " + std::to_string(level) + " does not inflate");
      data = inflated;
    }
    for (std::uint32_t slice = 0; slice < slices; ++slice) {
      // Regroups from level-first to slice-first. In the 84-byte example, slice 1 of level 1 is
      // read from byte 16 of the level and written to 84 + 64 = 148.
      std::memcpy(image.data.data() + slice * per_slice + level_start[level],
                  data.data() + slice * level_bytes[level], level_bytes[level]);
    }
  }
  DecodedImage result;
  result.image = std::move(image);
  return result;
}

}  // namespace render
