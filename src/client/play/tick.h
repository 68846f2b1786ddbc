#pragma once

#include <optional>

#include "client/actors/remote_motion.h"
#include "game/actors/death.h"
#include "client/effects/effects.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// The client tick: one client step of a match. The room's pump goes first (`pump_room`): the spectator
// picks its room, the room connection is kept (hellos, the login proof signed with a new cookie, silence)
// and what the room sent is taken. The step then reads the session's kind (`session_kind`) and runs that
// kind's step (offline, online, spectating or paused): it applies the newest snapshot, advances the local
// simulation, turns what happened into cues, effects and statistics, and sends the local input.
namespace play {

// Everything one step works on.
struct TickContext {
  simulation::Simulation& sim;
  world::Arena& arena;
  Controls& controls;
  ViewState& view;
  Settings& settings;
  Feedback& feedback;
  actors::RemoteMotion& motion;
  Cues& cues;
  effects::Requests& effects;
  actors::death::DeathReactions& deaths;
  float now = 0.0f;
  // The newest snapshot the room's pump took this frame (none offline).
  std::optional<network::PolledSnapshot> polled{};
};

// The room's side of the frame, ahead of the step: the followed room chosen, the connection kept and
// the datagrams taken, the newest snapshot left in `c.polled`. Nothing without a room.
void pump_room(TickContext& c);
// One client step over what the pump took.
void run_tick(TickContext& c);

// The fixed-step system.
void tick(ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Controls> controls,
          ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings, ecs::ResMut<Feedback> feedback,
          ecs::ResMut<actors::RemoteMotion> motion, ecs::ResMut<Cues> cues,
          ecs::ResMut<effects::Requests> effects, ecs::ResMut<actors::death::DeathReactions> deaths,
          ecs::Res<ecs::Time> time);

}  // namespace play
