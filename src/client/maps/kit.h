#pragma once

// The map kit: the visible world of the layout maps, assembled from the map's layout boxes and ramps
// in a small family of materials that each map tints with its own accent and line colours.

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/maps/layout.h"

namespace maps::scenery {
struct SceneryCtx;
}

namespace maps::kit {

// The kit's materials, in paint order.
struct KitMaterials {
  level_surfaces::MaterialHandle masonry, steel, accent, dark, deck, ground, line, lamp, water, oil, rust, salt, ground_base;
};

struct Palette {
  glm::vec3 accent;  // sRGB
  glm::vec3 line;    // sRGB
};

// The accent and line colours of a layout map.
Palette palette(MapId map);

// The lamp material's colour and the colour of the kit's lamp lights, by theme.
glm::vec3 lamp_color(bool classic, MapId map);
glm::vec3 lamp_light_color(bool classic);

// The texture offset of a box from its position (multiples of 1/16), so neighbours differ.
glm::vec2 texture_offset(glm::vec3 position);

// The material of a layout piece: by its paint, masonry for the radial stone fins.
level_surfaces::MaterialHandle piece_material(const KitMaterials& kit, const layout::LayoutPiece& piece);

// A ramp as a closed hexahedron, each face two triangles of its own with planar texture coordinates;
// the bottom reaches the ground unless the ramp is a deck thinner than its height.
render::Mesh ramp_mesh(const world::Ramp& ramp);

// Breakwater's ground: the field as a grid of about 4 m cells with a gently varying grey, closed by
// four skirts 0.4 m deep.
render::Mesh breakwater_ground(glm::vec2 half_extents);

// The kit's materials for a map (the three generated noise pairs are made here).
KitMaterials build_materials(engine::Assets& assets, bool classic, MapId map);

// The kit's lamp post at a base point: a steel pole, a lamp head and a lamp light in the theme colour.
void lamp_post(scenery::SceneryCtx& ctx, const KitMaterials& kit, glm::vec3 base, bool classic);

// The map's own set pieces (rails, gantries, domes, lighthouses, cables, lamps ...), after the layout
// geometry; leaves the context casting shadows.
void set_pieces(scenery::SceneryCtx& ctx, const KitMaterials& kit, const layout::Layout& layout, bool classic);

// Spawns the layout map's scene: ground, floor, boxes, caps, shield lamps, ramps and the floor grid,
// batched per material.
void build(ecs::Commands& commands, engine::Assets& assets, bool classic, const layout::Layout& layout);

}  // namespace maps::kit
