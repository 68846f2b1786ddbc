/*
 * Brings map models from embedded glTF bytes to merged, themed meshes in the world. install
 * registers the files, starts parsing and picture decoding on workers, and orders the systems:
 * scenes spawn, dress swaps in themed materials, then merge_pieces joins pieces that draw alike.
 * The marker components Dressed and MergedPieces carry progress between frames, so an entity or
 * root that is not ready is tried again later and a finished one is skipped. piece_groups and
 * merge_meshes do the grouping and the geometry for merge_pieces.
 */
#include "client/maps/models.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_inverse.hpp>

#include <nlohmann/json.hpp>

#include "base/assets/kit.h"
#include "client/maps/kit_textures.h"
#include "client/maps/scene.h"
#include "client/maps/scenery.h"
#include "engine/render/mikktspace.h"

namespace maps::kit {
namespace {

struct ModelRow {
  std::string_view file;
  MapId map;
  assets::Bytes (*bytes)();
};

// A map without a row has no model: model_file returns nullopt for it and dress leaves its root
// without a scene. A new row is picked up by registration, early parsing and dressing alike.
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
  // The key is the directory plus the file name, the same string from which dress and install form
  // their scene paths; the three must stay in step.
  for (const ModelRow& row : kModels) files->insert(std::string(model_directory) + std::string(row.file), row.bytes());
}

bool extras_say_no_shadow(std::string_view json) {
  // With exceptions turned off, malformed text yields a discarded value, which fails the object
  // test below. A shadow of 0 or 0.0 counts as no; false does not, because it is not a number.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) return false;
  const auto shadow = doc.find("shadow");
  return shadow != doc.end() && shadow->is_number() && shadow->get<double>() == 0.0;
}

// Gives each unloaded map root its scene, then handles each named mesh entity once. Without the
// paint resource nothing is marked Dressed, which also holds back merge_pieces.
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
    // The limit ends the walk even if the parent links form a loop.
    for (int depth = 0; depth < 256; ++depth) {
      const auto up = parents.get(at);
      if (!up) break;
      at = std::get<0>(*up).entity;
      // Extras are read before the root test, so a flag on the root counts too. One flagged
      // ancestor switches off shadows for everything beneath it.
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
      // The lookup through get comes first because edit marks a shared mesh for upload; pieces
      // that share a mesh with tangents pass by without it.
      if (render::Mesh* mesh = seen && seen->tangents.empty() ? assets->meshes.edit(drawn->item.mesh) : nullptr) {
        std::string error;
        if (!render::mikktspace_tangents(*mesh, &error)) std::fprintf(stderr, "map kit mesh %s: no tangents (%s)\n", name.name.c_str(), error.c_str());
      }
    }
    ecs::EntityCommands entity = commands.entity(e);
    // Set even when the entity has no mesh or its tangents failed, since merge_pieces waits until
    // every named entity under the root carries this mark.
    entity.insert(Dressed{});
    if (!drawn) return;
    // The changes go into a copy that replaces the component. A name without a match keeps the
    // loaded material and is reported once, as the entity is not visited again.
    engine::Mesh3d painted = *drawn;
    if (const level_surfaces::MaterialHandle* found = paint->find(name.name)) {
      painted.item.material = *found;
    } else {
      std::fprintf(stderr, "map kit material %s has no themed match\n", name.name.c_str());
    }
    if (no_shadow) painted.item.casts_shadows = false;
    if (assets) engine::hold(*assets, painted);
    entity.insert(painted);
  });
}

// Sorts pieces into groups that one draw can replace. Groups keep the order in which their first
// piece appeared; the map only finds a group's position by key.
std::vector<PieceGroup> piece_groups(const std::vector<std::pair<ecs::Entity, const engine::Mesh3d*>>& pieces,
                                     const render::Store<render::Mesh>& meshes) {
  // Everything that decides how a piece is drawn, besides its mesh and placement.
  using Key = std::tuple<std::uint32_t, std::uint32_t, bool, bool, bool, std::uint32_t, std::uint32_t>;
  std::map<Key, std::size_t> index;
  std::vector<PieceGroup> groups;
  for (const auto& [entity, drawn] : pieces) {
    const render::DrawItem& item = drawn->item;
    const render::Mesh* mesh = meshes.get(item.mesh);
    // Pieces that are hidden, skinned, lightmapped, unindexed or not made of triangles stay out of
    // every group and go on being drawn as they were.
    if (!drawn->visible || item.skin || item.lightmap || !mesh || mesh->topology != render::Topology::Triangles ||
        mesh->indices.empty() || !mesh->joints.empty()) {
      continue;
    }
    // Merged attribute arrays must stay as long as the positions, so only meshes with the same set
    // may join. Normals, uv0 and tangents give 1 + 2 + 8 = 11; a mesh that also has colours gives
    // 27 and lands in another group.
    const std::uint32_t attributes = (mesh->normals.empty() ? 0u : 1u) | (mesh->uv0.empty() ? 0u : 2u) |
                                     (mesh->uv1.empty() ? 0u : 4u) | (mesh->tangents.empty() ? 0u : 8u) |
                                     (mesh->colors.empty() ? 0u : 16u);
    const Key key{item.material.index, item.material.generation, item.casts_shadows, item.receives_shadows,
                  item.frustum_culled, item.layers, attributes};
    const auto [at, fresh] = index.try_emplace(key, groups.size());
    if (fresh) {
      groups.push_back(PieceGroup{item, {}});
      // The item came from the first piece, so its mesh and placement are cleared; merge_pieces
      // fills in the joined mesh, whose vertices are already in the root's space.
      groups.back().item.mesh = {};
      groups.back().item.world = glm::mat4(1.0f);
    }
    groups[at->second].pieces.push_back(entity);
  }
  // Merging a lone piece would save no draw, so it stays as it is.
  std::erase_if(groups, [](const PieceGroup& g) { return g.pieces.size() < 2; });
  return groups;
}

render::Mesh merge_meshes(const std::vector<std::pair<const render::Mesh*, glm::mat4>>& parts) {
  render::Mesh out;
  for (const auto& [mesh, m] : parts) {
    const glm::mat3 linear(m);
    // The inverse transpose keeps normals perpendicular under uneven scale: doubling X turns the
    // direction (1, 1, 0) into (0.5, 1, 0). Tangents lie in the surface and so use the plain
    // linear part.
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(linear));
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // Taken before this part's positions are added. If earlier parts hold 24 vertices, this part's
    // index 0 becomes 24.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    for (const glm::vec3& p : mesh->positions) out.positions.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    for (const glm::vec3& n : mesh->normals) {
      const glm::vec3 t = normal_matrix * n;
      const float length = glm::length(t);
      out.normals.push_back(length > 0.0f ? t / length : n);
    }
    out.uv0.insert(out.uv0.end(), mesh->uv0.begin(), mesh->uv0.end());
    out.uv1.insert(out.uv1.end(), mesh->uv1.begin(), mesh->uv1.end());
    out.colors.insert(out.colors.end(), mesh->colors.begin(), mesh->colors.end());
    for (const glm::vec4& t : mesh->tangents) {
      const glm::vec3 d = linear * glm::vec3(t);
      const float length = glm::length(d);
      // Mirroring reverses the cross product of normal and tangent, so w changes sign to keep the
      // bitangent on the same side of the texture.
      out.tangents.emplace_back(length > 0.0f ? d / length : glm::vec3(t), mirrored ? -t.w : t.w);
    }
    // A mirroring placement turns the faces inside out: their corners go the other way round.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      out.indices.insert(out.indices.end(), {base + a, base + (mirrored ? c : b), base + (mirrored ? b : c)});
    }
  }
  return out;
}

// Runs once per spawned root, after all its named entities are dressed. The originals are hidden,
// not removed, and each group gets one new child entity in their place.
void merge_pieces(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets,
                  ecs::Query<ecs::Entity, const MapKit, const gltf::SceneSpawned, const ecs::GlobalTransform,
                             ecs::Without<MergedPieces>> roots,
                  ecs::Query<ecs::Entity, const gltf::MaterialName, ecs::Opt<const engine::Mesh3d>, ecs::Opt<const Dressed>,
                             ecs::Opt<const ecs::GlobalTransform>> meshes,
                  ecs::Query<const ecs::Parent> parents) {
  if (!assets) return;
  roots.each([&](ecs::Entity root, const MapKit&, const gltf::SceneSpawned&, const ecs::GlobalTransform& root_at) {
    bool ready = true;
    std::vector<std::pair<ecs::Entity, const engine::Mesh3d*>> pieces;
    std::vector<std::pair<ecs::Entity, glm::mat4>> placements;
    // Vertices are baked relative to the root, so the merged child needs only an identity
    // transform beneath it.
    const glm::mat4 to_root = glm::inverse(root_at.matrix);
    meshes.each([&](ecs::Entity e, const gltf::MaterialName&, const engine::Mesh3d* drawn, const Dressed* dressed,
                    const ecs::GlobalTransform* at) {
      ecs::Entity up = e;
      bool under = false;
      for (int depth = 0; depth < 256 && !under; ++depth) {
        const auto parent = parents.get(up);
        if (!parent) break;
        up = std::get<0>(*parent).entity;
        under = up == root;
      }
      if (!under) return;
      // Checked before the mesh test, so a named entity without a mesh also delays the merge until
      // it is dressed.
      if (!dressed) ready = false;
      if (!drawn || !at) return;
      pieces.emplace_back(e, drawn);
      placements.emplace_back(e, to_root * at->matrix);
    });
    if (!ready) return;  // the dressing finishes first
    // Marked even if no group comes out, or the root would be searched again every frame.
    commands.entity(root).insert(MergedPieces{});
    for (const PieceGroup& group : piece_groups(pieces, assets->meshes)) {
      std::vector<std::pair<const render::Mesh*, glm::mat4>> parts;
      for (const ecs::Entity e : group.pieces) {
        // Both searches succeed without a check: group entities come from pieces, and each entry
        // there was added together with its placement.
        const auto placed = std::find_if(placements.begin(), placements.end(), [e](const auto& p) { return p.first == e; });
        const auto piece = std::find_if(pieces.begin(), pieces.end(), [e](const auto& p) { return p.first == e; });
        parts.emplace_back(assets->meshes.get(piece->second->item.mesh), placed->second);
        engine::Mesh3d hidden = *piece->second;
        hidden.visible = false;
        commands.entity(e).insert(hidden);
      }
      engine::Mesh3d merged{group.item, true, {}, {}};
      // The pointers in parts are read before the store gains the new mesh, and the next group
      // looks its own up afresh.
      render::Mesh whole = merge_meshes(parts);
      whole.cluster_cell = scenery::kBatchCell;  // a model spans its map: a camera draws the cells it sees
      merged.item.mesh = engine::add_scene_asset(assets->meshes, std::move(whole));
      engine::hold(*assets, merged);
      const math::Transform at{};
      // With an identity local transform the child's global matrix equals the root's, so it is
      // given here directly.
      commands.spawn(merged, at, ecs::GlobalTransform{root_at.matrix}, MapScene{}).set_parent(root);
    }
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
    // The span is captured by value, so the worker does not depend on this loop's variables.
    const assets::Bytes bytes = row.bytes();
    loader->scenes.emplace(gltf::scene_path(std::string(model_directory) + std::string(row.file), 0),
                           std::async(std::launch::async, [bytes] { return gltf::parse(bytes, 0); }).share());
  }
  // This fills the same static table that other callers read; one that comes early waits for this
  // decode instead of starting a second.
  app.insert_resource(KitPrefetch{std::async(std::launch::async, [] { kit_textures(); }).share()});
  // dress needs the entities that spawn_scenes creates, and merge_pieces needs the final materials
  // and tangents, because both enter the grouping key.
  app.add_systems(ecs::Update, ecs::systems(dress).after(&gltf::spawn_scenes));
  app.add_systems(ecs::Update, ecs::systems(merge_pieces).after(&dress));
}

}  // namespace maps::kit
