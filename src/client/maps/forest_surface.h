#pragma once

#include <cstdint>

namespace maps::forest_look {

// On a forest mesh that should show a photographed scan (with its standard material): which scan,
// and for the terrain, projected from above only (other pieces by their normals, see NormalSpread). The
// forest look's dressing reads it.
enum class ForestSurface : std::uint8_t { Bark = 0, Rock = 1, Floor = 2, Terrain = 3 };

// Beside it, where the normals of the piece's mesh (of its part of a mesh of parts) point, as the mesh
// holds them: all straight up (x and z exactly 0, y above 0), all level (y exactly 0), or neither. Set
// by the builder, which still has the vertex lists that the upload releases; the dressing chooses the
// planes of the projection by it.
enum class NormalSpread : std::uint8_t { Mixed, Up, Level };

}  // namespace maps::forest_look
