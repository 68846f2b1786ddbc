#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/render/assets.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"

namespace render {
namespace {

TEST(Store, HandlesOfRemovedAssetsStayDead) {
  Store<int> store;
  const Handle<int> a = store.add(1);
  const Handle<int> b = store.add(2);
  ASSERT_EQ(*store.get(a), 1);
  const auto version = store.version_of(b);
  *store.edit(b) = 3;
  EXPECT_GT(store.version_of(b), version);
  EXPECT_EQ(*store.get(b), 3);

  EXPECT_TRUE(store.remove(a));
  EXPECT_FALSE(store.remove(a));
  EXPECT_EQ(store.get(a), nullptr);
  EXPECT_EQ(store.edit(a), nullptr);
  const Handle<int> c = store.add(4);
  EXPECT_EQ(c.index, a.index);  // the slot is reused ...
  EXPECT_EQ(store.get(a), nullptr);  // ... but the old handle does not reach the new asset
  EXPECT_EQ(*store.get(c), 4);
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(store.get(Handle<int>{99, 1}), nullptr);
}

TEST(Store, CountedAssetsGoWithTheirLastStrongHandle) {
  Store<int> store;
  StrongHandle<int> kept = store.add_strong(1);
  const Handle<int> plain = store.add(2);  // never counted: stays until removed
  Handle<int> weak;
  {
    const StrongHandle<int> first = store.add_strong(3);
    const StrongHandle<int> copy = first;
    weak = copy;
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_EQ(store.collect(), 0u);
    EXPECT_EQ(*store.get(weak), 3);
    EXPECT_EQ(store.strong(weak), first);  // an upgrade shares the count
  }
  EXPECT_EQ(*store.get(weak), 3);  // freed at the collection, not before
  EXPECT_EQ(store.collect(), 1u);
  EXPECT_EQ(store.get(weak), nullptr);
  EXPECT_FALSE(store.strong(weak));
  EXPECT_EQ(*store.get(kept), 1);
  EXPECT_EQ(*store.get(plain), 2);

  // A plain asset made strong later is counted from then on; the slot's next asset is not.
  {
    const StrongHandle<int> upgraded = store.strong(plain);
    EXPECT_EQ(store.collect(), 0u);
  }
  EXPECT_EQ(store.collect(), 1u);
  const Handle<int> next = store.add(5);
  EXPECT_EQ(next.index, plain.index);
  EXPECT_EQ(store.collect(), 0u);
  EXPECT_EQ(*store.get(next), 5);
  kept = {};
  EXPECT_EQ(store.collect(), 1u);
  EXPECT_EQ(store.size(), 1u);
}

struct ShapeCase {
  const char* name;
  std::function<Mesh()> make;
  std::optional<glm::vec3> half_extent;  // absent: the shape's corners miss the axes
};

// Every shape: closed lists of equal length, unit normals, indices in range, triangles wound
// counter-clockwise seen from outside (their face normal agrees with the vertex normals), bounds.
TEST(Shapes, WellFormedAndFacingOut) {
  const ShapeCase cases[] = {
      {"cuboid", [] { return cuboid({2.0f, 1.0f, 0.5f}); }, glm::vec3(1.0f, 0.5f, 0.25f)},
      {"plane", [] { return plane({4.0f, 2.0f}, 3); }, glm::vec3(2.0f, 0.0f, 1.0f)},
      {"rectangle", [] { return rectangle({0.5f, 1.5f}); }, glm::vec3(0.5f, 1.5f, 0.0f)},
      {"sphere", [] { return uv_sphere(1.5f, 24, 12); }, glm::vec3(1.5f, 1.5f, 1.5f)},
      {"capsule", [] { return capsule(0.5f, 1.0f, 16, 8); }, glm::vec3(0.5f, 1.5f, 0.5f)},
      {"cylinder", [] { return cylinder(0.5f, 2.0f, 16, 2); }, glm::vec3(0.5f, 1.0f, 0.5f)},
      {"icosphere 0", [] { return *icosphere(2.0f, 0); }, std::nullopt},
      {"icosphere 3", [] { return *icosphere(2.0f, 3); }, std::nullopt},
      {"cone", [] { return cone(0.5f, 2.0f, 16); }, glm::vec3(0.5f, 1.0f, 0.5f)},
      {"torus", [] { return torus(0.25f, 1.0f, 12, 16); }, glm::vec3(1.25f, 0.25f, 1.25f)},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Mesh mesh = c.make();
    const std::size_t n = mesh.positions.size();
    ASSERT_GT(n, 0u);
    ASSERT_EQ(mesh.normals.size(), n);
    ASSERT_EQ(mesh.uv0.size(), n);
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (const glm::vec3& normal : mesh.normals) EXPECT_NEAR(glm::length(normal), 1.0f, 1e-4f);
    std::size_t faces = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      const std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
      ASSERT_LT(std::max({i0, i1, i2}), n);
      const glm::vec3 face = glm::cross(mesh.positions[i1] - mesh.positions[i0], mesh.positions[i2] - mesh.positions[i0]);
      if (glm::length(face) < 1e-9f) continue;  // collapsed at a pole
      ++faces;
      const glm::vec3 vertex_normals = mesh.normals[i0] + mesh.normals[i1] + mesh.normals[i2];
      EXPECT_GT(glm::dot(face, vertex_normals), 0.0f) << "triangle " << t / 3;
    }
    EXPECT_GT(faces, 0u);
    if (!c.half_extent) continue;
    const Aabb box = mesh_bounds(mesh);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(box.max[axis], (*c.half_extent)[axis], 1e-4f);
      EXPECT_NEAR(box.min[axis], -(*c.half_extent)[axis], 1e-4f);
    }
  }
}

// Each edge of the icosahedron in subdivisions + 1 parts: 20 (N + 1)^2 triangles, every vertex on the
// sphere; a count the builder cannot hold is refused rather than overflowing the indices.
TEST(Shapes, IcosphereTriangleCountsAndRadius) {
  const struct {
    std::uint32_t subdivisions;
    std::size_t triangles;
  } cases[] = {{0, 20}, {1, 80}, {2, 180}, {5, 720}, {icosphere_max_subdivisions, 20u * 81 * 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subdivisions);
    const std::optional<Mesh> mesh = icosphere(0.22f, c.subdivisions);
    ASSERT_TRUE(mesh.has_value());
    EXPECT_EQ(mesh->indices.size(), 3 * c.triangles);
    for (const glm::vec3& p : mesh->positions) ASSERT_NEAR(glm::length(p), 0.22f, 1e-5f);
  }
  EXPECT_FALSE(icosphere(1.0f, icosphere_max_subdivisions + 1).has_value());
}

// A picture on the rectangle reads upright from +Z: its first row along the top edge, u along +X.
TEST(Shapes, RectangleFacesZWithThePictureUpright) {
  const Mesh mesh = rectangle({0.5f, 0.5f});
  ASSERT_EQ(mesh.positions.size(), 4u);
  EXPECT_EQ(mesh.indices.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh.normals[i], glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(mesh.uv0[i].x, mesh.positions[i].x + 0.5f) << i;
    EXPECT_FLOAT_EQ(mesh.uv0[i].y, 0.5f - mesh.positions[i].y) << i;
  }
}

TEST(Shapes, TangentsFollowTheTextureAndStayUnit) {
  Mesh mesh = plane({2.0f, 2.0f});
  generate_tangents(mesh);
  ASSERT_EQ(mesh.tangents.size(), mesh.positions.size());
  for (const glm::vec4& t : mesh.tangents) {
    EXPECT_NEAR(t.x, 1.0f, 1e-5f);  // u grows along +X on the plane
    EXPECT_NEAR(std::abs(t.w), 1.0f, 0.0f);
  }
  Mesh sphere = uv_sphere(1.0f, 8, 6);
  generate_tangents(sphere);
  for (std::size_t i = 0; i < sphere.tangents.size(); ++i) {
    EXPECT_NEAR(glm::length(glm::vec3(sphere.tangents[i])), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(glm::vec3(sphere.tangents[i]), sphere.normals[i]), 0.0f, 1e-4f);
  }
}

TEST(Images, ExpectedBytesCountLevelsAndFaces) {
  Image image;
  image.size = {8, 4};
  image.format = TextureFormat::Rgba8Srgb;
  EXPECT_EQ(expected_bytes(image), 8u * 4 * 4);
  image.mip_levels = 4;  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(expected_bytes(image), (32u + 8 + 2 + 1) * 4);
  image.mip_levels = 1;
  image.dimension = ImageDimension::Cube;
  image.size = {2, 2};
  image.format = TextureFormat::Rgba16Float;
  EXPECT_EQ(expected_bytes(image), 6u * 4 * 8);
  image.dimension = ImageDimension::D3;  // a volume: the depth halves with each level too
  image.size = {4, 2};
  image.layers = 8;
  image.mip_levels = 3;  // 4x2x8, 2x1x4, 1x1x2
  EXPECT_EQ(expected_bytes(image), (64u + 8 + 2) * 8);
}

TEST(Colors, SrgbRoundTrip) {
  EXPECT_NEAR(srgb_to_linear(0.5f), 0.2140411f, 1e-6f);
  EXPECT_NEAR(linear_to_srgb(srgb_to_linear(0.73f)), 0.73f, 1e-5f);
  const Color c = srgb(1.0f, 0.0f, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.a, 0.25f);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

TEST(CameraProjection, WorldPointsLandWhereTheCameraDrawsThem) {
  Camera camera;  // at the origin, looking down -Z
  const glm::uvec2 target{64, 32};
  const auto centre = world_to_target(camera, target, {0.0f, 0.0f, -5.0f});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 32.0f, 1e-3f);
  EXPECT_NEAR(centre->y, 16.0f, 1e-3f);
  EXPECT_FALSE(world_to_target(camera, target, {0.0f, 0.0f, 5.0f}));  // behind

  camera.projection = Orthographic{0.0f, 100.0f, 2.0f};
  camera.viewport = Viewport{{32, 0}, {32, 32}};
  const auto corner = world_to_target(camera, target, {0.5f, 0.5f, -5.0f});
  ASSERT_TRUE(corner);
  EXPECT_NEAR(corner->x, 32.0f + 24.0f, 1e-3f);  // up and right, inside the right-hand viewport
  EXPECT_NEAR(corner->y, 8.0f, 1e-3f);

  camera.viewport = Viewport{{60, 30}, {32, 32}};  // hangs over the edge: clamped to 4 x 2
  EXPECT_EQ(camera_viewport(camera, target).size, glm::uvec2(4, 2));
}

}  // namespace
}  // namespace render
