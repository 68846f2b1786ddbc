#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace render {

enum class TextureFormat : std::uint8_t {
  Rgba8Srgb,    // colour textures
  Rgba8Unorm,   // data: normal maps, roughness and metallic, masks
  R8Unorm,      // single-channel masks
  R8Srgb,       // greyscale pictures (shown as grey, opaque)
  Alpha8,       // coverage masks such as glyphs (shown as white with this alpha)
  Rg8Unorm,
  Rgba16Float,  // HDR data, two bytes per channel (half floats)
  Rgba32Float,
  Rgb9e5,       // shared-exponent HDR, four bytes a texel
};

// D3: a volume whose depth is `layers` slices (each mip level halves width, height and depth).
enum class ImageDimension : std::uint8_t { D2, D2Array, Cube, D3 };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class Filter : std::uint8_t { Nearest, Linear };

struct Sampler {
  AddressMode address_u = AddressMode::Repeat;
  AddressMode address_v = AddressMode::Repeat;
  AddressMode address_w = AddressMode::Repeat;
  Filter mag = Filter::Linear;
  Filter min = Filter::Linear;
  Filter mip = Filter::Linear;
  float anisotropy = 1.0f;
};

// Pixel data of one image: for each layer (cube faces +X -X +Y -Y +Z -Z), each mip level from the
// largest, rows from the top. A volume (D3) holds each mip level whole, its slices from the front. With one mip level and `generate_mips` the renderer builds the chain;
// with more levels and `generate_mips` the chain was made ahead by that same rule (render::append_mip_chain).
// Pictures decoded once a run and used by many builds keep their bytes in `shared` (immutable, `data`
// empty), so each build's copy of the image refers to the same bytes instead of copying them.
struct Image {
  glm::uvec2 size{1, 1};
  std::uint32_t layers = 1;
  std::uint32_t mip_levels = 1;
  ImageDimension dimension = ImageDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Srgb;
  Sampler sampler;
  bool generate_mips = true;
  std::vector<std::uint8_t> data;
  std::shared_ptr<const std::vector<std::uint8_t>> shared;
  // Kept for rendering only: once the renderer holds its copy the main world lets the bytes go (see
  // render::take_render_only_uploads), so such an image cannot be uploaded again nor read back.
  bool render_only = false;
};

// The image's pixel bytes: the shared ones when it has them, else `data`.
inline std::span<const std::uint8_t> pixels(const Image& image) {
  if (image.shared) return *image.shared;
  return image.data;
}

// The image with its bytes moved into a shared immutable buffer: copies of it refer to the same bytes.
Image share_pixels(Image image);

std::uint32_t bytes_per_texel(TextureFormat format);

// Bytes that an image of this shape must hold.
std::size_t expected_bytes(const Image& image);

// A cube image of `size` x `size` faces with `levels` mip levels from RGB9E5 texels laid out face by
// face, each face followed by its smaller levels, sampled linearly and clamped. Ends the program with
// "baked cube size" when the byte count does not fit.
Image baked_cube(std::vector<std::uint8_t>&& bytes, std::uint32_t size, std::uint32_t levels);
Image baked_cube(std::span<const std::uint8_t> bytes, std::uint32_t size, std::uint32_t levels);

// A 1 x 1 image of one colour (sRGB-encoded bytes for the Srgb format).
Image solid_image(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                  TextureFormat format = TextureFormat::Rgba8Srgb);

}  // namespace render
