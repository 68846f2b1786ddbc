#pragma once

// The courtyard's scene, always shown as the night city: a walled plaza of 64 by 40 m with a bridge
// across its middle, four domed corner towers with glowing doors and spot lamps, the placed props, the
// night sky with the moon, two rooftop billboards, the hologram over the plaza and eight hover cars.

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

// Queues the whole scene's spawns (every top-level entity marked world::WorldEntity) and adds its
// meshes, materials and images to the stores at once. Builds no colliders; a second call makes new
// assets and entities.
void build(ecs::Commands& commands, engine::Assets& assets);

}  // namespace midnight
