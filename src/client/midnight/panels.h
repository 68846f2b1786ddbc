#pragma once

// The night city's panel maps: a wall set (albedo, normal, occlusion-roughness-metallic, depth and
// emission) and a deck set (albedo, normal, occlusion-roughness-metallic), KTX2 files inside the
// executable, decoded side by side on every build of the courtyard into the three panel materials.

#include <span>
#include <string_view>
#include <vector>

#include "base/assets/embedded.h"
#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace midnight::panels {

// One embedded map: its name, its KTX2 file and whether its colours are sRGB-encoded.
struct PanelMap {
  std::string_view name;
  assets::Bytes bytes;
  bool srgb = false;
};

// The eight maps in their order: wall albedo, normal, orm, depth, emissive; deck albedo, normal, orm.
std::span<const PanelMap> panel_maps();

// The sampler every panel map is drawn with: linear filtering, repeating, anisotropy up to 16.
render::Sampler panel_sampler();

// The map's image: its texels with their mip chain, the panel sampler, kept for rendering only. A map
// that does not decode ends the program (panel_decode_failed).
render::Image decode_panel_map(const PanelMap& map);

// Ends the program: "panel map <name> must decode: <error>".
[[noreturn]] void panel_decode_failed(const PanelMap& map, std::string_view error);

// The panel materials, in this order.
struct PanelMaterials {
  render::Handle<render::StandardMaterial> block;  // the wall set
  render::Handle<render::StandardMaterial> floor;  // the deck set
  render::Handle<render::StandardMaterial> third;  // the deck set at twice the size
};

// Decodes the eight maps (all of them, every call), adds them to the image store and makes the three
// materials; images and materials are scene assets, living while something holds them.
PanelMaterials load(render::Store<render::StandardMaterial>& materials, render::Store<render::Image>& images);

}  // namespace midnight::panels

namespace midnight {

// Decodes each map on a scoped worker thread of its own and returns the images in the maps' order once
// every worker is joined.
std::vector<render::Image> scoped_panel_decode(std::span<const panels::PanelMap> maps);

}  // namespace midnight
