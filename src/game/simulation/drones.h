#pragma once

// Drones: flight, damage and respawn; their actions and projectiles; the payload case.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "game/simulation/simulation.h"
#include "proto/network/input_wire.h"

namespace simulation {

// Drone damage sources, as `DroneHurt` reports them.
inline constexpr std::uint8_t DAMAGE_BY_DRONE_ROCKET = 0;
inline constexpr std::uint8_t DAMAGE_BY_PILOT_ROCKET = 1;
inline constexpr std::uint8_t DAMAGE_BY_RIFLE = 2;
inline constexpr std::uint8_t DAMAGE_BY_KNIFE = 3;

// Where each side delivers the payload case.
inline constexpr std::array<glm::vec3, 2> DELIVERY_POINTS{glm::vec3(10.0f, 0.2f, -19.4f), glm::vec3(-10.0f, 0.2f, 19.4f)};

// The table of a drone: the duel table without two-against-two, else by its `piloted` flag.
const DroneTuning& tuning_of(const Simulation& sim, std::size_t side);

// The unit vector a drone looks along.
glm::vec3 drone_forward(const Drone& drone);

// The formation slot beside a fighter: 2.6 up, 1.3 back, 0.9 right (side 0) or left (side 1).
glm::vec3 formation_slot(const Fighter& fighter, std::size_t side);

void damage_drone(Simulation& sim, const world::Arena& arena, std::size_t side, std::uint8_t amount,
                  std::uint8_t source);
// Takes a drone out at once: it drops the case, returns after 8 s where respawns apply, `DroneDown`.
void destroy_drone(Simulation& sim, const world::Arena& arena, std::size_t side);

// Moves a drone by a movement-style pilot input.
void pilot_drone_move(Simulation& sim, const world::Arena& arena, std::size_t side, const FighterInput& input,
                      float dt);
void pilot_drone_if_live(Simulation& sim, const world::Arena& arena, std::size_t side, const FighterInput& input,
                         float dt);
// A sent input as a drone's replay of its unacknowledged inputs reads it: its movement and yaw, level
// pitch, crouch descends and the climb button climbs.
FighterInput pilot_replay_input(const network::InputPacket& packet);

// Readiness of an unpiloted drone's action now.
bool drone_action_ready(const Simulation& sim, const world::Arena& arena, std::size_t side, DroneAction action);
// The segment between two points hits neither the arena nor a smoke cloud.
bool drone_sight_clear(const Simulation& sim, const world::Arena& arena, glm::vec3 from, glm::vec3 to);

Net launch_net(const Simulation& sim, std::size_t side, std::uint64_t serial);
// The rocket for rocket and rocket_drone; a record with `from_pilot` 2 for any other action.
Rocket launch_rocket(const Simulation& sim, std::size_t side, DroneAction action, std::uint64_t serial);
glm::vec3 net_lead_point(const Simulation& sim, std::size_t side);
// The opponent's chest as a two-against-two drone sees it: delayed by the history and jittered.
glm::vec3 history_aim_point(const Simulation& sim, std::size_t side);

// How a drone's control went this step; decides which check its requested action must pass.
enum class DroneControl : std::uint8_t { Scripted, MovementPilot, HumanPilot };
struct DroneRequest {
  DroneAction action = DroneAction::None;
  DroneControl control = DroneControl::Scripted;
};
// Keeps the requested action when the check of the drone's control mode allows it now, else none.
DroneAction action_if_allowed(const Simulation& sim, const world::Arena& arena, std::size_t side,
                              const DroneRequest& request);

// Per drone: active, steady, hauling, its fighter alive and within reach of the case.
std::array<bool, 2> cargo_pickup_candidates(const Simulation& sim);
// The case drops under drone `side` onto the floor below it.
void drop_cargo(Simulation& sim, const world::Arena& arena, std::size_t side);

// The scripted policy's order and action for an unpiloted drone; reads only.
DroneCommand drone_decision(const Simulation& sim, const world::Arena& arena, std::size_t side);

// One step of a flying body by a pilot command; `settle` sinks it toward the ground without steering.
void step_flyer(Drone& drone, const PilotCommand& command, const world::Arena& arena, float dt, bool settle);

// Parts of the Active step, in the order the step runs them.
namespace step_parts {
void respawn_drones(Simulation& sim, const world::Arena& arena, float dt);
void update_exposure(Simulation& sim, const world::Arena& arena, float dt);
// Orders, timers, landing and movement of both drones, then the actions they take.
void run_drones(Simulation& sim, const world::Arena& arena, float dt);
void update_cargo(Simulation& sim, const world::Arena& arena, float dt);
void fly_rockets(Simulation& sim, const world::Arena& arena, float dt);
void fly_nets(Simulation& sim, const world::Arena& arena, float dt);
}  // namespace step_parts

}  // namespace simulation
