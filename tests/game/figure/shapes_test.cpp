#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "figure_checks.h"
#include "game/figure/shapes.h"

namespace figure {
namespace {

struct Bounds {
  glm::vec3 lo{1e9f}, hi{-1e9f};
};

Bounds bounds(const Mesh& mesh) {
  Bounds b;
  for (const glm::vec3& p : mesh.positions) {
    b.lo = glm::min(b.lo, p);
    b.hi = glm::max(b.hi, p);
  }
  return b;
}

void expect_in_box(const Mesh& mesh, float y_limit, const std::string& name) {
  const Bounds b = bounds(mesh);
  for (int axis = 0; axis < 3; ++axis) {
    const float limit = axis == 1 ? y_limit : 0.498f;
    EXPECT_GE(b.lo[axis], -limit) << name << " axis " << axis;
    EXPECT_LE(b.hi[axis], limit) << name << " axis " << axis;
  }
}

TEST(FigureShapes, KitShapesAreClosedOutwardAndInTheBox) {
  const std::pair<const char*, std::function<Mesh()>> shapes[] = {
      {"a", kit_shape_a}, {"b", kit_shape_b}, {"c", kit_shape_c}, {"d", kit_shape_d}, {"e", kit_shape_e},
      {"f", kit_shape_f}, {"sided -1", [] { return kit_shape_sided(-1.0f); }}, {"sided +1", [] { return kit_shape_sided(1.0f); }},
  };
  for (const auto& [name, build] : shapes) {
    SCOPED_TRACE(name);
    const Mesh mesh = build();
    expect_closed_outward(mesh);
    expect_in_box(mesh, 0.498f, name);
  }
}

TEST(FigureShapes, KitProfilesAreClosedOutwardAndInTheirBoxes) {
  ASSERT_EQ(kit_profiles().size(), 22u);
  for (const KitProfile& p : kit_profiles()) {
    SCOPED_TRACE(static_cast<int>(p.part_mesh));
    const Mesh mesh = into_mesh(revolve(p.rows, p.tall, p.segments, p.steps, p.squareness));
    expect_closed_outward(mesh);
    expect_in_box(mesh, p.tall ? 0.998f : 0.498f, std::to_string(p.part_mesh));
    if (p.tall) EXPECT_GT(bounds(mesh).hi.y, 0.9f);  // a tall row keeps its height
  }
  // Part mesh 28 runs downward and still faces outward (checked above).
  EXPECT_GT(kit_profiles()[20].rows.front().y, kit_profiles()[20].rows.back().y);
}

TEST(FigureShapes, ClampedEdges) {
  // The side pieces of shape a reach x = +-0.510 before the clamp and lie on the faces x = +-0.498.
  const Bounds a = bounds(kit_shape_a());
  EXPECT_FLOAT_EQ(a.hi.x, 0.498f);
  EXPECT_FLOAT_EQ(a.lo.x, -0.498f);
  // Shape b's fourth row reaches z = -0.512 on its flattened side and is cut at -0.498.
  EXPECT_FLOAT_EQ(bounds(kit_shape_b()).lo.z, -0.498f);
}

TEST(FigureShapes, ShapeDHasSixteenRingsOf26Points) {
  EXPECT_EQ(kit_shape_d().positions.size(), 16u * 26u + 2u);
}

TEST(FigureShapes, TheSidedPiecesMirrorEachOtherInX) {
  const Mesh left = kit_shape_sided(-1.0f), right = kit_shape_sided(1.0f);
  ASSERT_EQ(left.positions.size(), right.positions.size());
  // As a surface: every left vertex has a mirrored right vertex.
  for (const glm::vec3& p : left.positions) {
    float best = 1e9f;
    for (const glm::vec3& q : right.positions) best = std::min(best, glm::length(glm::vec3(-p.x, p.y, p.z) - q));
    EXPECT_LT(best, 1e-5f);
  }
  EXPECT_NE(left.positions[22 * 7 + 2].x, -right.positions[22 * 7 + 2].x);  // the short tubes come in the other order
}

TEST(FigureShapes, RifleShapesAreClosedOutwardAndUnclamped) {
  for (const auto& build : {rifle_shape_a, rifle_shape_b, rifle_shape_c, rifle_shape_d}) expect_closed_outward(build());
  for (std::size_t t = 0; t < RIFLE_TABLE_COUNT; ++t) expect_closed_outward(from_table(rifle_table(t)));
  EXPECT_FLOAT_EQ(bounds(from_table(rifle_table(1))).lo.z, -0.84f);  // the second table keeps its last ring
}

TEST(FigureShapes, ShellSpansItsHalfHeights) {
  const Mesh mesh = shell(0.045f, 0.06f, 0.054f);
  expect_closed_outward(mesh);
  EXPECT_NEAR(mesh.positions.front().y, -0.0552f, 1e-6f);
  EXPECT_NEAR(mesh.positions[9 * 24].y, 0.0552f, 1e-6f);
}

}  // namespace
}  // namespace figure
