/*
 * Queues the drawn scene through `commands` and returns collision data built without it or
 * `assets`.
 */
#include "client/arena/courtyard.h"

#include "client/midnight/build.h"
#include "game/arena/courtyard.h"

namespace arena {

world::Arena build_courtyard(ecs::Commands& commands, engine::Assets& assets) {
  midnight::build(commands, assets);
  return courtyard_arena(false);
}

}  // namespace arena
