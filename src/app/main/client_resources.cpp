#include "app/main/client_resources.h"

#include "engine/engine/engine.h"
#include "app/main/client_clocks.h"

namespace client {

namespace {

constexpr std::uint32_t SHADOW_MAP_BASE = 2048;
constexpr float AMBIENT_BRIGHTNESS = 260.0f;

}  // namespace

std::uint32_t shadow_map_size(Shadows shadows) { return SHADOW_MAP_BASE + (shadows == Shadows::High ? SHADOW_MAP_BASE : 0); }

void insert_client_resources(ecs::App& app, const ClientRun& run) {
  const Settings& s = run.settings;
  app.insert_resource(engine::ClearColor{render::srgb(0.48f, 0.67f, 0.78f, 1.0f)});
  app.insert_resource(engine::AmbientLight{render::srgb(0.79f, 0.86f, 1.0f, 1.0f), AMBIENT_BRIGHTNESS});
  app.insert_resource(engine::DirectionalLightShadowMap{shadow_map_size(s.shadows)});
  app.insert_resource(ecs::FixedTime::from_seconds(FIXED_STEP_SECONDS));
  app.insert_resource(s);
  app.insert_resource(run.store);
  app.init_resource<TitleMusicMachine>();
  app.init_resource<Smoke>();
  app.init_resource<FrameStats>();
  app.insert_resource(run.server_list);
  app.insert_resource(run.room_watch);
}

}  // namespace client
