#pragma once

#include "client/play/records.h"
#include "client/sound/sound.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// The frame's cue requests played through the audio thread, placed against the local fighter's ears.
namespace play {

// The listener: the followed or local fighter's eye, facing its view.
sound::ListenerPose listener_of(const simulation::Simulation& sim, const ViewState& view, const Controls& controls);

// A request's ground class: the one at its spot when the step left one (on the forest over the forest's
// own obstacles, when the step's arena held a list of their length), else its `ground`.
std::uint8_t ground_of(const CueRequest& request);

// Sends every request of `cues` to the audio thread and empties it.
void deliver(Cues& cues, const sound::Sound& sound, const sound::PlayContext& context);

// Update system, after the tick.
void deliver_cues(ecs::ResMut<Cues> cues, ecs::OptRes<sound::Sound> sound, ecs::Res<world::Arena> arena,
                  ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<Controls> controls);

}  // namespace play
