/*
 * Checks how the forest's geometry bytes and material records are turned into render meshes and
 * materials. Blob writes a tiny byte buffer by hand, and a MeshRecord names the vertex and index
 * runs in it by offset and count; the reading functions take both together. Runs that reach past
 * the buffer or past their own vertices must end the program with exit code 101. The material test
 * is separate and works from a table of records.
 */
#include "client/maps/forest_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using maps::forest::MeshRecord;

// A little geometry blob written the way the embedded one is: 32-byte vertices, then u32 indices.
struct Blob {
  std::vector<std::uint8_t> bytes;
  void f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // Shifting the bits out lowest byte first gives little-endian bytes on any host, where copying
    // the float's memory would follow the host's order.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    for (float v : {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y}) f32(v);
  }
};

// Three vertices and one triangle at byte 8 (after some other mesh's bytes).
Blob triangle_blob(std::uint32_t third_index) {
  Blob b;
  // The layout is 8 bytes of filler, vertices at 8, 40 and 72, indices at 104 and the end at 116.
  b.u32(0xDEADBEEF);
  b.u32(0xDEADBEEF);
  b.vertex({0, 0, 0}, {0, 1, 0}, {0, 0});
  b.vertex({1, -2, 0}, {0, 1, 0}, {1, 0});
  b.vertex({0, 3, NAN}, {0, 1, 0}, {0, 1});
  for (std::uint32_t i : {0u, 1u, third_index}) b.u32(i);
  return b;
}
const MeshRecord TRIANGLE{"Test / triangle", 0, 8, 3, 8 + 96, 3};

TEST(ForestMeshes, ReadsARecordsRuns) {
  const Blob b = triangle_blob(2);
  const maps::forest::UvMeshBuffers mesh = maps::forest::read_mesh(b.bytes, TRIANGLE);
  ASSERT_EQ(mesh.positions.size(), 3u);
  EXPECT_EQ(mesh.positions[1], glm::vec3(1, -2, 0));
  EXPECT_EQ(mesh.normals[2], glm::vec3(0, 1, 0));
  EXPECT_EQ(mesh.uvs[1], glm::vec2(1, 0));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(maps::forest::vertex_position(b.bytes, TRIANGLE, 1), glm::vec3(1, -2, 0));
  // Byte 44 is the y of the second vertex: 8 of filler, 32 for the first vertex, 4 for x.
  EXPECT_EQ(maps::forest::read_f32(b.bytes, 8 + 32 + 4), -2.0f);
  const render::Mesh drawn = maps::forest::mesh_from_buffers(maps::forest::read_mesh(b.bytes, TRIANGLE));
  EXPECT_EQ(drawn.uv0.size(), 3u);
  EXPECT_TRUE(drawn.render_only);
  EXPECT_TRUE(drawn.colors.empty());
}

TEST(ForestMeshes, BoundsIgnoreNotANumberAndEmptyMeshesStayInfinite) {
  const Blob b = triangle_blob(2);
  const maps::forest::MeshBounds bounds = maps::forest::mesh_bounds(b.bytes, TRIANGLE);
  EXPECT_EQ(bounds.min, glm::vec3(0, -2, 0));
  // The third vertex has NaN as its z but still sets the top at y = 3: components are skipped one
  // by one, not the whole vertex.
  EXPECT_EQ(bounds.max, glm::vec3(1, 3, 0));
  const MeshRecord empty{"Empty", 0, 8, 0, 8, 0};
  const maps::forest::MeshBounds none = maps::forest::mesh_bounds(b.bytes, empty);
  // An empty mesh keeps an inverted box, min above max, so it can't be mistaken for a mesh that is
  // a single point at the origin.
  EXPECT_EQ(none.min, glm::vec3(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(none.max, glm::vec3(-std::numeric_limits<float>::infinity()));
  EXPECT_TRUE(maps::forest::read_mesh(b.bytes, empty).positions.empty());
  const std::vector<MeshRecord> both{TRIANGLE, empty};
  EXPECT_EQ(maps::forest::mesh_bounds(both, b.bytes).size(), 2u);
}

TEST(ForestMeshes, BaseVerticesAreTheLowBand) {
  const Blob b = triangle_blob(2);
  // The band reaches 0.05 above the given floor. From -2 the limit is -1.95 and one vertex lies
  // below it.
  EXPECT_EQ(maps::forest::base_vertices(TRIANGLE, b.bytes, -2.0f), (std::vector<glm::vec3>{glm::vec3(1, -2, 0)}));
  EXPECT_EQ(maps::forest::base_vertices(TRIANGLE, b.bytes, -0.04f).size(), 2u);  // 0 < -0.04 + 0.05
}

TEST(ForestMeshesDeath, BrokenRunsEndTheProgram) {
  const Blob b = triangle_blob(3);  // the third index names a fourth vertex the mesh does not have
  EXPECT_EXIT(maps::forest::read_mesh(b.bytes, TRIANGLE), testing::ExitedWithCode(101), "index 3 past its 3 vertices");
  const Blob good = triangle_blob(2);
  // Four vertices would end at 8 + 128 = 136, past the 116 bytes there are; the four indices of
  // the next record would end at 120.
  const MeshRecord long_vertices{"Long", 0, 8, 4, 8 + 96, 3};
  EXPECT_EXIT(maps::forest::read_mesh(good.bytes, long_vertices), testing::ExitedWithCode(101), "forest geometry");
  const MeshRecord long_indices{"Long", 0, 8, 3, 8 + 96, 4};
  EXPECT_EXIT(maps::forest::read_mesh(good.bytes, long_indices), testing::ExitedWithCode(101), "forest geometry");
  // The offset plus one 32-byte vertex wraps round 64 bits to 27, which looks like a place inside
  // the buffer, so the range check can't rely on a plain sum.
  const MeshRecord far{"Far", 0, std::numeric_limits<std::uint64_t>::max() - 4, 1, 0, 0};
  EXPECT_EXIT(maps::forest::mesh_bounds(good.bytes, far), testing::ExitedWithCode(101), "forest geometry");
  EXPECT_EXIT(maps::forest::read_f32(good.bytes, good.bytes.size() - 3), testing::ExitedWithCode(101), "forest geometry");
}

TEST(ForestMaterials, RecordsBecomeStandardMaterials) {
  using maps::forest::MaterialRecord;
  const render::Handle<render::Image> albedo{};
  struct Case {
    MaterialRecord record;
    bool lantern_glow, textured, two_sided;
    float metallic;
  };
  const Case cases[] = {
      {{"Lantern /", {1, 1, 1, 1}, 0.4f, {1, 1, 1}}, true, false, false, 0.0f},
      {{"Lantern / living amber.011", {1, 0.5f, 0, 1}, 0.4f, {3, 0.9f, 0.105f}}, true, false, false, 0.0f},
      {{"Lantern", {1, 1, 1, 1}, 0.4f, {0.5f, 0, 0}}, false, false, false, 0.0f},
      {{"Terrain / ground", {1, 1, 1, 1}, 0.9f, {}, true, true}, false, true, true, 0.0f},
      {{"Creek / water", {0, 0, 1, 1}, 0.1f, {}, false, false, true}, false, false, false, 0.35f},
  };
  for (const Case& c : cases) {
    const render::StandardMaterial m = maps::forest::forest_material(c.record, albedo);
    // The names with the slash take the fixed glow whatever emissive their record holds, while
    // plain "Lantern" keeps its own 0.5.
    if (c.lantern_glow) {
      EXPECT_EQ(m.emissive, (render::Color{48, 10, 0.75f, 1})) << c.record.name;
    } else {
      EXPECT_EQ(m.emissive, (render::Color{c.record.emissive[0], c.record.emissive[1], c.record.emissive[2], 1})) << c.record.name;
    }
    EXPECT_EQ(m.base_color_texture.has_value(), c.textured) << c.record.name;
    EXPECT_EQ(m.double_sided, c.two_sided) << c.record.name;
    EXPECT_EQ(m.cull, c.two_sided ? render::Cull::None : render::Cull::Back) << c.record.name;
    EXPECT_EQ(m.metallic, c.metallic) << c.record.name;
    EXPECT_EQ(m.diffuse_transmission, c.two_sided ? 0.35f : 0.0f) << c.record.name;
    EXPECT_EQ(m.perceptual_roughness, c.record.roughness);
    EXPECT_EQ(m.base_color, (render::Color{c.record.color[0], c.record.color[1], c.record.color[2], c.record.color[3]}));
  }
  render::Store<render::StandardMaterial> store;
  std::vector<MaterialRecord> records;
  for (const Case& c : cases) records.push_back(c.record);
  const auto handles = maps::forest::forest_materials(records, store, albedo);
  ASSERT_EQ(handles.size(), records.size());
  // Handles come back in the order of the records; index 3 is the textured ground.
  EXPECT_EQ(store.get(handles[3])->base_color_texture, albedo);
}

}  // namespace
