#pragma once

namespace midnight {

// The marker of the directional lights that are the scene's sun or moon: the night look spawns them,
// the map sky and the forest look recolour and turn them.
struct SceneLight {};

}  // namespace midnight
