/*
 * Joins the projector document to its 16-bit projection maps and keeps the result for the
 * painters. build_decal_maps reads the text and passes each spot to convert, which finds, checks
 * and decodes that spot's map. The embedded set goes through the same path on the first call of
 * projectors.
 */
#include "base/decals/projectors.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <stb_image.h>

#include "base/authored/once.h"

namespace decals {
namespace {

struct StbFree {
  void operator()(void* p) const { stbi_image_free(p); }
};

std::optional<ProjectedSpot> convert(const SpotDoc& spot, std::span<const NamedMap> maps) {
  const auto found = std::find_if(maps.begin(), maps.end(), [&](const NamedMap& m) { return m.file == spot.file; });
  if (found == maps.end()) return std::nullopt;
  const auto* data = found->png.data();
  const int size = static_cast<int>(found->png.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) return std::nullopt;
  // The channel count is that of the file; the load below asks for four and would otherwise hide a
  // picture without alpha.
  if (!stbi_is_16_bit_from_memory(data, size) || channels != 4) return std::nullopt;
  // Two tiles need a 32 x 64 map. The 64-bit product keeps a long tile list from wrapping round to
  // a matching height.
  if (static_cast<std::uint64_t>(width) != CELL_PIXELS ||
      static_cast<std::uint64_t>(height) != std::uint64_t{CELL_PIXELS} * spot.tiles.size()) {
    return std::nullopt;
  }
  const std::unique_ptr<stbi_us, StbFree> pixels(stbi_load_16_from_memory(data, size, &width, &height, &channels, 4));
  if (!pixels) return std::nullopt;
  ProjectedSpot out{spot.name, spot.tiles, {}};
  out.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return out;
}

std::optional<DecalMaps> build_embedded() {
  const NamedMap maps[] = {{"map-chest.png", assets::decal_map_chest()}, {"map-back.png", assets::decal_map_back()}};
  return build_decal_maps(assets::text(assets::projectors_json()), maps);
}

constinit authored::Lazy<std::optional<DecalMaps>> PROJECTORS(build_embedded);

}  // namespace

authored::Parsed<ProjectorsDoc> read_projectors(std::string_view text) { return authored::read<ProjectorsDoc>(text); }

std::optional<DecalMaps> build_decal_maps(std::string_view text, std::span<const NamedMap> maps) {
  auto doc = read_projectors(text);
  if (!doc) return std::nullopt;
  DecalMaps out{doc.value->mesh, {}, doc.value->atlas};
  for (const SpotDoc& spot : doc.value->spots) {
    auto converted = convert(spot, maps);
    // One bad spot discards the whole result, so callers never get a partial set of spots.
    if (!converted) return std::nullopt;
    out.spots.push_back(std::move(*converted));
  }
  return out;
}

const std::optional<DecalMaps>& projectors() { return PROJECTORS.get(); }

}  // namespace decals
