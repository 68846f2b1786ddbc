#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/play/audio_frame.h"
#include "client/play/camera.h"
#include "client/play/presenters.h"
#include "fixture.h"
#include "game/simulation/snapshot.h"
#include "net/network/room_fixture.h"
#include "net/network/transport.h"
#include "proto/network/snapshot_wire.h"

namespace {

using simulation::MatchPhase;

// A snapshot message of a fresh countdown match on `map`.
network::PolledSnapshot countdown_message(MapId map, std::uint64_t tick) {
  const world::Arena arena = maps::build_arena(map);
  const simulation::Simulation sim = simulation::Simulation::create(arena, true, map);
  simulation::SnapshotMemory memory;
  const simulation::SnapshotViews views = simulation::to_wire(memory, sim, tick, {0, 0});
  wire::Value doc = wire::Value::object();
  doc.set("sim", network::sim_wire_to_document(views.complete));
  doc.set("players", wire::Value::unsigned_integer(1));
  return network::PolledSnapshot{tick, std::move(doc)};
}

// A room that waits for the player's opponent: a loopback socket aimed at a listener that never
// answers, so the status word the test writes stays until the tick reads it.
struct WaitingFixture : TickFixture {
  network::UdpSocket listener = std::get<0>(network::open_udp("127.0.0.1:0"));

  WaitingFixture() {
    play::take_room(controls, network::RoomClient{});
    controls.room()->socket = std::get<0>(network::open_udp("127.0.0.1:0"));
    controls.room()->room = std::get<0>(network::local_address(listener));
    controls.room()->session = "token";
    controls.room()->last_heard = network::monotonic_now();
    controls.room()->my_seat = 1;
    controls.room()->status = "waiting for opponent";
    controls.snapshot_phase = 0;
  }
  void intake(const std::optional<network::PolledSnapshot>& message) {
    play::apply_sim_message(controls, message, sim, settings, arena, view, motion);
  }
};

TEST(WaitingRoom, TheIntakeAdoptsTheMapAndKeepsTheRangeRunning) {
  wire::Value bad_sim = wire::Value::object();
  bad_sim.set("sim", wire::Value::string("nonsense"));
  struct Case {
    const char* name;
    bool range_running;  // the warm-up range already runs on the courtyard
    std::optional<network::PolledSnapshot> message;
    MapId map_after;
    bool restarted;
    std::uint64_t tick_after;
  };
  const Case cases[] = {
      {"map change", true, countdown_message(MapId::Valley, 300), MapId::Valley, true, 300},
      {"same map, range running", true, countdown_message(MapId::Courtyard, 303), MapId::Courtyard, false, 303},
      {"same map, range not running", false, countdown_message(MapId::Courtyard, 306), MapId::Courtyard, true, 306},
      {"no message, range running", true, std::nullopt, MapId::Courtyard, false, 77},
      {"no message, range not running", false, std::nullopt, MapId::Courtyard, true, 77},
      {"sim that does not read", true, network::PolledSnapshot{309, bad_sim}, MapId::Courtyard, false, 309},
      {"message not an object", true, network::PolledSnapshot{312, wire::Value::string("x")}, MapId::Courtyard, false, 312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingFixture f;
    f.controls.last_snapshot_tick = 77;
    if (c.range_running) {
      f.sim = warmup::restart(f.controls.warmup, f.arena, MapId::Courtyard);
      f.run(30);  // the range moves on: its clock and the fighter's look leave their start
      f.controls.frame_input.yaw = 0.25f;
    }
    const float clock_before = f.controls.warmup.clock;
    const std::vector<world::ColliderBox> boxes_before = f.arena.boxes;
    f.controls.pending_inputs.push_back(PendingInput{});
    f.controls.snapshot_applied = true;
    f.controls.outgoing_input.fire = 4;
    f.controls.outgoing_input.movement = {1.0f, 1.0f};
    f.controls.outgoing_input.buttons = network::BUTTON_CROUCH;
    f.controls.outgoing_input.view_tick = 50;
    const std::uint64_t seq_before = f.controls.outgoing_input.seq;
    f.view = ViewState{1, true, false};
    f.controls.arena_rebuilt = false;

    f.intake(c.message);

    EXPECT_EQ(f.controls.last_snapshot_tick, c.tick_after);
    EXPECT_EQ(f.settings.map, c.map_after);
    EXPECT_EQ(f.sim.map, c.map_after);
    EXPECT_EQ(f.controls.arena_rebuilt, c.map_after != MapId::Courtyard);
    if (c.map_after == MapId::Courtyard) EXPECT_EQ(f.arena.boxes, boxes_before);
    else EXPECT_EQ(f.arena.boxes, maps::build_arena(c.map_after).boxes);
    EXPECT_TRUE(f.controls.warmup.active);
    if (c.restarted) {
      EXPECT_EQ(f.controls.warmup.clock, 0.0f);
      EXPECT_EQ(f.controls.warmup.wave, 1u);
      EXPECT_FALSE(f.controls.snapshot_applied);
      EXPECT_TRUE(f.controls.pending_inputs.empty());
      EXPECT_EQ(f.controls.frame_input.yaw, f.sim.fighters[0].yaw);
    } else {
      EXPECT_EQ(f.controls.warmup.clock, clock_before);
      EXPECT_TRUE(f.controls.snapshot_applied);
      EXPECT_EQ(f.controls.pending_inputs.size(), 1u);
      EXPECT_EQ(f.controls.frame_input.yaw, 0.25f);
    }
    // The keep-alive input: one more, standing still, looking where the player looks, counts kept.
    const network::InputPacket& out = f.controls.outgoing_input;
    EXPECT_EQ(out.seq, seq_before + 1);
    EXPECT_EQ(out.movement, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(out.buttons, 0);
    EXPECT_EQ(out.view_tick, 0u);
    EXPECT_EQ(out.fire, 4u);
    EXPECT_NEAR(out.look[0], f.controls.frame_input.yaw, 1e-5f);
    EXPECT_EQ(f.view.seat, 0u);
    EXPECT_FALSE(f.view.piloting);
  }
}

TEST(WaitingRoom, TheMessagePhaseIsTheWireWordOfTheSim) {
  const auto message = [](wire::Value ph) {
    wire::Value sim = wire::Value::object();
    sim.set("ph", std::move(ph));
    wire::Value doc = wire::Value::object();
    doc.set("sim", std::move(sim));
    return doc;
  };
  struct Case {
    wire::Value message;
    std::optional<std::uint8_t> phase;
  };
  const Case cases[] = {
      {message(wire::Value::string("Warmup")), 0},
      {message(wire::Value::string("MatchOver")), 3},
      {message(wire::Value::string("ACTIVE")), std::nullopt},
      {message(wire::Value::unsigned_integer(1)), std::nullopt},
      {wire::Value::object(), std::nullopt},
      {wire::Value::string("Warmup"), std::nullopt},
      {countdown_message(MapId::Courtyard, 3).snapshot, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(play::message_phase(c.message), c.phase);
}

TEST(WaitingRoom, WithoutARoomTheIntakeStillStartsTheRange) {
  TickFixture f;
  play::apply_sim_message(f.controls, std::nullopt, f.sim, f.settings, f.arena, f.view, f.motion);
  EXPECT_TRUE(f.controls.warmup.active);
  EXPECT_EQ(f.controls.outgoing_input.seq, 1u);
}

TEST(WaitingRoom, TheMenuClosesWhenTheRangeStartsAndStaysOpenableAfter) {
  WaitingFixture f;
  f.view.menu_open = true;
  f.run();
  EXPECT_TRUE(f.controls.warmup.active);
  EXPECT_FALSE(f.view.menu_open);
  // The pause menu opened while the room waits stays open; the range holds still under it.
  f.view.menu_open = true;
  const glm::vec3 feet = f.sim.fighters[0].feet;
  const std::uint64_t seq = f.controls.outgoing_input.seq;
  f.controls.frame_input.move_forward = 1.0f;
  f.run(20);
  EXPECT_TRUE(f.view.menu_open);
  EXPECT_EQ(f.sim.fighters[0].feet, feet);
  EXPECT_EQ(f.controls.outgoing_input.seq, seq + 20);
}

TEST(WaitingRoom, TheTickPlaysTheRangeOnlyWhileTheRoomWaitsInTheCountdown) {
  struct Case {
    const char* status;
    std::uint8_t phase;
    bool standing;
    bool spectating;
    bool range;
  };
  const Case cases[] = {
      {"waiting for opponent", 0, false, false, true},
      {"waiting for four players", 0, false, false, true},
      {"connected", 0, false, false, false},
      {"waiting for opponent", 1, false, false, false},
      {"waiting for opponent", 3, false, false, false},
      {"waiting for opponent", 255, false, false, false},  // no snapshot yet
      {"waiting for opponent", 0, true, false, false},     // a ladder standing
      {"waiting for opponent", 0, false, true, false},     // a spectator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " phase " + std::to_string(c.phase));
    WaitingFixture f;
    f.controls.room()->status = c.status;
    f.controls.snapshot_phase = c.phase;
    if (c.standing) f.controls.ladder.standing = play::LadderStanding{"holds"};
    if (c.spectating) {
      network::RoomClient watched = std::move(*f.controls.room());
      play::start_session(f.controls, play::SpectatorSession{});
      play::take_room(f.controls, std::move(watched));
    }
    f.controls.frame_input.move_forward = 1.0f;
    f.run(60);
    EXPECT_EQ(f.controls.warmup.active != 0, c.range);
    if (!c.range) continue;
    // The range is played locally: the player walks, the rival is parked, the sent inputs stand still.
    EXPECT_EQ(f.sim.phase, MatchPhase::Active);
    EXPECT_EQ(f.sim.fighters[1].feet.y, 400.0f);
    EXPECT_EQ(f.controls.outgoing_input.seq, 60u);
    EXPECT_EQ(f.controls.outgoing_input.movement, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_TRUE(f.controls.pending_inputs.empty());
  }
}

TEST(WaitingRoom, TheMatchStartingLeavesTheRange) {
  WaitingFixture f;
  f.run(10);
  ASSERT_TRUE(f.controls.warmup.active);
  f.controls.room()->status = "connected";
  f.run();
  EXPECT_FALSE(f.controls.warmup.active);
  EXPECT_FALSE(f.controls.snapshot_applied);
  EXPECT_EQ(f.controls.pending_inputs.size(), 1u);  // the online step's own input
}

// A room on loopback that admits the player and reports one player of two with no stand-in: the client
// plays the warm-up range on the room's map and the room receives neutral inputs.
TEST(WaitingRoom, ALoopbackRoomWithoutAStandInGetsNeutralInputs) {
  RoomFixture room(network::kind_config(network::KIND_UNRANKED, 1, 1), {}, MapId::Valley);
  const std::string address = "127.0.0.1:" + std::to_string(room.room_address.port());
  auto joined = network::connect_default(address, 2, "", "");
  ASSERT_TRUE(network::ok(joined)) << std::get<network::NetError>(joined).message();
  TickFixture player;
  play::take_room(player.controls, std::get<network::RoomClient>(std::move(joined)));

  const world::Arena valley = maps::build_arena(MapId::Valley);
  const simulation::Simulation countdown = simulation::Simulation::create(valley, true, MapId::Valley);
  simulation::SnapshotMemory memory;
  std::uint64_t tick = 0;
  std::vector<network::InputPacket> received;
  int range_steps = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  // Until the range has run for a while on the room's map (generous bound for a loaded machine).
  while (elapsed() < std::chrono::seconds(20) && range_steps < 60) {
    for (network::SeatEvent& event : room.pump())
      if (event.kind == network::SeatEvent::Kind::Input) received.push_back(event.input);
    ++tick;
    if (tick % 3 == 0) {
      const simulation::SnapshotViews views = simulation::to_wire(memory, countdown, tick, {0, 0});
      network::SnapshotShared shared;
      shared.players = 1;
      wire::Value common = network::snapshot_payload(views.complete, shared.ack, shared.players);
      network::broadcast_snapshots(room.room, tick, common, {views.views[0], views.views[1]}, shared);
    }
    player.controls.frame_input.fire = 1;  // fired in the range, never sent
    player.controls.frame_input.move_forward = 1.0f;
    player.now += simulation::STEP_SECONDS;
    play::TickContext c = player.context();
    play::pump_room(c);
    play::run_tick(c);
    ASSERT_TRUE(player.controls.room()) << player.controls.status_line;
    if (player.controls.warmup.active) ++range_steps;
    std::this_thread::sleep_for(std::chrono::microseconds(6944));
  }
  ASSERT_EQ(player.controls.room()->status, "waiting for opponent");
  EXPECT_TRUE(player.controls.warmup.active);
  EXPECT_EQ(player.settings.map, MapId::Valley);
  EXPECT_EQ(player.sim.map, MapId::Valley);
  EXPECT_TRUE(player.controls.arena_rebuilt);
  ASSERT_GE(received.size(), 40u);
  // The inputs after the first snapshot are the keep-alives: still, no presses, in order.
  const network::InputPacket& last = received.back();
  EXPECT_EQ(last.movement, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(last.buttons, 0);
  EXPECT_EQ(last.view_tick, 0u);
  for (std::size_t i = 1; i < received.size(); ++i) EXPECT_GT(received[i].seq, received[i - 1].seq);
  // The range's shots are the player's own: the keep-alives carry no new presses.
  EXPECT_EQ(received.back().fire, received[received.size() - 20].fire);
}

// The keep-alive of the step that starts the range looks where the started range's fighter looks; in a step
// whose range starts over after the player fell, it still carries the look the step began with (the new
// start's look goes out in the next one).
TEST(WaitingRoom, TheKeepAliveLooksAsTheStartedRangeAndNotYetAsItsRestart) {
  RoomFixture room(network::kind_config(network::KIND_UNRANKED, 1, 1), {}, MapId::Valley);
  const std::string address = "127.0.0.1:" + std::to_string(room.room_address.port());
  auto joined = network::connect_default(address, 2, "", "");
  ASSERT_TRUE(network::ok(joined)) << std::get<network::NetError>(joined).message();
  TickFixture player;
  play::take_room(player.controls, std::get<network::RoomClient>(std::move(joined)));
  const world::Arena valley = maps::build_arena(MapId::Valley);
  const simulation::Simulation countdown = simulation::Simulation::create(valley, true, MapId::Valley);
  simulation::SnapshotMemory memory;
  std::uint64_t tick = 0;
  std::vector<network::InputPacket> received;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  const auto step = [&] {
    for (network::SeatEvent& event : room.pump())
      if (event.kind == network::SeatEvent::Kind::Input) received.push_back(event.input);
    ++tick;
    if (tick % 3 == 0) {
      const simulation::SnapshotViews views = simulation::to_wire(memory, countdown, tick, {0, 0});
      network::SnapshotShared shared;
      shared.players = 1;
      wire::Value common = network::snapshot_payload(views.complete, shared.ack, shared.players);
      network::broadcast_snapshots(room.room, tick, common, {views.views[0], views.views[1]}, shared);
    }
    player.now += simulation::STEP_SECONDS;
    play::TickContext c = player.context();
    play::pump_room(c);
    play::run_tick(c);
  };
  // The packet of sequence `seq` as the room received it (generous bound for a loaded machine).
  const auto packet = [&](std::uint32_t seq) -> std::optional<network::InputPacket> {
    const auto asked = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - asked < std::chrono::seconds(20)) {
      for (const network::InputPacket& p : received)
        if (p.seq == seq) return p;
      for (network::SeatEvent& event : room.pump())
        if (event.kind == network::SeatEvent::Kind::Input) received.push_back(event.input);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  };
  while (elapsed() < std::chrono::seconds(20) && !(player.controls.warmup.active && player.sim.map == MapId::Valley)) {
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(6944));
  }
  ASSERT_TRUE(player.controls.warmup.active);
  ASSERT_EQ(player.controls.room()->status, "waiting for opponent");
  const std::optional<network::InputPacket> started = packet(player.controls.outgoing_input.seq);
  ASSERT_TRUE(started);
  EXPECT_NEAR(started->look[0], player.sim.fighters[0].yaw, 1e-3f);
  EXPECT_NEAR(started->look[1], player.sim.fighters[0].pitch, 1e-3f);

  // The player fell long enough ago: the range starts over in this step.
  const float looked = 0.25f;
  player.controls.frame_input.yaw = looked;
  player.controls.frame_input.pitch = 0.0f;
  player.sim.fighters[0].health = 0;
  player.controls.warmup.death_timer = 1e6f;
  step();
  ASSERT_GT(player.sim.fighters[0].health, 0) << "the range started over";
  ASSERT_EQ(player.controls.frame_input.yaw, player.sim.fighters[0].yaw);
  const std::optional<network::InputPacket> restarted = packet(player.controls.outgoing_input.seq);
  ASSERT_TRUE(restarted);
  EXPECT_NEAR(restarted->look[0], looked, 1e-3f);
  EXPECT_NEAR(restarted->look[1], 0.0f, 1e-3f);
}

// A waiting room dropped by its status word: in the frame of the drop the range is still what the
// presentation reads (its drones, the range's drone sounds, no kill camera) over the drop's offline match;
// the next tick puts it away with a fresh offline match, its best wave kept.
TEST(WaitingRoom, TheRangeOutlivesTheDroppedRoomForTheFrameOfTheDropAndGoesInTheNext) {
  WaitingFixture f;
  f.run(10);
  ASSERT_TRUE(f.controls.warmup.active);
  f.controls.warmup.best_wave = 3;
  const RangeDrones waiting = play::range_drones(f.controls);
  ASSERT_TRUE(waiting.warmup_active);
  ASSERT_FALSE(waiting.warmup.empty());

  f.controls.room()->status = "disconnected";
  f.run();
  ASSERT_FALSE(f.controls.room());
  ASSERT_TRUE(f.controls.session_end);
  // The frame of the drop.
  EXPECT_TRUE(f.controls.warmup.active);
  const RangeDrones dropped = play::range_drones(f.controls);
  EXPECT_TRUE(dropped.warmup_active);
  EXPECT_EQ(dropped.warmup.size(), waiting.warmup.size());
  EXPECT_EQ(play::drone_mode(f.controls), 1);
  EXPECT_FALSE(play::killcam_allowed(f.view, f.controls, f.sim));
  EXPECT_NE(f.sim.fighters[1].feet.y, 400.0f) << "the drop's offline match, the rival not parked";

  // The next frame.
  f.run();
  EXPECT_FALSE(f.controls.warmup.active);
  EXPECT_EQ(f.controls.warmup.best_wave, 3u);
  EXPECT_EQ(play::range_drones(f.controls), RangeDrones{});
  EXPECT_EQ(play::drone_mode(f.controls), 0);
  EXPECT_FALSE(f.controls.match_started);
}

}  // namespace
