#pragma once

// Thin skins that follow the forest terrain: a rectangle of 1 m cells, every dry cell cut into fine
// triangles, each clipped to where a shape is positive and lifted, shaded and coloured by callbacks.

#include <array>
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

#include "client/maps/forest_geometry.h"

namespace maps::forest {

// Inclusive ranges of cells; cell (ix, iz) covers [ix, ix + 1] x [iz, iz + 1].
struct CellRect {
  std::int32_t ix0 = 0, ix1 = -1, iz0 = 0, iz1 = -1;
};

struct SkinShape {
  std::function<float(float x, float z)> shape;                          // > 0 inside
  std::function<float(float x, float z, float s)> lift;                  // metres above the terrain
  std::function<std::array<float, 4>(float x, float z, float s)> colour;  // linear RGBA
};

// Appends the part of the horizontal triangle (a, b, c) where the shape is positive, facing up.
void emit_triangle(forest_life::MeshBuffers& buffers, glm::vec2 a, glm::vec2 b, glm::vec2 c, const SkinShape& skin);
// Appends the skin over the rectangle's dry cells, each cut into two triangles of nine each.
void sample_grid(forest_life::MeshBuffers& buffers, CellRect cells, const SkinShape& skin);

}  // namespace maps::forest
