/*
 * Builds a decal's picture from its mask and colour the first time it is wanted, and hands back
 * the kept image handle on later requests.
 */
#include "client/decals/decal_thumbs.h"

#include "base/decals/images.h"

namespace decals {

std::optional<render::StrongHandle<render::Image>> DecalThumbs::thumbnail(render::Store<render::Image>& images, DecalId id) {
  // Sized first, since `at` would throw on the still empty list.
  if (entries.size() != DECAL_COUNT) entries.resize(DECAL_COUNT);
  std::optional<render::StrongHandle<render::Image>>& entry = entries.at(id);
  if (entry) return entry;
  const std::optional<DecalMask> mask = decal_mask(id);
  if (!mask) return std::nullopt;
  render::Image image;
  image.size = {THUMB_SIDE, THUMB_SIDE};
  image.format = render::TextureFormat::Rgba8Srgb;
  image.generate_mips = false;
  image.data = thumbnail_pixels(*mask, colour(id));
  entry = images.add_strong(std::move(image));
  return entry;
}

}  // namespace decals
