/*
 * Bakes an object's placement into its mesh, sorts the triangles by the map cell under their
 * centres, and gives each cell its own compact, recentred vertex list. A first pass assigns
 * triangles to cells and notes which vertices several cells use; a second builds the cells in key
 * order from those tables. world_extent measures a placed box without touching the mesh, which
 * lets a caller decide beforehand whether cutting is worthwhile.
 */
#include "client/maps/forest_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace maps::forest_cells {

namespace {

// Shifts coordinates so that cell 0 starts at -200: x = 0 gives 200 / 16 = 12.5, cell 12.
constexpr float MAP_HALF = 200.0f;
constexpr std::uint32_t UNSET = std::numeric_limits<std::uint32_t>::max();

// Converting a float outside the integer's range is undefined, so the ends are clamped and
// not-a-number goes to cell 0. The largest int rounds up to 2147483648 as a float, hence >= and
// not >.
std::int32_t cell_number(float c) {
  const float v = std::floor((c + MAP_HALF) / CELL_SIZE);
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// A zero or non-finite vector becomes zero, so a degenerate normal or a zero scale puts no
// not-a-number into the cells.
glm::vec3 unit_or_zero(glm::vec3 v) {
  const float length = glm::length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return glm::vec3(0.0f);
  const glm::vec3 n = v / length;
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) ? n : glm::vec3(0.0f);
}

struct Building {
  forest::UvMeshBuffers buffers;
  std::vector<std::uint32_t> sources;  // each of the cell's vertices' number in the mesh
};

}  // namespace

// Needs a normal and a uv for every position, and indices within them. An empty mesh gives no
// cells.
std::vector<ForestCell> split_into_cells(const forest::UvMeshBuffers& mesh, const ObjectTransform& t) {
  std::vector<glm::vec3> positions(mesh.positions.size()), normals(mesh.normals.size());
  for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = t.rotation * (t.scale * mesh.positions[i]) + t.translation;
  // Dividing by the scale keeps normals upright to stretched faces: (0.6, 0.8, 0) under a scale of
  // (1, 2, 1) becomes (0.6, 0.4, 0) before it is made unit length.
  for (std::size_t i = 0; i < normals.size(); ++i) normals[i] = unit_or_zero(t.rotation * (mesh.normals[i] / t.scale));

  // The cells in key order, each triangle's cell, and each vertex's first cell and whether a second one
  // takes it too.
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> cell_of_key;
  std::vector<std::vector<std::uint32_t>> triangles_of;  // each cell's first corners, in the mesh's order
  std::vector<std::uint32_t> first_cell(positions.size(), UNSET);
  std::vector<std::uint8_t> shared(positions.size(), 0);
  for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    const std::uint32_t corner[3] = {mesh.indices[k], mesh.indices[k + 1], mesh.indices[k + 2]};
    const glm::vec3 c = (positions[corner[0]] + positions[corner[1]] + positions[corner[2]]) / 3.0f;
    // Cells are numbered as they are first met, while the map walks them by key; the number
    // indexes triangles_of, so the list must grow with each new key.
    const auto [it, added] = cell_of_key.try_emplace({cell_number(c.x), cell_number(c.z)}, static_cast<std::uint32_t>(triangles_of.size()));
    if (added) triangles_of.emplace_back();
    const std::uint32_t cell = it->second;
    triangles_of[cell].push_back(static_cast<std::uint32_t>(k));
    for (const std::uint32_t v : corner) {
      // Seams go by vertex index: two vertices at one position with separate indices are not
      // flagged by this.
      if (first_cell[v] == UNSET) first_cell[v] = cell;
      if (first_cell[v] != cell) shared[v] = 1;
    }
  }

  // Each cell numbers its vertices in the order its triangles first name them: one table for all the
  // cells, its entries of the cell being built marked by that cell.
  std::vector<std::uint32_t> remap(positions.size(), UNSET), remap_cell(positions.size(), UNSET);
  std::vector<ForestCell> out;
  out.reserve(cell_of_key.size());
  for (const auto& [key, cell] : cell_of_key) {
    Building b;
    for (const std::uint32_t k : triangles_of[cell]) {
      for (std::size_t j = 0; j < 3; ++j) {
        const std::uint32_t v = mesh.indices[k + j];
        // Corners 7, 9, 4 then 4, 9, 2 become 0, 1, 2 then 2, 1, 3, and four vertices are stored.
        if (remap_cell[v] != cell) {
          remap_cell[v] = cell;
          remap[v] = static_cast<std::uint32_t>(b.buffers.positions.size());
          b.sources.push_back(v);
          b.buffers.positions.push_back(positions[v]);
          b.buffers.normals.push_back(normals[v]);
          b.buffers.uvs.push_back(mesh.uvs[v]);
        }
        b.buffers.indices.push_back(remap[v]);
      }
    }
    glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
    for (const glm::vec3& p : b.buffers.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    const glm::vec3 centre = (lo + hi) * 0.5f;
    for (glm::vec3& p : b.buffers.positions) p -= centre;
    // Follows the order of sources, which is that of the cell's vertices, so flag i belongs to
    // position i.
    std::vector<std::uint8_t> seam(b.sources.size());
    for (std::size_t i = 0; i < seam.size(); ++i) seam[i] = shared[b.sources[i]];
    out.push_back({key, std::move(b.buffers), centre, std::move(seam)});
  }
  return out;
}

// Turns the box's centre and adds up how far each half side reaches along each world axis;
// absolute values let mirrored scales count too. A 10 by 2 by 4 box turned 45 degrees about y
// spans about 9.9 in x and z.
float world_extent(glm::vec3 min, glm::vec3 max, const ObjectTransform& t) {
  const glm::vec3 m = (min + max) * 0.5f;
  const glm::vec3 h = (max - min) * 0.5f;
  const glm::vec3 c = t.rotation * (t.scale * m) + t.translation;
  const glm::mat3 r = glm::mat3_cast(t.rotation);
  glm::vec3 e(0.0f);
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) e[row] += std::abs(r[col][row] * t.scale[col]) * h[col];
  float best = std::numeric_limits<float>::quiet_NaN();
  for (int a = 0; a < 3; ++a) {
    const float side = (c[a] + e[a]) - (c[a] - e[a]);
    // If all three sides are not-a-number the result is too, and split_object then answers false.
    if (std::isnan(side)) continue;
    if (std::isnan(best) || side > best) best = side;
  }
  return best;
}

}  // namespace maps::forest_cells
