// The hunt benches' monster application: assets, the glTF loader and `actors::creature::draw` before
// the scenes spawn, on the check clock.
#pragma once

#include "client/actors/creature.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace bench {

inline void monster_app(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  app.init_resource<actors::creature::Creatures>();
  actors::creature::embed_assets(app);
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_systems(ecs::Update, ecs::systems(actors::creature::draw).before(&gltf::spawn_scenes));
}

}  // namespace bench
