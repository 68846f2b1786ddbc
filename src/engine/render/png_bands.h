#pragma once

// PNG pictures whose rows are compressed in independent bands, so that a decoder can inflate and
// unfilter the bands side by side. Such a file is an ordinary 8-bit PNG that any decoder reads: its
// one zlib stream is fully flushed at the start of every band (no match reaches back across), the
// first row of a band is never filtered against the row above it, and a private ancillary chunk
// "syNC" (not safe to copy: it describes the image data) records the rows per band and where each
// band starts in the stream. The generator writes the embedded pictures this way; the game decodes
// them in bands and falls back to the plain decoder for anything else.
//
// Needs only zlib and the standard library (the asset generator compiles this file too).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace render {

inline constexpr std::array<char, 4> kBandChunk = {'s', 'y', 'N', 'C'};

// Rows per band the writer uses for a picture of `height` rows: eight bands, none under 32 rows.
std::uint32_t png_band_rows(std::uint32_t height);

// An 8-bit PNG of `channels` (3: RGB, 4: RGBA) interleaved pixels, rows from the top, compressed in
// bands of `band_rows` rows (0: png_band_rows). Each row takes, of the first `filter_count` filters
// (none, left, up, average, Paeth), the one with the smallest sum of absolute signed bytes; a band's
// first row none or left only. The default leaves out average and Paeth: each byte of theirs waits on
// the byte to its left through a branchy predictor, which makes decoding two to three times slower,
// and the generator's pictures come out no larger without them. Deterministic.
inline constexpr std::uint32_t kFastPngFilters = 3;
std::vector<std::uint8_t> encode_banded_png(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                            std::span<const std::uint8_t> pixels, std::uint32_t band_rows = 0,
                                            std::uint32_t filter_count = kFastPngFilters);

// The RGBA pixels of a banded 8-bit RGB or RGBA PNG (RGB gets alpha 255), its bands decoded on up to
// `threads` threads (the caller's included; one per megabyte of rows at most). Nothing when the bytes are not such a picture, are
// larger than `max_side` on a side, or any band fails its checks (length, filter, checksum): the
// caller's plain decoder then decides what the bytes hold.
// `band_done`, when given, runs on the decoding thread as soon as a band's RGBA texels are written
// (their first texel and count), so per-texel work on a fresh picture rides along with the decode; a
// picture that then fails a later check is thrown away whole.
struct BandedPixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
// With `room_for_mips` the texels' buffer has room for a full mip chain after them, so that a chain
// built next does not copy the picture into a larger one.
using BandDone = std::function<void(std::uint8_t* texels, std::size_t count)>;
std::optional<BandedPixels> decode_banded_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                              std::uint32_t threads = 4, const BandDone& band_done = {},
                                              bool room_for_mips = false);

// The bytes of a full mip chain of RGBA8 texels (each level half the one before, at least 1 x 1).
std::size_t rgba_chain_bytes(std::uint32_t width, std::uint32_t height);

}  // namespace render
