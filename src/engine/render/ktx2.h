#pragma once

#include <cstdint>
#include <span>

#include "engine/render/image_decode.h"

namespace render {

// Decodes a KTX2 texture of uncompressed texels: 8-bit R, RG and RGBA (the encoding decides sRGB
// or linear for those), half and full float RGBA and shared-exponent E5B9G9R9; 2-D, arrays and cube
// maps with their mip chains; stored plainly or with Zstandard supercompression. Anything else, and
// any file whose parts do not add up, is refused with the reason.
DecodedImage decode_ktx2(std::span<const std::uint8_t> bytes, ImageEncoding encoding);

}  // namespace render
