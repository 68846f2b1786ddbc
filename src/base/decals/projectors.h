#pragma once

// The decal projector document: the spots on the body's colour atlas where decals are painted, each
// with the atlas cells it covers and a projection map (16-bit RGBA, 32 wide, 32 rows per cell) that
// says which point of the decal each atlas pixel shows.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/assets/embedded.h"
#include "base/authored/reader.h"

namespace decals {

struct SpotDoc {
  std::string name;
  std::string file;  // its projection map among the embedded decal maps
  std::vector<std::array<std::uint32_t, 2>> tiles;  // [column, row] of 32 x 32 atlas cells
};

struct ProjectorsDoc {
  std::uint32_t atlas = 0;  // side of the square body colour map, in pixels
  std::string mesh;         // identity of the body mesh the spots were baked for
  std::vector<SpotDoc> spots;
};

struct ProjectedSpot {
  std::string name;
  std::vector<std::array<std::uint32_t, 2>> cells;
  std::vector<std::uint16_t> pixels;  // RGBA, 32 wide, 32 x cells high
};

// The decal-map record: the spots in document order with their decoded maps.
struct DecalMaps {
  std::string mesh;
  std::vector<ProjectedSpot> spots;
  std::uint32_t atlas = 0;
};

struct NamedMap {
  std::string_view file;
  assets::Bytes png;
};

inline constexpr std::uint32_t CELL_PIXELS = 32;

authored::Parsed<ProjectorsDoc> read_projectors(std::string_view text);

// Reads the document and converts its spots in order; nothing when the document does not read or a
// spot's map is missing (exact file name), does not decode, or is not 16-bit RGBA of 32 x 32n pixels.
std::optional<DecalMaps> build_decal_maps(std::string_view text, std::span<const NamedMap> maps);

// The embedded document with the embedded maps, built once on first use; never fatal.
const std::optional<DecalMaps>& projectors();

}  // namespace decals

template <>
struct authored::Record<decals::SpotDoc> {
  using R = decals::SpotDoc;
  static constexpr std::string_view NAME = "struct SpotDoc";
  static constexpr auto FIELDS = std::make_tuple(field("name", &R::name), field("file", &R::file), field("tiles", &R::tiles));
};
template <>
struct authored::Record<decals::ProjectorsDoc> {
  using R = decals::ProjectorsDoc;
  static constexpr std::string_view NAME = "struct ProjectorsDoc";
  static constexpr auto FIELDS = std::make_tuple(field("atlas", &R::atlas), field("mesh", &R::mesh), field("spots", &R::spots));
};
