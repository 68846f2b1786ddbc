#pragma once

// A match converted to the snapshot records and back. The server sends one complete record and one
// view per side, which hides what that side's fighter has no way of knowing.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "proto/network/snapshot_wire.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"
#include "game/world/clearance.h"

namespace simulation {

// What a room remembers of the views it sent, and its own copy of the arena to judge sight in.
struct SnapshotMemory {
  struct Side {
    bool seen = false;
    std::uint64_t seen_tick = 0;
    bool drone_seen = false;
    std::uint64_t drone_seen_tick = 0;
    std::optional<network::SimWire> last_view;
  };
  std::array<Side, 2> sides{};
  std::optional<world::Arena> arena;
  world::ClearanceGrid clearance;
  std::uint64_t last_tick = 0;
  std::uint8_t last_phase = 255;  // 255 after a reset
  std::optional<MapId> map;

  void reset();
};

struct SnapshotViews {
  network::SimWire complete;
  std::array<network::SimWire, 2> views;
};

// The three records of one snapshot tick: the complete one, then the views of side 0 and side 1.
// `room_tick` stamps the sightings; a side's pilot-view flag says its eye is its drone.
SnapshotViews to_wire(SnapshotMemory& memory, const Simulation& sim, std::uint64_t room_tick,
                      std::array<std::uint8_t, 2> pilot_views);
// The client's match rebuilt from a snapshot; what the snapshot does not carry takes its default.
Simulation from_wire(network::SimWire&& wire);

// The fixed-point form of a fighter: each float rounded to thousandths (ten-thousandths for the angles,
// recoil and sway), saturating at the 32-bit range, NaN as 0; everything else copied.
network::FighterWire quantize_fighter(const Fighter& fighter);
// The inverse: the fighter record a receiver rebuilds.
Fighter fighter_from_wire(const network::FighterWire& wire);

// Rockets read from a snapshot. The snapshot carries neither flight time nor drone-target and pilot
// flags, so every rocket is read as a pilot's rocket fired at a fighter, just launched.
std::vector<Rocket> rockets_from_wire(std::vector<network::RocketWire>&& rockets);

}  // namespace simulation
