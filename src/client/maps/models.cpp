#include "client/maps/models.h"

#include <cstdio>
#include <future>

#include <nlohmann/json.hpp>

#include "base/assets/kit.h"
#include "client/maps/kit_textures.h"
#include "client/maps/scene.h"
#include "engine/render/mikktspace.h"

namespace maps::kit {
namespace {

struct ModelRow {
  std::string_view file;
  MapId map;
  assets::Bytes (*bytes)();
};

constexpr ModelRow kModels[] = {
    {"night-shuttle.glb", MapId::NightShuttle, assets::kit::map_model_night_shuttle},
    {"cable-span.glb", MapId::CableSpan, assets::kit::map_model_cable_span},
    {"clerestory.glb", MapId::Clerestory, assets::kit::map_model_clerestory},
    {"the-lock.glb", MapId::TheLock, assets::kit::map_model_the_lock},
    {"well-court.glb", MapId::WellCourt, assets::kit::map_model_well_court},
    {"light-well.glb", MapId::LightWell, assets::kit::map_model_light_well},
    {"gallery.glb", MapId::Gallery, assets::kit::map_model_gallery},
};

}  // namespace

std::optional<std::string_view> model_file(MapId map) {
  for (const ModelRow& row : kModels) {
    if (row.map == map) return row.file;
  }
  return std::nullopt;
}

void register_map_models(ecs::App& app) {
  if (!app.world().get_resource<gltf::EmbeddedFiles>()) return;
  ecs::Mut<gltf::EmbeddedFiles> files = app.world().resource_mut<gltf::EmbeddedFiles>();
  for (const ModelRow& row : kModels) files->insert(std::string(model_directory) + std::string(row.file), row.bytes());
}

bool extras_say_no_shadow(std::string_view json) {
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) return false;
  const auto shadow = doc.find("shadow");
  return shadow != doc.end() && shadow->is_number() && shadow->get<double>() == 0.0;
}

void dress(ecs::Commands commands, ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptRes<KitPaint> paint,
           ecs::OptResMut<engine::Assets> assets,
           ecs::Query<ecs::Entity, const MapKit, ecs::Without<gltf::SceneRoot>> unloaded, ecs::Query<ecs::With<MapKit>> roots,
           ecs::Query<ecs::Entity, const gltf::MaterialName, ecs::Opt<const engine::Mesh3d>, ecs::Without<Dressed>> meshes,
           ecs::Query<const ecs::Parent> parents, ecs::Query<const gltf::Extras> extras) {
  if (files) {
    unloaded.each([&](ecs::Entity e, const MapKit& kit) {
      const std::optional<std::string_view> file = model_file(kit.map);
      if (!file) return;
      // Everything the model spawns belongs to the map's world and goes with it.
      commands.entity(e).insert(gltf::SceneRoot{gltf::scene_path(std::string(model_directory) + std::string(*file), 0),
                                                [](ecs::EntityCommands& spawned) { spawned.insert(MapScene{}); }});
    });
  }
  if (!paint) return;
  meshes.each([&](ecs::Entity e, const gltf::MaterialName& name, const engine::Mesh3d* drawn) {
    bool no_shadow = false;
    bool in_model = false;
    // Walk up from the parent; extras of the mesh entity itself do not count.
    ecs::Entity at = e;
    for (int depth = 0; depth < 256; ++depth) {
      const auto up = parents.get(at);
      if (!up) break;
      at = std::get<0>(*up).entity;
      if (const auto found = extras.get(at)) no_shadow = no_shadow || extras_say_no_shadow(std::get<0>(*found).json);
      if (roots.contains(at)) {
        in_model = true;
        break;
      }
    }
    if (!in_model) return;  // not part of a map model: looked at again next frame
    if (assets && drawn) {
      // Edited (and so uploaded again) only when the shared mesh still lacks its tangents.
      const render::Mesh* seen = assets->meshes.get(drawn->item.mesh);
      if (render::Mesh* mesh = seen && seen->tangents.empty() ? assets->meshes.edit(drawn->item.mesh) : nullptr) {
        std::string error;
        if (!render::mikktspace_tangents(*mesh, &error)) std::fprintf(stderr, "map kit mesh %s: no tangents (%s)\n", name.name.c_str(), error.c_str());
      }
    }
    ecs::EntityCommands entity = commands.entity(e);
    entity.insert(Dressed{});
    if (!drawn) return;
    engine::Mesh3d painted = *drawn;
    if (const level_surfaces::MaterialHandle* found = paint->find(name.name)) {
      painted.item.material = *found;
    } else {
      std::fprintf(stderr, "map kit material %s has no themed match\n", name.name.c_str());
    }
    if (no_shadow) painted.item.casts_shadows = false;
    entity.insert(painted);
  });
}

// The kit pictures, decoded on a worker from start-up so the first kit map does not wait for them;
// the future is kept (and so waited for) as long as the app.
struct KitPrefetch {
  std::shared_future<void> pictures;
};

void install(ecs::App& app) {
  app.add_plugins(gltf::GltfPlugin{});
  register_map_models(app);
  // The models are parsed on workers from start-up too, into the loader's own table.
  ecs::Mut<gltf::SceneLoader> loader = app.world().resource_mut<gltf::SceneLoader>();
  for (const ModelRow& row : kModels) {
    const assets::Bytes bytes = row.bytes();
    loader->scenes.emplace(gltf::scene_path(std::string(model_directory) + std::string(row.file), 0),
                           std::async(std::launch::async, [bytes] { return gltf::parse(bytes, 0); }).share());
  }
  app.insert_resource(KitPrefetch{std::async(std::launch::async, [] { kit_textures(); }).share()});
  app.add_systems(ecs::Update, ecs::systems(dress).after(&gltf::spawn_scenes));
}

}  // namespace maps::kit
