// Writing and reading the snapshots a room sends most: a duel's and a full deathmatch room's.
#include <benchmark/benchmark.h>

#include "network/messages.h"
#include "network/snapshot_wire.h"
#include "network_deathmatch/messages.h"
#include "network_deathmatch/room_wire.h"

namespace {

network::FighterWire busy_fighter(float x) {
  network::FighterWire f;
  f.feet = {x + 12.3456f, 1.25f, -40.0625f};
  f.velocity = {3.5f, -9.81f, 0.75f};
  f.yaw = -3.14159f;
  f.pitch = 1.2345f;
  f.crouched = true;
  f.grounded = false;
  f.health = 65;
  f.ammo = 3;
  f.reserve = 25;
  f.scope = 2;
  f.restore_scope = 1;
  f.cycle = 1.455f;
  f.reload = 3.7f;
  f.settle = 0.18f;
  f.shots = 123456;
  f.hits = 7;
  f.recoil = 0.8765f;
  f.stride = 0.654f;
  f.head_hit = true;
  f.shot_from = {x + 1.5f, 1.6256f, -30.25f};
  f.shot_to = {x - 80.125f, 0.75f, 60.5f};
  f.spread = 0.173f;
  f.knife_out = true;
  f.swap = 0.55f;
  f.throw_cooldown = 0.55f;
  f.knives = 42;
  f.knife_hits = 3;
  f.rocket_hits = 2;
  f.netted = true;
  f.hidden = true;
  return f;
}

// A duel: both fighters with every field set, two knives in flight and two stuck; duels fly no drones.
network::SnapshotPayload duel_payload() {
  network::SnapshotPayload payload;
  payload.ack = {123456, 123450};
  network::SimWire& sim = payload.sim;
  sim.fighters = {busy_fighter(-50.0f), busy_fighter(50.0f)};
  sim.score = {4, 3};
  sim.phase = wire::Phase::Active;
  sim.clock = 88.123f;
  sim.elapsed = 1234.567f;
  sim.map = MapId::Breakwater;
  sim.tick = 177777;
  sim.starts = {1, 2};
  for (int i = 0; i < 2; ++i) {
    sim.knives.push_back({static_cast<std::uint64_t>(i), 40, {3.25f, 1.5f, -7.125f}, {20.5f, -1.25f, 3.0f}, 0.333f});
    sim.knife_marks.push_back({static_cast<std::uint64_t>(i), 30, {-1.0f, 0.25f, 17.5f}, {0.5774f, -0.5774f, 0.5774f}});
  }
  return payload;
}

// Two against two: the duel's state with both drones in play and a mark.
network::SnapshotPayload two_vs_two_payload() {
  network::SnapshotPayload payload = duel_payload();
  payload.ack = {123456, 123450, 123440, 123430};
  payload.players = 4;
  network::SimWire& sim = payload.sim;
  sim.two_vs_two = true;
  for (auto& drone : sim.drones) {
    drone = network::DroneWire{};
    drone.active = true;
    drone.position = {4.25f, 6.5f, -12.125f};
    drone.velocity = {-2.5f, 0.5f, 7.75f};
    drone.yaw = 2.2f;
    drone.order = wire::DroneOrder::Scout;
    drone.cooldowns = {11.5f, 20.25f, 14.0f, 30.0f};
    drone.abilities_used = 17;
    drone.last_ability = wire::DroneAbility::SmokeOwner;
  }
  sim.mark = network::MarkWire{{10.5f, 0.0f, -20.25f}, 2.75f, 12};
  return payload;
}

network_deathmatch::RoomState deathmatch_state() {
  network_deathmatch::RoomState state;
  state.ack = 99999;
  state.dm.map = MapId::GrandCourtyard;
  state.dm.phase = wire::Phase::Active;
  state.dm.tick = 123456789;
  state.dm.clock = 543.21f;
  state.dm.elapsed = 1234.567f;
  state.dm.board.emplace();
  for (int seat = 0; seat < 32; ++seat) {
    network_deathmatch::SeatWire s;
    s.seat = static_cast<std::uint8_t>(seat);
    s.fighter = busy_fighter(static_cast<float>(seat));
    s.fighter.knife_out = s.fighter.netted = s.fighter.hidden = false;
    s.fighter.rocket_hits = 0;
    s.fighter.reload = s.fighter.swap = s.fighter.throw_cooldown = 0.0f;
    state.dm.seats.push_back(s);
    state.dm.board->push_back({s.seat, 12, 9, 123450000, 400, 120, 30, 5, "PLAYER_NAME"});
  }
  for (int i = 0; i < 6; ++i) state.dm.feed.push_back({123456000u + i, 3, 4, true, false});
  return state;
}

void BM_DuelSnapshotWrite(benchmark::State& state) {
  const network::SnapshotPayload payload = duel_payload();
  const std::string token(32, 'a');
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = network::write_snapshot_message(token, 177777, network::write_snapshot_payload(payload));
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DuelSnapshotRead(benchmark::State& state) {
  const std::string text =
      network::write_snapshot_message(std::string(32, 'a'), 177777, network::write_snapshot_payload(duel_payload()));
  for (auto _ : state) {
    auto message = network::read_wire_message(text);
    auto payload = network::read_snapshot_payload(std::get<network::Snapshot>(*message).snapshot);
    if (!payload) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(payload);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DuelSnapshotParseOnly(benchmark::State& state) {
  const std::string text =
      network::write_snapshot_message(std::string(32, 'a'), 177777, network::write_snapshot_payload(duel_payload()));
  for (auto _ : state) {
    auto tree = wire::parse_text(text);
    benchmark::DoNotOptimize(tree);
  }
}

void BM_DuelSimWireFromTree(benchmark::State& state) {
  const wire::Value tree = network::snapshot_payload_to_document(duel_payload());
  for (auto _ : state) {
    auto payload = network::read_snapshot_payload(tree);
    benchmark::DoNotOptimize(payload);
  }
}

void BM_DuelSnapshotWriteAndRead(benchmark::State& state) {
  const network::SnapshotPayload payload = duel_payload();
  const std::string token(32, 'a');
  for (auto _ : state) {
    const std::string text = network::write_snapshot_message(token, 177777, network::write_snapshot_payload(payload));
    auto message = network::read_wire_message(text);
    auto read = network::read_snapshot_payload(std::get<network::Snapshot>(*message).snapshot);
    if (!read) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(read);
  }
}

void BM_TwoVsTwoSnapshotWriteAndRead(benchmark::State& state) {
  const network::SnapshotPayload payload = two_vs_two_payload();
  const std::string token(32, 'a');
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = network::write_snapshot_message(token, 177777, network::write_snapshot_payload(payload));
    bytes = text.size();
    auto message = network::read_wire_message(text);
    auto read = network::read_snapshot_payload(std::get<network::Snapshot>(*message).snapshot);
    if (!read) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(read);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Deathmatch32SnapshotWriteAndRead(benchmark::State& state) {
  const network_deathmatch::RoomState room = deathmatch_state();
  const std::string token(32, 'a');
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        network_deathmatch::write_snapshot_message(token, 123456789, network_deathmatch::write_room_state(room));
    bytes = text.size();
    auto message = network_deathmatch::read_dm_message(text);
    auto read = network_deathmatch::read_room_state(std::get<network_deathmatch::Snapshot>(*message).snapshot);
    if (!read) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(read);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_DuelSnapshotWrite);
BENCHMARK(BM_DuelSnapshotRead);
BENCHMARK(BM_DuelSnapshotParseOnly);
BENCHMARK(BM_DuelSimWireFromTree);
BENCHMARK(BM_DuelSnapshotWriteAndRead);
BENCHMARK(BM_TwoVsTwoSnapshotWriteAndRead);
BENCHMARK(BM_Deathmatch32SnapshotWriteAndRead);

}  // namespace
