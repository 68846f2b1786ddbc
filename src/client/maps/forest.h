#pragma once

// The scene of lantern_wilds: every manifest object drawn from the forest geometry (large ones cut into
// 16 m cells), the manifest's materials over the terrain albedo, the living details, and the
// forest's own light and fog (environment).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "client/maps/forest_cells.h"
#include "client/maps/forest_meshes.h"
#include "client/maps/forest_surface.h"
#include "game/world/arena.h"
#include "client/maps/forest_levels.h"
#include "client/maps/sky.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace maps::forest {

// ---- the build

inline constexpr std::string_view CEDAR_PREFIX = "Spire cedar /";
inline constexpr std::string_view CEDAR_WOOD_PREFIX = "Spire cedar / wood";
inline constexpr std::string_view FERN_PREFIX = "Fern /";
inline constexpr std::string_view SEDGE_PREFIX = "Sedge /";
inline constexpr std::string_view SHORE_PREFIX = "Shore /";
inline constexpr std::string_view CREEK_PREFIX = "Creek /";
inline constexpr std::string_view TERRAIN_PREFIX = "Terrain /";
inline constexpr std::string_view IRONWOOD_PREFIX = "Ironwood ";
inline constexpr std::string_view CANOPY_PREFIX = "Canopy /";  // a material: a tree's crown
inline constexpr std::string_view CROWN_WORD = "/ crown ";

// How a manifest mesh's coarsest level is drawn far off (forest_levels::shells_at_coarsest), `fewest`
// vertices a shell at least (0: as it was): an ironwood's crown as one shell over its lobes, round
// enough on twelve; a cedar's tiers and trunk (narrow open tubes, darker and farther up the valley) each
// as a shell of its own on four.
struct FarShell {
  forest_levels::ShellOf of = forest_levels::ShellOf::Pieces;
  std::uint32_t fewest = 0;
};
inline constexpr FarShell CROWN_SHELL{forest_levels::ShellOf::Whole, 12};
inline constexpr FarShell CEDAR_SHELL{forest_levels::ShellOf::Pieces, 4};
inline FarShell far_shell(std::string_view mesh_name) {
  if (mesh_name.starts_with(IRONWOOD_PREFIX) && mesh_name.find(CROWN_WORD) != std::string_view::npos) return CROWN_SHELL;
  return mesh_name.starts_with(CEDAR_PREFIX) ? CEDAR_SHELL : FarShell{};
}

// A cedar trunk sinks until its lowest foot point is this far under the ground, by at most MAX_SINK.
inline constexpr float SINK_BELOW = 0.02f;
inline constexpr float MAX_SINK = 0.2f;
// Ferns and sedge vanish at this distance; everything else fades over its last FADE_BAND metres.
inline constexpr float UNDERGROWTH_RANGE = 65.0f;
inline constexpr float FADE_BAND = 15.0f;
// Objects nearer-drawn than SPLIT_RANGE and wider than SPLIT_EXTENT are cut into cells.
inline constexpr float SPLIT_RANGE = 100.0f;
inline constexpr float SPLIT_EXTENT = 24.0f;
// An object alone on its mesh with at most this many triangles is drawn merged with the others of its
// cell (16 m, as the cut objects' cells) that share its material, fade and shadow: one draw for them
// all (objects sharing a mesh are drawn as copies of it already).
inline constexpr std::uint64_t MERGE_TRIANGLES = 2000;

// An object position as the cedar sinks key it: the three coordinates' bit patterns.
using PositionKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
PositionKey position_key(const std::array<float, 3>& position);

// How far each cedar (by its position) sinks into the ground: its wood mesh's foot vertices placed by
// the object and compared with the terrain under each.
std::map<PositionKey, float> cedar_sinks(const Manifest& manifest, std::span<const std::uint8_t> blob);
float cedar_sink(std::span<const glm::vec3> foot, const ObjectRecord& object);

// An object's placement with its fade: the manifest's own (a cedar lowered by its sink). What lies flat
// on the ground (the shore's litter and gravel, the creek's water) casts no shadow, nor does the ground.
struct Placement {
  forest_cells::ObjectTransform transform;
  float fade_start = 0.0f;
  float fade_end = 0.0f;
  bool casts_shadow = true;
};
Placement placement(const ObjectRecord& object, const MeshRecord& mesh, const std::map<PositionKey, float>& sinks);
// Whether an object of this draw range and world extent is cut into cells.
inline bool split_object(float range, float extent) { return range < SPLIT_RANGE && extent > SPLIT_EXTENT; }
// Whether an object whose mesh of `triangles` is used by `uses` objects is merged into its cell's mesh.
inline bool merged_object(std::size_t uses, std::uint64_t triangles) { return uses == 1 && triangles <= MERGE_TRIANGLES; }

// The forest look's scan for a material's surface class (0 wood, 1 stone, 2 litter, 3 terrain), none
// for any other.
std::optional<forest_look::ForestSurface> surface_of(std::uint8_t surface_class);

// The terrain albedo as an sRGB image with its mip chain.
render::Image albedo_image();

// The box about every tree crown and spire cedar's foliage of the forest, as placed (pass-through
// boxes: the crowns are no colliders of the arena), found once a process.
const std::vector<world::ColliderBox>& crown_boxes();

// Spawns the whole forest: the manifest's objects, the living details and the landmarks.
void build(ecs::Commands& commands, engine::Assets& assets);

// ---- the forest's light

// The horizon's linear colour scaled into the fog and clear colour.
inline constexpr float HORIZON_GAIN = 1.502862f;
render::Color fog_colour();
// The sun's rotation: looking along the light's way (away from the sun), +Y up.
glm::quat sun_rotation();

inline constexpr float FOG_START = 90.0f;
inline constexpr float FOG_END = 360.0f;
inline constexpr float FOG_SUN_EXPONENT = 18.0f;
inline constexpr float AMBIENT_BRIGHTNESS = 40.0f;
inline constexpr float SUN_ILLUMINANCE = 20000.0f;
render::Color fog_sun_colour();
render::Color ambient_colour();
render::Color sun_colour();

// On a change of the settings that leaves lantern_wilds chosen: the sky-matched distance fog on the
// cameras that have one, the clear colour, the ambient light and the sun.
void environment(ecs::Res<Settings> settings, ecs::OptResMut<engine::ClearColor> clear,
                 ecs::OptResMut<engine::AmbientLight> ambient,
                 ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<maps::sky::SceneLight>> suns,
                 ecs::Query<engine::Camera> cameras);

// ---- views of the forest (stills and frame benchmarks)

// A standing eye over the ground at (x, z) looking at a point `target_height` over the ground at
// (tx, tz); `fov` the vertical field of view in radians (a scoped view is narrow).
struct ForestView {
  std::string_view name;
  glm::vec2 eye;
  glm::vec2 target;
  float eye_height = 1.7f;
  float fov = 1.0f;
  float target_height = 1.5f;
};
inline constexpr float SCOPED_FOV = 0.2f;
std::span<const ForestView> forest_views();
math::Transform view_transform(const ForestView& view);

// The forest's light in a world without the game's systems: the clear colour, ambient light and sun of
// environment, one shadowed sun, and the distance fog on a camera.
void stage_light(ecs::World& world, bool shadow_high);
render::DistanceFog forest_distance_fog();

}  // namespace maps::forest
