#include "client/maps/forest_gather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <map>
#include <memory>
#include <vector>

#include "game/world/world_entity.h"

namespace maps::forest_gather {
namespace {

Piece piece_at(float x, float fade_end) {
  engine::VisibilityRange range;
  range.fade_out_start = fade_end - 10.0f;
  range.fade_out_end = fade_end;
  return {math::Transform{{x, 0.0f, 0.0f}, {1, 0, 0, 0}, glm::vec3(1.0f)}, range, x > 0.0f, false, std::nullopt};
}

// Pieces of one material and shape share one mesh of parts, each its own entity on its own part with
// its own place and fade; a part added once carries any number of pieces; another shape, another
// material or a mesh that cannot be a part (skinned, not indexed) gets a mesh of its own.
TEST(ForestGather, PiecesOfOneMaterialAndShapeShareOneMeshOfParts) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const auto first = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
  const auto second = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
  PartMeshes parts;
  gather(commands, assets, parts, render::cube(1.0f), first, piece_at(1.0f, 50.0f));
  gather(commands, assets, parts, render::cuboid({2.0f, 1.0f, 1.0f}), first, piece_at(2.0f, 60.0f));
  render::Mesh shared = render::cube(0.5f);
  const std::optional<PartRef> copies = add_part(parts, shared, first);
  ASSERT_TRUE(copies);
  place(parts, *copies, piece_at(3.0f, 70.0f));
  place(parts, *copies, piece_at(4.0f, 70.0f));
  gather(commands, assets, parts, render::cube(1.0f), second, piece_at(-1.0f, 80.0f));  // another material
  render::Mesh coloured = render::cube(1.0f);
  coloured.colors.assign(coloured.positions.size(), glm::vec4(1.0f));
  gather(commands, assets, parts, std::move(coloured), first, piece_at(-2.0f, 90.0f));  // another shape
  render::Mesh skinned = render::cube(1.0f);
  skinned.joints.assign(skinned.positions.size(), glm::u16vec4(0));
  skinned.weights.assign(skinned.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  render::Mesh kept = skinned;
  EXPECT_FALSE(add_part(parts, skinned, first));
  EXPECT_EQ(skinned.positions, kept.positions);  // left as it was
  gather(commands, assets, parts, std::move(skinned), first, piece_at(-3.0f, 100.0f));  // spawned alone at once
  spawn_parts(commands, assets, std::move(parts));
  EXPECT_TRUE(parts.empty());
  queue.apply(app.world());

  struct Seen {
    float x;
    render::Handle<render::Mesh> mesh;
    std::optional<std::uint32_t> part;
    float fade_end;
    bool shadows;
  };
  std::vector<Seen> seen;
  app.world().query<const engine::Mesh3d, const engine::VisibilityRange, const math::Transform, const world::WorldEntity>().each(
      [&](const engine::Mesh3d& drawn, const engine::VisibilityRange& r, const math::Transform& at, const world::WorldEntity&) {
        seen.push_back({at.translation.x, drawn.item.mesh, drawn.item.part, r.fade_out_end, drawn.item.casts_shadows});
      });
  ASSERT_EQ(seen.size(), 7u);
  const auto find = [&](float x) {
    for (const Seen& s : seen) {
      if (s.x == x) return s;
    }
    ADD_FAILURE() << "no piece at " << x;
    return Seen{};
  };
  const Seen a = find(1.0f), b = find(2.0f), c = find(3.0f), d = find(4.0f);
  EXPECT_EQ(b.mesh, a.mesh);
  EXPECT_EQ(c.mesh, a.mesh);
  EXPECT_EQ(d.mesh, a.mesh);
  EXPECT_EQ(a.part, 0u);
  EXPECT_EQ(b.part, 1u);
  EXPECT_EQ(c.part, 2u);
  EXPECT_EQ(d.part, 2u);
  EXPECT_EQ(b.fade_end, 60.0f);
  EXPECT_TRUE(a.shadows);
  const render::Mesh* all = assets.meshes.get(a.mesh);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->parts, (std::vector<std::uint32_t>{0, 36, 72}));
  EXPECT_EQ(all->positions.size(), 72u);
  // The second part's corners name its own vertices, after the first part's.
  EXPECT_EQ(*std::min_element(all->indices.begin() + 36, all->indices.begin() + 72), 24u);
  EXPECT_EQ(*std::max_element(all->indices.begin() + 36, all->indices.begin() + 72), 47u);
  for (const float x : {-1.0f, -2.0f, -3.0f}) EXPECT_NE(find(x).mesh, a.mesh) << x;
  EXPECT_FALSE(find(-3.0f).part);
  EXPECT_EQ(find(-1.0f).part, 0u);
}

// Meshes gathered ahead with stand-in materials spawn as gathering them with the materials does: the
// same entities in the same order, on the same meshes and parts, with every material put in its place
// even where the stand-ins' order is not the materials' order.
TEST(ForestGather, WhatIsGatheredAheadSpawnsAsGatheringItWithItsMaterials) {
  render::Mesh skinned = render::cube(1.0f);
  skinned.joints.assign(skinned.positions.size(), glm::u16vec4(0));
  skinned.weights.assign(skinned.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  render::Mesh coloured = render::cube(1.0f);
  coloured.colors.assign(coloured.positions.size(), glm::vec4(1.0f));
  // (mesh, stand-in material, piece) in the order gathered; stand-in 0 is the material added last.
  const std::vector<std::tuple<render::Mesh, std::uint32_t, Piece>> gathered{
      {render::cube(1.0f), 0, piece_at(1.0f, 50.0f)},          {skinned, 1, piece_at(-1.0f, 60.0f)},
      {render::cuboid({2.0f, 1.0f, 1.0f}), 1, piece_at(2.0f, 70.0f)}, {coloured, 0, piece_at(3.0f, 80.0f)},
      {render::cube(0.5f), 1, piece_at(4.0f, 90.0f)},          {skinned, 0, piece_at(-2.0f, 100.0f)}};
  struct Built {
    ecs::App app;
    engine::Assets assets;
    std::array<render::Handle<render::StandardMaterial>, 2> materials;
    Built() {
      const auto earlier = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
      materials = {engine::add_scene_asset(assets.materials, render::StandardMaterial{}), earlier};
    }
    // (mesh handle, part, material, x, fade end, the mesh's positions, indices and parts) of every entity, in spawn order.
    auto seen() {
      std::vector<std::tuple<render::Handle<render::Mesh>, std::optional<std::uint32_t>, render::Handle<render::StandardMaterial>, float,
                             float, std::vector<glm::vec3>, std::vector<std::uint32_t>, std::vector<std::uint32_t>>>
          out;
      app.world().query<const engine::Mesh3d, const engine::VisibilityRange, const math::Transform>().each(
          [&](const engine::Mesh3d& drawn, const engine::VisibilityRange& r, const math::Transform& at) {
            const render::Mesh* m = assets.meshes.get(drawn.item.mesh);
            EXPECT_NE(m, nullptr);
            out.emplace_back(drawn.item.mesh, drawn.item.part, drawn.item.material, at.translation.x, r.fade_out_end,
                             m ? m->positions : std::vector<glm::vec3>{}, m ? m->indices : std::vector<std::uint32_t>{},
                             m ? m->parts : std::vector<std::uint32_t>{});
          });
      return out;
    }
  };
  Built plain;
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(plain.app.world(), queue);
    PartMeshes parts;
    for (const auto& [mesh, material, piece] : gathered) gather(commands, plain.assets, parts, render::Mesh(mesh), plain.materials[material], piece);
    spawn_parts(commands, plain.assets, std::move(parts));
    queue.apply(plain.app.world());
  }
  Ahead ahead;
  for (const auto& [mesh, material, piece] : gathered) gather_ahead(ahead, render::Mesh(mesh), material, piece);
  EXPECT_EQ(ahead.alone.size(), 2u);
  for (int build = 0; build < 2; ++build) {  // what was gathered ahead stays as it was for the next build
    const auto into = std::make_unique<Built>();
    ecs::CommandQueue queue;
    ecs::Commands commands(into->app.world(), queue);
    spawn_ahead(commands, into->assets, ahead, into->materials);
    queue.apply(into->app.world());
    EXPECT_EQ(into->seen(), plain.seen()) << "build " << build;
  }
  EXPECT_EQ(plain.seen().size(), gathered.size());
}

using forest_look::NormalSpread;

TEST(NormalSpread, AllUpAllLevelOrNeither) {
  const glm::vec3 up(0.0f, 1.0f, 0.0f), east(1.0f, 0.0f, 0.0f), level(0.6f, 0.0f, -0.8f);
  const struct {
    std::vector<glm::vec3> normals;
    std::vector<std::uint32_t> indices;
    NormalSpread spread;
  } cases[] = {
      {{up, up, glm::vec3(0.0f, 0.5f, 0.0f)}, {}, NormalSpread::Up},
      {{east, level, glm::vec3(0.0f, 0.0f, -1.0f)}, {}, NormalSpread::Level},
      {{up, east}, {}, NormalSpread::Mixed},
      {{up, glm::vec3(1e-7f, 1.0f, 0.0f)}, {}, NormalSpread::Mixed},  // a hair off straight up
      {{east, glm::vec3(1.0f, -1e-7f, 0.0f)}, {}, NormalSpread::Mixed},
      {{glm::vec3(0.0f, -1.0f, 0.0f)}, {}, NormalSpread::Mixed},  // facing down
      {{glm::vec3(0.0f)}, {}, NormalSpread::Mixed},
      {{}, {}, NormalSpread::Mixed},
      // Only the vertices the triangles name count; one past the list spoils them.
      {{east, up, up, up, level}, {1, 2, 3}, NormalSpread::Up},
      {{east, up, up, up, level}, {0, 4, 0}, NormalSpread::Level},
      {{east, up, up, up, level}, {1, 2, 3, 1, 2, 5}, NormalSpread::Mixed},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(normal_spread(cases[i].normals, cases[i].indices), cases[i].spread) << i;
  }
}

// A flat square (normals straight up) and a square wall (level normals).
render::Mesh flat_square(bool wall) {
  render::Mesh m;
  for (int k = 0; k < 4; ++k) {
    const float a = static_cast<float>(k & 1), b = static_cast<float>(k >> 1);
    m.positions.push_back(wall ? glm::vec3(a, b, 0.0f) : glm::vec3(a, 0.0f, b));
    m.normals.push_back(wall ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f));
  }
  m.indices = {0, 1, 2, 2, 1, 3};
  return m;
}

// A piece with a surface carries the spread of its own part of the mesh of parts; one alone on its
// mesh that of its mesh; a piece without a surface none.
TEST(ForestGather, APieceWithASurfaceCarriesItsPartsNormalSpread) {
  ecs::App app;
  engine::Assets assets;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  const auto material = engine::add_scene_asset(assets.materials, render::StandardMaterial{});
  const auto surfaced = [](float x, forest_look::ForestSurface kind) {
    Piece p = piece_at(x, 50.0f);
    p.surface = kind;
    return p;
  };
  PartMeshes parts;
  gather(commands, assets, parts, flat_square(false), material, surfaced(1.0f, forest_look::ForestSurface::Floor));
  gather(commands, assets, parts, flat_square(true), material, surfaced(2.0f, forest_look::ForestSurface::Bark));
  gather(commands, assets, parts, render::cube(1.0f), material, surfaced(3.0f, forest_look::ForestSurface::Rock));
  gather(commands, assets, parts, flat_square(false), material, piece_at(4.0f, 50.0f));
  render::Mesh alone = flat_square(true);
  alone.joints.assign(alone.positions.size(), glm::u16vec4(0));
  alone.weights.assign(alone.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  gather(commands, assets, parts, std::move(alone), material, surfaced(5.0f, forest_look::ForestSurface::Bark));
  spawn_parts(commands, assets, std::move(parts));
  queue.apply(app.world());
  std::map<float, std::optional<NormalSpread>> seen;
  app.world().query<ecs::Entity, const math::Transform, const engine::Mesh3d>().each(
      [&](ecs::Entity e, const math::Transform& at, const engine::Mesh3d&) {
        const NormalSpread* spread = app.world().get<NormalSpread>(e);
        seen[at.translation.x] = spread ? std::optional(*spread) : std::nullopt;
      });
  const std::map<float, std::optional<NormalSpread>> want{{1.0f, NormalSpread::Up},    {2.0f, NormalSpread::Level},
                                                          {3.0f, NormalSpread::Mixed}, {4.0f, std::nullopt},
                                                          {5.0f, NormalSpread::Level}};
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace maps::forest_gather
