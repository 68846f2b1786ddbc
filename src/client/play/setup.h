#pragma once

#include "client/actors/remote_motion.h"
#include "client/maps/scene.h"
#include "client/effects/effects.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"
#include "net/servers/server_list.h"

// The client's scene set-up and the play systems' place in the application.
namespace play {

// Start-up: the map scene with its collision world, the simulation, the launch mode, the lights, the two
// cameras, the view model, the figures and the effect assets.
void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> assets, ecs::ResMut<Settings> settings,
           ecs::Res<servers::ServerList> servers, ecs::ResMut<Controls> controls, ecs::ResMut<ViewState> view,
           ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Feedback> feedback);

// Update: a snapshot on another map rebuilt the arena; the scene follows it.
void rebuild_map_scene(ecs::Commands commands, ecs::ResMut<Controls> controls, ecs::Res<Settings> settings,
                       ecs::ResMut<engine::Assets> assets, ecs::Query<ecs::Entity, ecs::With<maps::MapScene>> scene);

// A shot's surface flag: the classic look of its map under the theme it was fired under.
bool shot_surface_flag(const effects::Request& shot);
// Update, before the effects spawn: each shot's surface flag set.
void choose_shot_looks(ecs::ResMut<effects::Requests> requests);

// The play resources and systems: setup at start-up, collect_input in pre-update after the devices are
// read, tick in the fixed step, presentation and the scene followers in update.
void install(ecs::App& app);

}  // namespace play
