/*
 * Turns the two embedded forest assets into data: the manifest is inflated from zstd and parsed
 * into records, the height run is unpacked into floats. Each result sits in its own lazy slot,
 * reached through manifest() and heights(), so neither needs the other.
 */
#include "game/maps/forest_manifest.h"

#include <cstring>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/fatal/fatal.h"
#include "base/zstd_blob/inflate.h"

namespace maps::forest {
namespace {

Manifest build_manifest() { return decode_manifest(assets::forest_manifest()); }

std::vector<float> build_heights() { return decode_heights(assets::forest_heights()); }

constinit authored::Lazy<std::vector<float>> HEIGHTS(build_heights);
constinit authored::Lazy<Manifest> MANIFEST(build_manifest);

}  // namespace

std::vector<float> decode_heights(std::span<const std::uint8_t> run) {
  // Rounds down: a tail of one to three bytes is ignored.
  std::vector<float> out(run.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Shifts make the result independent of the host's byte order: bytes 00 00 80 3F become
    // 0x3F800000, which memcpy turns into 1.0.
    const std::uint32_t bits = std::uint32_t{run[4 * i]} | std::uint32_t{run[4 * i + 1]} << 8 |
                               std::uint32_t{run[4 * i + 2]} << 16 | std::uint32_t{run[4 * i + 3]} << 24;
    std::memcpy(&out[i], &bits, 4);
  }
  return out;
}

authored::Parsed<Manifest> read_manifest(std::string_view text) { return authored::read<Manifest>(text); }

Manifest decode_manifest(std::span<const std::uint8_t> blob) {
  // The view handed to read_manifest points into `text`, so parsing must finish inside this
  // lambda.
  auto parsed = [&] {
    const std::vector<std::uint8_t> text = zstd_blob::inflate(blob);  // released once read
    return read_manifest({reinterpret_cast<const char*>(text.data()), text.size()});
  }();
  if (!parsed) fatal::end("embedded forest manifest", parsed.error.text());
  return std::move(*parsed.value);
}

const Manifest& manifest() { return MANIFEST.get(); }

const std::vector<float>& heights() { return HEIGHTS.get(); }

}  // namespace maps::forest
