#pragma once

// The map models of the seven kit maps: binary glTF files embedded in the executable whose materials
// name kit paints. The kit builder spawns a MapKit root; dress loads the map's model under it and,
// once the scene loader has spawned the model, paints each mesh from KitPaint, gives it tangents and
// keeps the meshes that the model marks {"shadow": 0} from casting shadows.

#include <optional>
#include <string>
#include <string_view>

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

// The scene loader, the registered models and the dressing, for the client's app.
void install(ecs::App& app);

}  // namespace maps::kit
