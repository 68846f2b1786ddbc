#pragma once

#include <optional>

#include "client/actors/remote_motion.h"
#include "client/effects/effects.h"
#include "client/play/records.h"
#include "client/preferences/file.h"
#include "engine/ecs/ecs.h"
#include "game/world/arena.h"

// The client tick: one client step of a match. It reads the session's kind (`session_kind`) and runs that
// kind's step (offline, online, spectating or paused): it drives the room connection, applies the newest
// snapshot, advances the local simulation, turns what happened into cues, effects and statistics, and
// sends the local input.
namespace play {

// Everything one step works on.
struct TickContext {
  simulation::Simulation& sim;
  world::Arena& arena;
  Controls& controls;
  ViewState& view;
  Settings& settings;
  preferences::PreferenceStore& store;
  Feedback& feedback;
  actors::RemoteMotion& motion;
  Cues& cues;
  effects::Requests& effects;
  float now = 0.0f;
};

// One client step (the whole frame of the tick).
void run_tick(TickContext& c);

// The local step: the offline duel with the bot, practice, the drone range, survival, or the warm-up
// range of a room waiting for its players; nothing moves while the menu is open.
void local_step(TickContext& c);

// The online step with the poll's snapshot, if any. Returns false when the room went away during it.
bool online_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled);

// The round phase (0..3) a snapshot message's "sim" names in its "ph" word; none when it names none.
std::optional<std::uint8_t> message_phase(const wire::Value& message);

// The room waits for its players in the countdown, with no ladder standing: the step plays the warm-up
// range with neutral keep-alive inputs instead of the online step.
bool waiting_for_players(const Controls& controls);
bool waiting_for_players(const TickContext& c);

// Cues, effects, statistics and kill entries of the events of a local simulation step.
void local_step_events(TickContext& c, std::uint8_t local_score_before);

// Applies one snapshot message; false when its "sim" does not read (the snapshot is skipped).
bool apply_snapshot(TickContext& c, const network::PolledSnapshot& polled);

// Packs and sends this step's input (not while spectating) and predicts the local move.
void send_step_input(TickContext& c);

// The spectator's evaluation at the start of a step: joins, hops and leaves rooms.
void evaluate_watch(TickContext& c);

// After a spectator's online step: a finished match's banner ends after its time; a browsing watch then
// leaves the room and chooses again at once.
void end_spectator_step(TickContext& c);

// The match result line a spectator's banner shows.
std::string match_result_line(const simulation::Simulation& sim, const std::array<std::string, 2>& names);

// The first fighter a spectator follows after joining.
std::uint64_t first_followed(const simulation::Simulation& sim, const std::array<std::string, 2>& names,
                             const std::string& follow_name, std::uint64_t followed);

// The fixed-step system.
void tick(ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Controls> controls,
          ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings, ecs::ResMut<preferences::PreferenceStore> store,
          ecs::ResMut<Feedback> feedback, ecs::ResMut<actors::RemoteMotion> motion, ecs::ResMut<Cues> cues,
          ecs::ResMut<effects::Requests> effects, ecs::Res<ecs::Time> time);

}  // namespace play
