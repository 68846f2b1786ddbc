/*
 * Computes two small pictures from pixel coordinates alone, with integer hashes and a slow sine
 * and no random state. The pixel functions fill the top level through put; surface_image wraps the
 * bytes and adds the mips, and the two bake functions hand the result to the store.
 */
#include "client/rifle/surfaces.h"

#include <algorithm>
#include <cmath>

#include "client/level_surfaces/textures.h"

namespace rifle {

namespace {

constexpr std::uint32_t GRID_ROW_SEED = 668265263u, GRID_COLUMN_SEED = 374761393u, GRID_MIX = 1274126177u;
constexpr std::uint32_t GRID_LINE_EVERY = 16;
constexpr std::uint8_t GRID_LINE[3] = {156, 157, 151};
constexpr float GRID_LINE_SHADE = 156.0f;

constexpr std::uint32_t DASH_ROW_SEED = 134775813u, DASH_COLUMN_SEED = 1103515245u, DASH_MIX = 2654435761u;
constexpr std::uint32_t DASH_ROW_EVERY = 8, DASH_PERIOD = 6, DASH_LENGTH = 4;
constexpr float DASH_SHADE = 118.0f;

// Clamps, then drops the fraction: 157.56 becomes 157.
std::uint8_t clamp_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

void put(std::vector<std::uint8_t>& out, float r, float g, float b) {
  out.push_back(clamp_byte(r));
  out.push_back(clamp_byte(g));
  out.push_back(clamp_byte(b));
  out.push_back(255);
}

// Ranges over 0 to 1, so a caller subtracts at most its full factor.
float wave(float j, float i, float fj, float fi) { return 0.5f * std::sin(fj * j + fi * i) + 0.5f; }

}  // namespace

std::vector<std::uint8_t> grid_surface_pixels() {
  std::vector<std::uint8_t> out;
  out.reserve(SURFACE_SIDE * SURFACE_SIDE * 4);
  for (std::uint32_t i = 0; i < SURFACE_SIDE; ++i) {
    const std::uint32_t row_seed = i * GRID_ROW_SEED;
    for (std::uint32_t j = 0; j < SURFACE_SIDE; ++j) {
      if (i % GRID_LINE_EVERY == 0) {
        put(out, GRID_LINE[0], GRID_LINE[1], GRID_LINE[2]);
        continue;
      }
      // A column line goes through the same tint as the noise: 156 gives (156, 157.56, 151.32),
      // cut to (156, 157, 151), which is GRID_LINE, so lines in both directions match.
      float v = GRID_LINE_SHADE;
      if (j % GRID_LINE_EVERY != 0) {
        // Unsigned arithmetic, which wraps by definition; a signed type would overflow. The shifts
        // fold high bits into low ones, and n keeps 16 bits, so v stays within 204 to 240 and no
        // channel is clamped.
        const std::uint32_t c = row_seed + j * GRID_COLUMN_SEED;
        const std::uint32_t h = (c ^ (c >> 13)) * GRID_MIX;
        const std::uint32_t n = ((h >> 16) ^ h) & 0xFFFFu;
        v = 214.0f + 26.0f * static_cast<float>(n) / 65535.0f -
            10.0f * wave(static_cast<float>(j), static_cast<float>(i), 0.31f, 0.17f);
      }
      put(out, v, 1.01f * v, 0.97f * v);
    }
  }
  return out;
}

std::vector<std::uint8_t> dash_surface_pixels() {
  std::vector<std::uint8_t> out;
  out.reserve(SURFACE_SIDE * SURFACE_SIDE * 4);
  for (std::uint32_t i = 0; i < SURFACE_SIDE; ++i) {
    const std::uint32_t row_seed = i * DASH_ROW_SEED;
    for (std::uint32_t j = 0; j < SURFACE_SIDE; ++j) {
      float v = DASH_SHADE;
      // A dash covers columns 0 to 3 of each six in rows 0, 8, 16 and so on; elsewhere v lies
      // within 174 to 216.
      if (!(i % DASH_ROW_EVERY == 0 && j % DASH_PERIOD < DASH_LENGTH)) {
        const std::uint32_t c = row_seed + j * DASH_COLUMN_SEED;
        const std::uint32_t h = (c ^ (c >> 11)) * DASH_MIX;
        const std::uint32_t n = (h ^ (h >> 15)) & 0xFFFFu;
        v = 188.0f + 28.0f * static_cast<float>(n) / 65535.0f -
            14.0f * wave(static_cast<float>(j), static_cast<float>(i), 0.41f, 0.23f);
      }
      put(out, v, 1.02f * v, 0.9f * v);
    }
  }
  return out;
}

// The mip chain is built from the image itself, so size, format and data are set first. The pixels
// must hold 64 * 64 * 4 = 16384 bytes.
render::Image surface_image(std::vector<std::uint8_t> pixels) {
  render::Image image;
  image.size = {SURFACE_SIDE, SURFACE_SIDE};
  image.format = render::TextureFormat::Rgba8Srgb;
  image.data = std::move(pixels);
  level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Srgb);
  return image;
}

render::StrongHandle<render::Image> bake_surface_texture(render::Store<render::Image>& images) {
  return images.add_strong(surface_image(grid_surface_pixels()));
}

render::StrongHandle<render::Image> bake_dash_surface(render::Store<render::Image>& images) {
  return images.add_strong(surface_image(dash_surface_pixels()));
}

}  // namespace rifle
