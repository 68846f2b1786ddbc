#pragma once

// The decals' small square pictures for the menu tiles and the drop notice: made on first request from
// the decal's picture and colour, one per decal, kept for the rest of the run.

#include <optional>
#include <vector>

#include "base/decals/catalogue.h"
#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/ui_layout/node.h"

namespace decals {

struct DecalThumbs {
  // Indexed by DecalId: 200 entries once a thumbnail was asked for; a filled entry holds its image.
  std::vector<std::optional<render::StrongHandle<render::Image>>> entries;

  // The decal's thumbnail (made and added to `images` on its first request); none when its picture
  // gives no mask, in which case the next request tries again.
  std::optional<render::StrongHandle<render::Image>> thumbnail(render::Store<render::Image>& images, DecalId id);
};

// The UI image id under which a decal's thumbnail is drawn.
inline ui_layout::ImageId thumb_image_id(DecalId id) { return {0x0000'4445'4341'4C5Full, 0x5448'554D'4200'0000ull + id}; }

}  // namespace decals
