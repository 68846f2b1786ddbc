// Writing and reading the snapshots a room sends most: a duel's, and the largest two-against-two and
// deathmatch ones.
#include <benchmark/benchmark.h>

#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"

// The tests' fixtures of the largest snapshots (tests/ is on this benchmark's include path).
#include "net/network/full_snapshot.h"
#include "proto/network_deathmatch/full_room_state.h"

namespace {

// A duel: both fighters with every field set, two knives in flight and two stuck; duels fly no drones.
network::SnapshotPayload duel_payload() {
  network::SnapshotPayload payload;
  payload.ack = {123456, 123450};
  network::SimWire& sim = payload.sim;
  sim.fighters = {network::samples::busy_fighter(-50.0f), network::samples::busy_fighter(50.0f)};
  sim.score = {4, 3};
  sim.phase = wire::Phase::Active;
  sim.clock = 88.123f;
  sim.elapsed = 1234.567f;
  sim.map = MapId::Breakwater;
  sim.tick = 177777;
  sim.starts = {1, 2};
  // Each pass adds one knife and one mark; within a pair only the first number differs, 0 and then
  // 1.
  for (int i = 0; i < 2; ++i) {
    sim.knives.push_back({static_cast<std::uint64_t>(i), 40, {3.25f, 1.5f, -7.125f}, {20.5f, -1.25f, 3.0f}, 0.333f});
    sim.knife_marks.push_back({static_cast<std::uint64_t>(i), 30, {-1.0f, 0.25f, 17.5f}, {0.5774f, -0.5774f, 0.5774f}});
  }
  return payload;
}

// The payload and token are made once, outside the timed loop. Each pass then pays for both layers
// of writing: the payload first, then the message text that carries it and the token.
void BM_DuelSnapshotWrite(benchmark::State& state) {
  const network::SnapshotPayload payload = duel_payload();
  const std::string token(32, 'a');
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = network::write_snapshot_message(token, 177777, network::write_snapshot_payload(payload));
    // The text lives for one pass only, so its size is carried out of the loop here. The input
    // never changes, so the last size stands for them all.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // A plain counter is reported as it was set, so this is the size of one message and neither a
  // sum over the passes nor a rate.
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The text is written once before timing starts, so the loop holds reading alone. It peels off the
// layers in the reverse order of writing: first the message, then the snapshot payload inside it.
void BM_DuelSnapshotRead(benchmark::State& state) {
  const std::string text =
      network::write_snapshot_message(std::string(32, 'a'), 177777, network::write_snapshot_payload(duel_payload()));
  for (auto _ : state) {
    auto message = network::read_wire_message(text);
    // std::get needs the message to hold a Snapshot, which is the kind write_snapshot_message
    // wrote above; with another kind it would throw std::bad_variant_access.
    auto payload = network::read_snapshot_payload(std::get<network::Snapshot>(*message).snapshot);
    // A payload that cannot be read marks the run as an error, so the time of a failing read is
    // not taken for a result.
    if (!payload) state.SkipWithError("unreadable");
    benchmark::DoNotOptimize(payload);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Takes the same text as BM_DuelSnapshotRead but stops at the parsed tree, so the two times can be
// set side by side.
void BM_DuelSnapshotParseOnly(benchmark::State& state) {
  const std::string text =
      network::write_snapshot_message(std::string(32, 'a'), 177777, network::write_snapshot_payload(duel_payload()));
  for (auto _ : state) {
    auto tree = wire::parse_text(text);
    benchmark::DoNotOptimize(tree);
  }
}

// The tree is built straight from the payload, with no text in between. The loop therefore times
// only the step from tree to payload, the part that BM_DuelSnapshotParseOnly leaves out.
void BM_DuelSimWireFromTree(benchmark::State& state) {
  const wire::Value tree = network::snapshot_payload_to_document(duel_payload());
  for (auto _ : state) {
    auto payload = network::read_snapshot_payload(tree);
    benchmark::DoNotOptimize(payload);
  }
}

// One pass is a full round trip: fresh text is written, then read back to a payload. It sets no
// byte counter; BM_DuelSnapshotWrite reports the size for the same input.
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

// The same round trip as the duel's, but on the fixture payload, so the two times differ by
// content and not by method.
void BM_TwoVsTwoSnapshotWriteAndRead(benchmark::State& state) {
  const network::SnapshotPayload payload = network::samples::full_payload();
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

// Deathmatch has its own message and room state functions, so this round trip shares no network::
// call with the two above. The room state is built once, before timing.
void BM_Deathmatch32SnapshotWriteAndRead(benchmark::State& state) {
  const network_deathmatch::RoomState room = network_deathmatch::samples::full_deathmatch_state();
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

// No unit is set on these, so the library reports them in its default, nanoseconds.
BENCHMARK(BM_DuelSnapshotWrite);
BENCHMARK(BM_DuelSnapshotRead);
BENCHMARK(BM_DuelSnapshotParseOnly);
BENCHMARK(BM_DuelSimWireFromTree);
BENCHMARK(BM_DuelSnapshotWriteAndRead);
BENCHMARK(BM_TwoVsTwoSnapshotWriteAndRead);
BENCHMARK(BM_Deathmatch32SnapshotWriteAndRead);

}  // namespace
