#pragma once

// The house hunters' body and reflexes, tick by tick: a short memory of the humans seen, a target chosen
// twice a second, aim with a skill and steadiness error model, the trigger, the knife at close range,
// reloads, routes across the forest (piles, the pad, dens, starts, random points), obstacle probes and
// recovery when stuck. An order from the decision service overrides target, trigger, sidestep, crouch,
// reload and plan while it is fresh; without one the script alone plays.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "game/simulation/hunt.h"
#include "game/simulation/hunt_sensing.h"
#include "game/simulation/simulation.h"

namespace world {
struct Arena;
}

namespace hunter_ai {

using simulation::hunt::BotSeatView;

inline constexpr std::uint64_t EARLY_TICKS = 576;       // 4 s after a start or a return
inline constexpr std::uint64_t UPDATE_EVERY = 6;        // sightings, aim-point and progress checks
inline constexpr std::uint64_t SELECT_EVERY = 72;       // target choice, twice a second
inline constexpr std::uint64_t ATTACKER_TICKS = 433;    // an attacker counts for 3 s
inline constexpr std::uint64_t FORGET_TICKS = 865;      // a locked sighting unseen this long is dropped
inline constexpr std::uint64_t SIDESTEP_TICKS = 86;
inline constexpr std::uint64_t DETOUR_TICKS = 173;
inline constexpr float BANK_NEAR_PAD = 90.0f;
inline constexpr float STEP_DT = 1.0f / 144.0f;

enum class TargetKind : std::uint8_t { None, Hunter, Monster };

struct BotTarget {
  TargetKind kind = TargetKind::None;
  std::size_t index = 0;  // seat or monster index
  std::optional<std::uint8_t> zone;
  bool remembered = false;  // aiming at a remembered hunter position
  bool threat = false;
  bool operator==(const BotTarget&) const = default;
};

enum class OrderTarget : std::uint8_t { None, Hunter, Monster, Nobody };
enum class Trigger : std::uint8_t { Hold, Fire, Script };
enum class Plan : std::uint8_t { Pile, Bank, Wander, Stay, Flee };

// The decision service's order; active while its choice is not None and the tick is before `expires`.
struct Order {
  OrderTarget choice = OrderTarget::None;
  std::size_t index = 0;
  bool sidestep = false;
  float direction = 1.0f;
  std::uint64_t expires = 0;
  bool crouch = false;
  bool reload = false;
  Trigger trigger = Trigger::Script;
  Plan plan = Plan::Pile;
  bool operator==(const Order&) const = default;
};

struct Attacker {
  std::size_t seat = 0;
  std::uint64_t tick = 0;
  bool operator==(const Attacker&) const = default;
};
struct Sidestep {
  float direction = 1.0f;
  std::uint64_t until = 0;
  bool operator==(const Sidestep&) const = default;
};
struct Detour {
  float heading = 0.0f;
  std::uint64_t until = 0;
  bool operator==(const Detour&) const = default;
};
struct Threshold {
  bool rolled = false;
  float value = 0.0f;
  bool operator==(const Threshold&) const = default;
};

enum class RouteKind : std::uint8_t { None, Pile, Pad, Point };
struct Route {
  RouteKind kind = RouteKind::None;
  std::uint32_t trophy = 0;
  std::uint64_t start = 0;
  glm::vec3 goal{0.0f};
  bool operator==(const Route&) const = default;
};

struct HuntBot {
  bool started = false;
  std::uint64_t start_tick = 0;
  std::optional<Attacker> attacker;
  std::optional<Sidestep> sidestep;
  std::optional<Detour> detour;
  BotTarget target;
  Order order;
  bool order_seen = false;
  Threshold threshold;
  std::optional<glm::vec3> flee_tracked;
  std::optional<glm::vec3> flee_anchor;
  bool walking = false;
  float heading = 0.0f;
  Route route;
  simulation::hunt::Sightings sightings{};
  std::size_t seat = 0;
  std::uint64_t next_selection = 0;
  std::uint64_t next_update = 0;
  std::uint64_t last_hits = 0;
  std::uint64_t last_shots = 0;
  std::uint64_t progress_tick = 0;
  glm::vec3 progress_position{0.0f};
  bool moved = false;
  bool jump_wanted = false;
  std::uint8_t stuck_count = 0;
  std::uint64_t wander_count = 0;
  float aim = 0.0f;         // seconds, 0 to the skill
  float steadiness = 0.0f;  // 0 to 1.5
  float lost = 0.0f;        // seconds the target has been out of sight
  float aggression = 0.1f;
  bool operator==(const HuntBot&) const = default;
};

HuntBot new_bot(std::size_t seat);

bool order_active(const HuntBot& bot, std::uint64_t now);
// The skill a seat has under an order, between 0.75 and 1.05, fixed per seat.
float seat_skill(std::size_t seat);

// One tick's controls of the bot's fighter (dt is the step, 1/144 s). The view yaw is kept in [-pi, pi).
simulation::FighterInput drive_bot(HuntBot& bot, const simulation::hunt::HuntSim& hunt, const world::Arena& arena,
                                   const BotSeatView& view, float dt = STEP_DT);

// Where a fleeing bot heads: the pad without a threat, else the farthest of three points 40 m away from
// the threat (straight away, either side), kept 1 m inside the arena.
glm::vec3 flee_goal(float pad_x, float pad_z, const world::Arena& arena, float x, float z,
                    std::optional<glm::vec3> threat);

}  // namespace hunter_ai
