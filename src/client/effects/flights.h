#pragma once

// The drones' rockets and nets as the client shows them while its own simulation does not carry the
// flying object: each use of a drone's gear that the client notices late (a snapshot that skipped the
// throw, a prediction that does not step the drones) still flies here as a purely visual flight. The
// net and rocket visuals draw these; nothing is sent or stored.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace effects {

struct Flight {
  std::uint64_t owner = 0;  // the launching side; its rival fighter is the target
  std::uint64_t shot = 0;   // the drone's use counter at the launch; matched by its low 16 bits
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float clock = 0.0f;   // rockets: seconds flown; nets: seconds left
  bool direct = false;  // a rocket aimed at the rival's drone: nearness to the rival fighter does not end it
  bool operator==(const Flight&) const = default;
};

// The visual flights of the duel (resource).
struct DuelFlights {
  std::vector<Flight> rockets;
  std::vector<Flight> nets;
  std::array<std::uint64_t, 2> last_shot{};  // each drone's use counter at the end of the last frame
};

inline constexpr float FLIGHT_STEP_CAP = 0.05f;
inline constexpr float NET_FLIGHT_GRAVITY = 3.0f;
inline constexpr float NET_REACH = 0.8f;     // from the target's body line
inline constexpr float ROCKET_REACH = 1.0f;  // from the target's centre
inline constexpr float BODY_LINE_FOOT = 0.2f;
inline constexpr float FLIGHT_FLOOR = -1.0f;
// A use noticed within a second of it: the cooldown that the use set is still this high.
inline constexpr float FRESH_NET_COOLDOWN = 13.0f;
inline constexpr float FRESH_PILOT_NET_COOLDOWN = 15.0f;
inline constexpr float FRESH_ROCKET_COOLDOWN = 10.0f;

// What one flight step reads.
struct FlightContext {
  const simulation::Simulation& sim;
  float dt = 0.0f;
  const world::Arena& arena;
  const simulation::DroneTuning& row;  // the first gear row: the rockets' gravity and life
};

// One step of a flight in place; false: the flight ends.
bool advance_net_flight(const FlightContext& context, Flight& flight);
bool advance_rocket_flight(const FlightContext& context, Flight& flight);

// One frame of the duel flights: new uses noticed, every flight stepped (pure, for the system and tests).
void step_duel_flights(DuelFlights& flights, const simulation::Simulation& sim, const world::Arena& arena,
                       bool menu_open, float frame_delta);

// Update: the duel flights of the frame.
void duel_flights(ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::Res<world::Arena> arena,
                  ecs::Res<ViewState> view, ecs::ResMut<DuelFlights> flights);

}  // namespace effects
