/*
 * Checks the map kit at two levels. Whole scenes are built into a throwaway world and their lit
 * meshes and lights collected, to test batching, vertex data and repeatability. The kit's helpers
 * are called directly for texture offsets, lamp colours, ramps, the breakwater ground and the
 * choice of materials. Most expected values are exact, so a change to the kit's look will fail
 * here and needs new numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/maps/kit.h"
#include "client/maps/scene.h"
#include "game/maps/assembly.h"

namespace {

// Holds the meshes by value, because the app and the assets they came from are gone once build
// returns.
struct Built {
  std::vector<render::Mesh> meshes;
  std::size_t lights = 0;
};

Built build(MapId map, bool classic) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  maps::build_map_scene(commands, assets, classic, map);
  // The scene is recorded as commands, so this has to run before the queries below can find its
  // entities.
  queue.apply(app.world());
  Built built;
  // The lit meshes: the FUTURE look's night backdrop (unlit sky, moon and stars) is not the kit's.
  app.world().query<const maps::MapScene, const engine::Mesh3d>().each([&](const maps::MapScene&, const engine::Mesh3d& mesh) {
    if (!assets.materials.get(mesh.item.material)->unlit) built.meshes.push_back(*assets.meshes.get(mesh.item.mesh));
  });
  built.lights = app.world().query<const maps::MapScene, const engine::PointLight>().count();
  return built;
}

// Every layout map draws with a handful of batched meshes (one per material and shadow flag, plus
// one per ramp and round prop), every normal finite, and building it twice gives the same meshes.
TEST(MapKit, EveryLayoutMapBatchesItsBoxesAndBuildsTheSameTwice) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map)) continue;
    SCOPED_TRACE(maps::slug(map));
    const Built first = build(map, false);
    const maps::layout::Layout layout = maps::layout::build(map);
    // At least one mesh per ramp and one more for the boxes. The upper limit grows with the ramps
    // but not with the number of boxes, so it guards the batching.
    EXPECT_GT(first.meshes.size(), layout.ramps.size());
    EXPECT_LE(first.meshes.size(), layout.ramps.size() + 120);
    for (const render::Mesh& mesh : first.meshes) {
      ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
      ASSERT_EQ(mesh.tangents.size(), mesh.positions.size());
      // One test of the sum covers all three components, since a NaN or an infinity in any of them
      // makes the sum non-finite.
      for (const glm::vec3& n : mesh.normals) ASSERT_TRUE(std::isfinite(n.x + n.y + n.z));
    }
    const Built again = build(map, false);
    ASSERT_EQ(again.meshes.size(), first.meshes.size());
    // Meshes are compared by position in the list, so the order in which batches are created has
    // to be repeatable too, not just their contents.
    for (std::size_t m = 0; m < first.meshes.size(); ++m) {
      EXPECT_EQ(again.meshes[m].positions, first.meshes[m].positions);
      EXPECT_EQ(again.meshes[m].indices, first.meshes[m].indices);
    }
    std::size_t shields = 0;
    // The comparison adds 0 or 1 per piece. Each blast shield must bring at least one point light,
    // and other lamps may add more.
    for (const auto& piece : layout.pieces) shields += piece.name == "spawn blast shield";
    EXPECT_GE(first.lights, shields);
  }
}

TEST(MapKit, TextureOffsetsFromPositions) {
  // The expected offsets are multiples of 1/16 from 0 up to 15/16, which floats hold exactly, so
  // plain equality works even for fractional or negative positions.
  const struct {
    glm::vec3 position;
    glm::vec2 offset;
  } cases[] = {
      {{0, 0, 0}, {0, 0}},
      {{1, 2, 3}, {0.5f, 0.9375f}},
      {{10, 0, -5}, {0.0625f, 0.875f}},
      {{-30.55f, 0.54f, -10}, {0.375f, 0.0625f}},
  };
  for (const auto& c : cases) EXPECT_EQ(maps::kit::texture_offset(c.position), c.offset);
}

TEST(MapKit, LampColoursByTheme) {
  EXPECT_EQ(maps::kit::lamp_color(true, MapId::Gallery), glm::vec3(1.0f, 0.68f, 0.25f));
  // Gallery keeps a warm lamp outside the classic look, where Switchyard turns cyan. The colour of
  // the light cast, below, depends on the look alone.
  EXPECT_EQ(maps::kit::lamp_color(false, MapId::Gallery), glm::vec3(1.0f, 0.74f, 0.32f));
  EXPECT_EQ(maps::kit::lamp_color(false, MapId::Switchyard), glm::vec3(0.25f, 0.85f, 1.0f));
  EXPECT_EQ(maps::kit::lamp_light_color(true), glm::vec3(1.0f, 0.72f, 0.38f));
  EXPECT_EQ(maps::kit::lamp_light_color(false), glm::vec3(0.36f, 0.74f, 1.0f));
}

// A wedge reaches the ground; a deck thicker than its height does too; flattened faces stay finite.
TEST(MapKit, RampBottomsAndFlattenedFaces) {
  world::Ramp wedge{world::RAMP_WEDGE, 0.16f, 0.0f, 4.0f, 0.0f, 2.0f, 0.0f, 2.0f};
  render::Aabb b = render::mesh_bounds(maps::kit::ramp_mesh(wedge));
  EXPECT_EQ(b.min.y, 0.0f);
  world::Ramp deck = wedge;
  deck.kind = world::RAMP_DECK;
  deck.y0 = 3.0f;
  deck.y1 = 3.0f;
  b = render::mesh_bounds(maps::kit::ramp_mesh(deck));
  // A level deck at 3 m hangs its thickness below the surface: 3 - 0.16 = 2.84.
  EXPECT_FLOAT_EQ(b.min.y, 2.84f);
  const render::Mesh m = maps::kit::ramp_mesh(wedge);
  // Six faces of two triangles, with no shared vertices: 6 x 2 x 3 = 36. The wedge runs out to
  // zero height at its low end, where a face has no area, and normalising its zero cross product
  // would give NaN.
  EXPECT_EQ(m.positions.size(), 36u);
  for (const glm::vec3& n : m.normals) EXPECT_TRUE(std::isfinite(n.x + n.y + n.z));
}

}  // namespace

namespace {

// About 4 m cells over the field, every triangle facing up, four skirts closing the sides.
TEST(MapKit, BreakwaterGroundGridAndSkirts) {
  const render::Mesh m = maps::kit::breakwater_ground({10.0f, 5.0f});  // 20 x 10 m: 5 x 3 cells
  // 5 x 3 cells need 6 x 4 shared corners, and the four skirts add four vertices and six indices
  // each: 40 vertices and 114 indices in all.
  EXPECT_EQ(m.positions.size(), 6u * 4u + 16u);
  EXPECT_EQ(m.indices.size(), 5u * 3u * 6u + 24u);
  EXPECT_EQ(m.colors.size(), m.positions.size());
  // The grid's triangles come first in the index list and the skirts follow, so the loop stops
  // after 90 indices. A positive y in the cross product means the winding is counter-clockwise
  // seen from above.
  for (std::size_t t = 0; t < 5 * 3 * 6; t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f);
  }
  const render::Aabb box = render::mesh_bounds(m);
  // The surface lies at y = 0 and the skirts hang 0.4 m below it.
  EXPECT_EQ(box.min, glm::vec3(-10.0f, -0.4f, -5.0f));
  EXPECT_EQ(box.max, glm::vec3(10.0f, 0.0f, 5.0f));
  // The skirts are the last 16 vertices. The field is centred on the origin, so a vertex's own
  // position, with the height dropped, serves as its outward direction.
  for (std::size_t i = m.positions.size() - 16; i < m.positions.size(); ++i) {
    const glm::vec3 out = glm::vec3(m.positions[i].x, 0, m.positions[i].z);
    EXPECT_GT(glm::dot(m.normals[i], out), 0.0f);  // every skirt faces away from the middle
  }
}

}  // namespace

namespace {

// Gallery in the future theme polishes its ground; the ground under masonry tops stays as delivered.
TEST(MapKit, GalleryFutureGroundIsGlossierAndLampsFollowTheTheme) {
  engine::Assets assets;
  const maps::kit::KitMaterials gallery = maps::kit::build_materials(assets, false, MapId::Gallery);
  // The polish must go on a separate material: pieces using ground_base would turn glossy as well
  // if the two handles were the same.
  ASSERT_NE(gallery.ground, gallery.ground_base);
  EXPECT_EQ(assets.materials.get(gallery.ground)->perceptual_roughness, 0.42f);
  EXPECT_EQ(assets.materials.get(gallery.ground)->reflectance, 0.42f);
  EXPECT_EQ(assets.materials.get(gallery.ground)->base_color_texture, assets.materials.get(gallery.ground_base)->base_color_texture);
  // Each case changes one condition, the look or the map, and either is enough to keep the plain
  // ground.
  for (const auto& [map, classic] : {std::pair{MapId::Gallery, true}, std::pair{MapId::Switchyard, false}}) {
    const maps::kit::KitMaterials kit = maps::kit::build_materials(assets, classic, map);
    EXPECT_EQ(kit.ground, kit.ground_base);
    const glm::vec3 lamp = maps::kit::lamp_color(classic, map);
    const render::StandardMaterial& lit = *assets.materials.get(kit.lamp);
    // The lamp glows at three times its colour: classic Gallery's (1, 0.68, 0.25) becomes (3,
    // 2.04, 0.75).
    EXPECT_EQ(lit.emissive, (render::Color{3 * lamp.r, 3 * lamp.g, 3 * lamp.b, 1.0f}));
  }
}

TEST(MapKit, PieceMaterialsByPaintAndName) {
  engine::Assets assets;
  const maps::kit::KitMaterials kit = maps::kit::build_materials(assets, true, MapId::Switchyard);
  using maps::layout::LayoutPiece;
  // Centre and size stay empty, as these cases differ in name and paint alone.
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"wall", {}, {}, maps::layout::WALL}), kit.masonry);
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"crate", {}, {}, maps::layout::STEEL}), kit.steel);
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"crate", {}, {}, maps::layout::ACCENT}), kit.accent);
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"pit", {}, {}, maps::layout::DARK}), kit.dark);
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"deck", {}, {}, maps::layout::DECK}), kit.deck);
  // Here the name outranks the paint: the fin is painted STEEL, which gives a crate the steel
  // material, yet it gets masonry.
  EXPECT_EQ(maps::kit::piece_material(kit, LayoutPiece{"radial stone fin", {}, {}, maps::layout::STEEL}), kit.masonry);
}

}  // namespace
