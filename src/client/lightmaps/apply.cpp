/*
 * Gives newly added map surfaces their baked light. install stores the embedded lightmap and
 * coordinate table as a resource and registers apply as an update system. apply decodes both into
 * its local cache, then looks up each new root mesh in the table. A match gets a copy of its mesh
 * with lightmap coordinates and the shared image; misses are counted for a single warning.
 */
#include "client/lightmaps/apply.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/fatal/fatal.h"
#include "engine/render/ktx2.h"

extern "C" const std::uint8_t vantor_embedded_lightmap_ktx2[];
// The end symbols mark the address one past the last byte; they serve as bounds and hold no data
// of their own.
extern "C" const std::uint8_t vantor_embedded_lightmap_ktx2_end[];
extern "C" const std::uint8_t vantor_embedded_lightmap_uv[];
extern "C" const std::uint8_t vantor_embedded_lightmap_uv_end[];

namespace lightmaps {
namespace {

const char* read_env(const char* name) { return std::getenv(name); }

struct Lit {
  ecs::Entity entity;
  engine::Mesh3d mesh;
};

}  // namespace

LightmapData embedded_data() {
  return LightmapData{{vantor_embedded_lightmap_ktx2, vantor_embedded_lightmap_ktx2_end},
                      {vantor_embedded_lightmap_uv, vantor_embedded_lightmap_uv_end}};
}

bool enabled(MapId map, const char* (*getenv)(const char*)) {
  // Tested before the environment, so other maps stay unlit whatever the variable says.
  if (map != MapId::Courtyard) return false;
  return !switched_off(getenv("VANTOR_LIGHTMAPS"));
}

render::Image decode_lightmap(assets::Bytes ktx2) {
  render::DecodedImage decoded = render::decode_ktx2(ktx2, render::ImageEncoding::Linear);
  if (!decoded.image) fatal::end("the baked lightmap must decode", decoded.error);
  render::Image image = std::move(*decoded.image);
  // Clamping keeps linear filtering from blending in texels of the opposite edge, as repeating
  // would.
  image.sampler = render::Sampler{render::AddressMode::ClampToEdge, render::AddressMode::ClampToEdge,
                                  render::AddressMode::ClampToEdge, render::Filter::Linear,
                                  render::Filter::Linear, render::Filter::Linear, 1.0f};
  image.generate_mips = false;
  return image;
}

std::string missing_warning(std::size_t missing, MapId map, std::size_t unclaimed, std::size_t entries) {
  return std::to_string(missing) + " lit " + std::string(maps::variant_name(map)) + " surfaces found no baked light (" +
         std::to_string(unclaimed) + " of " + std::to_string(entries) +
         " bake entries unclaimed) and draw without it; rebake with tools/bake-lightmaps.py";
}

void apply(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<engine::Assets> assets,
           ecs::Res<LightmapData> data, ecs::Local<Cache> cache,
           ecs::Query<ecs::Entity, const engine::Mesh3d, const math::Transform, ecs::With<maps::MapScene>,
                      ecs::Added<engine::Mesh3d>, ecs::Without<ecs::Parent>> added) {
  if (added.empty()) return;
  const MapId map = settings->map;
  const CacheState wanted = enabled(map, read_env) ? CacheState::On : CacheState::Off;
  Cache& c = *cache;
  if (c.state == CacheState::NeverBuilt || c.built_for != map || c.state != wanted) {
    // A new map or a flipped switch discards everything, including the claimed keys and the
    // reported flag, so the warning can appear again.
    c = Cache{};
    c.built_for = map;
    c.state = wanted;
    if (wanted == CacheState::On) {
      c.uv_table = read_side_file(data->uv);
      // The cache keeps the strong handle, while the lightmap items below are given just the id.
      c.lightmap = assets.bypass().images.add_strong(decode_lightmap(data->ktx2));
    }
  }
  if (c.state != CacheState::On) return;

  engine::Assets& stores = assets.bypass();
  std::vector<Lit> lit;
  std::size_t missing = 0;
  added.each([&](ecs::Entity e, const engine::Mesh3d& m, const math::Transform& at) {
    // Also passes over entities this system has already lit, which would otherwise get a second
    // copy of their mesh.
    if (m.item.lightmap) return;
    const render::Mesh* mesh = stores.meshes.get(m.item.mesh);
    const render::StandardMaterial* material = stores.materials.get(m.item.material);
    if (!mesh || !material || !takes_baked_light(*material) || mesh->topology != render::Topology::Triangles) return;
    const Found found = find_entry(*mesh, at, c.uv_table);
    if (found.lookup == Lookup::Skipped) return;
    if (found.lookup == Lookup::Missing) {
      ++missing;
      return;
    }
    c.claimed.insert(found.key);
    engine::Mesh3d drawn = m;
    // `mesh` points into the store that grows here: lit_mesh reads it before the add, and it is
    // not used afterwards.
    drawn.item.mesh = engine::add_scene_asset(stores.meshes, lit_mesh(*mesh, *found.uvs));
    drawn.item.lightmap = render::Lightmap{c.lightmap->id(), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 1.0f};
    engine::hold(stores, drawn);  // the copy goes with the entity, the mesh it replaces with its last holder
    lit.push_back(Lit{e, drawn});
  });
  // The stores were reached through bypass, so the change is flagged by hand, and only when a
  // surface was lit.
  if (!lit.empty()) assets.set_changed();
  for (Lit& l : lit) commands.entity(l.entity).insert(std::move(l.mesh));
  // Misses count as a problem only while bake entries lie unclaimed: 3 misses with 200 of 200
  // entries claimed print nothing.
  if (missing > 0 && c.claimed.size() < c.uv_table.size() && !c.reported) {
    c.reported = true;
    const std::string line = missing_warning(missing, map, c.uv_table.size() - c.claimed.size(), c.uv_table.size());
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void install(ecs::App& app) {
  app.insert_resource(embedded_data());
  app.add_systems(ecs::Update, apply);
}

}  // namespace lightmaps
