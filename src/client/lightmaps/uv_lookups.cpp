/*
 * Decodes runs of (u, v) float pairs from raw bytes. Both functions go through f32_at, which tests
 * no bounds, so append_uvs checks a pair's full 8 bytes before decoding it.
 */
#include "client/lightmaps/uv_lookups.h"

#include <bit>
#include <string>

#include "base/fatal/fatal.h"

namespace lightmaps {
namespace {

float f32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t bits = 0;
  for (int k = 3; k >= 0; --k) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(k)];
  return std::bit_cast<float>(bits);
}

}  // namespace

void append_uvs(UvList& out, std::span<const std::uint8_t> bytes, std::size_t cursor, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t at = cursor + 8 * i;
    // With cursor 24 and i = 2, `at` is 40 and the data must hold at least 48 bytes.
    if (at > bytes.size() || bytes.size() - at < 8) {
      fatal::end("the lightmap UV side file is cut short", "pair " + std::to_string(i) + " reaches past byte " + std::to_string(bytes.size()));
    }
    out.emplace_back(f32_at(bytes, at), f32_at(bytes, at + 4));
  }
}

UvList read_uvs(std::span<const std::uint8_t> bytes, std::size_t cursor, std::size_t first, std::size_t end) {
  UvList out;
  append_uvs(out, bytes, cursor, first, end);
  return out;
}

}  // namespace lightmaps
