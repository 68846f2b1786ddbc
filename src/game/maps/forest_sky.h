#pragma once

// The forest sky description: the sizes of the baked cube maps beside it, where the sun stands and
// two summary colours of the sky.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/authored/reader.h"

namespace maps::forest_look {

struct SkyMeta {
  std::uint32_t sky_size = 0;       // face size of the sky cube (one level)
  std::uint32_t specular_size = 0;  // face size of the specular cube's largest level
  std::uint32_t specular_mips = 0;
  std::uint32_t diffuse_size = 0;   // face size of the diffuse cube (one level)
  std::array<float, 3> toward_sun{};       // game frame: +X right, +Y up, -Z forward
  std::array<float, 3> horizon_linear{};   // linear RGB
  std::array<float, 3> sky_mean_linear{};  // linear RGB
};

authored::Parsed<SkyMeta> read_sky(std::string_view text);

// The record of `text`, or the end of the program with "embedded forest sky.json: <description>".
SkyMeta decode_forest_sky(std::string_view text);

// The embedded forest description, read on first use; one that does not read ends the program with
// "embedded forest sky.json".
const SkyMeta& forest_sky();

// Bytes of a cube of face size `size` with `levels` mip levels: 6 x sum of 4 x max(1, size >> i)².
std::uint64_t cube_bytes(std::uint32_t size, std::uint32_t levels);

}  // namespace maps::forest_look

template <>
struct authored::Record<maps::forest_look::SkyMeta> {
  using R = maps::forest_look::SkyMeta;
  static constexpr std::string_view NAME = "struct SkyMeta";
  static constexpr auto FIELDS = std::make_tuple(
      field("sky_size", &R::sky_size), field("specular_size", &R::specular_size), field("specular_mips", &R::specular_mips),
      field("diffuse_size", &R::diffuse_size), field("toward_sun", &R::toward_sun),
      field("horizon_linear", &R::horizon_linear), field("sky_mean_linear", &R::sky_mean_linear));
};
