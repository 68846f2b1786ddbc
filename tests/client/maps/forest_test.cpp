#include "client/maps/forest.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <algorithm>
#include <numeric>
#include <optional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "base/assets/embedded.h"
#include "base/zstd_blob/inflate.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_grass.h"
#include "client/maps/forest_landmarks.h"
#include "client/maps/forest_levels.h"
#include "client/maps/forest_life.h"
#include "client/maps/forest_seed_groups.h"
#include "client/maps/forest_shore.h"
#include "client/maps/scene.h"
#include "engine/render/clusters.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_queries.h"

namespace {

using maps::forest::MeshRecord;
using maps::forest::ObjectRecord;

ObjectRecord object_at(float x, float y, float z, float range = 240.0f) {
  ObjectRecord o;
  o.position = {x, y, z};
  o.rotation = {0, 0, 0, 1};
  o.scale = {1, 1, 1};
  o.range = range;
  return o;
}

TEST(ForestBuild, CedarsSinkAtMostTwentyCentimetresAndNeverRise) {
  const float x = 20.0f, z = -30.0f, ground = maps::forest::terrain_height(x, z);
  const std::vector<glm::vec3> foot{{0, 0, 0}};
  struct Case {
    float above;  // the object's height over the ground
    float sink;
  };
  const Case cases[] = {{0.5f, 0.2f}, {0.18f, 0.2f}, {0.1f, 0.12f}, {-0.02f, 0.0f}, {-1.0f, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(maps::forest::cedar_sink(foot, object_at(x, ground + c.above, z)), c.sink, 1e-5f) << c.above;
  }
}

TEST(ForestBuild, PlacementsFadeByRangeAndLowerOnlyCedarsWithASink) {
  const ObjectRecord o = object_at(3, 4, 5, 100.0f);
  std::map<maps::forest::PositionKey, float> sinks{{maps::forest::position_key(o.position), 0.15f}};
  struct Case {
    const char* mesh;
    float y, start, end;
    bool shadow;
  };
  const Case cases[] = {{"Spire cedar / wood 1.005", 3.85f, 85, 100, true},
                        {"Spire cedar / shade 1.005", 3.85f, 85, 100, true},
                        {"Ironwood 1 / limbs.011", 4.0f, 85, 100, true},
                        {"Seed / stem.001", 4.0f, 85, 100, true},
                        {"Fern / colony habit 1.0", 4.0f, 65, 65, true},
                        {"Sedge / curved blades.011", 4.0f, 65, 65, true},
                        {"Shore / clustered fine gravel.011", 4.0f, 85, 100, false},
                        {"Creek / shore-faded wavelets", 4.0f, 85, 100, false},
                        {"Terrain / exact heightfield", 4.0f, 85, 100, false}};
  for (const Case& c : cases) {
    MeshRecord mesh;
    mesh.name = c.mesh;
    const maps::forest::Placement p = maps::forest::placement(o, mesh, sinks);
    EXPECT_FLOAT_EQ(p.transform.translation.y, c.y) << c.mesh;
    EXPECT_EQ(p.fade_start, c.start) << c.mesh;
    EXPECT_EQ(p.fade_end, c.end) << c.mesh;
    EXPECT_EQ(p.casts_shadow, c.shadow) << c.mesh;
  }
  // A cedar shade where no wood stands is not lowered.
  MeshRecord shade;
  shade.name = "Spire cedar / tips 2.005";
  EXPECT_EQ(maps::forest::placement(object_at(9, 4, 9), shade, sinks).transform.translation.y, 4.0f);
}

TEST(ForestBuild, OnlyNearDrawnWideObjectsAreCut) {
  EXPECT_TRUE(maps::forest::split_object(65.0f, 30.0f));
  EXPECT_FALSE(maps::forest::split_object(100.0f, 30.0f));
  EXPECT_FALSE(maps::forest::split_object(65.0f, 24.0f));
  EXPECT_FALSE(maps::forest::split_object(2000.0f, 400.0f));
}

TEST(ForestBuild, OnlySmallObjectsAloneOnTheirMeshesAreMerged) {
  EXPECT_TRUE(maps::forest::merged_object(1, 32));  // a seed stem
  EXPECT_TRUE(maps::forest::merged_object(1, maps::forest::MERGE_TRIANGLES));
  EXPECT_FALSE(maps::forest::merged_object(1, maps::forest::MERGE_TRIANGLES + 1));
  EXPECT_FALSE(maps::forest::merged_object(2, 32));  // copies of one mesh are drawn together already
}

TEST(ForestBuild, SurfaceClassesPickTheScans) {
  EXPECT_EQ(maps::forest::surface_of(0), maps::forest_look::ForestSurface::Bark);
  EXPECT_EQ(maps::forest::surface_of(3), maps::forest_look::ForestSurface::Terrain);
  EXPECT_EQ(maps::forest::surface_of(255), std::nullopt);
}

// The whole scene from the embedded forest: what it spawns, and the same again on a second build.
struct Built {
  ecs::App app;
  engine::Assets assets;
  world::Arena arena;
  Built() {
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    arena = maps::build_map_scene(commands, assets, true, MapId::LanternWilds);
    queue.apply(app.world());
  }
  // (mesh vertex count, translation, material colour) of every drawn piece, in spawn order.
  std::vector<std::tuple<std::size_t, float, float, float>> pieces() {
    std::vector<std::tuple<std::size_t, float, float, float>> out;
    app.world().query<const engine::Mesh3d, const math::Transform>().each([&](const engine::Mesh3d& d, const math::Transform& at) {
      const render::Mesh* m = assets.meshes.get(d.item.mesh);
      out.emplace_back(m ? m->positions.size() : 0, at.translation.x, at.translation.y, at.translation.z);
    });
    return out;
  }
  // The mesh of the one piece of terrain surface.
  render::Handle<render::Mesh> terrain_mesh() {
    std::optional<render::Handle<render::Mesh>> found;
    app.world().query<const engine::Mesh3d, const maps::forest_look::ForestSurface>().each(
        [&](const engine::Mesh3d& d, const maps::forest_look::ForestSurface& s) {
          if (s == maps::forest_look::ForestSurface::Terrain) found = d.item.mesh;
        });
    EXPECT_TRUE(found);
    return found.value_or(render::Handle<render::Mesh>{});
  }
};

TEST(ForestBuild, TheEmbeddedForestIsDrawnTheSameEachTime) {
  Built first;
  const maps::forest::Manifest& manifest = maps::forest::manifest();
  EXPECT_EQ(first.arena.boxes, maps::build_arena(MapId::LanternWilds).boxes);
  const auto a = first.pieces();
  // More pieces than objects: the cut objects' cells, the grass and the 90 motes besides (the small
  // objects alone on their meshes merged by cell).
  EXPECT_GT(a.size(), manifest.objects.size() + maps::forest_life::MOTE_COUNT);
  std::size_t surfaces = 0, terrain = 0;
  first.app.world().query<const maps::forest_look::ForestSurface>().each([&](const maps::forest_look::ForestSurface& s) {
    ++surfaces;
    terrain += s == maps::forest_look::ForestSurface::Terrain;
  });
  EXPECT_GT(surfaces, 0u);
  EXPECT_EQ(terrain, 1u);  // the terrain is drawn whole, by clusters
  // Every drawn mesh's indices stay inside its vertices.
  for (const auto& slot : first.assets.meshes.slots) {
    if (!slot.value) continue;
    for (std::uint32_t i : slot.value->indices) ASSERT_LT(i, slot.value->positions.size());
  }
  EXPECT_NE(first.app.world().get_resource<maps::forest_life::LanternGlow>(), nullptr);
  Built second;
  EXPECT_EQ(a, second.pieces());
}

// One box of ground fog over the whole map, upright, with the forest's medium and light.
TEST(ForestBuild, SpawnsOneGroundFogVolumeOverTheMap) {
  Built built;
  std::vector<std::pair<engine::FogVolume, math::Transform>> volumes;
  built.app.world().query<const engine::FogVolume, const math::Transform>().each(
      [&](const engine::FogVolume& v, const math::Transform& at) { volumes.emplace_back(v, at); });
  ASSERT_EQ(volumes.size(), 1u);
  const auto& [fog, at] = volumes[0];
  EXPECT_EQ(at.translation, glm::vec3(0.0f, 26.0f, 0.0f));
  EXPECT_EQ(at.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(at.scale, glm::vec3(420.0f, 70.0f, 420.0f));
  EXPECT_EQ(fog.fog_color, render::srgb(0.86f, 0.9f, 0.95f, 1.0f));
  EXPECT_FLOAT_EQ(fog.density_factor, 0.0022f);
  EXPECT_FALSE(fog.density_texture.has_value());
  EXPECT_EQ(fog.density_texture_offset, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(fog.absorption, 0.15f);
  EXPECT_FLOAT_EQ(fog.scattering, 0.55f);
  EXPECT_FLOAT_EQ(fog.scattering_asymmetry, 0.72f);
  EXPECT_EQ(fog.light_tint, render::srgb(1.0f, 0.9f, 0.76f, 1.0f));
  EXPECT_FLOAT_EQ(fog.light_intensity, 1.0f);
}

// Every family is drawn coarser from 30 and 80 m on: the manifest's objects, the plants' chunks, the
// landmarks, the cairns, the dens' grounds; a piece of a few triangles (a wing) has nothing to spare.
// A bird's pieces (the dens' birds, the nests' birds and eggs) and the motes turn coarser from their own,
// nearer distances, as small as they are beside the trees and stones the forest's distances are made
// for; the grass keeps fewer blades from 25 and 40 m on, the ground cover fewer of its pieces from 12,
// 20 and 80 m on, and the lantern plants' bulbs turn coarser from 20 m. The grass's cells and the
// plants' chunks pick their levels by blocks of a few metres, not by the nearest side of their 16 m.
TEST(ForestBuild, EveryFamilyIsDrawnCoarserFartherOut) {
  Built built;
  ecs::World& world = built.app.world();
  const render::StandardMaterial grass = maps::forest_grass::grass_material();
  const auto& materials = maps::forest::manifest().materials;
  const auto distances = [](const std::array<float, 2>& d) { return std::vector<float>(d.begin(), d.end()); };
  enum Family { Grass, Bird, Mote, Shore, GroundCover, Bulbs, Other };
  std::vector<float> ground_cover;
  for (const maps::forest::PieceLevel& l : maps::forest_life::GROUND_PIECE_LEVELS) ground_cover.push_back(l.from);
  const std::map<Family, std::vector<float>> expected = {{Grass, distances(maps::forest_grass::REACH_DISTANCES)},
                                                         {Bird, distances(maps::forest::BIRD_LOD_DISTANCES)},
                                                         {Mote, distances(maps::forest::MOTE_LOD_DISTANCES)},
                                                         {Shore, {maps::forest_shore::FAR_FROM}},
                                                         {GroundCover, ground_cover},
                                                         {Bulbs, distances(maps::forest_life::BULB_LOD_DISTANCES)},
                                                         {Other, distances(maps::forest::LOD_DISTANCES)}};
  constexpr std::size_t kFewTriangles = 16;
  std::map<Family, std::size_t> seen;
  std::size_t chunks = 0, crowns = 0, cedars = 0, bodies = 0;
  const render::StandardMaterial glow = maps::forest_life::glow_material();
  maps::forest_life::MeshBuffers bulb;
  maps::forest_life::bulb_into(bulb, glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), 0.1f);
  const auto body = static_cast<float>(bulb.indices.size() / 3);
  // A one-cluster part's cluster, or none.
  const auto part_cluster = [&](const render::Mesh& mesh, const engine::Mesh3d& d) -> const render::Cluster* {
    if (!mesh.made_clusters || !d.item.part || *d.item.part >= mesh.made_clusters->parts.size()) return nullptr;
    const render::ClusteredPart& part = mesh.made_clusters->parts[*d.item.part];
    return part.cluster_count == 1 ? &mesh.made_clusters->clusters[part.first_cluster] : nullptr;
  };
  const auto count = [](const render::Cluster& c, std::uint32_t level) { return render::cluster_level(c, level).count / 3; };
  world.query<ecs::Entity, const engine::Mesh3d>().each([&](ecs::Entity e, const engine::Mesh3d& d) {
    const render::Mesh* mesh = built.assets.meshes.get(d.item.mesh);
    const render::StandardMaterial* material = built.assets.materials.get(d.item.material);
    ASSERT_TRUE(mesh && material);
    if (mesh->indices.size() / 3 <= kFewTriangles) return;
    const ecs::Parent* parent = world.get<ecs::Parent>(e);
    const std::string material_name = d.item.material.index < materials.size() ? materials[d.item.material.index].name : "";
    const bool nest_bird = material_name.starts_with(maps::forest::BIRD_PART);
    const maps::forest_look::ForestSurface* surface = world.get<maps::forest_look::ForestSurface>(e);
    const bool shore = surface && (*surface == maps::forest_look::ForestSurface::Rock || *surface == maps::forest_look::ForestSurface::Floor) &&
                       !d.item.casts_shadows && d.item.part;
    // The life's chunks (not the landmarks', which fade by their boxes) by their material and fade.
    const engine::VisibilityRange* fade = world.get<engine::VisibilityRange>(e);
    const auto chunk_of = [&](const render::StandardMaterial& m, const maps::forest_trails::FadeOut& f) {
      return material->base_color == m.base_color && material->emissive == m.emissive && fade && !fade->use_box &&
             fade->fade_out_start == f.start && fade->fade_out_end == f.end;
    };
    const Family family = material->diffuse_transmission == grass.diffuse_transmission &&
                                  material->perceptual_roughness == grass.perceptual_roughness
                              ? Grass
                          : (parent && world.get<maps::forest_dens::DenBird>(parent->entity)) || nest_bird ? Bird
                          : world.get<maps::forest_life::Mote>(e)                                          ? Mote
                          : shore                                                                          ? Shore
                          : chunk_of(maps::forest_life::vegetation_material(), maps::forest_life::GROUND_FADE) ? GroundCover
                          // (the cairns' lanterns fade as the plants do, and keep the forest's distances)
                          : chunk_of(glow, maps::forest_life::PLANT_FADE) && mesh->lod_distances == expected.at(Bulbs) ? Bulbs
                                                                                                           : Other;
    ++seen[family];
    EXPECT_EQ(mesh->lod_distances, expected.at(family)) << family << ": " << mesh->indices.size() / 3 << " triangles";
    // Far off, an ironwood's crown is one shell over its lobes, and a cedar's foliage a shell of each of
    // its six tiers (fewer vertices where two directions find one).
    constexpr float kCoarsest = render::kSmallLevelShares.back();
    const auto shell_triangles = [](std::uint32_t vertices) { return 2 * vertices - 4; };
    const std::uint32_t fewest_triangles = shell_triangles(maps::forest_levels::SHELL_FEWEST);
    if (material_name.starts_with("Canopy /")) {
      const render::Cluster* c = part_cluster(*mesh, d);
      ASSERT_TRUE(c);
      const std::uint32_t vertices = std::max(maps::forest::CROWN_SHELL.fewest, maps::forest_levels::shell_vertices(count(*c, 0), kCoarsest));
      EXPECT_LE(count(*c, 2), shell_triangles(vertices));
      EXPECT_GE(count(*c, 2), fewest_triangles);
      ++crowns;
    }
    if (material_name.starts_with(maps::forest::CEDAR_PREFIX) && !material_name.starts_with(maps::forest::CEDAR_WOOD_PREFIX)) {
      const render::Cluster* c = part_cluster(*mesh, d);
      ASSERT_TRUE(c);
      EXPECT_LE(count(*c, 2), 6 * shell_triangles(maps::forest::CEDAR_SHELL.fewest));
      EXPECT_GE(count(*c, 2), 6 * fewest_triangles);
      ++cedars;
    }
    // The landmarks' lantern bodies pick their levels by cells, each body down to about its share.
    const engine::VisibilityRange* range = world.get<engine::VisibilityRange>(e);
    const bool body_fade = range && range->use_box &&
                           (range->fade_out_end == maps::forest_landmarks::HALO_FADE.end ||
                            range->fade_out_end == maps::forest_landmarks::STRING_FADE.end);
    if (material->base_color == glow.base_color && material->emissive == glow.emissive && body_fade) {
      ASSERT_TRUE(mesh->made_clusters && d.item.part && *d.item.part < mesh->made_clusters->parts.size());
      const render::ClusteredPart& part = mesh->made_clusters->parts[*d.item.part];
      std::array<float, 3> held{};
      for (std::uint32_t k = part.first_cluster; k < part.first_cluster + part.cluster_count; ++k) {
        const render::Cluster& c = mesh->made_clusters->clusters[k];
        EXPECT_LE(c.radius, maps::forest_landmarks::BODY_LEVEL_CELL);
        for (std::uint32_t level = 0; level < held.size(); ++level) held[level] += static_cast<float>(count(c, level));
      }
      EXPECT_LE(held[1], maps::forest_levels::SHARE_SLACK * render::kSmallLevelShares[0] * held[0]);
      // Far off a body is the smallest shell, the fewest vertices: more than its share.
      EXPECT_LE(held[2], maps::forest_levels::SHARE_SLACK * static_cast<float>(2 * maps::forest_levels::SHELL_FEWEST - 4) / body * held[0]);
      ++bodies;
    }
    // The grass and the plants' chunks, 16 m across, pick their levels by blocks of a few metres.
    const render::StandardMaterial plants = maps::forest_life::vegetation_material();
    const bool chunk = material->base_color == plants.base_color && material->perceptual_roughness == plants.perceptual_roughness &&
                       !mesh->triangle_levels.empty() && !world.get<engine::VisibilityRange>(e)->use_box;
    if (family == Grass || chunk) {
      EXPECT_EQ(mesh->cluster_cell, family == Grass ? maps::forest_grass::LEVEL_CELL : maps::forest::PIECE_LEVEL_CELL);
      ASSERT_TRUE(mesh->made_clusters);
      const render::ClusteredMesh& clusters = *mesh->made_clusters;
      ASSERT_TRUE(d.item.part && *d.item.part < clusters.parts.size());
      const render::ClusteredPart& part = clusters.parts[*d.item.part];
      for (std::uint32_t k = part.first_cluster; k < part.first_cluster + part.cluster_count; ++k) {
        EXPECT_LE(clusters.clusters[k].radius, 6.0f) << family;
      }
      ++chunks;
    }
  });
  EXPECT_GT(chunks, 622u);  // the grass's cells and the plants' chunks
  EXPECT_EQ(crowns, 649u);
  EXPECT_GT(cedars, 0u);
  EXPECT_EQ(bodies, 2u + maps::forest_landmarks::embedded_seed_lanterns().size());
  EXPECT_GT(seen[Shore], 0u);
  EXPECT_EQ(seen[Mote], maps::forest_life::MOTE_COUNT);
  EXPECT_GT(seen[Bird], 0u);
  EXPECT_GT(seen[Other], 0u);
  EXPECT_GT(seen[GroundCover], 0u);
  EXPECT_GT(seen[Bulbs], 0u);
  // The close-up of a den's bird, from about 2.4 m, shows its own triangles.
  EXPECT_GT(maps::forest::BIRD_LOD_DISTANCES[0], 2.4f);
}

bool same_clusters(const render::ClusteredMesh& a, const render::ClusteredMesh& b) {
  const auto same_range = [](const render::IndexRange& x, const render::IndexRange& y) { return x.first == y.first && x.count == y.count; };
  const auto same_cluster = [&](const render::Cluster& x, const render::Cluster& y) {
    return same_range(x.triangles, y.triangles) && x.coarser_count == y.coarser_count &&
           std::equal(x.coarser.begin(), x.coarser.end(), y.coarser.begin(), same_range) && x.centre == y.centre && x.radius == y.radius;
  };
  const auto same_added = [](const render::AddedVertex& x, const render::AddedVertex& y) { return x.source == y.source && x.normal == y.normal; };
  return a.indices == b.indices && std::equal(a.added.begin(), a.added.end(), b.added.begin(), b.added.end(), same_added) &&
         std::equal(a.clusters.begin(), a.clusters.end(), b.clusters.begin(), b.clusters.end(), same_cluster);
}

// The shore's pieces: its gravel's and leaf drifts' cut cells, lying flat on the ground (they cast no shadow).
template <class Visit>
void each_shore_cell(Built& built, Visit&& visit) {
  using maps::forest_look::ForestSurface;
  built.app.world().query<const engine::Mesh3d, const ForestSurface, const math::Transform>().each(
      [&](const engine::Mesh3d& d, const ForestSurface& s, const math::Transform& at) {
        const render::Mesh* mesh = built.assets.meshes.get(d.item.mesh);
        if ((s != ForestSurface::Rock && s != ForestSurface::Floor) || d.item.casts_shadows || !d.item.part || !mesh) return;
        visit(d.item.mesh, *mesh, *d.item.part, at.translation);
      });
}

// The shore's gravel and leaf drifts lie SHORE_LIFT over the ground at every vertex, and their loose
// flakes FLAKE_LIFT: over the terrain as the game reads it and draws it (each 1 m cell split along its
// diagonal), not over a blend of the cell's four corners, which strays from it by up to 15 cm on the
// creek's banks.
TEST(ForestData, EveryShoreVertexLiesJustOverTheGroundUnderIt) {
  constexpr float SHORE_LIFT = 0.05f, FLAKE_LIFT = 0.055f, TOLERANCE = 0.001f;
  const maps::forest::Manifest& manifest = maps::forest::manifest();
  const std::vector<std::uint8_t> blob = zstd_blob::inflate(assets::forest_geometry());
  std::size_t objects = 0, vertices = 0, astray = 0;
  float lowest = 1e9f, highest = -1e9f;
  for (const ObjectRecord& o : manifest.objects) {
    ASSERT_LT(o.mesh, manifest.meshes.size());
    const MeshRecord& mesh = manifest.meshes[o.mesh];
    if (!mesh.name.starts_with(maps::forest::SHORE_PREFIX)) continue;
    ++objects;
    const glm::quat q = glm::normalize(glm::quat(o.rotation[3], o.rotation[0], o.rotation[1], o.rotation[2]));
    const glm::vec3 at(o.position[0], o.position[1], o.position[2]), scale(o.scale[0], o.scale[1], o.scale[2]);
    for (const glm::vec3 v : maps::forest::read_mesh(blob, mesh).positions) {
      const glm::vec3 w = at + q * (scale * v);
      const float over = w.y - maps::forest::terrain_height(w.x, w.z);
      ++vertices;
      lowest = std::min(lowest, over);
      highest = std::max(highest, over);
      astray += std::abs(over - SHORE_LIFT) > TOLERANCE && std::abs(over - FLAKE_LIFT) > TOLERANCE;
    }
  }
  EXPECT_EQ(objects, 2u);
  EXPECT_GT(vertices, 100'000u);
  EXPECT_EQ(astray, 0u) << "from " << lowest << " to " << highest << " m over the ground";
}

// The shore is drawn by its 16 m cells in their near forms, lighter than the manifest's meshes, each
// one cluster whose coarser level, from 12 m on, keeps a small share of their triangles: over every
// vertex of the near form within the bounds of its height (so it sinks into the ground no deeper than
// the full mesh, as a level merging the vertices of a grid's cells over it did up close), leaving none
// of them more than a centimetre outside it where a curved outline's chord passes them by, and with
// every vertex the near form shares with a neighbouring cell, so cells at different levels meet.
TEST(ForestBuild, TheShoresCellsTurnCoarserKeepingToTheirHeightAndToTheirNeighbours) {
  Built built;
  using maps::forest_shore::HEIGHT_BOUND;
  std::size_t cells = 0, full = 0, coarse = 0, vertices = 0;
  float worst = 0.0f, widest_gap = 0.0f;
  // Each cell's vertices by world place, and the places its coarser level keeps.
  std::map<std::array<float, 3>, std::vector<std::size_t>> owners;
  std::vector<std::vector<std::array<float, 3>>> kept;
  each_shore_cell(built, [&](render::Handle<render::Mesh>, const render::Mesh& mesh, std::uint32_t k, glm::vec3 offset) {
    ASSERT_TRUE(mesh.made_clusters);
    const render::ClusteredMesh& made = *mesh.made_clusters;
    ASSERT_LT(k, made.parts.size());
    ASSERT_EQ(made.parts[k].cluster_count, 1u);
    const render::Cluster& cluster = made.clusters[made.parts[k].first_cluster];
    const render::IndexRange& own = render::cluster_level(cluster, 0);
    const render::IndexRange& level = render::cluster_level(cluster, 1);
    const auto world = [&](std::uint32_t v) {
      const glm::vec3 p = mesh.positions[v] + offset;
      return std::array<float, 3>{p.x, p.y, p.z};
    };
    const std::size_t cell = cells++;
    full += own.count / 3;
    coarse += level.count / 3;
    const std::span<const std::uint32_t> own_corners(made.indices.data() + own.first, own.count);
    const maps::forest_shore::CellSurface surface = maps::forest_shore::cell_surface(mesh, own_corners);
    for (const std::uint32_t v : own_corners) {
      std::vector<std::size_t>& of = owners[world(v)];
      if (of.empty() || of.back() != cell) of.push_back(cell);
    }
    kept.emplace_back();
    for (std::uint32_t i = level.first; i < level.first + level.count; ++i) kept.back().push_back(world(made.indices[i]));
    std::sort(kept.back().begin(), kept.back().end());
    // Over each vertex of the full mesh, the coarser level's triangles of its piece.
    for (std::size_t v = 0; v < surface.places.size(); ++v) {
      const glm::vec3 p = surface.places[v];
      bool covered = false;
      float gap = 1e9f;  // to the nearest triangle of its piece, seen from above
      for (std::uint32_t i = level.first; i + 2 < level.first + level.count; i += 3) {
        const glm::vec3 a = mesh.positions[made.indices[i]], b = mesh.positions[made.indices[i + 1]], c = mesh.positions[made.indices[i + 2]];
        if (surface.piece_at.at(std::uint64_t{std::bit_cast<std::uint32_t>(a.x)} << 32 | std::bit_cast<std::uint32_t>(a.z)) != surface.piece_of[v]) continue;
        const auto cross = [](glm::vec2 x, glm::vec2 y) { return x.x * y.y - x.y * y.x; };
        const glm::vec2 a2(a.x, a.z), b2(b.x, b.z), c2(c.x, c.z), p2(p.x, p.z);
        const float twice = cross(b2 - a2, c2 - a2);
        const float wb = cross(p2 - a2, c2 - a2) / twice, wc = cross(b2 - a2, p2 - a2) / twice, wa = 1.0f - wb - wc;
        if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) {
          for (const auto& [e0, e1] : {std::pair{a2, b2}, std::pair{b2, c2}, std::pair{c2, a2}}) {
            const float t = std::clamp(glm::dot(p2 - e0, e1 - e0) / glm::dot(e1 - e0, e1 - e0), 0.0f, 1.0f);
            gap = std::min(gap, glm::length(p2 - (e0 + t * (e1 - e0))));
          }
          continue;
        }
        covered = true;
        worst = std::max(worst, std::abs(wa * a.y + wb * b.y + wc * c.y - p.y));
      }
      ++vertices;
      if (!covered) widest_gap = std::max(widest_gap, gap);
    }
  });
  std::size_t manifest = 0;
  for (const MeshRecord& m : maps::forest::manifest().meshes) manifest += m.name.starts_with(maps::forest::SHORE_PREFIX) ? m.indices / 3 : 0;
  EXPECT_GT(cells, 20u);
  EXPECT_LT(full, manifest / 2);
  EXPECT_LT(coarse, manifest / 10);
  EXPECT_LE(worst, HEIGHT_BOUND + maps::forest_shore::NEAR_BOUND + 1e-3f);
  EXPECT_LT(widest_gap, 0.01f) << vertices << " vertices";
  // A place two cells share is kept by both coarser levels.
  std::size_t seams = 0;
  for (const auto& [place, of] : owners) {
    if (of.size() < 2) continue;
    ++seams;
    for (const std::size_t cell : of) {
      EXPECT_TRUE(std::binary_search(kept[cell].begin(), kept[cell].end(), place)) << place[0] << "," << place[2];
    }
  }
  EXPECT_GT(seams, cells);
}

// The lowest a flat triangle lies over the terrain under it. The terrain is flat within each triangle
// of its 1 m grid (each cell split along the diagonal where x + z is whole), so the difference is
// lowest at a corner, where an edge crosses a grid line or a diagonal, or at a grid point inside.
float lowest_over_ground(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const auto cross = [](glm::vec2 x, glm::vec2 y) { return x.x * y.y - x.y * y.x; };
  const glm::vec2 a2(a.x, a.z), b2(b.x, b.z), c2(c.x, c.z);
  const float twice = cross(b2 - a2, c2 - a2);
  if (std::abs(twice) < 1e-9f) return 1e9f;  // edge-on from above: covers nothing
  const auto weights = [&](glm::vec2 p) {
    const float wb = cross(p - a2, c2 - a2) / twice, wc = cross(b2 - a2, p - a2) / twice;
    return glm::vec3(1.0f - wb - wc, wb, wc);
  };
  const auto over = [&](glm::vec2 p) {
    return glm::dot(weights(p), glm::vec3(a.y, b.y, c.y)) - maps::forest::terrain_height(p.x, p.y);
  };
  float lowest = std::min({over(a2), over(b2), over(c2)});
  for (const auto& [e0, e1] : {std::pair{a2, b2}, std::pair{b2, c2}, std::pair{c2, a2}}) {
    // Each family of lines (x whole, z whole, x + z whole) as the value that is whole along it.
    for (const auto& along : {+[](glm::vec2 q) { return q.x; }, +[](glm::vec2 q) { return q.y; },
                              +[](glm::vec2 q) { return q.x + q.y; }}) {
      const float f0 = along(e0), f1 = along(e1);
      if (f0 == f1) continue;  // runs along a line of the family: its corners stand for it
      for (float k = std::ceil(std::min(f0, f1)); k <= std::max(f0, f1); k += 1.0f) {
        lowest = std::min(lowest, over(e0 + (e1 - e0) * ((k - f0) / (f1 - f0))));
      }
    }
  }
  const glm::vec2 low = glm::min(a2, glm::min(b2, c2)), high = glm::max(a2, glm::max(b2, c2));
  for (float z = std::ceil(low.y); z <= high.y; z += 1.0f) {
    for (float x = std::ceil(low.x); x <= high.x; x += 1.0f) {
      const glm::vec3 w = weights({x, z});
      if (w.x >= 0.0f && w.y >= 0.0f && w.z >= 0.0f) lowest = std::min(lowest, over({x, z}));
    }
  }
  return lowest;
}

// Both forms the shore's cells are drawn in, up close and from 12 m on, lie over the terrain at every
// place, not only at their vertices: where the ground bends under a triangle (a crease of its grid) it
// would show through the gravel and the leaves in patches.
TEST(ForestBuild, TheShoresCellsLieOverTheGroundEverywhere) {
  Built built;
  std::array<float, 2> lowest{1e9f, 1e9f};
  std::array<std::size_t, 2> triangles{};
  each_shore_cell(built, [&](render::Handle<render::Mesh>, const render::Mesh& mesh, std::uint32_t k, glm::vec3 offset) {
    ASSERT_TRUE(mesh.made_clusters);
    const render::ClusteredMesh& made = *mesh.made_clusters;
    ASSERT_LT(k, made.parts.size());
    const render::Cluster& cluster = made.clusters[made.parts[k].first_cluster];
    for (std::uint32_t form = 0; form < 2; ++form) {
      const render::IndexRange& range = render::cluster_level(cluster, form);
      for (std::uint32_t i = range.first; i + 2 < range.first + range.count; i += 3) {
        const auto at = [&](std::uint32_t n) { return mesh.positions[made.indices[i + n]] + offset; };
        lowest[form] = std::min(lowest[form], lowest_over_ground(at(0), at(1), at(2)));
        ++triangles[form];
      }
    }
  });
  EXPECT_GT(triangles[0], 10'000u);
  EXPECT_GT(triangles[1], 1'000u);
  EXPECT_GE(lowest[0], 0.002f) << "up close";
  EXPECT_GE(lowest[1], 0.002f) << "from 12 m on";
}

constexpr render::GridLayout kTerrainGrid{maps::forest::HEIGHT_GRID_SIDE - 1, maps::forest::HEIGHT_GRID_SIDE - 1};
constexpr std::uint32_t kTerrainBlock = maps::forest::TERRAIN_BLOCK;

// The terrain's clusters made anew from its height grid's own vertices (the mesh past them holds its
// skirts' vertices): with the skirts' vertices appended again, as the build made them.
std::optional<render::ClusteredMesh> terrain_anew(const render::Mesh& terrain) {
  constexpr std::size_t kGridVertices = std::size_t{kTerrainGrid.columns + 1} * (kTerrainGrid.rows + 1);
  render::Mesh grid = terrain;
  grid.made_clusters.reset();
  const auto trim = [](auto& list) {
    if (list.size() > kGridVertices) list.resize(kGridVertices);
  };
  trim(grid.positions);
  trim(grid.normals);
  trim(grid.uv0);
  trim(grid.uv1);
  trim(grid.tangents);
  trim(grid.colors);
  std::optional<render::ClusteredMesh> made = render::skirted_grid_clusters(grid, kTerrainGrid, kTerrainBlock);
  EXPECT_EQ(grid.positions, terrain.positions);
  EXPECT_EQ(grid.normals, terrain.normals);
  return made;
}

// The terrain is drawn by blocks of its height grid, 16 m across, whose coarser levels stand on the
// grid's lines: under a third of its triangles from 30 m on within each block's own outline (whose every
// vertex it keeps), and from 80 m on about a twentieth, on a lighter outline over skirts, so
// neighbouring blocks meet at whatever levels (render::skirted_grid_clusters).
TEST(ForestBuild, TheTerrainIsDrawnByBlocksOfItsGrid) {
  Built built;
  const render::Mesh* terrain = built.assets.meshes.get(built.terrain_mesh());
  ASSERT_TRUE(terrain);
  ASSERT_TRUE(terrain->made_clusters);
  const std::optional<render::ClusteredMesh> grid = terrain_anew(*terrain);
  ASSERT_TRUE(grid);
  EXPECT_TRUE(same_clusters(*terrain->made_clusters, *grid));
  EXPECT_EQ(grid->clusters.size(), 25u * 25u);
  const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(*terrain);
  ASSERT_TRUE(uploaded);
  EXPECT_TRUE(same_clusters(*uploaded, *grid));  // taken as made
  std::array<std::size_t, 3> triangles{};
  for (const render::Cluster& c : grid->clusters) {
    for (std::uint32_t level = 0; level < triangles.size(); ++level) triangles[level] += render::cluster_level(c, level).count / 3;
  }
  EXPECT_EQ(triangles[0], terrain->indices.size() / 3);
  EXPECT_LT(triangles[1], triangles[0] * 32 / 100);
  EXPECT_LT(triangles[2], triangles[0] * 5 / 100);
}

// The build makes every drawn mesh's clusters and levels ahead (so the first frame only copies them up):
// the very ones the upload would make, with the levels edge collapse cannot thin kept by their biggest
// pieces, which the upload takes as they are; a second build takes the first one's.
TEST(ForestBuild, EveryMeshsLevelsAreMadeWithTheBuild) {
  Built first;
  constexpr std::size_t kEvery = 4;  // the meshes checked against clusters made anew, the biggest besides
  std::size_t drawn = 0, checked = 0, biggest = 0;
  std::map<render::Handle<render::Mesh>, std::size_t> order;
  std::map<render::Handle<render::Mesh>, render::Handle<render::StandardMaterial>> material_of;
  first.app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& d) {
    order.emplace(d.item.mesh, order.size());
    material_of.emplace(d.item.mesh, d.item.material);
  });
  const render::StandardMaterial glow = maps::forest_life::glow_material();
  for (const auto& [handle, n] : order) {
    const render::Mesh* mesh = first.assets.meshes.get(handle);
    ASSERT_TRUE(mesh);
    if (mesh->indices.size() > biggest) biggest = mesh->indices.size();
  }
  const render::Handle<render::Mesh> terrain = first.terrain_mesh();
  // The shore's levels are its own (the test above): they are only taken as made.
  std::set<render::Handle<render::Mesh>> shore;
  each_shore_cell(first, [&](render::Handle<render::Mesh> handle, const render::Mesh&, std::uint32_t, glm::vec3) { shore.insert(handle); });
  EXPECT_EQ(shore.size(), 2u);
  for (const auto& [handle, n] : order) {
    const render::Mesh& mesh = *first.assets.meshes.get(handle);
    const bool big = mesh.indices.size() == biggest;
    if (n % kEvery != 0 && !big && handle != terrain && mesh.made_clusters) {
      ++drawn;
      continue;
    }
    if (shore.count(handle)) {
      const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(mesh);
      ASSERT_TRUE(uploaded && mesh.made_clusters);
      EXPECT_TRUE(same_clusters(*uploaded, *mesh.made_clusters));
      ++drawn;
      continue;
    }
    // The terrain's are its grid's blocks.
    std::optional<render::ClusteredMesh> anew = handle == terrain ? terrain_anew(mesh) : render::cluster_mesh(mesh, mesh.cluster_cell);
    ASSERT_EQ(anew.has_value(), mesh.made_clusters != nullptr) << mesh.indices.size() / 3 << " triangles";
    if (anew) {
      if (std::optional<render::ClusteredMesh> thinned = maps::forest_levels::pieces_to_shares(mesh, *anew)) anew = std::move(thinned);
      // The trees' parts far off as their pieces' shells: those whose coarsest level differs are exactly
      // those; the landmarks' bodies each as its own shell.
      const render::StandardMaterial* material = first.assets.materials.get(material_of.at(handle));
      // Each such part's shells as the crowns' or the cedars' are made.
      std::map<std::pair<maps::forest_levels::ShellOf, std::uint32_t>, std::vector<std::uint32_t>> parts;
      for (std::uint32_t p = 0; p < anew->parts.size() && mesh.made_clusters->parts.size() == anew->parts.size(); ++p) {
        const render::ClusteredPart& part = anew->parts[p];
        if (part.cluster_count != 1) continue;
        const auto coarsest = [&](const render::ClusteredMesh& c) {
          const render::IndexRange& r = render::cluster_level(c.clusters[part.first_cluster], 2);
          return std::vector<std::uint32_t>(c.indices.begin() + r.first, c.indices.begin() + r.first + r.count);
        };
        if (coarsest(*anew) == coarsest(*mesh.made_clusters)) continue;
        bool found = false;
        for (const maps::forest::FarShell far : {maps::forest::CROWN_SHELL, maps::forest::CEDAR_SHELL}) {
          const std::uint32_t one[] = {p};
          const std::optional<render::ClusteredMesh> shelled = maps::forest_levels::shells_at_coarsest(mesh, *anew, one, far.of, far.fewest);
          if (!found && shelled && coarsest(*shelled) == coarsest(*mesh.made_clusters)) {
            parts[{far.of, far.fewest}].push_back(p);
            found = true;
          }
        }
        EXPECT_TRUE(found) << "part " << p;
      }
      if (!parts.empty()) {
        for (const auto& [how, numbers] : parts) {
          std::optional<render::ClusteredMesh> shelled = maps::forest_levels::shells_at_coarsest(mesh, *anew, numbers, how.first, how.second);
          ASSERT_TRUE(shelled);
          anew = std::move(shelled);
        }
      } else if (material && material->emissive == glow.emissive && mesh.cluster_cell == maps::forest_landmarks::BODY_LEVEL_CELL) {
        if (std::optional<render::ClusteredMesh> shelled = maps::forest_levels::pieces_to_shells(mesh, *anew)) anew = std::move(shelled);
      }
      EXPECT_TRUE(same_clusters(*mesh.made_clusters, *anew)) << mesh.indices.size() / 3 << " triangles";
      const std::optional<render::ClusteredMesh> uploaded = render::upload_clusters(mesh);
      ASSERT_TRUE(uploaded);
      EXPECT_TRUE(same_clusters(*uploaded, *mesh.made_clusters)) << mesh.indices.size() / 3 << " triangles";
      ++drawn;
    }
    ++checked;
  }
  // The pieces of one material and shape share one mesh of parts: a few dozen meshes in all.
  EXPECT_GT(drawn, 40u);
  EXPECT_GT(checked, 12u);
  Built second;
  std::size_t shared = 0;
  second.app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& d) {
    const render::Mesh* mesh = second.assets.meshes.get(d.item.mesh);
    const render::Mesh* before = first.assets.meshes.get(d.item.mesh);
    if (mesh && before && mesh->made_clusters) shared += mesh->made_clusters == before->made_clusters;
  });
  EXPECT_GT(shared, 40u);
}

}  // namespace
