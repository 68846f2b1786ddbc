#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "bots/drone_ai/commander.h"
#include "bots/stand_in/stand_in.h"
#include "game/input_buffer/input_buffer.h"
#include "game/rewind_history/rewind_history.h"
#include "game/simulation/simulation.h"
#include "game/simulation/snapshot.h"
#include "game/world/arena.h"
#include "net/network/room_server.h"
#include "server/room_core/room_core.h"

// The room of "--server [HOST:]PORT --human-drone": two sides of a sniper and a drone pilot, every seat
// without a human played by a bot (the stand-in for snipers, the drone commander for drones). No ladder,
// no match ids, no reports: matches restart forever and a room left empty rebuilds itself.
namespace human_drone {

using room_core::STEP_DT;
inline constexpr float RESTART_AFTER_SECONDS = 8.0f;

struct Room {
  std::array<InputBuffer, 4> inputs{};
  stand_in::StandIn stand_in;
  drone_ai::DroneCommander drones;
  simulation::Simulation sim;
  world::Arena arena;
  RewindHistory history;
  std::array<LinkStats, 2> link_stats{};
  std::uint64_t tick = 0;
  std::array<std::uint64_t, 2> view_tick{};
  std::array<bool, 4> ready{};
  std::array<bool, 4> human{};

  // A fresh room for the map: fresh spawns, empty pilot slots, bots without brokers.
  static Room create(MapId map);
};

// One tick with at least one human: inputs, bots, lag compensation, pilot slots, the step, the restart.
// Does not advance `tick`.
void play_tick(Room& room);
// One tick of a room without humans: bots stopped, the match held in warm-up, the map's clock running.
void empty_tick(Room& room);
// One seat event; `players` is the room server's player count after the whole pump call.
void apply_event(Room& room, const network::SeatEvent& event, std::size_t players);
// The last player left: a fresh room on the same map keeping the tick, the stand-in and the commander.
void rebuild(Room& room);
// The AI mask of the snapshots: bit i for each seat without a human; 0 when no seat has one.
std::uint8_t ai_mask(const Room& room);

struct Server {
  network::RoomServer room;
  Room state;
  simulation::SnapshotMemory snipers;
  simulation::SnapshotMemory pilots;
  network::Instant next_tick{};
};

// Binds the room (fatal on failure), prints the banners and builds the bots from the environment.
Server open_server(const std::string& address, MapId map);
// One tick and what follows every tick: the tick count, snapshots every third, rosters every 144th.
void run_tick(Server& server);
// One pass at `now`: the pump with its events, then the due ticks (at most 12).
void pass(Server& server, const network::Instant& now);
// Runs the room until `stop` is set, then releases every seat with a goodbye; the process's exit status.
int run(const std::string& address, MapId map, const std::atomic<bool>& stop);
// Runs the room until SIGINT or SIGTERM.
int run_server(const std::string& address, MapId map);

}  // namespace human_drone
