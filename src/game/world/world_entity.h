#pragma once

namespace world {

// The marker of every top-level entity of a map's scene: a map change despawns these with their
// children. An empty record, so any layer that builds scenes can put it on what it spawns.
struct WorldEntity {};

}  // namespace world
