#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "net/network/transport.h"
#include "net/network_deathmatch/pump.h"

// The frame every room loop shares. A turn pumps the room's socket, applies the seat events (joins and
// leaves first logged), runs the 144 Hz steps that are due and sends snapshots every third step; between
// turns the loop sleeps on the monotonic clock until the next step is due. SIGINT and SIGTERM end the
// loop at the next turn; the room then says goodbye its own way. The rooms keep their state and their
// steps; only this frame is common.
namespace room_core {

inline constexpr long STEP_NANOS = 6944444;
inline constexpr float STEP_DT = 0.0069444445f;
inline constexpr std::uint32_t MAX_STEPS_PER_TURN = 12;
inline constexpr std::uint64_t SNAPSHOT_EVERY = 3;
// The rooms on the game protocol (duel, ladder, two-against-two) send their roster once a second.
inline constexpr std::uint64_t ROSTER_EVERY = 144;

// How a room sleeps between turns: it wakes `early_nanos` before the due step (not at all when the step
// is that close), and no nap is longer than `longest_nanos` (0: no limit).
struct Nap {
  long early_nanos = 0;
  long longest_nanos = 0;
};

// SIGINT and SIGTERM set the returned flag; the handlers are installed on the first call.
const std::atomic<bool>& stop_on_signals();

inline bool snapshot_due(std::uint64_t tick) { return tick % SNAPSHOT_EVERY == 0; }
inline bool roster_due(std::uint64_t tick) { return tick % ROSTER_EVERY == 0; }

// Runs `step` for each step due at `now`, at most MAX_STEPS_PER_TURN, moving `next` on by one step
// each time; a room that fell that far behind lets the rest go and is due again one step after `now`.
// Returns how many steps ran.
template <class Step>
std::uint32_t catch_up(network::Instant& next, const network::Instant& now, Step&& step) {
  std::uint32_t steps = 0;
  while (!network::before(now, next) && steps < MAX_STEPS_PER_TURN) {
    step();
    next = network::add_nanoseconds(next, STEP_NANOS);
    ++steps;
  }
  if (steps == MAX_STEPS_PER_TURN) next = network::add_seconds(now, STEP_NANOS / 1e9);
  return steps;
}

// Sleeps towards `at` as `nap` says; a signal that sets `stop` cuts the nap short.
void sleep_until(const network::Instant& at, const Nap& nap, const std::atomic<bool>& stop);

// The loop: one turn at the current time, then a nap until `next` (the room's own due instant, which
// the turn moves on), until `stop` is set.
template <class Turn>
void run(const std::atomic<bool>& stop, const network::Instant& next, const Nap& nap, Turn&& turn) {
  while (!stop.load()) {
    turn(network::monotonic_now());
    sleep_until(next, nap, stop);
  }
}

// The line a room logs for a join or a leave of the room protocol (none for an input); `players`
// counts the peers after the pump.
void log_seat_event(const network_deathmatch::DmEvent& event, std::size_t players);
// Writes the pump's own lines (refusals counted per source, repeated Hellos) through the room log.
void log_notices(network_deathmatch::DmServer& server);

// One turn of a room on the room protocol (the deathmatch and hunt rooms): the pump with the room's
// seat taker, each join and leave logged, each event handled in order, then the due ticks.
template <class Handle, class Tick>
std::uint32_t seat_turn(network_deathmatch::DmServer& server, const network_deathmatch::SeatTaker& take_seat,
                        network::Instant& next, const network::Instant& now, Handle&& handle, Tick&& tick) {
  const auto events = network_deathmatch::pump_room(server, take_seat);
  const std::size_t players = server.peers.size();
  for (const auto& event : events) {
    log_seat_event(event, players);
    handle(event);
  }
  log_notices(server);
  return catch_up(next, now, std::forward<Tick>(tick));
}

}  // namespace room_core
