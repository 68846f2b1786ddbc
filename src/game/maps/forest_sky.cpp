/*
 * Decodes the forest sky description, keeps the embedded copy behind a lazy holder, and works out
 * how many bytes a mipped cube takes. forest_sky reaches decode_forest_sky through FOREST_SKY's
 * builder, so a text that fails to parse ends the program at first use.
 */
#include "game/maps/forest_sky.h"

#include <algorithm>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/fatal/fatal.h"

namespace maps::forest_look {
namespace {

SkyMeta build_forest_sky() { return decode_forest_sky(assets::text(assets::forest_sky_json())); }

constinit authored::Lazy<SkyMeta> FOREST_SKY(build_forest_sky);

}  // namespace

authored::Parsed<SkyMeta> read_sky(std::string_view text) { return authored::read<SkyMeta>(text); }

SkyMeta decode_forest_sky(std::string_view text) {
  auto parsed = read_sky(text);
  if (!parsed) fatal::end("embedded forest sky.json", parsed.error.text());
  return *parsed.value;
}

const SkyMeta& forest_sky() { return FOREST_SKY.get(); }

std::uint64_t cube_bytes(std::uint32_t size, std::uint32_t levels) {
  std::uint64_t texels = 0;
  for (std::uint32_t i = 0; i < levels; ++i) {
    // Shifting a 32-bit value by 32 or more is undefined, hence the guard; such levels count as
    // edge 1. Size 4 with 3 levels gives 16 + 4 + 1 = 21 texels, 504 bytes.
    const std::uint64_t edge = std::max<std::uint64_t>(1, i < 32 ? size >> i : 0);
    texels += edge * edge;
  }
  return 6 * 4 * texels;
}

}  // namespace maps::forest_look
