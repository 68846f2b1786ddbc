#pragma once

// The two looks put on the whole scene: FUTURE (the night city: dark blue sky, cool moonlight, bloom,
// screen-space reflections) and CLASSIC (warm daylight). The systems act only in frames in which the
// Settings changed since their last run (and on their first run), so between changes they cost
// nothing and leave alone what other systems wrote.

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "base/maps/catalogue.h"
#include "client/midnight/scene_light.h"
#include "client/view/records.h"
#include "client/preferences/run_settings.h"
#include "client/preferences/stored.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/frame.h"

namespace midnight {

// A directional rim light of the first-person layer.
struct ViewRim {
  std::uint8_t warm = 0;  // 1 warm, 0 cool
};

// The two variants of one equipment material; `material` is the asset that shows the one in force.
struct EquipmentPalette {
  render::StandardMaterial classic;
  render::StandardMaterial night;
  render::Handle<render::StandardMaterial> material;
};

struct CameraEffects {
  std::uint32_t samples = 1;  // both cameras
  bool gun_fxaa = false;      // the weapon camera tonemaps last: its FXAA smooths the whole picture
  render::FxaaSensitivity gun_fxaa_sensitivity = render::FxaaSensitivity::High;  // Ultra at HIGH in FUTURE
  std::optional<render::Bloom> world_bloom;
  std::optional<render::ScreenSpaceReflections> world_reflections;
  bool operator==(const CameraEffects&) const = default;
};

// Everything the look puts on the scene for one state of the settings.
struct SceneLook {
  bool classic = false;
  render::Color clear;
  render::Color ambient;
  float ambient_brightness = 0.0f;
  render::Color sun;
  float sun_illuminance = 0.0f;
  glm::quat sun_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  render::CascadeConfig cascades;
  std::uint32_t shadow_map_size = 0;
  render::Color warm_rim, cool_rim;
  float warm_illuminance = 0.0f, cool_illuminance = 0.0f;
  render::Color fog;
  float fog_start = 0.0f, fog_end = 0.0f;
  CameraEffects cameras;
};

// CLASSIC or FUTURE for the map: courtyard is always FUTURE, lantern_wilds always CLASSIC.
bool classic_look(MapId map, Theme theme);

CameraEffects camera_effects(bool classic, Quality anti_aliasing, Quality reflections);

// The cascades of the sun by the shadows setting: 4 (first far bound 12 m) or 2 (24 m), 0.1 .. 140 m.
render::CascadeConfig sun_cascades(bool shadows_low);

// Rotation about X by a composed with rotation about Y by b.
glm::quat sun_turn(float a, float b);

SceneLook scene_look(const Settings& settings);

// Puts the look on the clear colour, ambient light, shadow map size, scene lights, rims and cameras.
void environment(ecs::Res<Settings> settings, ecs::OptResMut<engine::ClearColor> clear,
                 ecs::OptResMut<engine::AmbientLight> ambient, ecs::OptResMut<engine::DirectionalLightShadowMap> shadow_map,
                 ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<SceneLight>> suns,
                 ecs::Query<const ViewRim, engine::DirectionalLight, ecs::Without<SceneLight>> rims,
                 ecs::Query<engine::Camera, ecs::Opt<const WorldCamera>, ecs::Opt<const GunCamera>> cameras);

// Swaps every palette's material asset to the variant of the look in force.
void equipment_theme(ecs::Res<Settings> settings, ecs::Query<const EquipmentPalette> palettes,
                     ecs::ResMut<engine::Assets> assets);

// Records the material just added to the store as the classic variant and its copy with the night
// values (base colour sRGB, emissive linear) as the night variant, on an entity of its own.
void equipment_material(ecs::Commands& commands, const render::Store<render::StandardMaterial>& materials,
                        render::Handle<render::StandardMaterial> material, glm::vec3 base_colour, float metallic,
                        float perceptual_roughness, glm::vec3 emissive);

// The scene sun (world layer, shadowed) and the view sun (weapon layer, unshadowed), both SceneLight.
void spawn_scene_lights(ecs::Commands& commands, bool shadows_low);
// The warm and the cool rim of the weapon layer.
void spawn_view_rims(ecs::Commands& commands);

// Start-up system: the four lights by the settings.
void spawn_lights(ecs::Commands commands, ecs::Res<Settings> settings);

}  // namespace midnight
