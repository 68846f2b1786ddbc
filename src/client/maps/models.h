#pragma once

// The map models of the seven kit maps: binary glTF files embedded in the executable whose materials
// name kit paints. The kit builder spawns a MapKit root; dress loads the map's model under it and,
// once the scene loader has spawned the model, paints each mesh from KitPaint, gives it tangents and
// keeps the meshes that the model marks {"shadow": 0} from casting shadows.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/maps/catalogue.h"
#include "client/maps/paints.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace maps::kit {

// On the root of a map model.
struct MapKit {
  MapId map = MapId::Courtyard;
};
// On every mesh entity of a map model once dressed.
struct Dressed {};

inline constexpr std::string_view model_directory = "vantor_game/maps/";

// The embedded file name of a kit map's model ("gallery.glb"); none for other maps.
std::optional<std::string_view> model_file(MapId map);

// Registers the seven models with the embedded files (nothing without the registry).
void register_map_models(ecs::App& app);

// Whether glTF extras (JSON text) ask for no shadow: an object whose "shadow" is the number 0.
bool extras_say_no_shadow(std::string_view json);

// Update system: loads the model of every MapKit root without one, and dresses every model mesh not
// yet dressed (only while KitPaint exists).
void dress(ecs::Commands commands, ecs::OptRes<gltf::EmbeddedFiles> files, ecs::OptRes<KitPaint> paint,
           ecs::OptResMut<engine::Assets> assets,
           ecs::Query<ecs::Entity, const MapKit, ecs::Without<gltf::SceneRoot>> unloaded, ecs::Query<ecs::With<MapKit>> roots,
           ecs::Query<ecs::Entity, const gltf::MaterialName, ecs::Opt<const engine::Mesh3d>, ecs::Without<Dressed>> meshes,
           ecs::Query<const ecs::Parent> parents, ecs::Query<const gltf::Extras> extras);

// On a model root once its pieces are merged.
struct MergedPieces {};

// A merged mesh: the pieces of one paint and the same flags, in the frame of the root they stand under.
struct PieceGroup {
  render::DrawItem item;               // mesh and transform unset
  std::vector<ecs::Entity> pieces;     // in query order
};

// The pieces to merge under one root: static triangle meshes without skins or lightmaps, grouped by
// material, shadow flags, layers and culling, vertex attributes and mirroring; groups of one are left.
std::vector<PieceGroup> piece_groups(const std::vector<std::pair<ecs::Entity, const engine::Mesh3d*>>& pieces,
                                     const render::Store<render::Mesh>& meshes);

// The pieces' meshes placed by their matrices (relative to the root) as one mesh.
render::Mesh merge_meshes(const std::vector<std::pair<const render::Mesh*, glm::mat4>>& parts);

// Update system (after dress): once every mesh of a dressed model is dressed, the pieces of one paint go
// out as one mesh under the root (a building and its sign then cost one draw in each camera and
// cascade instead of two); the pieces stay, with their names and paints, no longer drawn.
void merge_pieces(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets,
                  ecs::Query<ecs::Entity, const MapKit, const gltf::SceneSpawned, const ecs::GlobalTransform,
                             ecs::Without<MergedPieces>> roots,
                  ecs::Query<ecs::Entity, const gltf::MaterialName, ecs::Opt<const engine::Mesh3d>, ecs::Opt<const Dressed>,
                             ecs::Opt<const ecs::GlobalTransform>> meshes,
                  ecs::Query<const ecs::Parent> parents);

// The scene loader, the registered models and the dressing, for the client's app.
void install(ecs::App& app);

}  // namespace maps::kit
