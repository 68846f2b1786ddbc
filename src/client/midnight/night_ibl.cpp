/*
 * Puts the baked night sky on the cameras when the settings change. The plugin schedules dress,
 * which picks one of three courses by the map: leave the cameras alone, strip the night light, or
 * load the cubes if needed and apply them. The put and take functions work on a single camera
 * record, and the cubes live in a slot local to dress.
 */
#include "client/midnight/night_ibl.h"

#include "base/assets/embedded.h"
#include "base/zstd_blob/inflate.h"
#include "game/maps/sky.h"

namespace midnight::night_ibl {

void NightIblPlugin::build(ecs::App& app) {
  // The forest look orders its camera system before `dress`, so the night light writes last.
  app.add_systems(ecs::Update, dress);
}

NightSkyImages make_night_images(render::Store<render::Image>& images) {
  const maps::sky::NightSizes sizes = maps::sky::night_sizes();
  NightSkyImages out;
  // The specular cube is stored compressed and has a mip chain; the diffuse one is read as
  // embedded, with a single level.
  out.specular = images.add_strong(render::baked_cube(zstd_blob::inflate(assets::night_sky_cube()),
                                                                 sizes.specular_size, sizes.specular_mips));
  out.diffuse = images.add_strong(render::baked_cube(assets::night_diffuse_cube(), sizes.diffuse_size, 1));
  return out;
}

render::EnvironmentMap night_environment(const NightSkyImages& sky) {
  return render::EnvironmentMap{sky.diffuse, sky.specular, NIGHT_ENVIRONMENT_INTENSITY};
}

void put_world_light(render::Camera& c, const NightSkyImages& sky, Shadows shadows) {
  c.environment = night_environment(sky);
  if (shadows == Shadows::High) {
    render::AmbientOcclusion occlusion;  // the high quality: 16 samples
    occlusion.thickness = NIGHT_OCCLUSION_THICKNESS;
    c.ambient_occlusion = occlusion;
    c.prepasses.depth = true;
    c.prepasses.normal = true;
  } else {
    // The same camera may still carry these from an earlier change with high shadows, so they are
    // removed here as well as left unset.
    c.ambient_occlusion.reset();
    c.prepasses.normal = false;
  }
}

void put_gun_light(render::Camera& c, const NightSkyImages& sky) { c.environment = night_environment(sky); }

// The depth prepass stays: the FUTURE look asks for it on its own.
void take_world_light(render::Camera& c) {
  c.environment.reset();
  c.ambient_occlusion.reset();
  c.prepasses.normal = false;
}

void take_gun_light(render::Camera& c) { c.environment.reset(); }

void dress(ecs::OptRes<Settings> settings, ecs::ResMut<engine::Assets> assets, ecs::Local<NightSkyImages> slot,
           ecs::Query<engine::Camera, ecs::With<WorldCamera>, ecs::Without<GunCamera>> world_cameras,
           ecs::Query<engine::Camera, ecs::With<GunCamera>, ecs::Without<WorldCamera>> gun_cameras) {
  if (!settings || !settings.is_changed()) return;
  // This return comes before the branch below, which would otherwise take the forest's own
  // environment light off its cameras.
  if (settings->map == MapId::LanternWilds) return;
  if (settings->map != MapId::Courtyard) {
    world_cameras.each([](ecs::Mut<engine::Camera> c) { take_world_light(c.write().camera); });
    gun_cameras.each([](ecs::Mut<engine::Camera> c) { take_gun_light(c.write().camera); });
    return;
  }
  // The slot keeps strong handles between runs, so leaving the courtyard and coming back decodes
  // nothing again.
  if (!slot->loaded()) *slot = make_night_images(assets.write().images);
  const NightSkyImages& sky = *slot;
  const Shadows shadows = settings->shadows;
  world_cameras.each([&](ecs::Mut<engine::Camera> c) { put_world_light(c.write().camera, sky, shadows); });
  gun_cameras.each([&](ecs::Mut<engine::Camera> c) { put_gun_light(c.write().camera, sky); });
}

}  // namespace midnight::night_ibl
