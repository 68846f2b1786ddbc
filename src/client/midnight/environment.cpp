#include "client/midnight/environment.h"

#include <vector>

#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "engine/engine/engine.h"

namespace midnight {

namespace {

constexpr float NIGHT_BLOOM = 0.17f;

// What the cameras were last given, so that the system acts only on a change.
struct AppliedLook {
  std::optional<CameraEffects> effects;
};

}  // namespace

bool classic_look(MapId map, Theme theme) {
  if (map == MapId::Courtyard) return false;
  if (map == MapId::LanternWilds) return true;
  return theme == Theme::Classic;
}

CameraEffects camera_effects(bool classic, Quality anti_aliasing) {
  CameraEffects e;
  e.samples = classic && anti_aliasing == Quality::High ? 4 : 1;
  e.gun_fxaa = classic ? anti_aliasing == Quality::Low : anti_aliasing != Quality::Off;
  if (!classic) e.world_bloom = render::Bloom{NIGHT_BLOOM, 0.0f};
  return e;
}

void environment(ecs::World& world) {
  const Settings* settings = world.get_resource<Settings>();
  if (!settings) return;
  if (!world.has_resource<AppliedLook>()) world.insert_resource(AppliedLook{});
  const CameraEffects want = camera_effects(classic_look(settings->map, settings->theme), settings->anti_aliasing);
  std::vector<ecs::Entity> worlds, guns;
  world.query<ecs::Entity, const engine::Camera>().each([&](ecs::Entity e, const engine::Camera&) {
    if (world.get<GunCamera>(e)) {
      guns.push_back(e);
    } else if (world.get<WorldCamera>(e)) {
      worlds.push_back(e);
    }
  });
  AppliedLook& applied = world.resource_mut<AppliedLook>().bypass();
  if (applied.effects == want || (worlds.empty() && guns.empty())) return;
  applied.effects = want;
  for (const ecs::Entity e : worlds) {
    const render::Camera& c = world.get<engine::Camera>(e)->camera;
    if (c.msaa_samples != want.samples || c.bloom.has_value() != want.world_bloom.has_value() || c.fxaa) {
      ecs::Mut<engine::Camera> m = world.get_mut<engine::Camera>(e);
      m.write().camera.msaa_samples = want.samples;
      m.write().camera.bloom = want.world_bloom;
      m.write().camera.fxaa = false;
    }
  }
  for (const ecs::Entity e : guns) {
    const render::Camera& c = world.get<engine::Camera>(e)->camera;
    if (c.msaa_samples != want.samples || c.fxaa != want.gun_fxaa) {
      ecs::Mut<engine::Camera> m = world.get_mut<engine::Camera>(e);
      m.write().camera.msaa_samples = want.samples;
      m.write().camera.fxaa = want.gun_fxaa;
    }
  }
}

}  // namespace midnight
