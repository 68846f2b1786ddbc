#include "client/forest_look/look.h"
#include "client/maps/forest.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_life.h"
#include "client/midnight/environment.h"
#include "client/midnight/night_ibl.h"

namespace maps::forest_look {

bool in_forest(ecs::OptRes<Settings> settings) { return settings && settings->map == MapId::LanternWilds; }

void ForestLookPlugin::build(ecs::App& app) {
  if (!app.world().has_resource<ForestDetailShader>()) app.insert_resource(ForestDetailShader{});
  app.add_systems(ecs::Update, dress);
  app.add_systems(ecs::Update, ecs::systems(forest_life::breathe, forest_life::drift, forest_dens::flock).run_if(in_forest));
  // After the other maps' looks, so that on the forest its writes come last: the forest's light and fog,
  // then the cameras' look; before the night city's sky light, which writes last on the courtyard.
  app.add_systems(ecs::Update, ecs::systems(forest::environment).after(&midnight::environment));
  app.add_systems(ecs::Update,
                  ecs::systems(camera_look).after(&forest::environment).before(&midnight::night_ibl::dress));
}

void ForestLookPlugin::finish(ecs::App& app) {
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  if (!render_app || !render_app->world.has_resource<engine::RenderDevice>()) return;
  render::Renderer& renderer = render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer;
  app.world().resource_mut<ForestDetailShader>().bypass() = register_detail_shaders(renderer);
}

}  // namespace maps::forest_look
