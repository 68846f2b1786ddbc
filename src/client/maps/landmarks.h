#pragma once

// The rings of hills that close the horizon around a map, each one flat-shaded mesh with a grey
// vertex colour per band and planar texture coordinates, so the kit's paints tile over them.

#include "engine/render/mesh.h"

namespace maps::scenery::landmarks {

inline constexpr std::uint32_t ring_columns = 128;

// The distant terraced ring, 135 m to 230 m out; `coastal` keeps it low except towards +-X.
render::Mesh horizon_ring(bool coastal);

// The valley's nearer rolling ring, 88 m to 220 m out.
render::Mesh hill_ring();

}  // namespace maps::scenery::landmarks
