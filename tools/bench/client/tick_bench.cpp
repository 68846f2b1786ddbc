#include <benchmark/benchmark.h>

#include "client/play/deathmatch.h"
#include "client/play/helpers.h"
#include "client/play/input.h"
#include "client/play/launch.h"
#include "client/play/tick.h"
#include "game/maps/assembly.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"

namespace {

struct Frame {
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, true, MapId::Courtyard);
  Controls controls;
  ViewState view;
  Settings settings;
  preferences::PreferenceStore store;
  Feedback feedback;
  actors::RemoteMotion motion;
  Cues cues;
  effects::Requests effects;
  float now = 0.0f;

  Frame() { play::launch_offline(play::Launch::DuelVsBot, sim, arena, controls, view, settings, feedback); }
  play::TickContext context() { return play::TickContext{sim, arena, controls, view, settings, store, feedback, motion, cues, effects, now}; }
  void drain() {
    cues.requests.clear();
    effects.list.clear();
  }
};

// The offline duel against the bot, one tick a run (the bot thinks, the match steps, events become cues).
void offline_duel_tick(benchmark::State& state) {
  Frame f;
  for (auto _ : state) {
    f.controls.frame_input.move_forward = 0.5f;
    play::TickContext c = f.context();
    play::run_tick(c);
    f.now += simulation::STEP_SECONDS;
    f.drain();
    if (f.sim.phase == simulation::MatchPhase::MatchOver) {
      state.PauseTiming();
      play::launch_offline(play::Launch::DuelVsBot, f.sim, f.arena, f.controls, f.view, f.settings, f.feedback);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(offline_duel_tick);

// An online step without a new snapshot: pack the input, send it, predict the local move.
void online_step_without_snapshot(benchmark::State& state) {
  Frame f;
  for (int i = 0; i < 144 * 6 && f.sim.phase != simulation::MatchPhase::Active; ++i) {
    play::TickContext c = f.context();
    play::run_tick(c);
  }
  f.controls.room = network::RoomClient{};
  f.controls.room->my_seat = 0;
  for (auto _ : state) {
    f.controls.frame_input.move_forward = 0.5f;
    play::TickContext c = f.context();
    play::online_step(c, std::nullopt);
    f.controls.pending_inputs.clear();
    f.drain();
  }
}
BENCHMARK(online_step_without_snapshot);

// Applying a duel snapshot with a number of unacknowledged inputs to replay.
void snapshot_application(benchmark::State& state) {
  Frame f;
  for (int i = 0; i < 144 * 6 && f.sim.phase != simulation::MatchPhase::Active; ++i) {
    play::TickContext c = f.context();
    play::run_tick(c);
  }
  simulation::SnapshotMemory memory;
  const simulation::SnapshotViews views = simulation::to_wire(memory, f.sim, 1000, {0, 0});
  wire::Value doc = wire::Value::object();
  doc.set("sim", network::sim_wire_to_document(views.views[0]));
  wire::Value ack = wire::Value::array();
  ack.as_array().push_back(wire::Value::unsigned_integer(0));
  ack.as_array().push_back(wire::Value::unsigned_integer(0));
  doc.set("ack", ack);
  doc.set("players", wire::Value::unsigned_integer(2));
  const network::PolledSnapshot snapshot{1000, doc};
  f.controls.room = network::RoomClient{};
  f.controls.room->my_seat = 0;
  std::deque<PendingInput> pending;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    PendingInput p;
    p.packet.seq = static_cast<std::uint64_t>(i + 1);
    p.packet.movement = {0.3f, 1.0f};
    pending.push_back(p);
  }
  for (auto _ : state) {
    f.controls.pending_inputs = pending;
    f.controls.snapshot_applied = true;
    play::TickContext c = f.context();
    benchmark::DoNotOptimize(play::apply_snapshot(c, snapshot));
    f.drain();
  }
  state.counters["bytes"] = static_cast<double>(network::write_sim_wire(views.views[0]).size());
}
BENCHMARK(snapshot_application)->Arg(20)->Arg(300);

// The offline deathmatch with 31 bots, one step.
void offline_deathmatch_step(benchmark::State& state) {
  Frame f;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  f.settings.map = MapId::GrandCourtyard;
  f.controls.deathmatch = play::start_local_deathmatch(f.arena, MapId::GrandCourtyard, play::LOCAL_DEATHMATCH_BOTS);
  for (int i = 0; i < 144 * 6; ++i) {
    play::TickContext c = f.context();
    play::run_tick(c);
    f.drain();
  }
  for (auto _ : state) {
    play::TickContext c = f.context();
    play::run_tick(c);
    f.now += simulation::STEP_SECONDS;
    f.drain();
  }
  state.counters["players"] = static_cast<double>(f.controls.deathmatch->sim.player_count());
}
BENCHMARK(offline_deathmatch_step);

// Input collection of one frame with keys held and mouse motion.
void collect_input_frame(benchmark::State& state) {
  Frame f;
  platform::InputFrame in;
  platform::press_key(in, platform::Key::KeyW);
  platform::press_key(in, platform::Key::KeyD);
  platform::GamepadState pad;
  pad.axes[0] = 0.5f;
  in.gamepads.push_back(pad);
  for (auto _ : state) {
    in.mouse.motion = glm::vec2(3.0f, -1.0f);
    benchmark::DoNotOptimize(play::collect(in, 1.0f / 144.0f, f.controls, f.view, f.settings, f.sim));
  }
}
BENCHMARK(collect_input_frame);

}  // namespace

BENCHMARK_MAIN();
