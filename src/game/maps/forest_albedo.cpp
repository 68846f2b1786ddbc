/*
 * Decodes the forest's ground picture and reduces it to two small results: bit masks for green and
 * pale pixels, and RGB windows around the den sites. Each result sits behind its own lazy holder
 * and decodes the picture for itself, so the full pixels live only while a result is being built.
 * Both the masks' lookups and the windows go through texel_of, which keeps coordinates and pixels
 * in step.
 */
#include "game/maps/forest_albedo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <stb/stb_image.h>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/fatal/fatal.h"
#include "game/maps/forest_ground.h"

namespace maps::forest_albedo {

Picture decode_albedo() {
  const assets::Bytes png = assets::forest_albedo();
  int width = 0, height = 0, channels = 0;
  // The requested 4 channels fix the output at RGBA, whatever `channels` reports about the file.
  // The pointer frees stb's buffer on return, after the pixels have been copied.
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) fatal::end("forest terrain albedo", stbi_failure_reason());
  Picture picture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  picture.data.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height * 4);
  return picture;
}

PixelClass classify(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const auto r = static_cast<float>(red), g = static_cast<float>(green), b = static_cast<float>(blue);
  // Green is tested first and wins over a high blue value: (100, 180, 90) is Green although its
  // blue is above 75, while (120, 110, 80) is Blue.
  if (g > 1.1f * r && g > 1.5f * b) return PixelClass::Green;
  if (blue >= 75) return PixelClass::Blue;
  return PixelClass::None;
}

}  // namespace maps::forest_albedo

namespace maps::forest_life {

AlbedoMasks build_masks(const forest_albedo::Picture& picture) {
  const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
  // Derived from the data size, so RGBA gives 4; an empty picture gives 0 instead of a division by
  // zero.
  const std::uint64_t per_pixel = pixels == 0 ? 0 : picture.data.size() / pixels;
  if (per_pixel == 0) fatal::end("chunk size must be non-zero");
  // The masks are width x width bits, rounded up to whole words. The loop also stops where the
  // data ends, so bits for rows that the picture does not have stay clear.
  const std::uint64_t count = std::uint64_t{picture.width} * picture.width;
  AlbedoMasks masks{std::vector<std::uint64_t>((count + 63) / 64), std::vector<std::uint64_t>((count + 63) / 64),
                    picture.width};
  for (std::uint64_t i = 0; i < count && (i + 1) * per_pixel <= picture.data.size(); ++i) {
    const std::uint8_t* p = &picture.data[i * per_pixel];
    // A pixel of fewer than three bytes reads what it has; missing channels are 0.
    const auto channel = [&](std::uint64_t c) { return c < per_pixel ? p[c] : std::uint8_t{0}; };
    switch (forest_albedo::classify(channel(0), channel(1), channel(2))) {
      case forest_albedo::PixelClass::Green: masks.green[i / 64] |= std::uint64_t{1} << (i % 64); break;
      case forest_albedo::PixelClass::Blue: masks.blue[i / 64] |= std::uint64_t{1} << (i % 64); break;
      case forest_albedo::PixelClass::None: break;
    }
  }
  return masks;
}

namespace {
AlbedoMasks build() { return build_masks(forest_albedo::decode_albedo()); }
constinit authored::Lazy<AlbedoMasks> ALBEDO_MASKS(build);
}  // namespace

const AlbedoMasks& albedo_masks() { return ALBEDO_MASKS.get(); }

bool mask_bit(const std::vector<std::uint64_t>& mask, std::uint32_t width, float x, float z) {
  // With width 2048, the point x = 0, z = 100 is column 1024, row 1536, hence bit 3146752: word
  // 49168, bit 0.
  const std::uint64_t bit = std::uint64_t{forest_dens::texel_of(z, width)} * width + forest_dens::texel_of(x, width);
  const std::uint64_t word = bit / 64;
  return word < mask.size() && ((mask[word] >> (bit % 64)) & 1u) != 0;
}

}  // namespace maps::forest_life

namespace maps::forest_dens {

std::uint32_t texel_of(float c, std::uint32_t width) {
  const float t = std::trunc((c + 200.0f) / 400.0f * static_cast<float>(width));
  // Written as a negation so that NaN also gives 0; converting NaN or a negative value to unsigned
  // would be undefined. The upper edge is clamped too: at width 2048, c = 200 gives 2048 and
  // becomes 2047.
  if (!(t > 0.0f)) return 0;
  if (t >= static_cast<float>(width)) return width == 0 ? 0 : width - 1;
  return std::min(static_cast<std::uint32_t>(t), width - 1);
}

// Expects a square picture, since rows are also scaled by the width. At x = 0 and width 2048 the
// columns run from 962 to 1085, 124 in all. Near the border the clamp makes the window narrower,
// which is why its width and first texel are stored with it.
DenWindow den_window(const forest_albedo::Picture& picture, float x, float z) {
  const std::uint32_t w = picture.width;
  const std::uint64_t pixels = std::uint64_t{w} * picture.height;
  const std::uint64_t per_pixel = pixels == 0 ? 0 : picture.data.size() / pixels;
  DenWindow window;
  window.first_column = texel_of(x - DEN_REACH, w);
  window.first_row = texel_of(z - DEN_REACH, w);
  const std::uint32_t last_column = texel_of(x + DEN_REACH, w), last_row = texel_of(z + DEN_REACH, w);
  window.width = last_column - window.first_column + 1;
  for (std::uint32_t row = window.first_row; row <= last_row; ++row) {
    for (std::uint32_t column = window.first_column; column <= last_column; ++column) {
      const std::uint64_t at = (std::uint64_t{row} * w + column) * per_pixel;
      // Keeps three bytes and drops alpha. The checked access throws if a row lies beyond the
      // data.
      for (int c = 0; c < 3; ++c) window.rgb.push_back(picture.data.at(at + c));
    }
  }
  return window;
}

namespace {
DenGround build() {
  const forest_albedo::Picture picture = forest_albedo::decode_albedo();
  DenGround ground{picture.width, {}};
  // Windows follow the order of the den sites, so a site's index also finds its window.
  for (const glm::vec3& site : forest_den_sites(MapId::LanternWilds)) ground.windows.push_back(den_window(picture, site.x, site.z));
  return ground;
}
// constinit sets up the holder before any dynamic initialisation, so its use does not depend on
// the order of static initialisers.
constinit authored::Lazy<DenGround> DEN_GROUND(build);
}  // namespace

const DenGround& den_ground() { return DEN_GROUND.get(); }

}  // namespace maps::forest_dens
