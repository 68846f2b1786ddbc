/*
 * Checks the net's geometry from its parts up: one cord and one knot pushed into shared
 * CordBuffers, the full net those parts make, and the transfer into a render::Mesh. The part tests
 * pin the order of vertices and indices, and the whole-net test leans on that order, since it
 * finds knots by their offset in the position array.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/net_fx/mesh.h"

namespace net_fx {
namespace {

TEST(NetMesh, ACordIsAnOpenThreeSidedTube) {
  struct Row {
    glm::vec3 a, b;
  };
  // Along x, and along y where the reference axis switches to x.
  for (const Row& r : {Row{{0, 0, 0}, {1, 0, 0}}, Row{{0, 0, 0}, {0, 2, 0}}}) {
    CordBuffers b;
    push_cord(b, r.a, r.b, 0.03f);
    ASSERT_EQ(b.positions.size(), 6u);
    ASSERT_EQ(b.normals.size(), 6u);
    ASSERT_EQ(b.indices.size(), 18u);
    const glm::vec3 axis = glm::normalize(r.b - r.a);
    for (std::size_t i = 0; i < 6; ++i) {
      const glm::vec3 end = i < 3 ? r.a : r.b;
      EXPECT_NEAR(glm::length(b.normals[i]), 1.0f, 1e-5f);
      EXPECT_NEAR(glm::dot(b.normals[i], axis), 0.0f, 1e-5f);
      // The width argument is not the radius: 0.03 x 0.575 = 0.01725.
      EXPECT_NEAR(glm::distance(b.positions[i], end), 0.01725f, 1e-6f);  // the tube's radius
    }
  }
  CordBuffers none;
  // The ends are about 0.000005 apart, too close to give a usable axis, so nothing may be
  // appended.
  push_cord(none, {1, 1, 1}, {1, 1, 1.000005f}, 0.03f);
  EXPECT_TRUE(none.positions.empty() && none.indices.empty());
}

TEST(NetMesh, AKnotIsAnOctahedronAppendedAfterWhatIsThere) {
  CordBuffers b;
  push_cord(b, {0, 0, 0}, {1, 0, 0}, 0.03f);
  push_knot(b, {1, 2, 3}, 0.5f);
  ASSERT_EQ(b.positions.size(), 12u);
  // The cord took vertices 0 to 5, so the knot starts at 6 with its +x corner (1 + 0.5) and ends
  // at 11 with its -z corner (3 - 0.5).
  EXPECT_EQ(b.positions[6], glm::vec3(1.5f, 2, 3));
  EXPECT_EQ(b.positions[11], glm::vec3(1, 2, 2.5f));
  ASSERT_EQ(b.indices.size(), 18u + 24u);
  // Indices are shifted by the six vertices already there: the knot's own corners 0, 2, 4 become
  // 6, 8, 10.
  EXPECT_EQ((std::vector<std::uint32_t>(b.indices.begin() + 18, b.indices.begin() + 21)), (std::vector<std::uint32_t>{6, 8, 10}));
  EXPECT_EQ((std::vector<std::uint32_t>(b.indices.end() - 3, b.indices.end())), (std::vector<std::uint32_t>{7, 9, 11}));
}

TEST(NetMesh, TheFlyingNetHas486VerticesAnd536Triangles) {
  const render::Mesh mesh = build_mesh(net_buffers());
  // 56 cords of 6 vertices make 336 and 25 knots of 6 add 150. The triangles are 56 x 6 + 25 x 8 =
  // 536.
  EXPECT_EQ(mesh.positions.size(), 486u);
  EXPECT_EQ(mesh.normals.size(), 486u);
  EXPECT_EQ(mesh.indices.size(), 536u * 3);
  EXPECT_TRUE(std::all_of(mesh.uv0.begin(), mesh.uv0.end(), [](glm::vec2 uv) { return uv == glm::vec2(0.0f); }));
  EXPECT_EQ(mesh.uv0.size(), 486u);
  EXPECT_TRUE(std::all_of(mesh.indices.begin(), mesh.indices.end(), [](std::uint32_t i) { return i < 486u; }));
  // The knots follow the 336 cord vertices: the centre one (third of five by five) and one next to a corner.
  const auto knot_centre = [&](std::size_t k) { return 0.5f * (mesh.positions[336 + 6 * k] + mesh.positions[336 + 6 * k + 1]); };
  EXPECT_NEAR(glm::distance(knot_centre(12), glm::vec3(0.0f)), 0.0f, 1e-6f);
  EXPECT_NEAR(glm::distance(knot_centre(0), glm::vec3(-0.5333f, -0.5333f, -0.0978f)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(knot_centre(24), glm::vec3(0.5333f, 0.5333f, -0.0978f)), 0.0f, 1e-3f);
}

TEST(NetMesh, WritingAMeshReplacesItsGeometry) {
  render::Mesh mesh = build_mesh(net_buffers());
  mesh.colors.assign(3, glm::vec4(1.0f));
  CordBuffers b;
  push_knot(b, {0, 0, 0}, 1.0f);
  write_mesh(std::move(b), mesh);
  EXPECT_EQ(mesh.positions.size(), 6u);
  EXPECT_EQ(mesh.uv0.size(), 6u);
  EXPECT_EQ(mesh.indices.size(), 24u);
}

}  // namespace
}  // namespace net_fx
