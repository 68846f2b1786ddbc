/*
 * Chooses how a map's collision arena is made: Courtyard and LanternWilds have their own sources,
 * and the other maps go through the layout builder.
 */
#include "game/maps/assembly.h"

#include "game/arena/courtyard.h"
#include "game/maps/forest_arena.h"
#include "game/maps/layout.h"

namespace maps {

world::Arena build_arena(MapId map) {
  switch (map) {
    case MapId::Courtyard:
      return arena::courtyard_arena(false);
    case MapId::LanternWilds:
      return forest_arena();
    default:
      return layout::build(map).into_arena();
  }
}

const world::Arena& forest_arena() { return forest::arena(); }

}  // namespace maps
