#include "engine/render/image.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/vec3.hpp>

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
  return 4;
}

std::size_t expected_bytes(const Image& image) {
  std::size_t total = 0;
  if (image.dimension == ImageDimension::D3) {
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
  const std::uint32_t layers = image.dimension == ImageDimension::Cube ? 6 : image.layers;
  return total * layers;
}

Image share_pixels(Image image) {
  if (!image.shared) image.shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.data));
  image.data = {};
  return image;
}

Image solid_image(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a, TextureFormat format) {
  Image image;
  image.format = format;
  image.generate_mips = false;
  image.data = {r, g, b, a};
  return image;
}

}  // namespace render
