#pragma once

#include <stb_image.h>

#include <cstddef>
#include <filesystem>

namespace still_check {

// At least a quarter of the still's pixels are not near-black (a drawn scene). The bar is low enough
// for the match intro's character look, whose dark blue ground a room's countdown may still show.
inline bool drawn(const std::filesystem::path& png) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (!data) return false;
  std::size_t bright = 0;
  for (int i = 0; i < w * h; ++i) bright += data[i * 3] + data[i * 3 + 1] + data[i * 3 + 2] > 20;
  stbi_image_free(data);
  return bright > static_cast<std::size_t>(w * h) / 4;
}

}  // namespace still_check
