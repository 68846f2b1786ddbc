#pragma once

#include "base/maps/catalogue.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"
#include "game/world/world_entity.h"

// The map's scene on the client. The layout maps are drawn by the map kit (maps::kit::build), the
// courtyard as the night city (midnight::build), lantern_wilds from its manifest (forest::build).
namespace maps {

// Marker of every entity the map scene spawned (a map change despawns them).
using MapScene = world::WorldEntity;

// Whether the map's scene is built by the map kit (every map with a layout).
bool has_kit(MapId map);

// Spawns the map's scene and returns its collision world. `classic` picks the classic look where a map
// has one; the placeholder scenes look the same in both.
world::Arena build_map_scene(ecs::Commands& commands, engine::Assets& assets, bool classic, MapId map);

// The placeholder scene of an arena: its collider boxes and ramps as boxes, its terrain or one slab.
void spawn_arena_boxes(ecs::Commands& commands, engine::Assets& assets, const world::Arena& arena);

// A closed prism under a ramp's sloped top: down to y = 0 for a wedge, `thickness` deep for a deck.
render::Mesh ramp_mesh(const world::Ramp& ramp);

// The terrain's heights resampled on a grid of at most `cells` x `cells` quads over the field.
render::Mesh terrain_mesh(const world::HeightField& field, std::uint32_t cells);

}  // namespace maps
