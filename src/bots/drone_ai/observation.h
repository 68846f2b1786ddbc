#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "bots/dask/broker.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

// What the drone commander tells the decision service about one side and what it asks it. Pure reads of the
// simulation and the arena.
namespace drone_ai {

using Ability = simulation::DroneAction;
using Order = simulation::DroneOrder;

inline constexpr float DRONE_RESPAWN_SECONDS = 8.0f;

struct TreasureKnowledge {
  glm::vec3 position{0.0f};
  bool carried = false;
  std::uint8_t carrier = 0;
  bool operator==(const TreasureKnowledge&) const = default;
};

std::string_view order_name(Order order);
std::string_view ability_name(Ability ability);
std::string_view stance_name(std::uint8_t stance);
// Orders the owner's stance and the payload mode allow, in kind order.
std::vector<Order> allowed_orders(const simulation::Simulation& sim, std::size_t side);
bool order_allowed(const simulation::Simulation& sim, std::size_t side, Order order);

// The abilities the side's drone may use now, in kind order.
std::vector<Ability> legal_abilities(const simulation::Simulation& sim, const world::Arena& arena, std::size_t side);
bool sees_rival_drone(const simulation::Simulation& sim, const world::Arena& arena, std::size_t side);
TreasureKnowledge known_treasure(const simulation::Simulation& sim, const world::Arena& arena, std::size_t side,
                                 const std::optional<TreasureKnowledge>& previous);

std::string rules_text(const simulation::Simulation& sim);
dask::Json state_json(const simulation::Simulation& sim, const world::Arena& arena, std::size_t side,
                      const std::vector<Ability>& offered, const TreasureKnowledge& known);
dask::Json questions_json(const simulation::Simulation& sim, std::size_t side, const std::vector<Ability>& offered);

// The yes probability of an ability's answer entry.
std::optional<double> ability_odds(const dask::Json& answers, Ability ability);

// The pattern with each "{}" replaced by the next argument.
std::string fill(std::string_view pattern, const std::vector<std::string>& args);
// Shortest decimal form of a value rounded to one decimal, whole values without a fractional part.
std::string one_decimal_text(double value);

}  // namespace drone_ai
