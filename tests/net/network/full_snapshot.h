/*
 * Builds one fixed snapshot from the inside out: full_payload wraps full_sim, which places two
 * fighters and two drones and fills the lists of knives, marks, blasts and rockets. All values are
 * constants or come from a loop index, so repeated calls give equal payloads and their encoded
 * sizes can be compared. The functions are inline so that several source files can include the
 * header.
 */
#pragma once

// A two-against-two snapshot with every field away from its default and every list busy: the largest
// match snapshot a room sends. Shared by the tests and the wire benchmark.
#include "proto/network/snapshot_wire.h"

namespace network::samples {

// Only the x coordinates of the feet and of the shot's two ends depend on the argument: -50 puts
// the feet at -37.6544. Other fields are equal in both fighters.
inline FighterWire busy_fighter(float x) {
  FighterWire f;
  f.feet = {x + 12.3456f, 1.25f, -40.0625f};
  f.velocity = {3.5f, -9.81f, 0.75f};
  f.yaw = -3.14159f;
  f.pitch = 1.55f;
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

inline DroneWire busy_drone(float x) {
  DroneWire d;
  d.active = true;
  d.position = {x + 4.25f, 6.5f, -12.125f};
  d.velocity = {-2.5f, 0.5f, 7.75f};
  d.yaw = 2.2f;
  d.order = wire::DroneOrder::Haul;
  d.disabled = 5.999f;
  d.cooldowns = {11.5f, 20.25f, 14.0f, 30.0f};
  d.abilities_used = 17;
  d.hits = 254;
  d.hits_in_play = 2;
  d.last_ability = wire::DroneAbility::RocketDrone;
  d.hidden = true;
  d.health = 35;
  d.camera_pitch = -1.45f;
  d.piloted = true;
  d.down = false;
  return d;
}

inline SimWire full_sim() {
  SimWire sim;
  sim.fighters = {busy_fighter(-50.0f), busy_fighter(50.0f)};
  sim.score = {4, 3};
  sim.phase = wire::Phase::RoundOver;
  sim.clock = 88.123f;
  sim.elapsed = 1234.567f;
  sim.winner = 1;
  sim.draw = true;
  sim.fixed_spawns = true;
  sim.map = MapId::GrandCourtyard;
  sim.tick = 177777;
  sim.switched = true;
  sim.switch_notice = true;
  sim.starts = {2, 5};
  // Four entries go into each list. Owners alternate 0, 1, 0, 1 except for rockets, where i / 2
  // gives 0, 0, 1, 1. The rocket casts are required, since narrowing an int inside braces does not
  // compile; ids 65000 to 65003 still fit 16 bits.
  for (int i = 0; i < 4; ++i) {
    const float f = static_cast<float>(i);
    sim.knives.push_back({static_cast<std::uint64_t>(i % 2), 40u + i, {f * 3.25f, 1.5f, -7.125f}, {20.5f, -1.25f, 3.0f}, 0.333f});
    sim.knife_marks.push_back({static_cast<std::uint64_t>(i % 2), 30u + i, {-f, 0.25f, 17.5f}, {0.5774f, -0.5774f, 0.5774f}});
    sim.blasts.push_back({static_cast<std::uint64_t>(i % 2), 1000u + i, {f * 10.5f, 0.0f, -3.75f}});
    sim.rockets.push_back({static_cast<std::uint8_t>(i / 2), static_cast<std::uint16_t>(65000 + i), {f, 8.5f, -f}, {120.25f, -3.5f, 0.75f}});
  }
  sim.drones = {busy_drone(-5.0f), busy_drone(5.0f)};
  sim.cargo = CargoWire{{1.25f, 3.39f, -0.5f}, 1};
  sim.two_vs_two = true;
  sim.mark = MarkWire{{10.5f, 0.0f, -20.25f}, 2.75f, 65535};
  return sim;
}

// The full simulation with four acknowledged seats and a dozen drones of the room's own.
inline SnapshotPayload full_payload() {
  SnapshotPayload payload;
  // 1u << 30 is 1073741824, ten decimal digits, as many as the largest 32-bit value has.
  payload.ack = {1u << 30, 1u << 30, 1u << 30, 1u << 30};
  payload.players = 4;
  payload.ai = 12;
  payload.sim = full_sim();
  return payload;
}

}  // namespace network::samples
