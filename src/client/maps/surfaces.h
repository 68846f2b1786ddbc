#pragma once

// The layout maps' textured surfaces and their water. Each of maps 1..12 uses one of the ten embedded
// surface sets (floor, wall, deck, steel pictures with their normal and data maps), sized in metres by
// the surface document; a fifth, darker material repeats one of the four. The water is a shared normal
// map under a per-map tint, scrolled every frame by flow_water.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "base/assets/surfaces.h"
#include "base/maps/catalogue.h"
#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/ecs/time.h"
#include "engine/engine/engine.h"

namespace maps::surfaces {

using MaterialHandle = level_surfaces::MaterialHandle;
using ImageHandle = render::Handle<render::Image>;

// Which embedded set a map wears, the surface (0 floor .. 3 steel) of its darker fifth material, and the
// key under which the set's decoded pictures are cached (one per set, never 0; maps wearing one set share it).
struct SetChoice {
  std::size_t set = 0;  // index into assets::surfaces::sets()
  std::uint8_t extra = 0;
  std::uint8_t key = 0;
};
std::optional<SetChoice> set_choice(MapId map);

// One surface's three pictures, decoded with their mip chains.
struct DecodedSurface {
  render::Image color, normal, data;
};

// One surface's pictures in the image store, with the metres one repeat covers.
struct SurfaceTextures {
  glm::vec2 size{1.0f};
  ImageHandle color, normal, data;
};

struct SurfaceMaterials {
  MaterialHandle floor, wall, deck, steel, extra;
};

// The water material of the current map, scrolled by flow_water.
struct WaterFlow {
  MaterialHandle material;
};

// Decodes one embedded picture (sRGB colour or linear data) and gives it its mip chain: plain linear
// for data pictures, otherwise sRGB colour or, for linear pictures, a normal map. A picture that does
// not decode is broken embedded data and ends the program.
render::Image surface_image(std::string_view name, assets::Bytes png, bool srgb, bool plain);
[[noreturn]] void decode_failed(std::string_view name, std::string_view error);

// Decodes the pictures of a map's set into the cache, which keeps the sets of the last three builds;
// nothing when they are there already or the map has no set.
void decode_set(MapId map);

// The water's normal map with its mip chain, decoded once a run on first use (its bytes shared).
const render::Image& water_image();

// The three pictures of every surface of a set, in surface order (decoded side by side).
std::vector<DecodedSurface> decode_texture_pairs(const assets::surfaces::SetFiles& files);

// Adds one decoded surface's pictures to the store, with the metres one repeat covers from the surface
// document under the surface's name.
SurfaceTextures surface_entry(const assets::surfaces::SurfaceFiles& surface, DecodedSurface&& decoded,
                              render::Store<render::Image>& images);

// A lit material over one surface's pictures, tinted by `grey` (sRGB), one picture repeat per
// width x height metres of level surface.
MaterialHandle surface_material(render::Store<render::StandardMaterial>& materials, const SurfaceTextures& surface, float grey);

// The five surface materials of a map (floor, wall, deck, steel, the darker extra); nothing outside
// maps 1..12. The decoded pictures of the last three sets are kept for later builds of those sets.
// `deferred` names the lighting path; this renderer draws every material forward.
std::optional<SurfaceMaterials> surface_materials(render::Store<render::Image>& images,
                                                  render::Store<render::StandardMaterial>& materials, MapId map, bool deferred);

// The map's water material over the shared water normal map; nothing outside maps 1..12.
std::optional<MaterialHandle> water_material(render::Store<render::Image>& images, render::Store<render::StandardMaterial>& materials,
                                             MapId map, bool deferred);

// The water's texture offset at `seconds` of game time: recomputed from the clock, never accumulated.
glm::vec2 water_offset(float seconds);

// Every frame: moves the current water material's texture offset with the clock.
void flow_water(ecs::Res<ecs::Time> time, ecs::OptRes<WaterFlow> flow, ecs::ResMut<engine::Assets> assets);

}  // namespace maps::surfaces
