#pragma once

// What the forest's terrain albedo picture (2048 x 2048) tells the forest: green and blue masks of
// its pixels, and the ground colours around each den site.

#include <cstdint>
#include <span>
#include <vector>

namespace maps::forest_albedo {

// An 8-bit picture with its rows in stored order; `data` holds bytes_per_pixel bytes a pixel.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> data;
};

// The embedded albedo, decoded as 8-bit RGBA; a picture that does not decode ends the program with
// "forest terrain albedo".
Picture decode_albedo();

enum class PixelClass : std::uint8_t { None, Green, Blue };
PixelClass classify(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace maps::forest_albedo

namespace maps::forest_life {

// Pixel i (row after row) is bit i mod 64 of word i / 64; a pixel is in at most one mask.
struct AlbedoMasks {
  std::vector<std::uint64_t> green;
  std::vector<std::uint64_t> blue;
  std::uint32_t width = 0;
};

// Ends the program with "chunk size must be non-zero" when the data holds less than a byte a pixel.
AlbedoMasks build_masks(const forest_albedo::Picture& picture);
const AlbedoMasks& albedo_masks();

// The bit of a mask (green = grass, blue = pale) under the forest point (x, z): the texel's row from z,
// its column from x (`forest_dens::texel_of`); a mask shorter than the picture reads as clear.
bool mask_bit(const std::vector<std::uint64_t>& mask, std::uint32_t width, float x, float z);
inline bool grass_at(const AlbedoMasks& m, float x, float z) { return mask_bit(m.green, m.width, x, z); }
inline bool pale_at(const AlbedoMasks& m, float x, float z) { return mask_bit(m.blue, m.width, x, z); }

}  // namespace maps::forest_life

namespace maps::forest_dens {

// The RGB texels of the square around one den site, row by row.
struct DenWindow {
  std::vector<std::uint8_t> rgb;
  std::uint32_t first_column = 0;
  std::uint32_t first_row = 0;
  std::uint32_t width = 0;
};

struct DenGround {
  std::uint32_t width = 0;  // of the albedo
  std::vector<DenWindow> windows;  // one per den site, in order
};

inline constexpr float DEN_REACH = 12.0f;

// The texel of a forest coordinate: trunc(((c + 200) / 400) x width), at least 0, at most width - 1.
std::uint32_t texel_of(float c, std::uint32_t width);
DenWindow den_window(const forest_albedo::Picture& picture, float x, float z);
const DenGround& den_ground();

}  // namespace maps::forest_dens
