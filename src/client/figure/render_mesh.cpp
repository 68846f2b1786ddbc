/*
 * Moves a figure mesh's arrays into the renderer's mesh type without copying them, and gives out
 * copies of a render mesh's positions, treating none as fatal.
 */
#include "client/figure/render_mesh.h"

#include "base/fatal/fatal.h"

namespace figure {

render::Mesh to_render_mesh(Mesh mesh) {
  render::Mesh out;
  out.topology = render::Topology::Triangles;
  out.positions = std::move(mesh.positions);
  out.normals = std::move(mesh.normals);
  out.uv0 = std::move(mesh.uvs);
  out.indices = std::move(mesh.indices);
  return out;
}

std::vector<glm::vec3> mesh_positions(const render::Mesh& mesh) {
  if (mesh.positions.empty()) fatal::end("mesh positions");
  return mesh.positions;
}

}  // namespace figure
