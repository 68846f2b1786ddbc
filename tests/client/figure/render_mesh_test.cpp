/*
 * Converts a figure shape to a render mesh and checks that its data arrives unaltered and that
 * positions can be read back.
 */
#include <gtest/gtest.h>

#include "client/figure/render_mesh.h"
#include "game/figure/shapes.h"

namespace figure {
namespace {

TEST(FigureRenderMesh, CarriesEveryAttributeAndReadsBackThePositions) {
  const Mesh shape = shell(0.045f, 0.06f, 0.054f);
  const render::Mesh mesh = to_render_mesh(shape);
  EXPECT_EQ(mesh.topology, render::Topology::Triangles);
  EXPECT_EQ(mesh.positions, shape.positions);
  EXPECT_EQ(mesh.normals, shape.normals);
  EXPECT_EQ(mesh.uv0, shape.uvs);
  EXPECT_EQ(mesh.indices, shape.indices);
  EXPECT_EQ(mesh_positions(mesh), shape.positions);
}

// The call runs in a child process, which must exit with code 101 and print "mesh positions" to
// stderr.
TEST(FigureRenderMeshDeathTest, AMeshWithoutPositionsEndsTheProgram) {
  EXPECT_EXIT(mesh_positions(render::Mesh{}), testing::ExitedWithCode(101), "mesh positions");
}

}  // namespace
}  // namespace figure
