#pragma once

#include "base/maps/catalogue.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"

// The map's scene on the client. Every map is drawn for now from its collision world: collider boxes and
// ramps as boxes, terrain as a coarse grid, the ground as one slab. The dressed scenes replace the
// branches of build_map_scene one map at a time (arena::build_courtyard, maps::kit::build).
namespace maps {

// Marker of every entity the map scene spawned (a map change despawns them).
struct MapScene {};

// Spawns the map's scene and returns its collision world. `classic` picks the classic look where a map
// has one; the placeholder scenes look the same in both.
world::Arena build_map_scene(ecs::Commands& commands, engine::Assets& assets, bool classic, MapId map);

// The placeholder scene of an arena: what build_map_scene spawns for every map for now.
void spawn_arena_boxes(ecs::Commands& commands, engine::Assets& assets, const world::Arena& arena);

// A closed prism under a ramp's sloped top: down to y = 0 for a wedge, `thickness` deep for a deck.
render::Mesh ramp_mesh(const world::Ramp& ramp);

// The terrain's heights resampled on a grid of at most `cells` x `cells` quads over the field.
render::Mesh terrain_mesh(const world::HeightField& field, std::uint32_t cells);

}  // namespace maps
