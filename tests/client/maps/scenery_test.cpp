#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/effects/box_surface.h"
#include "client/maps/kit.h"
#include "client/maps/landmarks.h"
#include "client/maps/scene.h"
#include "client/maps/scenery.h"
#include "client/maps/shuttle.h"
#include "game/maps/layout.h"

namespace {

// A kit build of one map, applied, with what it spawned.
struct Built {
  ecs::App app;
  engine::Assets assets;
  std::vector<glm::vec3> lights;
  std::size_t meshes = 0;
  std::size_t non_casting = 0;
  std::size_t triangles = 0;
};

std::unique_ptr<Built> build(MapId map, bool classic) {
  auto built = std::make_unique<Built>();
  ecs::CommandQueue queue;
  ecs::Commands commands(built->app.world(), queue);
  maps::build_map_scene(commands, built->assets, classic, map);
  queue.apply(built->app.world());
  built->app.world().query<const maps::MapScene, const engine::PointLight, const math::Transform>().each(
      [&](const maps::MapScene&, const engine::PointLight&, const math::Transform& at) { built->lights.push_back(at.translation); });
  built->app.world().query<const maps::MapScene, const engine::Mesh3d>().each([&](const maps::MapScene&, const engine::Mesh3d& m) {
    ++built->meshes;
    built->non_casting += !m.item.casts_shadows;
    const render::Mesh& mesh = *built->assets.meshes.get(m.item.mesh);
    built->triangles += mesh.indices.size() / 3;
  });
  return built;
}

std::size_t count_near(const std::vector<glm::vec3>& points, glm::vec3 at) {
  std::size_t n = 0;
  for (const glm::vec3& p : points) n += glm::length(p - at) < 1e-3f;
  return n;
}

// Lamp lights by map and theme: lamp posts, tunnel and shaft lamps, the gallery's warm lights, the
// valley's cool lights and the scenery's warm lights only in the future theme.
TEST(MapSetPieces, LightsPerMapAndTheme) {
  const struct {
    MapId map;
    std::size_t classic, future;
  } cases[] = {
      {MapId::Switchyard, 0, 0},  {MapId::SunkenObservatory, 0, 2}, {MapId::Breakwater, 0, 2}, {MapId::NightShuttle, 5, 5},
      {MapId::CableSpan, 4, 4},   {MapId::Clerestory, 8, 8},         {MapId::TheLock, 2, 2},    {MapId::WellCourt, 2, 2},
      {MapId::LightWell, 3, 3},   {MapId::Gallery, 38, 38},          {MapId::GrandCourtyard, 18, 18}, {MapId::Valley, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(maps::slug(c.map));
    const maps::layout::Layout layout = maps::layout::build(c.map);
    std::size_t shields = 0;
    for (const auto& piece : layout.pieces) shields += piece.name == "spawn blast shield";
    EXPECT_EQ(build(c.map, true)->lights.size(), c.classic + shields);
    EXPECT_EQ(build(c.map, false)->lights.size(), c.future + shields);
  }
  const auto observatory = build(MapId::SunkenObservatory, false);
  EXPECT_EQ(count_near(observatory->lights, {-48, 6, -11}), 1u);
  EXPECT_EQ(count_near(observatory->lights, {48, 6, 11}), 1u);
  const auto coast = build(MapId::Breakwater, false);
  EXPECT_EQ(count_near(coast->lights, {-57, 21, 71}), 1u);
  EXPECT_EQ(count_near(coast->lights, {57, 21, -71}), 1u);
}

// Every map stays within the draw budget and builds the same meshes twice.
TEST(MapSetPieces, DrawBudgetAndRepeatableBuilds) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map)) continue;
    SCOPED_TRACE(maps::slug(map));
    const auto first = build(map, false), again = build(map, false);
    EXPECT_LE(first->meshes, 150u);
    EXPECT_LE(first->triangles, 150000u);
    EXPECT_EQ(again->meshes, first->meshes);
    EXPECT_EQ(again->triangles, first->triangles);
  }
}

// The flat slabs under everything (the field's ground, the wide ground under it, breakwater's sea) stay
// out of the shadow maps, while they are still drawn: no casting mesh holds a triangle at or below the
// ground that spans the whole field, and a drawn one does.
TEST(MapSetPieces, GroundSlabsCastNoShadow) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map)) continue;
    SCOPED_TRACE(maps::slug(map));
    const glm::vec2 half = maps::layout::build(map).half_extents;
    const auto built = build(map, true);
    std::size_t drawn_slabs = 0;
    built->app.world().query<const maps::MapScene, const engine::Mesh3d, const ecs::GlobalTransform>().each(
        [&](const maps::MapScene&, const engine::Mesh3d& m, const ecs::GlobalTransform& at) {
          const render::Mesh& mesh = *built->assets.meshes.get(m.item.mesh);
          for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            glm::vec3 low(INFINITY), high(-INFINITY);
            for (std::size_t k = 0; k < 3; ++k) {
              const glm::vec3 w(at.matrix * glm::vec4(mesh.positions[mesh.indices[t + k]], 1.0f));
              low = glm::min(low, w);
              high = glm::max(high, w);
            }
            if (high.y > 1e-3f || high.x - low.x < 2.0f * half.x || high.z - low.z < 2.0f * half.y) continue;
            EXPECT_FALSE(m.item.casts_shadows) << "a slab face at y " << high.y;
            ++drawn_slabs;
            return;
          }
        });
    EXPECT_GE(drawn_slabs, 1u);
  }
}

TEST(MapFittings, PiecesPerMapAndFacingTheCentre) {
  const struct {
    MapId map;
    std::size_t pieces;
  } cases[] = {{MapId::Switchyard, 80}, {MapId::SunkenObservatory, 66}, {MapId::Breakwater, 88}, {MapId::Gallery, 0}, {MapId::Valley, 0}};
  for (const auto& c : cases) EXPECT_EQ(maps::scenery::fitting_piece_count(c.map), c.pieces) << maps::slug(c.map);

  // The first switchyard cabinet's line strip sits on the side facing the centre in both copies.
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  maps::kit::KitMaterials kit = maps::kit::build_materials(assets, true, MapId::Switchyard);
  maps::scenery::SceneryCtx ctx{commands, assets};
  maps::layout::Layout layout;
  layout.map = MapId::Switchyard;
  maps::scenery::extra_structures(ctx, kit, layout);
  const auto line = ctx.batches.index.find({kit.line, true});
  ASSERT_NE(line, ctx.batches.index.end());
  const render::Mesh& strips = *ctx.batches.batches[line->second].mesh;
  std::size_t near_left = 0, near_right = 0;
  for (const glm::vec3& p : strips.positions) {
    near_left += std::abs(p.x + 30.388f) < 0.0061f && std::abs(p.z + 10.0f) < 0.02f;
    near_right += std::abs(p.x - 30.388f) < 0.0061f && std::abs(p.z - 10.0f) < 0.02f;
  }
  EXPECT_EQ(near_left, 24u);
  EXPECT_EQ(near_right, 24u);
}

TEST(MapScenery, SegmentRotationTakesUpOntoTheDirection) {
  for (const glm::vec3 d : {glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), glm::normalize(glm::vec3(1, 1, 0)), glm::vec3(0, 0, 1),
                            glm::normalize(glm::vec3(-0.3f, -0.9f, 0.2f))}) {
    const glm::vec3 up = maps::scenery::segment_rotation(d) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(glm::length(up - d), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
  }
}

TEST(MapScenery, HorizonRingCornersAndClosure) {
  const render::Mesh ring = maps::scenery::landmarks::horizon_ring(false);
  ASSERT_EQ(ring.positions.size(), 3840u);
  EXPECT_EQ(ring.indices.size(), 3840u);
  const glm::vec3 first[] = {{135, -2, 0}, {136.9726f, -2, 6.729f}, {156.9485f, 6.3f, 7.7104f}};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(glm::length(ring.positions[k] - first[k]), 0.0f, 2e-3f) << k;
  EXPECT_NEAR(glm::length(ring.positions[5] - glm::vec3(155, 5.4f, 0)), 0.0f, 2e-3f);
  // Column 127's far edge meets column 0's near edge, band by band.
  const std::size_t last = 127 * 5 * 6;
  for (std::size_t b = 0; b < 5; ++b) EXPECT_NEAR(glm::length(ring.positions[last + b * 6 + 1] - ring.positions[b * 6]), 0.0f, 1e-3f);
  for (const glm::vec4& c : ring.colors) EXPECT_TRUE(c.r >= 0.72f && c.r <= 0.9f);

  const render::Mesh coast = maps::scenery::landmarks::horizon_ring(true);
  EXPECT_NEAR(glm::length(coast.positions[0] - glm::vec3(135, -3, 0)), 0.0f, 1e-4f);
  // Towards +-Z (column 32 and 96) every edge lies flat at y = -1.
  for (const std::size_t column : {32u, 96u}) {
    for (std::size_t b = 0; b < 5; ++b) EXPECT_NEAR(coast.positions[column * 30 + b * 6].y, -1.0f, 1e-4f);
  }
}

TEST(MapScenery, HillRingFirstColumn) {
  const render::Mesh ring = maps::scenery::landmarks::hill_ring();
  ASSERT_EQ(ring.positions.size(), 5376u);
  const float edges[][2] = {{88, -2}, {96, 30.1953f}, {105, 30.9553f}, {116, 23.9553f}, {128, 33.9553f}, {144, 26.9553f}, {172, 32.9553f}, {220, 0}};
  // Band b's first triangle starts at edge b of column 0; the last band's second triangle ends at edge 7.
  for (std::size_t b = 0; b < 7; ++b) {
    EXPECT_NEAR(ring.positions[b * 6].x, edges[b][0], 1e-3f) << b;
    EXPECT_NEAR(ring.positions[b * 6].y, edges[b][1], 1e-3f) << b;
  }
  EXPECT_NEAR(ring.positions[6 * 6 + 5].x, 220.0f, 1e-3f);
  EXPECT_NEAR(ring.positions[6 * 6 + 5].y, 0.0f, 1e-3f);
  for (const glm::vec3& n : ring.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
}

// The scenery maps get their rings and roofs as whole meshes that cast no shadow (the boulders join
// the batches); other maps get nothing from the scenery builder.
TEST(MapScenery, WholeMeshesOnlyOnTheScenicMaps) {
  const struct {
    MapId map;
    std::size_t meshes;
  } cases[] = {{MapId::SunkenObservatory, 1}, {MapId::Breakwater, 1 + 2}, {MapId::Valley, 1}, {MapId::Gallery, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(maps::slug(c.map));
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    const maps::kit::KitMaterials kit = maps::kit::build_materials(assets, true, c.map);
    const std::size_t meshes_before = assets.meshes.size();
    maps::scenery::SceneryCtx ctx{commands, assets};
    ctx.casts_shadows = false;
    maps::scenery::build(ctx, kit, c.map, true);
    queue.apply(app.world());
    std::size_t spawned = 0, casting = 0;
    app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) {
      ++spawned;
      casting += m.item.casts_shadows;
    });
    EXPECT_EQ(spawned, c.meshes);
    EXPECT_EQ(casting, 0u);
    if (c.meshes == 0) {
      EXPECT_EQ(assets.meshes.size(), meshes_before);
      EXPECT_TRUE(ctx.batches.batches.empty());
    }
  }
}

}  // namespace

namespace {

// The carriage: three meshes of 8 vertices and 12 indices, every face's normal pointing out of the
// box, the picture upright (texture v 0 on the top edge of every side and end).
TEST(ShuttleCarriage, FacesPointOutAndPicturesStandUpright) {
  const auto meshes = maps::shuttle::carriage_meshes({3.4f, 3.6f, 12.0f});
  for (const render::Mesh& mesh : meshes) {
    ASSERT_EQ(mesh.positions.size(), 8u);
    ASSERT_EQ(mesh.indices.size(), 12u);
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_GT(glm::dot(mesh.normals[i], mesh.positions[i]), 0.0f);
      EXPECT_NEAR(glm::length(mesh.normals[i]), 1.0f, 1e-6f);
    }
    for (std::size_t t = 0; t < 12; t += 3) {
      const glm::vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]], c = mesh.positions[mesh.indices[t + 2]];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), mesh.normals[mesh.indices[t]]), 0.0f);  // wound to face out
    }
  }
  for (std::size_t m = 0; m < 2; ++m) {
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(meshes[m].uv0[i].y == 0.0f, meshes[m].positions[i].y > 0.0f);
  }
}

// Every layout box of a kit map, and its floor, stands as a mesh-less box the shots land on: the unit
// cube placed onto the box as it is drawn.
TEST(MapKitSurfaces, EveryLayoutBoxAndTheFloorStandForTheShots) {
  for (const MapId map : {MapId::Switchyard, MapId::Breakwater, MapId::CableSpan}) {
    SCOPED_TRACE(maps::slug(map));
    const auto built = build(map, true);
    std::vector<math::Transform> boxes;
    built->app.world().query<const effects::BoxSurface, const math::Transform>().each(
        [&](const effects::BoxSurface&, const math::Transform& at) { boxes.push_back(at); });
    built->app.world().query<const effects::BoxSurface, const engine::Mesh3d>().each(
        [&](const effects::BoxSurface&, const engine::Mesh3d&) { ADD_FAILURE() << "a drawn box surface"; });
    const maps::layout::Layout plan = maps::layout::build(map);
    for (const maps::layout::LayoutPiece& piece : plan.pieces) {
      const bool found = std::any_of(boxes.begin(), boxes.end(), [&](const math::Transform& at) {
        return at.translation == piece.centre && at.scale == piece.size;
      });
      EXPECT_TRUE(found) << piece.name;
    }
    // The floor's top at ground level or just under it, as wide as the play space.
    const glm::vec2 h = plan.half_extents;
    const bool floor = std::any_of(boxes.begin(), boxes.end(), [&](const math::Transform& at) {
      return at.scale.x >= 2 * h.x && at.scale.z >= 2 * h.y && at.translation.y + at.scale.y * 0.5f <= 0.0f &&
             at.translation.y + at.scale.y * 0.5f >= -0.2f;
    });
    EXPECT_TRUE(floor);
  }
}

// night_shuttle's layout car becomes the carriage: a root marked ShuttleCar at the car's centre with
// its three drawn children and the mesh-less box that shots land on; no steel box stands in for it.
TEST(ShuttleCarriage, TheLayoutCarBecomesTheCarriage) {
  const auto built = build(MapId::NightShuttle, false);
  ecs::World& world = built->app.world();
  std::vector<ecs::Entity> roots;
  world.query<ecs::Entity, const maps::ShuttleCar, const math::Transform>().each(
      [&](ecs::Entity e, const maps::ShuttleCar&, const math::Transform& at) {
        roots.push_back(e);
        EXPECT_EQ(at.translation, glm::vec3(-10.0f, 1.8f, -22.0f));
      });
  ASSERT_EQ(roots.size(), 1u);
  const ecs::Children* children = world.get<ecs::Children>(roots[0]);
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->list.size(), 4u);
  const ecs::Entity box = children->list[3];
  EXPECT_NE(world.get<effects::BoxSurface>(box), nullptr);
  EXPECT_EQ(world.get<engine::Mesh3d>(box), nullptr);
  const maps::layout::Layout plan = maps::layout::build(MapId::NightShuttle);
  const auto car = std::find_if(plan.pieces.begin(), plan.pieces.end(), [](const auto& p) { return p.name == "shuttle car"; });
  ASSERT_NE(car, plan.pieces.end());
  EXPECT_EQ(world.get<math::Transform>(box)->scale, car->size);
  const engine::Mesh3d* sides = world.get<engine::Mesh3d>(children->list[0]);
  ASSERT_NE(sides, nullptr);
  const render::StandardMaterial* picture = built->assets.materials.get(sides->item.material);
  ASSERT_TRUE(picture && picture->base_color_texture);
  const render::Image* image = built->assets.images.get(*picture->base_color_texture);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size, glm::uvec2(1280, 720));
  EXPECT_EQ(image->mip_levels, 11u);
}

}  // namespace

#include "client/maps/models.h"

namespace {

// Only night_shuttle .. gallery get a model root (one, with their map) and a paint table.
TEST(MapKitModels, OneRootPerKitModelMap) {
  for (std::size_t i = 0; i < maps::MAP_COUNT; ++i) {
    const MapId map = static_cast<MapId>(i);
    if (!maps::has_kit(map)) continue;
    SCOPED_TRACE(maps::slug(map));
    const auto built = build(map, true);
    std::vector<MapId> roots;
    built->app.world().query<const maps::kit::MapKit>().each([&](const maps::kit::MapKit& kit) { roots.push_back(kit.map); });
    const bool model = map >= MapId::NightShuttle && map <= MapId::Gallery;
    EXPECT_EQ(roots, model ? std::vector<MapId>{map} : std::vector<MapId>{});
    EXPECT_EQ(built->app.world().get_resource<maps::kit::KitPaint>() != nullptr, model);
  }
}

// Equal round props share one cached mesh; with shadows off they and the boxes cast none.
TEST(MapScenery, RoundPropsShareMeshesAndFollowTheShadowFlag) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const maps::kit::KitMaterials kit = maps::kit::build_materials(assets, true, MapId::WellCourt);
  maps::scenery::SceneryCtx ctx{commands, assets};
  ctx.casts_shadows = false;
  const std::size_t before = assets.meshes.size();
  for (int k = 0; k < 12; ++k) maps::scenery::cylinder(ctx, {static_cast<float>(k), 0, 0}, 0.08f, 1.2f, kit.steel);
  maps::scenery::torus(ctx, {0, 2, 0}, 0.32f, 0.055f, kit.accent);
  maps::scenery::block(ctx, {0, 0, 0}, {1, 1, 1}, kit.dark);
  EXPECT_EQ(assets.meshes.size(), before + 2);
  queue.apply(app.world());
  std::set<render::Handle<render::Mesh>> meshes;
  app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) {
    meshes.insert(m.item.mesh);
    EXPECT_FALSE(m.item.casts_shadows);
  });
  EXPECT_EQ(meshes.size(), 2u);
  EXPECT_NE(ctx.batches.index.find({kit.dark, false}), ctx.batches.index.end());
  EXPECT_EQ(ctx.batches.index.find({kit.dark, true}), ctx.batches.index.end());
}

// Switchyard's set pieces: tracks, gantries and sheds without any freight car, one complete car for
// each box named "freight car".
TEST(MapSetPieces, FreightCarsFollowTheLayout) {
  auto steel_vertices = [](std::size_t cars) {
    ecs::App app;
    engine::Assets assets;
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    const maps::kit::KitMaterials kit = maps::kit::build_materials(assets, true, MapId::Switchyard);
    maps::scenery::SceneryCtx ctx{commands, assets};
    maps::layout::Layout layout;
    layout.map = MapId::Switchyard;
    for (std::size_t i = 0; i < cars; ++i) {
      layout.pieces.push_back({"freight car", {10.0f * static_cast<float>(i), 1.8f, 0}, {4.8f, 3.6f, 17}, maps::layout::STEEL});
    }
    maps::kit::set_pieces(ctx, kit, layout, true);
    EXPECT_TRUE(ctx.casts_shadows);
    const auto steel = ctx.batches.index.find({kit.steel, true});
    return steel == ctx.batches.index.end() ? std::size_t{0} : ctx.batches.batches[steel->second].mesh->positions.size();
  };
  const std::size_t none = steel_vertices(0), one = steel_vertices(1), two = steel_vertices(2);
  EXPECT_GT(none, 0u);                  // rails, gantries and roofs stand without cars
  EXPECT_EQ(one - none, (30u + 2u) * 24u);  // 2 x 15 ribs and 2 end posts, 24 vertices a box
  EXPECT_EQ(two - one, one - none);
}

}  // namespace
