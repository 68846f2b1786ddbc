#pragma once

// A level box as a piece of the scene: batched with the other boxes of its material for drawing, and
// standing as an entity of its own (a transform and the map scene's marker) for whatever must find
// the box again, such as the surfaces a shot can hit.

#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace level_surfaces {

// Batches the piece as add_piece does and spawns its entity: placed at the piece's position and
// rotation, scaled to its size (the unit cube's placement onto the box), marked world::WorldEntity;
// returns it.
ecs::Entity spawn_box_surfaces(SurfaceBatches& batches, ecs::Commands& commands, const Piece& piece);

// Spawns each non-empty batch as one mesh entity (identity transform, its shadow flag, marked
// world::WorldEntity) and empties it.
void spawn_surfaces(SurfaceBatches& batches, ecs::Commands& commands, engine::Assets& assets);

}  // namespace level_surfaces
