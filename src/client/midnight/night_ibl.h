#pragma once

// The courtyard's baked night-sky light: a diffuse and a specular cube lighting the world and weapon
// cameras, and ambient occlusion on the world camera with high shadows. Other layout maps have both
// taken off again; the forest keeps its own sky light. Acts only when the settings changed.

#include "client/view/records.h"
#include "client/preferences/run_settings.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/frame.h"

namespace midnight::night_ibl {

inline constexpr float NIGHT_ENVIRONMENT_INTENSITY = 3000.0f;
inline constexpr float NIGHT_OCCLUSION_THICKNESS = 0.25f;

// Schedules dress; the forest look orders its camera look before it: that look takes the environment
// light and the occlusion off every camera off the forest, so on the courtyard dress must write last.
struct NightIblPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

// The two cubes, loaded on the first change on the courtyard and kept for the rest of the run.
struct NightSkyImages {
  render::StrongHandle<render::Image> specular;
  render::StrongHandle<render::Image> diffuse;
  bool loaded() const { return static_cast<bool>(specular); }
};

// Inflates and decodes the embedded night cubes by the night sky description's sizes and adds them.
NightSkyImages make_night_images(render::Store<render::Image>& images);

// The environment light the courtyard's cameras get.
render::EnvironmentMap night_environment(const NightSkyImages& sky);

// The night look on one camera record (tested without a world); `take` removes what `put` adds.
void put_world_light(render::Camera& camera, const NightSkyImages& sky, Shadows shadows);
void put_gun_light(render::Camera& camera, const NightSkyImages& sky);
void take_world_light(render::Camera& camera);
void take_gun_light(render::Camera& camera);

// On a settings change: the night light on the courtyard's cameras, taken off on the other layout maps.
void dress(ecs::OptRes<Settings> settings, ecs::ResMut<engine::Assets> assets, ecs::Local<NightSkyImages> slot,
           ecs::Query<engine::Camera, ecs::With<WorldCamera>, ecs::Without<GunCamera>> world_cameras,
           ecs::Query<engine::Camera, ecs::With<GunCamera>, ecs::Without<WorldCamera>> gun_cameras);

}  // namespace midnight::night_ibl
