#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bots/dask/broker.h"
#include "bots/drone_ai/observation.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// Commands the support drones of the sides it is given: the simulation's own drone script every step, with
// the decision service's accepted orders and abilities overriding or vetoing it for a few seconds.
namespace drone_ai {

inline constexpr std::uint16_t SIDE_A = 1;
inline constexpr std::uint16_t SIDE_B = 256;
inline constexpr std::uint16_t BOTH_SIDES = SIDE_A | SIDE_B;

struct InFlightAsk {
  std::vector<Ability> offered;
  std::uint64_t tag = 0;
  std::size_t side = 0;
  float asked_at = 0.0f;
};

struct HeldOrder {
  std::optional<Order> order;
  float until = 0.0f;
};

using AbilityOdds = std::vector<std::pair<Ability, double>>;

struct Answered {
  bool applied = false;
  float at = 0.0f;
};

struct DroneCommander {
  std::optional<dask::Broker> client;
  std::vector<InFlightAsk> in_flight;
  std::array<AbilityOdds, 2> odds;
  std::array<Answered, 2> answered_side;
  std::chrono::steady_clock::time_point status_clock = std::chrono::steady_clock::now();
  std::array<std::optional<TreasureKnowledge>, 2> known;
  std::array<HeldOrder, 2> held;
  std::string name;
  std::uint64_t asks = 0;
  std::size_t next_side = 0;
  std::uint64_t answered = 0;
  std::uint64_t failed = 0;
  std::uint64_t acted = 0;
  float next_ask_at = 0.0f;
  float last_clock = 0.0f;
  std::array<bool, 2> sides{true, true};

  static DroneCommander create(std::optional<dask::Broker> client, std::uint16_t sides, std::string name);
  // DASK_BROKER_URL and DASK_BROKER_SECRET; commands both sides as "Dask".
  static DroneCommander from_env();
  // The start-up line: "Drone commander: " and whether the decision service is asked.
  std::string start_line() const;

  // One simulation step: writes the drone command of every commanded side whose drone is active. Returns
  // the status line with the decision service's counters, every 10 s while it is asked.
  std::optional<std::string> think(simulation::Simulation& sim, const world::Arena& arena);
  void reset();
  // One delivered answer: counted, and applied to its side when it matches a batch still in flight.
  void handle_answer(simulation::Simulation& sim, const dask::Answer& answer);
};

}  // namespace drone_ai
