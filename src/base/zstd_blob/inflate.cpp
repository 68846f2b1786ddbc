#include "base/zstd_blob/inflate.h"

#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <memory>
#include <string>

#include "base/fatal/fatal.h"

namespace zstd_blob {
namespace {

constexpr char HEADER_FAILURE[] = "valid embedded zstd stream";
constexpr char BLOCK_FAILURE[] = "embedded zstd stream inflates";

// Largest window the decoder accepts (its own default limit, 128 MiB); the blobs use at most 8 MiB.
constexpr unsigned long long MAX_WINDOW = 1ull << ZSTD_WINDOWLOG_LIMIT_DEFAULT;

// First bytes of the output list; it doubles as data arrives.
constexpr std::size_t FIRST_CHUNK = 1 << 16;

void check_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) fatal::end(HEADER_FAILURE, "fewer than 4 bytes, no frame magic");
  ZSTD_frameHeader header{};
  const std::size_t result = ZSTD_getFrameHeader(&header, bytes.data(), bytes.size());
  if (ZSTD_isError(result)) fatal::end(HEADER_FAILURE, ZSTD_getErrorName(result));
  if (result != 0) fatal::end(HEADER_FAILURE, "frame header is cut short");
  if (header.frameType == ZSTD_skippableFrame) fatal::end(HEADER_FAILURE, "a skippable frame, not a Zstandard frame");
  if (header.dictID != 0) fatal::end(HEADER_FAILURE, "the frame names a dictionary");
  if (header.windowSize > MAX_WINDOW) fatal::end(HEADER_FAILURE, "Frame requires too much memory for decoding");
}

struct DecoderDeleter {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

}  // namespace

std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> bytes) {
  check_header(bytes);
  const std::unique_ptr<ZSTD_DCtx, DecoderDeleter> decoder(ZSTD_createDCtx());
  if (!decoder) fatal::end(BLOCK_FAILURE, "the decoder cannot be created");

  std::vector<std::uint8_t> out;
  std::size_t filled = 0;
  ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
  for (;;) {
    if (filled == out.size()) out.resize(out.empty() ? FIRST_CHUNK : out.size() * 2);
    ZSTD_outBuffer output{out.data() + filled, out.size() - filled, 0};
    const std::size_t remaining = ZSTD_decompressStream(decoder.get(), &output, &input);
    filled += output.pos;
    if (ZSTD_isError(remaining)) fatal::end(BLOCK_FAILURE, ZSTD_getErrorName(remaining));
    if (remaining == 0) break;  // the frame is complete
    // The decoder does not call a cut frame an error: with all input used and room left in the
    // output, it still expects bytes that will never come.
    if (input.pos == input.size && output.pos < output.size) {
      fatal::end(BLOCK_FAILURE, "the frame is cut short (" + std::to_string(remaining) + " more bytes expected)");
    }
  }
  out.resize(filled);
  return out;
}

}  // namespace zstd_blob
