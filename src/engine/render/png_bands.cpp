/*
 * Writes and reads PNG pictures whose single zlib stream is cut into bands of rows that can be
 * inflated independently. The encoder keeps each band free of references to earlier ones and
 * stores where the bands start in a chunk of their own. The decoder checks that layout first, then
 * lets several threads claim bands from a shared counter, and each inflates, unfilters and widens
 * its rows to RGBA in a part of the output no other band touches. The bands' checksums are finally
 * combined and compared with the one that ends the stream.
 */
#include "engine/render/png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string_view>
#include <thread>

namespace render {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kBands = 8;
constexpr std::uint32_t kMinBandRows = 32;
// Filtered bytes per decoding thread; see the thread count in decode_banded_png.
constexpr std::size_t kBytesPerThread = 1 << 20;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The Paeth predictor without branches: |p - a|, |p - b|, |p - c| for p = a + b - c.
inline int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  // Ties go to a, then b, then c, as PNG demands; another order would decode to different pixels.
  // For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is taken.
  const int bc = pb <= pc ? b : c;
  return pa <= pb && pa <= pc ? a : bc;
}

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void put_be32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = static_cast<std::uint32_t>(
      crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start)));
  put_be32(out, crc);
}

// One row filtered with `filter` against the row above (`prior`, all zeros for none).
void filter_row(Filter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t length, std::size_t bpp,
                std::uint8_t* out) {
  for (std::size_t i = 0; i < length; ++i) {
    // Neighbours are read from the unfiltered rows, as the decoder will have them restored by
    // then; this is why `out` must be a separate buffer. Left of the first texel they count as 0.
    const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case kNone: predicted = 0; break;
      case kSub: predicted = a; break;
      case kUp: predicted = b; break;
      case kAverage: predicted = (a + b) / 2; break;
      case kPaeth: predicted = paeth(a, b, c); break;
    }
    // The difference wraps modulo 256 and the decoder's addition wraps back: 3 predicted as 250 is
    // stored as 9, and 250 + 9 gives 3 again.
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// The bytes are summed as signed distances from zero, so 255 costs 1 like a difference of -1. A
// low sum is a cheap guess at which filter compresses best.
std::uint64_t row_cost(const std::uint8_t* filtered, std::size_t length) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(filtered[i]))));
  return sum;
}

// Undoes one row's filter in place, a texel of Bpp bytes at a time; `prior` is the unfiltered row
// above (nullptr on a band's first row, which may only use none or left). False for an unknown filter
// or one that needs a missing row.
template <std::size_t Bpp>
bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t length) {
  switch (filter) {
    case kNone: return true;
    case kSub:
      // Runs left to right because each byte needs its left neighbour already restored.
      for (std::size_t i = Bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
      return true;
    case kUp:
      if (!prior) return false;
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      return true;
    case kAverage:
      if (!prior) return false;
      for (std::size_t i = 0; i < Bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i] / 2);
      for (std::size_t i = Bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (row[i - Bpp] + prior[i]) / 2);
      return true;
    case kPaeth: {
      if (!prior) return false;
      // With nothing to the left, a and c are 0 and the Paeth predictor comes down to the byte
      // above.
      for (std::size_t i = 0; i < Bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      for (std::size_t i = Bpp; i < length; i += Bpp) {
        for (std::size_t k = 0; k < Bpp; ++k) {
          row[i + k] = static_cast<std::uint8_t>(row[i + k] + paeth(row[i + k - Bpp], prior[i + k], prior[i + k - Bpp]));
        }
      }
      return true;
    }
    default: return false;
  }
}

struct Header {
  std::uint32_t width = 0, height = 0, channels = 0;
};

// What the chunks of a banded picture hold: the header, the zlib stream and the band table.
struct Parsed {
  Header header;
  Bytes joined;                           // the IDAT data when it is split over several chunks
  // Views either the caller's bytes or `joined`, so the input must outlive it. Moving a Parsed
  // keeps the view valid; a copy's view would still point into the source's buffer.
  std::span<const std::uint8_t> stream;   // the whole zlib stream
  std::uint32_t band_rows = 0;
  std::vector<std::size_t> starts;        // each band's first byte in the stream, then the stream's checksum
};

std::optional<Parsed> parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
  Parsed parsed;
  std::vector<std::span<const std::uint8_t>> idat;
  std::span<const std::uint8_t> table;
  bool header = false, ended = false;
  for (std::size_t at = kSignature.size(); !ended;) {
    // A chunk takes 12 bytes besides its data: length, type and CRC. Subtracting from what
    // remains, rather than adding to `at`, cannot overflow, and the two checks keep `at` within
    // the input. Input that runs out before IEND is refused here.
    if (bytes.size() - at < 12) return std::nullopt;
    const std::uint32_t length = read_be32(&bytes[at]);
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
    if (!header && type != "IHDR") return std::nullopt;
    if (type == "IHDR") {
      if (header || length != 13) return std::nullopt;
      header = true;
      parsed.header.width = read_be32(&data[0]);
      parsed.header.height = read_be32(&data[4]);
      const std::uint8_t depth = data[8], colour = data[9];
      // Accepts 8 bits per channel, RGB (2) or RGBA (6), with the standard compression and filter
      // methods and no interlacing; the row arithmetic in the decoder depends on all of this.
      if (depth != 8 || (colour != 2 && colour != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
      parsed.header.channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      idat.push_back(data);
    } else if (type == std::string_view(kBandChunk.data(), kBandChunk.size())) {
      if (!table.empty()) return std::nullopt;
      table = data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  const Header& h = parsed.header;
  // The table holds the rows per band and then one offset for each band after the first, four
  // bytes apiece, so a single band needs just four bytes.
  if (idat.empty() || table.size() < 4 || (table.size() - 4) % 4 != 0 || h.width == 0 || h.height == 0) return std::nullopt;
  if (idat.size() == 1) {
    parsed.stream = idat.front();
  } else {
    for (const auto& part : idat) parsed.joined.insert(parsed.joined.end(), part.begin(), part.end());
    parsed.stream = parsed.joined;
  }
  parsed.band_rows = read_be32(table.data());
  if (parsed.band_rows == 0) return std::nullopt;
  // Rounded up, since the last band may be short: 100 rows in bands of 32 make 4 bands and so 3
  // offsets. The sum is widened so that it cannot wrap.
  const std::size_t bands = (static_cast<std::size_t>(h.height) + parsed.band_rows - 1) / parsed.band_rows;
  if ((table.size() - 4) / 4 != bands - 1) return std::nullopt;
  const std::span<const std::uint8_t> z = parsed.stream;
  // A zlib header for deflate without a preset dictionary, and room for the checksum after it.
  if (z.size() < 6 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[1] & 0x20) != 0) return std::nullopt;
  // Band 0 starts right after the two-byte zlib header and needs no table entry; entry 0 is the
  // row count, which puts band b's offset at 4 * b.
  parsed.starts.push_back(2);
  for (std::size_t b = 1; b < bands; ++b) parsed.starts.push_back(read_be32(&table[4 * b]));
  parsed.starts.push_back(z.size() - 4);
  for (std::size_t b = 0; b + 1 < parsed.starts.size(); ++b) {
    // Strictly rising offsets between the header and the checksum keep each band non-empty and
    // inside the stream, so the length that inflate_band takes by subtraction cannot wrap.
    if (parsed.starts[b] >= parsed.starts[b + 1]) return std::nullopt;
  }
  return parsed;
}

// Inflates band `b` into `raw` (its filtered rows), checks it and returns its Adler-32 checksum.
std::optional<uLong> inflate_band(const Parsed& parsed, std::size_t b, Bytes& raw, std::size_t expected) {
  const bool last = b + 2 == parsed.starts.size();
  raw.resize(expected + 1);  // one spare byte: a band that holds more than its rows shows as a longer output
  z_stream z{};
  // Negative window bits mean raw deflate: a band cut from the middle has no zlib header. It
  // starts with an empty window, which works because the encoder's full flush drops all history.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(parsed.stream.data() + parsed.starts[b]);
  z.avail_in = static_cast<uInt>(parsed.starts[b + 1] - parsed.starts[b]);
  z.next_out = raw.data();
  z.avail_out = static_cast<uInt>(raw.size());
  int result = Z_OK;
  while (result == Z_OK && z.avail_in > 0) result = inflate(&z, Z_NO_FLUSH);
  // Just the last band contains the final deflate block and must reach the stream's end. The
  // others stop at a flush point, where running out of input is the expected outcome. In both
  // cases the input must be used up and the output have the exact length.
  const bool whole = z.total_out == expected && z.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK || result == Z_BUF_ERROR);
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return adler32(adler32(0L, Z_NULL, 0), raw.data(), static_cast<uInt>(expected));
}

}  // namespace

// Uses the same halving as append_mip_chain, so a buffer reserved to this size takes the whole
// chain without moving. A 4 x 2 picture needs 32 + 8 + 4 = 44 bytes.
std::size_t rgba_chain_bytes(std::uint32_t width, std::uint32_t height) {
  std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    bytes += static_cast<std::size_t>(width) * height * 4;
  }
  return bytes;
}

// Aims at kBands bands but keeps them from getting too thin: 1080 rows give bands of 135, while
// 100 rows give 32, making three full bands and one of 4 rows.
std::uint32_t png_band_rows(std::uint32_t height) { return std::max(kMinBandRows, (height + kBands - 1) / kBands); }

std::vector<std::uint8_t> encode_banded_png(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                            std::span<const std::uint8_t> pixels, std::uint32_t band_rows, std::uint32_t filter_count) {
  // Filters are tried in the order of their numbers, so 1 means none alone and 5 all of them; the
  // upper limit is also the size of `trial`.
  filter_count = std::clamp<std::uint32_t>(filter_count, 1, 5);
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  if (band_rows == 0) band_rows = png_band_rows(height);
  const Bytes zeros(stride, 0);
  std::array<Bytes, 5> trial;
  for (Bytes& t : trial) t.resize(stride);

  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes stream;
  std::array<std::uint8_t, 1 << 16> buffer{};
  const auto pump = [&](const std::uint8_t* data, std::size_t size, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    // A full buffer may mean that deflate still holds output, so it is called again with the same
    // flush until it leaves room. Stopping earlier would put the next band's recorded start in the
    // wrong place.
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      stream.insert(stream.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0 || z.avail_in > 0);
  };
  std::vector<std::uint32_t> starts;
  Bytes band;
  for (std::uint32_t y0 = 0; y0 < height; y0 += band_rows) {
    const std::uint32_t y1 = std::min(height, y0 + band_rows);
    band.clear();
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::uint8_t* row = pixels.data() + y * stride;
      const std::uint8_t* prior = y == y0 ? zeros.data() : row - stride;
      // A band's first row never looks at the row above.
      const auto filters = static_cast<int>(y == y0 ? std::min<std::uint32_t>(filter_count, 2) : filter_count);
      int best = 0;
      std::uint64_t best_cost = UINT64_MAX;
      for (int f = 0; f < filters; ++f) {
        filter_row(static_cast<Filter>(f), row, prior, stride, channels, trial[f].data());
        const std::uint64_t cost = row_cost(trial[f].data(), stride);
        // Strictly less, so equal costs keep the lower filter number; a row of zeros stays
        // unfiltered.
        if (cost < best_cost) {
          best = f;
          best_cost = cost;
        }
      }
      // The filter number precedes its row, so a band inflates to rows * (stride + 1) bytes, the
      // length the decoder expects.
      band.push_back(static_cast<std::uint8_t>(best));
      band.insert(band.end(), trial[best].begin(), trial[best].end());
    }
    // Recorded before the band is compressed: the flush of the previous band has ended on a byte
    // boundary, so the current size is where this one begins.
    if (y0 > 0) starts.push_back(static_cast<std::uint32_t>(stream.size()));
    // A full flush aligns the output to a byte and forgets the window, so the next band cannot
    // refer back into this one. The last band instead finishes the stream, which appends the
    // Adler-32 checksum.
    pump(band.data(), band.size(), y1 == height ? Z_FINISH : Z_FULL_FLUSH);
  }
  deflateEnd(&z);

  Bytes out(kSignature.begin(), kSignature.end());
  Bytes ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(channels == 3 ? 2 : 6), 0, 0, 0});
  put_chunk(out, "IHDR", ihdr);
  Bytes table;
  put_be32(table, band_rows);
  for (const std::uint32_t s : starts) put_be32(table, s);
  put_chunk(out, std::string_view(kBandChunk.data(), kBandChunk.size()), table);
  put_chunk(out, "IDAT", stream);
  put_chunk(out, "IEND", {});
  return out;
}

std::optional<BandedPixels> decode_banded_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint32_t threads,
                                              const BandDone& band_done, bool room_for_mips) {
  const std::optional<Parsed> parsed = parse(bytes);
  if (!parsed) return std::nullopt;
  const Header& h = parsed->header;
  // Checked before the pixel buffer is allocated, so the size claimed by a header cannot demand
  // more than `max_side` allows.
  if (h.width > max_side || h.height > max_side) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(h.width) * h.channels;
  const std::size_t bands = parsed->starts.size() - 1;

  BandedPixels out;
  out.width = h.width;
  out.height = h.height;
  // Reserving before the resize makes it one allocation that already has room for the mip levels.
  if (room_for_mips) out.rgba.reserve(rgba_chain_bytes(h.width, h.height));
  out.rgba.resize(static_cast<std::size_t>(h.width) * h.height * 4);
  std::vector<uLong> checksums(bands);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    Bytes raw;
    // The counter hands each band to one thread. A failure anywhere stops further claims, while
    // bands already under way run on to their end or their own failure.
    for (std::size_t b; !failed && (b = next.fetch_add(1)) < bands;) {
      const std::uint32_t y0 = static_cast<std::uint32_t>(b) * parsed->band_rows;
      const std::uint32_t rows = std::min(parsed->band_rows, h.height - y0);
      const std::optional<uLong> checksum = inflate_band(*parsed, b, raw, rows * (stride + 1));
      if (!checksum) {
        failed = true;
        return;
      }
      checksums[b] = *checksum;
      const std::uint8_t* prior = nullptr;
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint8_t* row = raw.data() + r * (stride + 1);
        const bool known = h.channels == 3 ? unfilter_row<3>(row[0], row + 1, prior, stride) : unfilter_row<4>(row[0], row + 1, prior, stride);
        if (!known) {
          failed = true;
          return;
        }
        prior = row + 1;
        std::uint8_t* dst = out.rgba.data() + (static_cast<std::size_t>(y0) + r) * h.width * 4;
        if (h.channels == 4) {
          std::memcpy(dst, row + 1, stride);
        } else {
          const std::uint8_t* src = row + 1;
          for (std::uint32_t x = 0; x < h.width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
          }
        }
      }
      // Called on the thread that decoded the band, in no fixed order and possibly at the same
      // time as for another band. The whole picture's checksum is still unchecked here, so a band
      // may be reported and the decode still return nothing.
      if (band_done) band_done(out.rgba.data() + static_cast<std::size_t>(y0) * h.width * 4, static_cast<std::size_t>(rows) * h.width);
    }
  };
  // A thread pays for itself from about a megabyte of rows on: small pictures decode on the caller's.
  const std::size_t by_size = std::max<std::size_t>(1, static_cast<std::size_t>(h.height) * (stride + 1) / kBytesPerThread);
  // The caller's thread works too, hence the - 1. A 1024 x 1024 RGB picture has 3,146,752 filtered
  // bytes, enough for 3 threads: with at least 3 bands and 3 allowed threads, 2 helpers start.
  const auto helpers = std::min<std::size_t>({bands, std::max(1u, threads), by_size}) - 1;
  std::vector<std::future<void>> workers;
  for (std::size_t i = 0; i < helpers; ++i) workers.push_back(std::async(std::launch::async, work));
  work();
  // Waits for the helpers, since they use this function's locals by reference, and rethrows what
  // one of them threw; `failed` and the checksums are final after this.
  for (std::future<void>& w : workers) w.get();
  if (failed) return std::nullopt;

  uLong whole = adler32(0L, Z_NULL, 0);
  for (std::size_t b = 0; b < bands; ++b) {
    const std::uint32_t rows = std::min(parsed->band_rows, h.height - static_cast<std::uint32_t>(b) * parsed->band_rows);
    // Joins the checksums in row order, whatever order the bands finished in; the length is that
    // of the band being appended, filter bytes included, because the stream's checksum covers
    // those as well.
    whole = adler32_combine(whole, checksums[b], static_cast<z_off_t>(rows * (stride + 1)));
  }
  if (whole != read_be32(parsed->stream.data() + parsed->stream.size() - 4)) return std::nullopt;
  return out;
}

}  // namespace render
