#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/mikktspace.h"

namespace {

// A unit quad in the XY plane facing +Z with the given texture coordinates at its four corners.
render::Mesh quad(std::array<glm::vec2, 4> uv) {
  render::Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.normals.assign(4, glm::vec3(0, 0, 1));
  m.uv0 = {uv.begin(), uv.end()};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// The tangent follows the direction in which u grows, and its sign tells a mirrored mapping.
TEST(Mikktspace, TangentFollowsUAndTheSignTellsMirroring) {
  const struct {
    const char* name;
    std::array<glm::vec2, 4> uv;
    glm::vec3 tangent;
    float sign;
  } cases[] = {
      {"plain", {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}, {1, 0, 0}, 1.0f},
      {"mirrored in u", {glm::vec2(1, 0), glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1)}, {-1, 0, 0}, -1.0f},
      {"v down the picture", {glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(1, 0), glm::vec2(0, 0)}, {1, 0, 0}, -1.0f},
      {"turned a quarter", {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(-1, 1), glm::vec2(-1, 0)}, {0, -1, 0}, 1.0f},
  };
  for (const auto& c : cases) {
    render::Mesh m = quad(c.uv);
    ASSERT_TRUE(render::mikktspace_tangents(m)) << c.name;
    ASSERT_EQ(m.tangents.size(), 4u);
    for (const glm::vec4& t : m.tangents) {
      EXPECT_NEAR(glm::length(glm::vec3(t) - c.tangent), 0.0f, 1e-5f) << c.name;
      EXPECT_EQ(t.w, c.sign) << c.name;
    }
  }
}

// Corners with equal position, normal and texture coordinate share one frame even when the mesh
// stores them as separate vertices; a vertex without any texture direction still gets a unit tangent
// across its normal.
TEST(Mikktspace, WeldedCornersShareAFrameAndDegenerateMappingsStayValid) {
  render::Mesh m = quad({glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)});
  m.indices = {0, 1, 2, 4, 5, 3};
  m.positions.push_back(m.positions[0]);
  m.positions.push_back(m.positions[2]);
  m.normals.resize(6, glm::vec3(0, 0, 1));
  m.uv0.push_back(m.uv0[0]);
  m.uv0.push_back(m.uv0[2]);
  ASSERT_TRUE(render::mikktspace_tangents(m));
  EXPECT_EQ(m.tangents[4], m.tangents[0]);
  EXPECT_EQ(m.tangents[5], m.tangents[2]);

  render::Mesh flat = quad({glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f)});
  ASSERT_TRUE(render::mikktspace_tangents(flat));
  for (const glm::vec4& t : flat.tangents) {
    EXPECT_NEAR(glm::length(glm::vec3(t)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(glm::vec3(t), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
  }
}

TEST(Mikktspace, RefusesMeshesItCannotFrame) {
  const struct {
    const char* name;
    void (*spoil)(render::Mesh&);
  } cases[] = {
      {"no normals", [](render::Mesh& m) { m.normals.clear(); }},
      {"no texture coordinates", [](render::Mesh& m) { m.uv0.clear(); }},
      {"lines", [](render::Mesh& m) { m.topology = render::Topology::Lines; }},
      {"index past the end", [](render::Mesh& m) { m.indices[2] = 9; }},
      {"partial triangle", [](render::Mesh& m) { m.indices.pop_back(); }},
  };
  for (const auto& c : cases) {
    render::Mesh m = quad({glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)});
    c.spoil(m);
    std::string error;
    EXPECT_FALSE(render::mikktspace_tangents(m, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_TRUE(m.tangents.empty()) << c.name;
  }
}

}  // namespace
