#pragma once

#include "client/actors/animate.h"
#include "client/actors/creature.h"
#include "client/actors/crowd.h"
#include "client/actors/remote_motion.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

// The fighters in the world are soldier figures (`actors::build_soldier_kit`, `actors::spawn_crowd`,
// posed by `actors::animate`) and the monsters their models (`actors::creature::draw`); the drones are
// the drone models of `cargo`.
namespace play {

// Start-up: the soldier kit with the two duel fighters' figures.
void spawn_figures(ecs::Commands& commands, engine::Assets& assets);

// Update, before `actors::animate`: a spectator sees the local side's figure too.
void figure_view(ecs::Res<Controls> controls, ecs::ResMut<actors::FigureView> view);

// Update, after `actors::animate`: the body-fall sound of a duel fighter whose fall lands this frame, with
// the ground class under the body.
inline constexpr float BODY_FALL_VOLUME = 0.9f;
inline constexpr float BODY_FALL_RANGE = 18.0f;
void landing_cues(ecs::Res<simulation::Simulation> sim, ecs::Res<world::Arena> arena, ecs::Res<ViewState> view,
                  ecs::Res<Settings> settings, ecs::ResMut<Cues> cues,
                  ecs::Query<const actors::Actor, const actors::ActorPose> actors);

// Update: the crowd follows the players of the deathmatch or hunt in `Controls`; emptied on the first
// frame without one.
void sync_crowd(ecs::Res<Controls> controls, ecs::ResMut<actors::Crowd> crowd);
// The same over plain records (the system's body).
void refresh_crowd(const LocalDeathmatch* match, actors::Crowd& crowd);

// Update: during a live online hunt, the monsters to draw this frame from the hunt's two newest states;
// emptied once when the hunt stops being live, otherwise left to whoever fills it.
void sync_creatures(ecs::Res<Controls> controls, ecs::ResMut<actors::creature::Creatures> creatures, ecs::Local<bool> was_live);

// Update: while an online hunt is live, render-asset uploads are capped from frame 30 on; unlimited
// otherwise. The budget is written only when that changes (nothing without the setting).
void pace_uploads(ecs::Res<Controls> controls, ecs::Res<ecs::FrameCount> frames, ecs::OptResMut<engine::UploadBudget> budget);

}  // namespace play
