#pragma once

// The two small pictures of the view model, baked from integer noise: a light grey panel with a darker
// line every 16 pixels (the grid surface, also the soldier kit's) and a mid grey with short dark dashes
// along every eighth row (the dash surface). 64 x 64 sRGB RGBA8 each, with their mip chains.

#include <cstdint>
#include <vector>

#include "engine/render/assets.h"
#include "engine/render/image.h"

namespace rifle {

inline constexpr std::uint32_t SURFACE_SIDE = 64;

// The pixels, row by row from row 0, four bytes each.
std::vector<std::uint8_t> grid_surface_pixels();
std::vector<std::uint8_t> dash_surface_pixels();

// A one-level sRGB picture of the pixels with its mip chain appended.
render::Image surface_image(std::vector<std::uint8_t> pixels);

// Bakes the grid surface, adds it to the store and returns a strong handle.
render::StrongHandle<render::Image> bake_surface_texture(render::Store<render::Image>& images);
// The same for the dash surface.
render::StrongHandle<render::Image> bake_dash_surface(render::Store<render::Image>& images);

}  // namespace rifle
