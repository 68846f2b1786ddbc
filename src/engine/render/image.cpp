/*
 * Works out how many bytes an image's shape calls for and builds images that keep to it. The size
 * rule in expected_bytes rests on bytes_per_texel, and baked_cube holds its input against it
 * before taking the bytes. The builders fill `data`; share_pixels can then move those bytes into
 * the shared buffer.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <string>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include "base/fatal/fatal.h"

namespace render {

std::uint32_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba8Srgb:
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgb9e5: return 4;
    case TextureFormat::R8Unorm:
    case TextureFormat::R8Srgb:
    case TextureFormat::Alpha8: return 1;
    case TextureFormat::Rg8Unorm: return 2;
    case TextureFormat::Rgba16Float: return 8;
    case TextureFormat::Rgba32Float: return 16;
  }
  // Reached only by a value outside the enumerators; a new format needs its own case above.
  return 4;
}

// A 4 x 4 four-byte image with 3 levels needs 64 + 16 + 4 = 84 bytes per layer, so a cube needs
// 504. Sides stop at 1, so each level past the smallest still adds a texel.
std::size_t expected_bytes(const Image& image) {
  std::size_t total = 0;
  if (image.dimension == ImageDimension::D3) {
    // Depth halves with the other sides here, so layers cannot be multiplied in at the end as
    // below.
    glm::uvec3 size(image.size, std::max(image.layers, 1u));
    for (std::uint32_t level = 0; level < image.mip_levels; ++level) {
      total += static_cast<std::size_t>(size.x) * size.y * size.z * bytes_per_texel(image.format);
      size = glm::max(size / 2u, glm::uvec3(1));
    }
    return total;
  }
  glm::uvec2 size = image.size;
  for (std::uint32_t level = 0; level < image.mip_levels; ++level) {
    total += static_cast<std::size_t>(size.x) * size.y * bytes_per_texel(image.format);
    size = glm::max(size / 2u, glm::uvec2(1));
  }
  // A cube has six faces whatever `layers` says.
  const std::uint32_t layers = image.dimension == ImageDimension::Cube ? 6 : image.layers;
  return total * layers;
}

Image share_pixels(Image image) {
  if (!image.shared) image.shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.data));
  // Also drops `data` when the image was shared already, so the bytes live in one place.
  image.data = {};
  return image;
}

Image baked_cube(std::vector<std::uint8_t>&& bytes, std::uint32_t size, std::uint32_t levels) {
  Image image;
  image.size = {size, size};
  image.layers = 6;
  image.mip_levels = levels;
  image.dimension = ImageDimension::Cube;
  image.format = TextureFormat::Rgb9e5;
  image.sampler = Sampler{AddressMode::ClampToEdge, AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                          Filter::Linear,           Filter::Linear,           Filter::Linear,
                          1.0f};
  image.generate_mips = false;
  // Only valid once dimension, format, size and levels are set, as the count is derived from them.
  const std::size_t want = expected_bytes(image);
  if (bytes.size() != want) {
    fatal::end("baked cube size", std::to_string(bytes.size()) + " bytes, expected " + std::to_string(want));
  }
  image.data = std::move(bytes);
  return image;
}

// Copies the bytes, and the temporary vector then selects the overload above.
Image baked_cube(std::span<const std::uint8_t> bytes, std::uint32_t size, std::uint32_t levels) {
  return baked_cube(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), size, levels);
}

// Four bytes are stored whatever the format, so it has to be one with four bytes a texel.
Image solid_image(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, TextureFormat format) {
  Image image;
  image.format = format;
  image.generate_mips = false;
  image.data = {r, g, b, a};
  return image;
}

}  // namespace render
