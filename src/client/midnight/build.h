#pragma once

// The courtyard's scene, always shown as the night city.

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace midnight {

// For now the night city's backdrop only: the night sky and the moon at yaw 0, height 77.
void build(ecs::Commands& commands, engine::Assets& assets);

}  // namespace midnight
