#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/render/image.h"

namespace render {

// How the decoded texels are meant: colour (sRGB-encoded) or data (normal maps, masks).
enum class ImageEncoding : std::uint8_t { Srgb, Linear };

// The largest side decode_image accepts.
inline constexpr std::uint32_t kMaxDecodedSide = 16384;

struct DecodedImage {
  std::optional<Image> image;
  std::string error;  // set when image is empty
};

// Decodes a PNG (or JPEG, TGA, BMP) held in memory. Greyscale pictures without alpha stay one channel
// (R8Srgb or R8Unorm, shown as grey); everything else becomes four channels. Pictures larger than
// the textures the renderer can make are refused.
// With `room_for_mips` a four-channel picture's data has room for a full mip chain after it, so that
// a chain built next does not copy the picture into a larger buffer.
DecodedImage decode_image(std::span<const std::uint8_t> bytes, ImageEncoding encoding, bool room_for_mips = false);

}  // namespace render
