#include "client/wreck/plugin.h"

#include "client/wreck/burn.h"
#include "client/wreck/kit.h"
#include "client/wreck/scatter.h"

namespace wreck {

void WreckPlugin::build(ecs::App& app) {
  app.init_resource<WreckKit>();
  app.add_event<pyro::Burst>();  // the scatter reads them (the pyro plugin registers them too)
  app.add_systems(ecs::Update, ecs::systems(prepare, scatter, tumble, burn, firelight).chain());
}

}  // namespace wreck
