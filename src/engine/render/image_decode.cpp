/*
 * Turns the bytes of an encoded picture into an Image, or into an error text when that fails. The
 * banded PNG decoder is tried first; when it returns nothing, stb_image reads the header, the size
 * is checked, and only then are the pixels decoded. The encoding asked for changes the format
 * label, not the bytes.
 */
#include "engine/render/image_decode.h"

#include <stb_image.h>

#include <climits>
#include <memory>

#include "engine/render/png_bands.h"

namespace render {
namespace {

// A signed copy of the limit, to compare with the int sizes from stb_image.
constexpr int kMaxSide = static_cast<int>(kMaxDecodedSide);

}  // namespace

DecodedImage decode_image(std::span<const std::uint8_t> bytes, ImageEncoding encoding, bool room_for_mips) {
  DecodedImage result;
  // stb_image takes the length as an int, so a longer input could not be passed on.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    result.error = "no image data";
    return result;
  }
  const bool srgb = encoding == ImageEncoding::Srgb;
  // The generator's pictures are banded: decoded side by side, the same texels as the plain decoder's.
  if (std::optional<BandedPixels> banded = decode_banded_png(bytes, kMaxDecodedSide, 4, {}, room_for_mips)) {
    Image image;
    image.size = {banded->width, banded->height};
    // This path yields four channels, so a grey picture decoded here is RGBA, not R8.
    image.format = srgb ? TextureFormat::Rgba8Srgb : TextureFormat::Rgba8Unorm;
    image.data = std::move(banded->rgba);
    result.image = std::move(image);
    return result;
  }
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so an oversized picture is refused before memory for its pixels is
  // allocated.
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) {
    result.error = std::string("not a picture: ") + stbi_failure_reason();
    return result;
  }
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    result.error = "picture too large: " + std::to_string(w) + " x " + std::to_string(h);
    return result;
  }
  // Only a single channel stays single. Grey with alpha or RGB is widened to four: 300 x 200 RGB
  // becomes 240000 bytes.
  const bool grey = channels == 1;
  const int wanted = grey ? 1 : 4;
  // `channels` receives the file's own count even when another is requested, so sizes below use
  // `wanted`.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, wanted), stbi_image_free);
  if (!pixels) {
    result.error = std::string("cannot decode picture: ") + stbi_failure_reason();
    return result;
  }
  Image image;
  image.size = {static_cast<unsigned>(w), static_cast<unsigned>(h)};
  image.format = grey ? (srgb ? TextureFormat::R8Srgb : TextureFormat::R8Unorm)
                      : (srgb ? TextureFormat::Rgba8Srgb : TextureFormat::Rgba8Unorm);
  // Reserving the whole chain lets the smaller levels be appended without moving the first.
  // Single-channel pictures get no such room.
  if (room_for_mips && wanted == 4) image.data.reserve(rgba_chain_bytes(image.size.x, image.size.y));
  image.data.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * wanted);
  result.image = std::move(image);
  return result;
}

}  // namespace render
