/*
 * Times the client's work per step and per frame by calling the play functions directly, with no
 * window, no sound output and no live connection. Most benchmarks share one fixture that owns the
 * match and all the client state; each step wraps it in a fresh context, runs the step and then
 * empties the cue and effect lists. The online cases first play an offline duel, then swap in an
 * empty room and feed it a snapshot built in memory or none at all. The deathmatch cases play a
 * crowded match for a while before measuring, so that the state is realistic. Whatever a step uses
 * up, such as pending inputs, is restored or cleared in every iteration to keep the load constant.
 */
#include <benchmark/benchmark.h>

#include "client/actors/model.h"
#include "client/deathmatch_online/online.h"
#include "client/play/camera.h"
#include "client/play/deathmatch.h"
#include "client/play/figures.h"
#include "client/play/helpers.h"
#include "client/play/input.h"
#include "client/play/launch.h"
#include "client/play/room_step.h"
#include "client/play/watching_step.h"
#include "client/play/tick.h"
#include "engine/ecs/app.h"
#include "game/maps/assembly.h"
#include "game/rooms/board.h"
#include "game/simulation/snapshot.h"
#include "proto/network/snapshot_wire.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/value.h"

namespace {

// Owns everything a TickContext is made from, so it must outlive each context. The arena is
// declared before the simulation because the simulation's initializer reads it. The constructor
// launches a duel; benchmarks for other modes replace the arena and session afterwards.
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
  actors::death::DeathReactions deaths;
  float now = 0.0f;

  Frame() { play::launch_offline(play::Launch::DuelVsBot, sim, arena, controls, view, settings, feedback); }
  play::TickContext context() { return play::TickContext{sim, arena, controls, view, settings, feedback, motion, cues, effects, deaths, now}; }
  // Nothing here plays the cues or draws the effects, so without this the lists would grow with
  // each tick.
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
    play::pump_room(c);
    play::run_tick(c);
    f.now += simulation::STEP_SECONDS;
    f.drain();
    // A finished match is replaced with the clock paused, so the timed ticks are spent in a
    // running duel and not on an end screen.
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
  // Plays the duel until its active phase, giving up after 864 steps, which is six seconds at 144
  // steps a second. The limit keeps the setup finite should the phase never come.
  for (int i = 0; i < 144 * 6 && f.sim.phase != simulation::MatchPhase::Active; ++i) {
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
  }
  play::take_room(f.controls, network::RoomClient{});
  // The seat belongs to the room just taken, so it has to be set after take_room.
  f.controls.room()->my_seat = 0;
  for (auto _ : state) {
    f.controls.frame_input.move_forward = 0.5f;
    play::TickContext c = f.context();
    play::online_step(c, std::nullopt);
    // No snapshot arrives to acknowledge the inputs, so they are dropped by hand; otherwise each
    // step would carry a longer list than the one before.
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
    play::pump_room(c);
    play::run_tick(c);
  }
  simulation::SnapshotMemory memory;
  // The snapshot is taken from the duel just played, and the first of its views is the one sent to
  // seat 0.
  const simulation::SnapshotViews views = simulation::to_wire(memory, f.sim, 1000, {0, 0});
  wire::Value doc = wire::Value::object();
  doc.set("sim", network::sim_wire_to_document(views.views[0]));
  // One acknowledgement per seat, both 0. The pending inputs below are numbered from 1, so none of
  // them counts as received and all have to be replayed.
  wire::Value ack = wire::Value::array();
  ack.as_array().push_back(wire::Value::unsigned_integer(0));
  ack.as_array().push_back(wire::Value::unsigned_integer(0));
  doc.set("ack", ack);
  doc.set("players", wire::Value::unsigned_integer(2));
  const network::PolledSnapshot snapshot{1000, doc};
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->my_seat = 0;
  std::deque<PendingInput> pending;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    PendingInput p;
    // Numbers start at 1, above the acknowledged 0: an argument of 20 gives 1 to 20.
    p.packet.seq = static_cast<std::uint64_t>(i + 1);
    p.packet.movement = {0.3f, 1.0f};
    pending.push_back(p);
  }
  for (auto _ : state) {
    // Applying a snapshot works on the live list, so a full copy is put back each time. That copy
    // is part of the measured time.
    f.controls.pending_inputs = pending;
    // Set again each time so that every pass begins from the same flag.
    f.controls.snapshot_applied = true;
    play::TickContext c = f.context();
    benchmark::DoNotOptimize(play::apply_snapshot(c, snapshot));
    f.drain();
  }
  // Counts the simulation part alone, without the acknowledgements and player count around it.
  state.counters["bytes"] = static_cast<double>(network::write_sim_wire(views.views[0]).size());
}
// At 144 steps a second, 20 inputs are about 0.14 s of delay and 300 about 2.1 s.
BENCHMARK(snapshot_application)->Arg(20)->Arg(300);

// The offline deathmatch with 31 bots, one step.
void offline_deathmatch_step(benchmark::State& state) {
  Frame f;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  f.settings.map = MapId::GrandCourtyard;
  // The session must be started first: the next call dereferences the match that it holds.
  play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
  // The deathmatch itself lives in the session; what comes back is the duel simulation that the
  // rest of the client reads.
  f.sim = deathmatch_play::start_local_deathmatch(*f.controls.deathmatch(), f.arena, MapId::GrandCourtyard,
                                                 play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
  // Six seconds of play go by untimed, so measuring begins with the match under way.
  for (int i = 0; i < 144 * 6; ++i) {
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
    f.drain();
  }
  for (auto _ : state) {
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
    f.now += simulation::STEP_SECONDS;
    f.drain();
  }
  // Reported so that a change in the number of seats is not mistaken for a change in speed.
  state.counters["players"] = static_cast<double>(f.controls.deathmatch()->sim.player_count());
}
BENCHMARK(offline_deathmatch_step);


// A full deathmatch room's state as one player receives it: every seat of a 32-seat match after twenty
// seconds of play, the feed, the board, knives; written as the room writes it.
struct DeathmatchFixture {
  world::Arena arena = maps::build_arena(MapId::GrandCourtyard);
  std::string text;
  std::size_t local = 0;

  // The match exists just inside this constructor; what remains afterwards is the arena and the
  // written text, so reading and applying can be timed without simulating.
  DeathmatchFixture() {
    play::LocalDeathmatch offline;
    simulation::Simulation duel = deathmatch_play::start_local_deathmatch(offline, arena, MapId::GrandCourtyard,
                                                                          play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
    simulation::deathmatch::DeathmatchSim& sim = offline.sim;
    namespace ndm = network_deathmatch;
    ndm::RoomState state;
    for (int i = 0; i < 144 * 25; ++i) {
      simulation::FighterInput idle{};
      deathmatch_play::step_offline(offline, duel, arena, idle, simulation::STEP_SECONDS);
      // Each step's frags go to the back of the feed, so trimming from the front afterwards keeps
      // the newest 32: of 40 lines the first 8 go.
      for (const auto& frag : sim.frags)
        state.dm.feed.push_back(ndm::FragWire{sim.tick, static_cast<std::uint8_t>(frag.killer), static_cast<std::uint8_t>(frag.victim),
                                              frag.headshot, frag.knife});
    }
    while (state.dm.feed.size() > 32) state.dm.feed.erase(state.dm.feed.begin());
    state.ack = 0;
    state.dm.map = sim.map;
    // The cast relies on both phase enumerations giving the same number to the same phase.
    state.dm.phase = static_cast<wire::Phase>(sim.phase);
    state.dm.tick = sim.tick;
    state.dm.clock = sim.countdown;
    state.dm.elapsed = sim.elapsed;
    for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
      // Empty slots are skipped, so a position in the seat list need not equal the slot; the seat
      // number is written out for that reason.
      if (!sim.taken(slot)) continue;
      const auto& p = sim.player(slot);
      ndm::SeatWire seat;
      seat.seat = static_cast<std::uint8_t>(slot);
      seat.fighter = simulation::quantize_fighter(p.fighter);
      seat.respawn = p.respawn_timer;
      seat.spawn_shield = p.spawn_protection;
      // The killer is left unset for a player with no recorded killer.
      if (p.killed_by) seat.killer = static_cast<std::uint8_t>(*p.killed_by);
      state.dm.seats.push_back(seat);
    }
    auto rows = rooms::board_rows(sim);
    for (auto& row : rows) row.name = "PLAYER " + std::to_string(row.seat);
    state.dm.board = std::move(rows);
    for (const auto& m : sim.knife_marks)
      state.dm.knife_marks.push_back({m.owner, m.serial, {m.point.x, m.point.y, m.point.z}, {m.direction.x, m.direction.y, m.direction.z}});
    // A knife in flight from every seat: the fullest state a room sends.
    for (const auto& seat : state.dm.seats)
      state.dm.knives.push_back({seat.seat, 7, {seat.fighter.feet[0], 1.5f, 2.0f}, {12.5f, 1.25f, -3.75f}, 0.3f});
    text = ndm::write_room_state(state);
  }
};

// Reading and applying one 32-seat room state, then replaying the local fighter over 288 unacknowledged
// inputs (the longest history a client keeps).
void deathmatch_state_application(benchmark::State& state) {
  DeathmatchFixture fixture;
  deathmatch_online::DeathmatchPlay play;
  play.online.emplace();
  // Starts from a match without the fixture's fighters, which arrive with the first state applied.
  play.sim = simulation::deathmatch::DeathmatchSim::create(MapId::GrandCourtyard);
  play.active = true;
  simulation::FighterInput forward;
  forward.move_forward = 1.0f;
  forward.drone_mode = 1;
  std::deque<deathmatch_online::SentInput> history;
  // The room state acknowledges 0 and these numbers start at 1, so the whole history remains to be
  // replayed.
  for (std::uint64_t seq = 1; seq <= deathmatch_online::HISTORY_LIMIT; ++seq) history.push_back({seq, forward});
  for (auto _ : state) {
    // Applying a state may shorten the history, so it is refilled before each pass.
    play.online->history = history;
    // Parsing is repeated in the loop because the state read from the document is moved into
    // apply_room_state and cannot be used twice.
    wire::Result<wire::Value> document = wire::parse_document(fixture.text, fixture.text.size());
    wire::Result<network_deathmatch::RoomState> read = network_deathmatch::read_room_state(*document);
    deathmatch_online::DeathmatchFrame frame;
    deathmatch_online::apply_room_state(play, std::move(*read), fixture.arena, frame);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["bytes"] = static_cast<double>(fixture.text.size());
  // Read from the client's own match, so it shows that the seats really arrived there.
  state.counters["seats"] = static_cast<double>(play.sim.player_count());
}
BENCHMARK(deathmatch_state_application);

// The frame's update systems that follow the match: the world camera and view model (presentation) and
// the crowd of a deathmatch and its figures, posed and placed (sync_crowd, actors::animate), one frame each.
void presentation_and_crowd(benchmark::State& state) {
  Frame f;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  play::start_session(f.controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
  f.sim = deathmatch_play::start_local_deathmatch(*f.controls.deathmatch(), f.arena, MapId::GrandCourtyard,
                                                 play::LOCAL_DEATHMATCH_BOTS, deathmatch_play::LOCAL_NAME);
  for (int i = 0; i < 144 * 6; ++i) {
    play::TickContext c = f.context();
    play::pump_room(c);
    play::run_tick(c);
    f.drain();
  }
  ecs::App app;
  ecs::World& w = app.world();
  app.insert_resource(ecs::Time{});
  app.insert_resource(f.settings);
  app.insert_resource(f.sim);
  app.insert_resource(f.view);
  app.insert_resource(Feedback{});
  Controls controls;
  // The new controls share the same match through its shared pointer. That is why moving the
  // fighters through f.controls in the loop is seen by the systems reading the app's copy.
  play::start_session(controls, play::LocalDeathmatchSession{std::get<play::LocalDeathmatchSession>(f.controls.session).match});
  app.insert_resource(std::move(controls));
  w.spawn(WorldCamera{}, engine::Camera{}, math::Transform{});
  w.spawn(rifle::RifleModel{}, engine::Visibility::Hidden);
  app.insert_resource(actors::Crowd{});
  app.insert_resource(engine::Assets{});
  app.insert_resource(f.arena);
  app.insert_resource(actors::RemoteMotion{});
  app.init_resource<actors::death::DeathReactions>();
  app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { actors::build_soldier_kit(c, *a); });
  // Chained so the steps run in this order: the crowd is synced and its figures spawned before
  // they are animated.
  app.add_systems(ecs::Update, ecs::systems(play::presentation, play::sync_crowd, actors::spawn_crowd, actors::animate).chain());
  // The soldier kit must exist before the first update spawns figures from it.
  app.run_schedule(ecs::Startup);
  app.run_schedule(ecs::Update);  // the crowd's figures are spawned
  float step = 0.01f;
  for (auto _ : state) {
    // The fighters move between frames, so the figures are written every frame.
    step = -step;
    // Slots without a player are null and are passed over.
    for (auto& p : f.controls.deathmatch()->sim.players)
      if (p) p->fighter.feet.x += step;
    app.run_schedule(ecs::Update);
  }
}
BENCHMARK(presentation_and_crowd);

// Input collection of one frame with keys held and mouse motion.
void collect_input_frame(benchmark::State& state) {
  Frame f;
  platform::InputFrame in;
  // The keys are pressed once, before the loop, and no release follows.
  platform::press_key(in, platform::Key::KeyW);
  platform::press_key(in, platform::Key::KeyD);
  platform::GamepadState pad;
  pad.axes[0] = 0.5f;
  in.gamepads.push_back(pad);
  for (auto _ : state) {
    // Written again for each frame, so no pass depends on what the one before left in the motion.
    in.mouse.motion = glm::vec2(3.0f, -1.0f);
    benchmark::DoNotOptimize(play::collect(in, 1.0f / 144.0f, f.controls, f.view, f.settings, f.sim));
  }
}
BENCHMARK(collect_input_frame);

}  // namespace

// Defines the program's main, which runs every registered benchmark linked in. A second one in
// another bench file of the same program would clash at link time.
BENCHMARK_MAIN();
