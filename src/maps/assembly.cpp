#include "maps/assembly.h"

#include "arena/courtyard.h"
#include "maps/layout.h"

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

const world::Arena& forest_arena() {
  // Until the embedded forest terrain and obstacles are decoded here, lantern_wilds is open level ground
  // of the forest's size with its two wished start points.
  static const world::Arena arena = [] {
    world::Arena a;
    a.hx = 200.0f;
    a.hz = 200.0f;
    a.starts = {std::vector<glm::vec3>{{-6.0f, 0.0f, 61.0f}}, std::vector<glm::vec3>{{11.0f, 0.0f, -35.0f}}};
    a.side_spawns = {glm::vec3{-6.0f, 0.0f, 61.0f}, glm::vec3{11.0f, 0.0f, -35.0f}};
    return a;
  }();
  return arena;
}

}  // namespace maps
