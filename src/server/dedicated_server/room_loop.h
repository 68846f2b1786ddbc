#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "server/dedicated_server/exhibition.h"
#include "server/dedicated_server/ladder_workers.h"
#include "server/dedicated_server/launch.h"
#include "bots/drone_ai/commander.h"
#include "net/network/room_server.h"
#include "game/input_buffer/input_buffer.h"
#include "game/rewind_history/rewind_history.h"
#include "game/simulation/simulation.h"
#include "game/simulation/snapshot.h"
#include "bots/stand_in/stand_in.h"
#include "game/world/arena.h"
#include "server/room_core/room_core.h"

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

using room_core::STEP_DT;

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

// A finished match waiting to be turned into ladder outcomes and a report (the step after it ended).
struct MatchResult {
  bool decisive = false;
  std::uint8_t winner = 0;  // seat 1 when B's score is at least A's
  std::array<std::string, 2> names;
  bool forfeit = false;
};

// What the loop keeps to recognise the registry's answer to its last two-against-two report.
struct Key2v2 {
  Match2v2Report report;
  std::array<std::uint8_t, 4> flagged{};  // seats whose notice waits for the answer
  std::array<std::string, 4> names;
  std::uint8_t floor = 0;
};

// The ladder's rules state and the ends of the worker threads; dropping it closes the channels (which
// ends the workers) and stops the sibling watcher.
struct Ladder {
  std::uint8_t promote_at = 16;
  std::shared_ptr<SiblingWatch> watch;
  bool king_present = false;
  std::uint8_t king_seat = 0;
  std::uint32_t streak = 0;
  bool loser_wait = false;
  std::uint8_t loser_seat = 0;
  std::uint64_t loser_deadline = 0;
  bool leave_wait = false;
  std::uint64_t leave_deadline = 0;
  bool king_pick_seen = false;  // a map pick passed the king check this turn
  std::optional<network::Instant> lone_since;
  network::Instant park_retry_at{};
  bool park_in_flight = false;
  bool parked = false;
  std::uint64_t park_seconds = 90;
  std::optional<registry::Registry> registry;
  ChannelPtr<registry::MatchReport> reports;
  ChannelPtr<Reply2v2> replies = std::make_shared<network::Channel<Reply2v2>>();
  ChannelPtr<ParkOutcome> parks = std::make_shared<network::Channel<ParkOutcome>>();
  std::optional<Key2v2> key;

  Ladder() = default;
  Ladder(Ladder&&) = default;
  Ladder& operator=(Ladder&&) = default;
  ~Ladder();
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
  std::optional<MatchResult> result;
  Ladder ladder;
  Exhibition exhibition;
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
void fresh_start(RoomLoop& loop, bool new_id = true);
// The same match restarted: fighters placed, drones reset, ready flags and rewind history cleared, a new id.
void restart_match(RoomLoop& loop);
// Controls that stand still and look where the seat's fighter looks, from the next tick on.
void reset_controls(RoomLoop& loop, std::size_t seat);
std::string match_id(const RoomLoop& loop);
std::string match_line(const RoomLoop& loop, std::size_t seat);

// Runs the dedicated server of the plan until SIGINT or SIGTERM, then releases every seat with a
// goodbye; the process's exit status.
int run_dedicated_server(const ServerPlan& plan);

}  // namespace dedicated_server
