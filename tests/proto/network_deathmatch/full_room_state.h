#pragma once

// A deathmatch room with all 32 seats busy, a full board, feed and knives: the largest room state a
// room sends. Shared by the tests and the wire benchmark.
#include "proto/network_deathmatch/room_wire.h"

namespace network_deathmatch::samples {

// A fighter of a busy deathmatch: moving, shooting, scoped, with a recent shot.
inline network::FighterWire busy_fighter(int seat) {
  network::FighterWire f;
  const float x = static_cast<float>(seat) * 3.37f - 50.0f;
  f.feet = {x + 0.123f, 12.456f, -x * 1.789f};
  f.velocity = {-4.125f, -2.5f, 3.875f};
  f.yaw = -2.9876f;
  f.pitch = -0.4321f;
  f.crouched = true;
  f.grounded = false;
  f.health = 55;
  f.ammo = 4;
  f.reserve = 25;
  f.scope = 2;
  f.cycle = 1.234f;
  f.settle = 0.123f;
  f.shots = 1234;
  f.hits = 56;
  f.recoil = 0.5432f;
  f.stride = 0.789f;
  f.head_hit = true;
  f.shot_from = {x, 13.5f, -x * 1.5f};
  f.shot_to = {-x * 2.0f, 0.125f, x * 3.0f};
  f.spread = 0.0512f;
  f.knives = 12;
  f.knife_hits = 3;
  return f;
}

inline RoomState full_deathmatch_state() {
  RoomState state;
  state.ack = 1ull << 32;
  state.dm.map = MapId::GrandCourtyard;
  state.dm.phase = wire::Phase::Active;
  state.dm.tick = 123456789;
  state.dm.clock = 543.21f;
  state.dm.elapsed = 1234.567f;
  state.dm.board.emplace();
  for (int seat = 0; seat < 32; ++seat) {
    SeatWire s;
    s.seat = static_cast<std::uint8_t>(seat);
    s.spawn_shield = 0.75f;
    s.respawn = 2.5f;
    s.fighter = busy_fighter(seat);
    s.killer = static_cast<std::uint8_t>(31 - seat);
    state.dm.seats.push_back(s);
    state.dm.board->push_back(BoardRow{s.seat, 19, 999, 123456789, 9999, 999, 99, 19, std::string(16, 'W')});
  }
  for (int i = 0; i < 12; ++i) state.dm.feed.push_back(FragWire{123456000u + i, 31, 30, true, true});
  for (int i = 0; i < 8; ++i) {
    state.dm.knives.push_back({31, 1000, {-12.345f, 6.789f, 10.5f}, {20.125f, -3.5f, 9.75f}, 0.456f});
    state.dm.knife_marks.push_back({31, 1000, {-12.345f, 6.789f, 10.5f}, {0.5774f, -0.5774f, 0.5774f}});
  }
  return state;
}

}  // namespace network_deathmatch::samples
