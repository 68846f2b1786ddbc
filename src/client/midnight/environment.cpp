/*
 * Derives the day or night look from Settings and applies it to lights, fog, cameras and equipment
 * materials. spawn_lights creates the suns and rim lights with starting values; environment then
 * takes a SceneLook from scene_look and overwrites whatever differs. equipment_material stores a
 * day and a night version of a material, and equipment_theme copies one of them into the asset.
 * Both systems act only when Settings has changed, and both ask classic_look, so scene and
 * equipment agree on the look.
 */
#include "client/midnight/environment.h"

#include "base/fatal/fatal.h"
#include "engine/render/color.h"

namespace midnight {

namespace {

constexpr float NIGHT_BLOOM = 0.17f;
// Holds only until environment first applies a look, which sets 17500 or 6500.
constexpr float SUN_START_ILLUMINANCE = 19000.0f;
constexpr float SHADOW_DEPTH_BIAS = 0.02f;
constexpr float SHADOW_NORMAL_BIAS = 1.8f;
constexpr glm::vec3 WARM_RIM_DIRECTION{-1.0f, -0.35f, 0.55f};
constexpr glm::vec3 COOL_RIM_DIRECTION{1.0f, -0.25f, 0.45f};

// Every quality but High gets the cheaper step counts, Off included, so the caller has to rule out
// Off first.
render::ScreenSpaceReflections reflections_of(Quality quality) {
  render::ScreenSpaceReflections r;
  r.perceptual_roughness_threshold = 0.22f;
  r.thickness = 0.25f;
  r.linear_steps = quality == Quality::High ? 24u : 12u;
  r.linear_march_exponent = 1.0f;
  r.bisection_steps = quality == Quality::High ? 4u : 2u;
  r.use_secant = true;
  return r;
}

// Compares field by field; a difference in a field not listed here would not reach the sun.
bool same_cascades(const render::CascadeConfig& a, const render::CascadeConfig& b) {
  return a.count == b.count && a.first_far == b.first_far && a.maximum_distance == b.maximum_distance &&
         a.overlap == b.overlap && a.minimum_distance == b.minimum_distance;
}

render::DirectionalLight sun_light(bool shadows_low) {
  render::DirectionalLight sun;
  sun.color = render::kWhite;
  sun.illuminance = SUN_START_ILLUMINANCE;
  sun.shadows = true;
  sun.shadow_depth_bias = SHADOW_DEPTH_BIAS;
  sun.shadow_normal_bias = SHADOW_NORMAL_BIAS;
  sun.cascades = sun_cascades(shadows_low);
  return sun;
}

void spawn_rim(ecs::Commands& commands, std::uint8_t warm, glm::vec3 direction) {
  render::DirectionalLight rim;
  rim.color = render::kWhite;
  // Dark at first: environment supplies colour and strength according to the warm flag.
  rim.illuminance = 0.0f;
  rim.shadow_depth_bias = SHADOW_DEPTH_BIAS;
  rim.shadow_normal_bias = SHADOW_NORMAL_BIAS;
  const math::Transform at = math::looking_at(glm::vec3(0.0f), direction);
  commands.spawn(ViewRim{warm}, engine::DirectionalLight{rim}, engine::RenderLayers{WEAPON_LAYER}, at,
                 ecs::GlobalTransform{math::to_matrix(at)});
}

}  // namespace

// Two maps ignore the theme: Courtyard is night even with Theme::Classic, and LanternWilds is
// classic even with a night theme. The other maps follow the setting.
bool classic_look(MapId map, Theme theme) {
  if (map == MapId::Courtyard) return false;
  if (map == MapId::LanternWilds) return true;
  return theme == Theme::Classic;
}

// Classic uses 4 samples at High and gun FXAA at Low, never both. Night stays at one sample and
// uses gun FXAA at every level but Off, with Ultra sensitivity at High.
CameraEffects camera_effects(bool classic, Quality anti_aliasing, Quality reflections) {
  CameraEffects e;
  e.samples = classic && anti_aliasing == Quality::High ? 4 : 1;
  e.gun_fxaa = classic ? anti_aliasing == Quality::Low : anti_aliasing != Quality::Off;
  if (!classic && anti_aliasing == Quality::High) e.gun_fxaa_sensitivity = render::FxaaSensitivity::Ultra;
  // Bloom and reflections stay unset in the classic look, for which environment also turns the
  // depth and deferred prepasses off.
  if (!classic) {
    e.world_bloom = render::Bloom{NIGHT_BLOOM, 0.0f};
    if (reflections != Quality::Off) e.world_reflections = reflections_of(reflections);
  }
  return e;
}

render::CascadeConfig sun_cascades(bool shadows_low) {
  return render::CascadeConfig{shadows_low ? 2u : 4u, 0.1f, shadows_low ? 24.0f : 12.0f, 140.0f, 0.2f};
}

// The turn about Y is applied first, then the one about X; swapping them gives another direction.
// With (-0.85, -0.45), -Z ends up at about (0.43, -0.68, -0.59), pointing down.
glm::quat sun_turn(float a, float b) {
  return glm::angleAxis(a, glm::vec3(1.0f, 0.0f, 0.0f)) * glm::angleAxis(b, glm::vec3(0.0f, 1.0f, 0.0f));
}

SceneLook scene_look(const Settings& settings) {
  const bool classic = classic_look(settings.map, settings.theme);
  const bool low = settings.shadows == Shadows::Low;
  // Takes the night value first, while the plain conditionals below put the classic value first;
  // mixing up the two orders swaps the looks.
  const auto pick = [&](render::Color night, render::Color day) { return classic ? day : night; };
  SceneLook l;
  l.classic = classic;
  l.clear = pick(render::srgb(0.003f, 0.009f, 0.028f), render::srgb(0.62f, 0.68f, 0.7f));
  l.ambient = pick(render::srgb(0.38f, 0.57f, 0.9f), render::srgb(1.0f, 0.88f, 0.72f));
  l.ambient_brightness = classic ? 290.0f : 420.0f;
  l.sun = pick(render::srgb(0.57f, 0.73f, 1.0f), render::srgb(1.0f, 0.92f, 0.78f));
  l.sun_illuminance = classic ? 17500.0f : 6500.0f;
  l.sun_rotation = classic ? sun_turn(-0.85f, -0.45f) : sun_turn(-0.65f, -0.45f);
  l.cascades = sun_cascades(low);
  l.shadow_map_size = low ? 2048u : 4096u;
  l.warm_rim = pick(render::srgb(1.0f, 0.46f, 0.16f), render::srgb(1.0f, 0.86f, 0.68f));
  l.warm_illuminance = classic ? 1800.0f : 3200.0f;
  l.cool_rim = pick(render::srgb(0.2f, 0.72f, 1.0f), render::srgb(0.72f, 0.82f, 1.0f));
  l.cool_illuminance = classic ? 1200.0f : 2600.0f;
  l.fog = pick(render::srgb(0.012f, 0.025f, 0.065f), render::srgb(0.72f, 0.7f, 0.62f));
  // Fog distances depend on the map and not on the look, so another map shown at night keeps 145
  // to 330.
  const bool court = settings.map == MapId::Courtyard;
  l.fog_start = court ? 85.0f : 145.0f;
  l.fog_end = court ? 250.0f : 330.0f;
  l.cameras = camera_effects(classic, settings.anti_aliasing, settings.reflections);
  return l;
}

// The With and Without filters on SceneLight keep the two queries that write DirectionalLight from
// sharing an entity. The optional resources are skipped when absent.
void environment(ecs::Res<Settings> settings, ecs::OptResMut<engine::ClearColor> clear,
                 ecs::OptResMut<engine::AmbientLight> ambient, ecs::OptResMut<engine::DirectionalLightShadowMap> shadow_map,
                 ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<SceneLight>> suns,
                 ecs::Query<const ViewRim, engine::DirectionalLight, ecs::Without<SceneLight>> rims,
                 ecs::Query<engine::Camera, ecs::Opt<const WorldCamera>, ecs::Opt<const GunCamera>> cameras) {
  // A light or camera spawned while the settings stand still keeps its spawn values until they
  // next change.
  if (!settings.is_changed()) return;
  const SceneLook look = scene_look(*settings);
  // Here and below, values are read through get() and written only when they differ, so an equal
  // value is not written again.
  if (clear && clear.get().color != look.clear) clear->color = look.clear;
  if (ambient && (ambient.get().color != look.ambient || ambient.get().brightness != look.ambient_brightness)) {
    ambient->color = look.ambient;
    ambient->brightness = look.ambient_brightness;
  }
  suns.each([&](ecs::Mut<engine::DirectionalLight> sun, ecs::Mut<math::Transform> at) {
    const render::DirectionalLight& l = sun.get().light;
    if (l.color != look.sun || l.illuminance != look.sun_illuminance) {
      sun->light.color = look.sun;
      sun->light.illuminance = look.sun_illuminance;
    }
    // Only the shadow-casting sun takes the cascades; the weapon layer's sun has shadows off and
    // keeps its default ones.
    if (l.shadows && !same_cascades(l.cascades, look.cascades)) sun->light.cascades = look.cascades;
    if (at.get().rotation != look.sun_rotation) at->rotation = look.sun_rotation;
  });
  if (shadow_map && shadow_map.get().size != look.shadow_map_size) shadow_map->size = look.shadow_map_size;
  rims.each([&](const ViewRim& rim, ecs::Mut<engine::DirectionalLight> light) {
    const render::Color c = rim.warm ? look.warm_rim : look.cool_rim;
    const float lux = rim.warm ? look.warm_illuminance : look.cool_illuminance;
    if (light.get().light.color != c || light.get().light.illuminance != lux) {
      light->light.color = c;
      light->light.illuminance = lux;
    }
  });
  const CameraEffects& want = look.cameras;
  cameras.each([&](ecs::Mut<engine::Camera> camera, const WorldCamera* world_camera, const GunCamera* gun_camera) {
    // True when the camera has both markers or neither; only a camera with exactly one is handled.
    if (!world_camera == !gun_camera) return;
    const render::Camera& c = camera.get().camera;
    // Changes are made on a copy, compared with the current camera and written back in one go, so
    // a camera that already matches is left alone.
    render::Camera next = c;
    next.hdr = !look.classic;
    next.msaa_samples = want.samples;
    if (world_camera) {
      // Fog is adjusted but never added: a camera without it stays without it.
      if (next.fog) {
        next.fog->color = look.fog;
        next.fog->falloff = render::FogFalloff::Linear;
        next.fog->start = look.fog_start;
        next.fog->end = look.fog_end;
      }
      next.bloom = want.world_bloom;
      next.reflections = want.world_reflections;
      // The night look's bloom comes with the depth and deferred prepasses, and goes with them.
      next.prepasses.depth = !look.classic;
      next.prepasses.deferred = !look.classic;
      // The anti-aliasing setting reaches the world camera only through its sample count; FXAA is
      // the gun camera's.
      next.fxaa = false;
    } else {
      // The gun camera shares hdr and the sample count with the world camera, but its fog, bloom,
      // reflections and prepasses are left as they were.
      next.fxaa = want.gun_fxaa;
      next.fxaa_sensitivity = want.gun_fxaa_sensitivity;
    }
    // next began as a copy and fog is not added or removed above, so c.fog holds a value whenever
    // next.fog does.
    const bool fog_differs = next.fog.has_value() &&
                             (next.fog->color != c.fog->color || next.fog->start != c.fog->start ||
                              next.fog->end != c.fog->end || next.fog->falloff != c.fog->falloff);
    if (next.hdr != c.hdr || next.msaa_samples != c.msaa_samples || next.bloom != c.bloom ||
        next.reflections != c.reflections || next.fxaa != c.fxaa || next.fxaa_sensitivity != c.fxaa_sensitivity ||
        next.prepasses != c.prepasses || fog_differs) {
      camera->camera = std::move(next);
    }
  });
}

void equipment_theme(ecs::Res<Settings> settings, ecs::Query<const EquipmentPalette> palettes,
                     ecs::ResMut<engine::Assets> assets) {
  if (!settings.is_changed()) return;
  const bool classic = classic_look(settings->map, settings->theme);
  palettes.each([&](const EquipmentPalette& palette) {
    render::StandardMaterial* m = assets->materials.edit(palette.material);
    // Replaces the whole material, so any edit made to the asset since its palette was stored is
    // lost when the settings change.
    if (!m) return;  // the material has gone: nothing to show
    *m = classic ? palette.classic : palette.night;
  });
}

// The material must already be in the store, or the program ends. Its current state becomes the
// classic version, and the night version is a copy with four properties replaced. The asset itself
// is not touched here; equipment_theme does that.
void equipment_material(ecs::Commands& commands, const render::Store<render::StandardMaterial>& materials,
                        render::Handle<render::StandardMaterial> material, glm::vec3 base_colour, float metallic,
                        float perceptual_roughness, glm::vec3 emissive) {
  const render::StandardMaterial* found = materials.get(material);
  if (!found) fatal::end("equipment material was just created");
  EquipmentPalette palette{*found, *found, material};
  // The base colour is given in sRGB but the emissive colour in linear values, which may exceed 1.
  palette.night.base_color = render::srgb(base_colour.r, base_colour.g, base_colour.b);
  palette.night.emissive = render::linear(emissive.r, emissive.g, emissive.b, 1.0f);
  palette.night.metallic = metallic;
  palette.night.perceptual_roughness = perceptual_roughness;
  commands.spawn(std::move(palette));
}

// Spawns two suns with the same direction and light, one per render layer. Both carry SceneLight,
// so environment keeps them alike; only the world's casts shadows. The starting angles are those
// of the classic look.
void spawn_scene_lights(ecs::Commands& commands, bool shadows_low) {
  const math::Transform at{glm::vec3(0.0f), sun_turn(-0.85f, -0.45f), glm::vec3(1.0f)};
  const render::DirectionalLight sun = sun_light(shadows_low);
  commands.spawn(SceneLight{}, engine::DirectionalLight{sun}, engine::RenderLayers{WORLD_LAYER}, at,
                 ecs::GlobalTransform{math::to_matrix(at)});
  render::DirectionalLight view_sun = sun;
  view_sun.shadows = false;
  // Drops the world sun's cascades, which a light without shadows does not need.
  view_sun.cascades = render::CascadeConfig{};
  commands.spawn(SceneLight{}, engine::DirectionalLight{view_sun}, engine::RenderLayers{WEAPON_LAYER}, at,
                 ecs::GlobalTransform{math::to_matrix(at)});
}

void spawn_view_rims(ecs::Commands& commands) {
  spawn_rim(commands, 1, WARM_RIM_DIRECTION);
  spawn_rim(commands, 0, COOL_RIM_DIRECTION);
}

void spawn_lights(ecs::Commands commands, ecs::Res<Settings> settings) {
  // The shadow setting picks the first cascades, two for Low and four otherwise; environment
  // replaces them when it changes.
  spawn_scene_lights(commands, settings->shadows == Shadows::Low);
  spawn_view_rims(commands);
}

}  // namespace midnight
