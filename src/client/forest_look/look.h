#pragma once

// The close-up look of lantern_wilds: photographed bark, rock and forest-floor scans projected onto the
// forest's meshes in world space (dress), and the cameras' and sun's look there (camera_look): the
// baked sky cube behind the scene and its diffuse and specular cubes lighting it, bloom, a colour
// grade, temporal anti-aliasing or FXAA, ambient occlusion and volumetric fog with a volumetric sun.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/maps/forest_surface.h"
#include "client/maps/sky.h"
#include "client/view/records.h"
#include "client/preferences/run_settings.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/frame.h"
#include "engine/render/renderer.h"

namespace maps::forest_look {

// ---- plugin

// Registers the forest detail material with the renderer and schedules dress, the forest's light
// (forest::environment) and camera_look after it, and on lantern_wilds the motes' drift and the
// lanterns' breathing.
struct ForestLookPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// The renderer's ids of the forest detail material (main world; 0 until the renderer registered it):
// `id` projects along the three axes, `planar` from above only, `sides` along the two level axes only.
// A software rasteriser runs both sides of a branch for every pixel, so surfaces that take only some of
// the planes take a program of their own that samples only those planes' taps: the terrain and what
// faces straight up the three from above, what stands straight up the six from the sides (0: they
// take `id`, whose blend comes to the same there).
struct ForestDetailShader {
  render::ExtensionId id;
  render::ExtensionId planar;
  render::ExtensionId sides;
};

// GLSL of the forest detail material (a material extension of the renderer), and its names there: the
// three planes' code, the same code from above only and from the sides only.
std::string_view detail_shader_source();
std::string planar_detail_shader_source();
std::string sides_detail_shader_source();
inline constexpr std::string_view DETAIL_SHADER_NAME = "forest_detail";
inline constexpr std::string_view PLANAR_DETAIL_SHADER_NAME = "forest_detail_planar";
inline constexpr std::string_view SIDES_DETAIL_SHADER_NAME = "forest_detail_sides";

// Registers the three programs of the detail material with the renderer.
ForestDetailShader register_detail_shaders(render::Renderer& renderer);

// Whether the settings exist and pick lantern_wilds.
bool in_forest(ecs::OptRes<Settings> settings);

// ---- the detail material

// The uniform block of the detail material, 48 bytes (std140).
struct ForestDetail {
  std::array<float, 4> mean{};  // the scan's mean colour in linear light, alpha 1
  float scale = 0.0f;           // tiles per metre of the detail layer
  float macro_scale = 0.0f;     // tiles per metre of the macro layer
  float albedo_mix = 0.0f;      // how much of the scan's colour variation is applied
  float normal_strength = 0.0f;
  float rough_mix = 0.0f;       // from the base roughness towards the scan's
  float planar = 0.0f;          // above 0.5: projected from above only
  float _pad0 = 0.0f;
  float _pad1 = 0.0f;
};
static_assert(sizeof(ForestDetail) == 48);

enum class Scan : std::uint8_t { Bark = 0, Rock = 1, Floor = 2 };

struct DetailRow {
  Scan scan;
  float scale, macro_scale, normal_strength, rough_mix, planar;
};

// The detail parameters of a surface kind.
DetailRow detail_row(ForestSurface kind);

// One decoded scan: its albedo and normal-and-roughness images and the albedo's mean linear colour.
struct DetailScan {
  render::StrongHandle<render::Image> albedo;
  render::StrongHandle<render::Image> normal;
  std::array<float, 3> mean{};
};

// The mean linear colour of RGBA8 sRGB bytes over every seventh pixel (0, 7, 14, ...); zero for none.
std::array<float, 3> scan_mean(std::span<const std::uint8_t> rgba);

// Decodes a scan pair (ends the program with "embedded forest scan" when a picture does not decode),
// takes the albedo's mean, builds both mip chains and adds the albedo, then the normal image.
DetailScan load_scan(render::Store<render::Image>& images, std::span<const std::uint8_t> albedo_png,
                     std::span<const std::uint8_t> normal_png);

// The decoded images of a pair, before they enter a store (load_scan's work off the store).
struct DecodedScan {
  render::Image albedo;
  render::Image normal;
  std::array<float, 3> mean{};
};
DecodedScan decode_scan(std::span<const std::uint8_t> albedo_png, std::span<const std::uint8_t> normal_png);

// The planes a surface's detail is projected along: all three, from above only (all of the blend's
// weight above), from the two level axes only (none above).
enum class Projection : std::uint8_t { ThreePlanes, FromAbove, Sides };

// The projection of a dressed piece: the terrain's is from above; a piece whose placement keeps the
// vertical axis to itself (no tilt: the matrix's off-vertical terms of the vertical row and column
// exactly 0) and whose normals are all straight up or all level takes the planes that the blend alone
// gives weight there, to the last bit; any other the three planes.
Projection piece_projection(ForestSurface kind, NormalSpread spread, const glm::mat4& placement);

// The detail material of a base standard material for a kind and its scan, in the program of the
// projection (the kind's own by default: the terrain's from above, the others' the three planes).
render::StandardMaterial detail_material(const render::StandardMaterial& base, ForestSurface kind, const DetailScan& scan,
                                         const ForestDetailShader& shaders);
render::StandardMaterial detail_material(const render::StandardMaterial& base, ForestSurface kind, const DetailScan& scan,
                                         const ForestDetailShader& shaders, Projection projection);

// Marks a mesh whose standard material the dressing replaced (it is dressed once).
struct ForestDressed {};

// The dressing's state: the three scans (bark, rock, forest floor), loaded on the first frame that
// has a tagged mesh, and the detail material made from each base material in each projection.
struct DressState {
  std::optional<std::array<DetailScan, 3>> scans;
  std::map<std::pair<std::pair<std::uint32_t, std::uint32_t>, Projection>, render::StrongHandle<render::StandardMaterial>>
      cache;
};

// Per frame: gives every tagged mesh not yet dressed the detail material of its base material in its
// piece's projection (by its NormalSpread, Mixed without one, and its global placement, tilted without
// one; made once per base material and projection; a base not in the store yet waits for a later
// frame); drops cache entries whose base material left the store.
void dress(ecs::Commands commands,
           ecs::Query<ecs::Entity, engine::Mesh3d, const ForestSurface, ecs::Without<ForestDressed>> meshes,
           ecs::Query<const ecs::GlobalTransform> placements, ecs::Query<const NormalSpread> spreads,
           ecs::ResMut<engine::Assets> assets, ecs::OptRes<ForestDetailShader> shader, ecs::Local<DressState> state);

// ---- the camera look

inline constexpr float SKY_BRIGHTNESS = 1500.0f;
inline constexpr float ENVIRONMENT_INTENSITY = 1500.0f;

// The sun's direction (towards it, unit length) and the horizon's colour (linear, alpha 1), from the
// forest sky description.
glm::vec3 sun_direction();
render::Color horizon_colour();

// The three cubes of the forest sky, made once per run.
struct ForestSkyImages {
  render::StrongHandle<render::Image> sky;
  render::StrongHandle<render::Image> specular;
  render::StrongHandle<render::Image> diffuse;
};

// Inflates and decodes the embedded cubes (the two large ones on two workers side by side) and adds
// them to the store.
ForestSkyImages make_sky_images(render::Store<render::Image>& images);

// The look's values on the cameras' records (tested without a world).
render::Bloom forest_bloom();
render::ColorGrading forest_grading();
render::VolumetricFog forest_fog(Quality anti_aliasing);
void put_world_look(render::Camera& camera, const ForestSkyImages& sky, Quality anti_aliasing, Shadows shadows);
void take_world_look(render::Camera& camera);
void put_gun_look(render::Camera& camera, const ForestSkyImages& sky, Quality anti_aliasing);
void take_gun_look(render::Camera& camera);

// camera_look's state: the sky cubes once made, and whether a temporal reset was asked last frame.
struct LookState {
  std::optional<ForestSkyImages> sky;
  bool reset_asked = false;
};

// On a settings change: the forest look on the world and weapon cameras and the scene light on
// lantern_wilds, taken off elsewhere. Also clears a temporal reset after the frame that asked for it.
void camera_look(ecs::OptRes<Settings> settings, ecs::ResMut<engine::Assets> assets,
                 ecs::Local<LookState> state,
                 ecs::Query<engine::Camera, ecs::With<WorldCamera>, ecs::Without<GunCamera>> world_cameras,
                 ecs::Query<engine::Camera, ecs::With<GunCamera>, ecs::Without<WorldCamera>> gun_cameras,
                 ecs::Query<engine::DirectionalLight, ecs::With<maps::sky::SceneLight>> lights);

}  // namespace maps::forest_look
