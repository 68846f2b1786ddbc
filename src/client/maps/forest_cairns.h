#pragma once

// The trails' cairns: at every trail marker two or three rough stones, a flat pointer stone leaning
// toward the next marker (the start point for a chain's last), and a thin hooked stalk beside them from
// which a small glowing lantern hangs. Stones and stalks of a 16 m cell make one mesh in the stem
// material; the cell's lanterns one in the glow material, casting no shadow.

#include <cstdint>
#include <span>

#include <glm/vec2.hpp>

#include "client/maps/forest_geometry.h"
#include "client/maps/forest_trails.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace maps::forest_trails {

// The full 32-bit value whose top 24 bits `forest_dens::unit_hash` reads as a float.
std::uint32_t cairn_hash32(std::uint32_t n, std::uint32_t salt);

struct CairnCells {
  forest_life::ChunkMap stones;    // stones and stalks
  forest_life::ChunkMap lanterns;  // the hanging bulbs
};

// The direction a marker's cairn faces: toward its next marker, or toward `start` without one; +x when
// the two coincide. A `next` past the list ends the program with the bounds message.
glm::vec2 cairn_direction(std::span<const TrailMarker> markers, std::size_t n, glm::vec2 start);

// Every marker's cairn and lantern, in marker order.
CairnCells build_cairns(std::span<const TrailMarker> markers, glm::vec2 start);

// Spawns the cells of `cells`: the stones in `stem` (casting shadows), the lanterns in `glow` (not),
// both faded out over 84-100 m from the entity's origin, each cell a part of its material's mesh of
// parts (forest_gather).
void spawn_cairns(ecs::Commands& commands, engine::Assets& assets, CairnCells&& cells,
                  render::Handle<render::StandardMaterial> stem, render::Handle<render::StandardMaterial> glow);

}  // namespace maps::forest_trails
