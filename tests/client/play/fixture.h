#pragma once

#include "client/play/helpers.h"
#include "client/play/launch.h"
#include "client/play/room_step.h"
#include "client/play/watching_step.h"
#include "client/play/tick.h"
#include "game/maps/assembly.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

// The resources of one client tick, without a window or an application.
struct TickFixture {
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, true, MapId::Courtyard);
  Controls controls;
  ViewState view;
  Settings settings;
  preferences::PreferenceStore store;  // no path: nothing is written
  Feedback feedback;
  actors::RemoteMotion motion;
  Cues cues;
  effects::Requests effects;
  actors::death::DeathReactions deaths;
  float now = 0.0f;

  TickFixture() { play::launch_offline(play::Launch::DuelVsBot, sim, arena, controls, view, settings, feedback); }

  play::TickContext context() { return play::TickContext{sim, arena, controls, view, settings, feedback, motion, cues, effects, deaths, now}; }
  void run(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      play::TickContext c = context();
      play::pump_room(c);
      play::run_tick(c);
      now += simulation::STEP_SECONDS;
    }
  }
  // Runs until the round is live.
  void until_active() {
    for (int i = 0; i < 144 * 10 && sim.phase != simulation::MatchPhase::Active; ++i) run();
  }
};

// The room's snapshot of `s` at `tick`, as the room client polls it: the whole state, nothing acknowledged.
inline network::PolledSnapshot room_snapshot(const simulation::Simulation& s, std::uint64_t tick) {
  simulation::SnapshotMemory memory;
  const simulation::SnapshotViews views = simulation::to_wire(memory, s, tick, {0, 0});
  wire::Value doc = wire::Value::object();
  doc.set("sim", network::sim_wire_to_document(views.complete));
  return network::PolledSnapshot{tick, std::move(doc)};
}
