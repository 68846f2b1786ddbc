/*
 * Checks the geometry that boxes and frustums append to a surface batch, the materials drawn on
 * it, and the way batches become entities. Boxes are examined vertex by vertex for order, winding,
 * normals and texture offsets. The later tests finish whole batches or spawn blocks through queued
 * commands, which must be applied before the world is queried.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/midnight/batches.h"
#include "client/midnight/materials.h"
#include "engine/render/color.h"
#include "game/world/world_entity.h"

namespace midnight {
namespace {

// The constructor takes w first, so this is no rotation.
constexpr glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << what << " [" << k << "]";
}

TEST(SurfaceBatch, UnitBoxAtTheOrigin) {
  SurfaceBatch b;
  push_box(b, glm::vec3(0.0f), glm::vec3(1.0f), kIdentity);
  // Corners are not shared between faces, since each face needs its own normals and texture
  // coordinates: 6 faces of 4 corners give 24 vertices, and two triangles a face give 36 indices.
  ASSERT_EQ(b.positions.size(), 24u);
  ASSERT_EQ(b.normals.size(), 24u);
  ASSERT_EQ(b.uvs.size(), 24u);
  ASSERT_EQ(b.indices.size(), 36u);
  const glm::vec3 corners[4] = {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
  // The texture advances half a unit per unit of length, so a side of 1 spans 0.5. A centre at the
  // origin adds no offset.
  const glm::vec2 uvs[4] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    expect_near(b.positions[i], corners[i], "-X corner");
    expect_near(b.normals[i], {-1, 0, 0}, "-X normal");
    EXPECT_FLOAT_EQ(b.uvs[i].x, uvs[i].x);
    EXPECT_FLOAT_EQ(b.uvs[i].y, uvs[i].y);
  }
  // Opposite faces list their corners in the same order, so one of each pair needs its triangles
  // reversed to face outward.
  EXPECT_EQ(std::vector<std::uint32_t>(b.indices.begin(), b.indices.begin() + 6), (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
  EXPECT_EQ(std::vector<std::uint32_t>(b.indices.begin() + 6, b.indices.begin() + 12), (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  // Face order -X, +X, -Y, +Y, -Z, +Z.
  const glm::vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int f = 0; f < 6; ++f) expect_near(b.normals[4 * f], normals[f], "face order");
  // Every triangle winds counter-clockwise seen from outside.
  for (std::size_t t = 0; t < b.indices.size(); t += 3) {
    const glm::vec3 a = b.positions[b.indices[t]], c1 = b.positions[b.indices[t + 1]], c2 = b.positions[b.indices[t + 2]];
    // The cross product of two edges points to the side from which the triangle runs
    // counter-clockwise, so it must agree with the stored normal.
    EXPECT_GT(glm::dot(glm::cross(c1 - a, c2 - a), b.normals[b.indices[t]]), 0.0f) << "triangle " << t / 3;
  }
  push_box(b, glm::vec3(3.0f), glm::vec3(1.0f), kIdentity);
  // The second box's indices start after the 24 vertices already in the batch; without that shift
  // it would redraw the first box.
  EXPECT_EQ(b.indices[36], 24u);
}

TEST(SurfaceBatch, TextureSpanFollowsTheSize) {
  SurfaceBatch b;
  // At half a unit per length, the sides 2, 4 and 6 span 1, 2 and 3. The -X face runs u along y
  // and v along z, giving 2 and 3; -Y runs u along z and v along x; -Z runs u along x and v along
  // y.
  push_box(b, glm::vec3(0.0f), glm::vec3(2.0f, 4.0f, -6.0f), kIdentity);
  const struct {
    int face;
    float u, v;
  } cases[] = {{0, 2.0f, 3.0f}, {2, 3.0f, 1.0f}, {4, 1.0f, 2.0f}};  // -X, -Y, -Z; negative sizes count as positive
  for (const auto& c : cases) {
    float u = 0, v = 0;
    // The largest coordinate equals the span only because the centre at the origin has a zero
    // offset.
    for (int i = 0; i < 4; ++i) {
      u = std::max(u, b.uvs[4 * c.face + i].x);
      v = std::max(v, b.uvs[4 * c.face + i].y);
    }
    EXPECT_FLOAT_EQ(u, c.u) << c.face;
    EXPECT_FLOAT_EQ(v, c.v) << c.face;
  }
}

TEST(SurfaceBatch, OffsetsDependOnTheCentreAlone) {
  EXPECT_EQ(uv_offsets(glm::vec3(0.0f)), glm::vec2(0.0f));
  // Centres that compare equal can still get different offsets, as -0.0 and 0.0 do, so a matching
  // texture needs exactly the same centre bits.
  EXPECT_NE(uv_offsets(glm::vec3(-0.0f, 0.0f, 0.0f)), uv_offsets(glm::vec3(0.0f)));  // bit patterns differ
  const glm::vec3 at(3.5f, 1.0f, -2.25f);
  SurfaceBatch small, big;
  push_box(small, at, glm::vec3(1.0f), kIdentity);
  // Another size and a turn leave the first corner's coordinate alone: it carries the bare offset.
  push_box(big, at, glm::vec3(5.0f, 2.0f, 3.0f), glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
  const glm::vec2 o = uv_offsets(at);
  EXPECT_GE(o.x, 0.0f);
  EXPECT_LE(o.x, 1.0f);
  EXPECT_EQ(small.uvs[0], o);
  EXPECT_EQ(big.uvs[0], o);
  EXPECT_NE(uv_offsets(at + glm::vec3(0.01f, 0, 0)), o);
}

TEST(SurfaceBatch, TurnedBoxTurnsItsNormals) {
  SurfaceBatch b;
  push_box(b, glm::vec3(0.0f), glm::vec3(1.0f), glm::angleAxis(0.78539816f, glm::vec3(0, 1, 0)));
  // Turning (-1, 0, 0) by 45 degrees about y gives x = -cos 45 and z = +sin 45.
  expect_near(b.normals[0], {-0.70710678f, 0.0f, 0.70710678f}, "-X normal after 45 degrees");
}

TEST(SurfaceBatch, FrustumFaces) {
  SurfaceBatch straight;
  push_frustum(straight, glm::vec3(1, 2, 3), 2, 4, 2, 4, 5);
  // Four sides and a top of 4 vertices each make 20; the underside is left out.
  ASSERT_EQ(straight.positions.size(), 20u);
  ASSERT_EQ(straight.indices.size(), 30u);
  for (int f = 0; f < 4; ++f) EXPECT_FLOAT_EQ(straight.normals[4 * f].y, 0.0f) << f;
  expect_near(straight.normals[16], {0, 1, 0}, "top");
  for (const glm::vec3& n : straight.normals) EXPECT_GT(n.y, -0.5f) << "no bottom face";
  // The given point is the middle of the base, not of the body: x is 1 - 2/2 = 0, z is 3 - 4/2 = 1
  // and y stays 2.
  expect_near(straight.positions[0], {0, 2, 1}, "first corner");
  // Unlike on boxes, the texture runs from 0 to 1 across a side whatever its size.
  EXPECT_EQ(straight.uvs[2], glm::vec2(1.0f));

  SurfaceBatch tapered;
  // The base is 4 wide and the top 2, so each side moves in by 1 and its normal tilts upward.
  push_frustum(tapered, glm::vec3(0.0f), 4, 4, 2, 2, 1);
  const glm::vec3 side = tapered.normals[0];  // -Z side leans outward and up
  EXPECT_NEAR(glm::length(side), 1.0f, 1e-6f);
  EXPECT_GT(side.y, 0.0f);
  EXPECT_LT(side.z, 0.0f);
  const glm::vec3 a = tapered.positions[0], b = tapered.positions[1], c = tapered.positions[2];
  EXPECT_GT(glm::dot(glm::cross(b - a, c - a), side), 0.0f);
}

TEST(SurfaceBatch, FinishingSpawnsOneEntityOrNone) {
  ecs::World world;
  ecs::CommandQueue queue;
  engine::Assets assets;
  const render::Store<render::Mesh>& meshes = assets.meshes;
  ecs::Commands commands(world, queue);
  // Empty batches spawn nothing, so the four finishing calls leave two entities.
  finish_batch(SurfaceBatch{}, commands, assets, {});
  finish_shadowless_batch(SurfaceBatch{}, commands, assets, {});
  SurfaceBatch lit, glow;
  push_aligned_box(lit, glm::vec3(1.0f), glm::vec3(1.0f));
  push_aligned_box(glow, glm::vec3(2.0f), glm::vec3(1.0f));
  push_aligned_box(glow, glm::vec3(4.0f), glm::vec3(1.0f));
  finish_batch(std::move(lit), commands, assets, {});
  finish_shadowless_batch(std::move(glow), commands, assets, {});
  // Commands only wait in the queue until this call; a query before it would find no entities.
  queue.apply(world);
  int count = 0;
  world.query<const engine::Mesh3d, const world::WorldEntity>().each([&](const engine::Mesh3d& m, const world::WorldEntity&) {
    const render::Mesh* mesh = meshes.get(m.item.mesh);
    // A failed assert leaves only this call of the lambda; the skipped count then shows up in the
    // final check too.
    ASSERT_NE(mesh, nullptr);
    // The shadow flag tells the two batches apart: the lit one holds one box and has tangents, the
    // glow holds two boxes, 48 vertices, and has none.
    if (m.item.casts_shadows) {
      EXPECT_EQ(mesh->positions.size(), 24u);
      EXPECT_EQ(mesh->tangents.size(), 24u);
    } else {
      EXPECT_EQ(mesh->positions.size(), 48u);
      EXPECT_TRUE(mesh->tangents.empty());
      EXPECT_FLOAT_EQ(mesh->cluster_cell, kLitBatchCell);  // a view draws only the glows in sight
    }
    ++count;
  });
  EXPECT_EQ(count, 2);
}

TEST(NightMaterials, GlowLitAndFogless) {
  const render::StandardMaterial lens = glow({0.78f, 0.88f, 1.0f}, 6.0f);
  // The emissive colour is the given colour times the strength, 0.78 * 6 = 4.68, with no
  // conversion from sRGB.
  EXPECT_FLOAT_EQ(lens.emissive.r, 4.68f);
  EXPECT_FLOAT_EQ(lens.emissive.g, 5.28f);
  EXPECT_FLOAT_EQ(lens.emissive.b, 6.0f);
  // The base colour is converted to linear first and then scaled by 0.6 * 6 = 3.6; the factor
  // never drops below 1, as the faint glow shows.
  EXPECT_FLOAT_EQ(lens.base_color.r, render::srgb_to_linear(0.78f) * 3.6f);
  EXPECT_TRUE(lens.unlit);
  EXPECT_TRUE(lens.fog_enabled);
  const render::StandardMaterial faint = glow({0.015f, 0.18f, 0.29f}, 1.0f);
  EXPECT_FLOAT_EQ(faint.base_color.g, render::srgb_to_linear(0.18f));  // max(0.6, 1) = 1
  const render::StandardMaterial fogless = fogless_glow({0.78f, 0.88f, 1.0f}, 6.0f);
  // Without fog the base colour is not scaled by the strength; only the emissive part is.
  EXPECT_EQ(fogless.base_color, render::srgb(0.78f, 0.88f, 1.0f));
  EXPECT_EQ(fogless.emissive, lens.emissive);
  EXPECT_FALSE(fogless.fog_enabled);
  const render::StandardMaterial steel = lit({0.14f, 0.2f, 0.29f}, 0.72f, 0.25f);
  EXPECT_FALSE(steel.unlit);
  EXPECT_EQ(steel.base_color, render::srgb(0.14f, 0.2f, 0.29f));
  EXPECT_FLOAT_EQ(steel.metallic, 0.72f);
  EXPECT_FLOAT_EQ(steel.perceptual_roughness, 0.25f);
  EXPECT_EQ(steel.emissive, render::kBlack);
}

// Each block stands as an entity where it is and joins its material's batch, its texture shifted as a
// batched box at the same centre would be; the panel material's upward faces go to its top material.
TEST(SpawnBlock, EntitiesAtTheirCentresAndBoxesInTheirBatches) {
  ecs::App app;
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  // These handles have no asset store behind them; here they serve to tell the batches apart.
  const render::Handle<render::StandardMaterial> panel{1, 1}, top{2, 1}, glass{3, 1};
  level_surfaces::SurfaceBatches surfaces;
  surfaces.top_materials[panel] = top;
  const struct {
    glm::vec3 center, size;
    render::Handle<render::StandardMaterial> material;
  } blocks[] = {
      {{0, 0, 0}, {1, 1, 1}, panel},
      {{4.5f, 1.25f, -2}, {2, 2.5f, 0.5f}, panel},
      {{-3, 0.5f, 7}, {0.2f, 1, 6}, glass},
  };
  for (const auto& b : blocks) spawn_block(commands, surfaces, b.material, b.center, b.size);
  queue.apply(app.world());

  std::vector<glm::vec3> placed;
  app.world().query<const effects::BoxSurface, const math::Transform, const world::WorldEntity>().each(
      [&](const effects::BoxSurface&, const math::Transform& at, const world::WorldEntity&) {
        EXPECT_EQ(at.rotation, glm::quat(1, 0, 0, 0));
        placed.push_back(at.translation);
        const auto b = std::find_if(std::begin(blocks), std::end(blocks), [&](const auto& b) { return b.center == at.translation; });
        // An entity at an unknown centre passes by here; the count and the search after the query
        // catch it.
        if (b != std::end(blocks)) EXPECT_EQ(at.scale, b->size);  // the unit cube onto the box
      });
  ASSERT_EQ(placed.size(), std::size(blocks));
  for (const auto& b : blocks) EXPECT_NE(std::find(placed.begin(), placed.end(), b.center), placed.end());
  EXPECT_EQ(app.world().query<const engine::Mesh3d>().count(), 0u);  // drawn only through the batches

  // Panel sides (5 faces each), panel tops (1 face each), glass (6 faces).
  ASSERT_EQ(surfaces.batches.size(), 3u);
  const auto faces = [&](render::Handle<render::StandardMaterial> m) {
    // A face is two triangles, so six indices.
    return surfaces.batches[surfaces.index.at({m, true})].mesh->indices.size() / 6;
  };
  // Two panel blocks give 2 * 5 side faces here and 2 * 1 upward faces in the top material's
  // batch.
  EXPECT_EQ(faces(panel), 10u);
  EXPECT_EQ(faces(top), 2u);
  EXPECT_EQ(faces(glass), 6u);
  // The glass block's texture starts where a batched box there would start.
  const render::Mesh& g = *surfaces.batches[surfaces.index.at({glass, true})].mesh;
  // Builds the same piece alone, around the origin, with the offsets of the block's centre. The
  // texture coordinates must match as they are, while the batched positions differ by the centre.
  const render::Mesh own = level_surfaces::surface_piece(blocks[2].size, uv_offsets(blocks[2].center).x,
                                                         uv_offsets(blocks[2].center).y);
  EXPECT_EQ(g.uv0, own.uv0);
  EXPECT_EQ(g.positions.front(), own.positions.front() + blocks[2].center);
}

}  // namespace
}  // namespace midnight
