#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bots/bot_driver/driver.h"
#include "bots/bot_nav/cache.h"
#include "game/simulation/simulation.h"
#include "bots/sniper_brain/brain.h"
#include "game/world/arena.h"

// Plays the sniper seats that no human holds: the duel brain with its own decision-service client when the
// service is configured, else the simulation's scripted opponent ("the old script").
namespace stand_in {

enum class SeatState : std::uint64_t { Parked = 0, Active = 1, NeverStarted = 2 };

struct SeatBrain {
  SeatState state = SeatState::NeverStarted;
  std::uint64_t last_tick = 0;
  std::optional<sniper_brain::SniperBrain> brain;
  bot_driver::DriverMemory driver;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;

  // Drops the answers to questions asked before, clears the brain and puts the driver back.
  static void reset(SeatBrain& seat);
};

struct Endpoint {
  std::string url;  // trimmed
  std::string secret;
};

struct StandIn {
  std::optional<std::uint64_t> seed_override;
  std::array<SeatBrain, 2> seats;
  std::optional<Endpoint> endpoint;
  bot_nav::NavSlot nav;
  std::uint64_t starts = 0;
  bool configured = false;

  // DASK_BROKER_URL and DASK_BROKER_SECRET.
  static StandIn from_env();
  // The same rules for given values (none: the variable is absent or not valid text).
  static StandIn from_config(const std::optional<std::string>& url, const std::optional<std::string>& secret);
  // The start-up line: "Stand-in sniper: " and whether the decision service is asked.
  std::string start_line() const;

  // One step's controls for seat 0 or 1; may update the scripted opponent's aim bookkeeping in `sim`.
  // Returns the status lines of the step (a finished navigation build, the brain's counters), for the
  // room's log.
  static std::vector<std::string> drive(simulation::FighterInput& controls, StandIn& stand_in, std::size_t seat,
                                        simulation::Simulation& sim, const world::Arena& arena);
  // Parks both seats and empties the navigation cache.
  static void stop(StandIn& stand_in);
  // Parks one seat while a human holds it.
  static void park(StandIn& stand_in, std::size_t seat);
};

}  // namespace stand_in
