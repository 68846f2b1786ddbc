#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "server/dedicated_server/launch.h"
#include "bots/drone_ai/commander.h"
#include "net/network/room_server.h"
#include "game/simulation/input_buffer.h"
#include "game/simulation/simulation.h"
#include "game/simulation/snapshot.h"
#include "bots/stand_in/stand_in.h"
#include "game/world/arena.h"

// The dedicated room's loop: one turn drives the room server's pump, applies the seat events, runs the
// simulation steps that are due (at most 12), sends snapshots every third step and rosters every 144th,
// then sleeps until the next step. Everything here is touched only by the loop's thread.
namespace dedicated_server {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::PilotCommand;
using simulation::RewoundDrone;
using simulation::RewoundPose;
using simulation::Simulation;

inline constexpr long STEP_NANOS = 6944444;
inline constexpr float STEP_DT = 0.0069444445f;
inline constexpr std::uint32_t MAX_STEPS_PER_TURN = 12;
inline constexpr std::uint64_t SNAPSHOT_EVERY = 3;
inline constexpr std::uint64_t ROSTER_EVERY = 144;

struct DuelSeat {
  InputBuffer buffer;
  LinkStats link;
  bool ready = false;
  bool brain_reset = false;
  FighterInput controls;
  std::uint64_t last_view = 0;
  std::uint64_t last_echo = 0;
  std::uint64_t last_arrival = 0;
  bool echo_reported = false;
};

struct PilotSide {
  bool human = false;
  std::uint32_t idle = 0;
  std::array<std::uint8_t, 4> latched{};
  bool commander_takes = false;
};

struct RoomLoop {
  network::RoomServer room;
  world::Arena arena;
  Simulation sim;
  MapId map = MapId::Courtyard;
  bool four_seat_room = false;
  RoomPlacement placement;
  std::string room_name;
  std::uint64_t tick = 0;
  network::Instant next_step_at{};
  std::uint64_t match_started = 0;
  std::uint32_t match_nonce = 0;
  std::array<DuelSeat, 2> seats;
  std::array<std::optional<std::uint32_t>, 4> left_marks;
  std::array<PilotSide, 2> pilots;
  bool unranked = false;
  bool result_recorded = false;
  bool stepped_this_match = false;
  RewindHistory history;
  simulation::SnapshotMemory memory;
  std::mt19937_64 rng{std::random_device{}()};
  stand_in::StandIn stand_in;        // plays the sniper seats no human holds
  drone_ai::DroneCommander drones;  // flies the drones no human pilots
};

// Builds the room on the plan's bound socket (fatal on bind failure) and prints the start banners.
RoomLoop open_room(const ServerPlan& plan);
// Turns until `stop` is set.
void run_room_loop(RoomLoop& loop, const std::atomic<bool>& stop);
// One turn at `now`: pump, seat events, steps; returns the instant the next step is due.
void turn(RoomLoop& loop, const network::Instant& now);
void step(RoomLoop& loop);
// One seat event of the pump, after the loop's filter by seat and room.
void apply_event(RoomLoop& loop, network::SeatEvent event);
void new_match_id(RoomLoop& loop);
// A fresh simulation on the loop's map with fighters placed and every per-match record cleared.
void fresh_start(RoomLoop& loop);
std::string match_line(const RoomLoop& loop, std::size_t seat);

// Runs the dedicated server of the plan until SIGINT or SIGTERM; the process's exit status.
int run_dedicated_server(const ServerPlan& plan);

}  // namespace dedicated_server
