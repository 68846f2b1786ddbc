/*
 * Turns one side's view of the match into the JSON sent to the decision service, and reads the
 * ability odds back out of its answer. The sight tests at the top feed most of the rest:
 * legal_abilities uses them to choose what is offered, known_treasure to decide whether the
 * treasure's true state may be reported, and state_json to decide which rival details go in.
 * questions_json then builds one move question plus one per offered ability. The same ability
 * names key the questions and the lookup in ability_odds. Nothing is stored here, so the caller
 * must keep the treasure knowledge and pass it back in.
 */
#include "bots/drone_ai/observation.h"

#include <array>
#include <charconv>
#include <cmath>

#include "bots/drone_ai/texts.h"
#include "game/simulation/body.h"
#include "game/simulation/drones.h"
#include "game/simulation/simulation.h"
#include "game/simulation/helpers.h"

namespace drone_ai {

using dask::Json;
using simulation::Drone;
using simulation::Fighter;
using simulation::Simulation;

namespace {

constexpr float BODY_STANDING = 1.25f;
constexpr float BODY_CROUCHED = 0.8f;
// Below this distance line_clear skips the ray, because dividing by a length near zero gives no
// usable direction.
constexpr float SAME_POINT = 0.0001f;
constexpr float MOVING_FAST = 2.0f;

// These three tables are indexed by the numeric value of the order, ability or stance, so their
// order must follow those values. The order and ability names are also matched in answers, so
// renaming one changes what the service must send back.
constexpr std::array<std::string_view, 4> ORDER_NAMES{"guard", "scout", "retreat", "haul"};
constexpr std::array<std::string_view, 6> ABILITY_NAMES{"net", "smoke_owner", "smoke_enemy", "rocket", "emp", "rocket_drone"};
constexpr std::array<std::string_view, 3> STANCE_NAMES{"offensive", "objective", "defensive"};
constexpr std::array<std::string_view, 4> ORDER_DESCRIPTIONS{texts::ORDER_GUARD, texts::ORDER_SCOUT, texts::ORDER_RETREAT,
                                                             texts::ORDER_HAUL};
// This order carries through legal_abilities into the offered list, where it settles equal odds in
// the commander.
constexpr std::array<Ability, 6> ABILITIES{Ability::Net, Ability::SmokeOwner, Ability::SmokeEnemy, Ability::Rocket,
                                           Ability::Emp, Ability::RocketDrone};

glm::vec3 eye(const Fighter& f) { return simulation::eye_point(f); }
// Height of the body above the feet, lower when crouched. The drone's sight line ends here, while
// the owner's sight line ends at the rival's eye.
glm::vec3 body(const Fighter& f) { return f.feet + glm::vec3(0.0f, f.crouched ? BODY_CROUCHED : BODY_STANDING, 0.0f); }
float hspeed(const Fighter& f) { return std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z); }

bool line_clear(const Simulation& sim, const world::Arena& arena, glm::vec3 p, glm::vec3 q) {
  const float d = glm::length(q - p);
  if (d >= SAME_POINT && arena.ray_cast(p, (q - p) / d, d, true)) return false;
  // Smoke is tested even when the two points coincide and the ray was skipped.
  return !simulation::line_through_smoke(sim.marks, p, q);
}

bool owner_sees_rival(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  return line_clear(sim, arena, eye(sim.fighters[side]), eye(sim.fighters[side ^ 1u]));
}

// Does not look at the rival's health, so callers that mean a living rival must test that
// themselves, as state_json does.
bool drone_sees_rival(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  return sim.drones[side].active && line_clear(sim, arena, sim.drones[side].position, body(sim.fighters[side ^ 1u]));
}

bool side_sees_rival(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  if (sim.fighters[side ^ 1u].health == 0) return false;
  return owner_sees_rival(sim, arena, side) || drone_sees_rival(sim, arena, side);
}

Json round1(double v) {
  const double r = std::round(v * 10.0) / 10.0;
  // The check comes after the rounding, so a value that overflows when multiplied by ten also
  // becomes null.
  if (!std::isfinite(r)) return nullptr;
  return r;
}

// For a flying drone this is the stun left; for a destroyed one it is the wait in drone_respawn.
float disabled_seconds(const Simulation& sim, std::size_t side) {
  const Drone& d = sim.drones[side];
  return d.active ? d.stun : sim.drone_respawn[side];
}

// Outside payload mode this is the cargo's own position, so a cargo nobody carries counts as being
// at home and known_treasure reports it as it is.
glm::vec3 home(const Simulation& sim) { return sim.payload ? simulation::CARGO_START : sim.cargo.position; }

}  // namespace

// The index is kept inside the table: an order value of 5 wraps to 1, "scout", while too large an
// ability or stance takes the last name.
std::string_view order_name(Order o) { return ORDER_NAMES[static_cast<std::size_t>(o) & 3u]; }
std::string_view ability_name(Ability a) { return ABILITY_NAMES[std::min<std::size_t>(static_cast<std::size_t>(a), 5)]; }
std::string_view stance_name(std::uint8_t s) { return STANCE_NAMES[std::min<std::size_t>(s, 2)]; }

bool order_allowed(const Simulation& sim, std::size_t side, Order order) {
  return simulation::order_allowed(sim.drone_modes[side], static_cast<std::uint8_t>(order), sim.payload);
}

std::vector<Order> allowed_orders(const Simulation& sim, std::size_t side) {
  std::vector<Order> out;
  for (std::uint8_t o = 0; o < ORDER_NAMES.size(); ++o) {
    if (order_allowed(sim, side, static_cast<Order>(o))) out.push_back(static_cast<Order>(o));
  }
  return out;
}

// Either the owner's eye or the owner's drone is enough, but an inactive drone sees nothing.
bool sees_rival_drone(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  const Drone& rival = sim.drones[side ^ 1u];
  if (!rival.active) return false;
  if (line_clear(sim, arena, eye(sim.fighters[side]), rival.position)) return true;
  return sim.drones[side].active && line_clear(sim, arena, sim.drones[side].position, rival.position);
}

std::vector<Ability> legal_abilities(const Simulation& sim, const world::Arena& arena, std::size_t side) {
  std::vector<Ability> out;
  for (const Ability a : ABILITIES) {
    // Being ready is not enough for two abilities: emp also needs the rival's drone in view, and
    // smoke_enemy a living rival in view.
    if (!simulation::drone_action_ready(sim, arena, side, a)) continue;
    if (a == Ability::Emp && !sees_rival_drone(sim, arena, side)) continue;
    if (a == Ability::SmokeEnemy && !side_sees_rival(sim, arena, side)) continue;
    out.push_back(a);
  }
  return out;
}

// Gives the true state when the side could know it, and otherwise what it knew before. If the
// rival's drone takes the treasure unseen, the side goes on reporting the old position as not
// carried until it sees that drone. With no earlier knowledge, the treasure is taken to be at home
// and free.
TreasureKnowledge known_treasure(const Simulation& sim, const world::Arena& arena, std::size_t side,
                                 const std::optional<TreasureKnowledge>& previous) {
  const simulation::Cargo& c = sim.cargo;
  const TreasureKnowledge actual{c.position, c.carried, c.carrier};
  const TreasureKnowledge fallback = previous.value_or(TreasureKnowledge{home(sim), false, 0});
  const bool rival_drone_seen = sees_rival_drone(sim, arena, side);
  if (c.carried) return (c.carrier == side || rival_drone_seen) ? actual : fallback;
  // A side that was carrying at the last report knows where its treasure was dropped, even without
  // a sight line to it.
  const bool we_carried = previous && previous->carried && previous->carrier == side;
  const bool seen = line_clear(sim, arena, eye(sim.fighters[side]), c.position) ||
                    (sim.drones[side].active && line_clear(sim, arena, sim.drones[side].position, c.position));
  if (we_carried || c.position == home(sim) || rival_drone_seen || seen) return actual;
  return fallback;
}

std::string one_decimal_text(double value) {
  const double r = std::round(value * 10.0) / 10.0;
  if (!std::isfinite(r)) return "null";
  char buf[64];
  // The shortest form of a double takes far fewer than 64 characters, so the error code needs no
  // check.
  const auto end = std::to_chars(buf, buf + sizeof buf, r).ptr;
  return std::string(buf, end);
}

std::string fill(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Placeholders beyond the last argument stay in the text as "{}", and extra arguments are
    // ignored. Inserted text is not searched again, so an argument may itself contain braces.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next < args.size()) {
      out += args[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string rules_text(const Simulation& sim) {
  std::string text(texts::RULES_ALWAYS);
  if (sim.payload) {
    text += ' ';
    text += texts::RULES_PAYLOAD;
  }
  text += ' ';
  // Exactly one of the two respawn texts is added, under the same condition that state_json
  // reports as respawns_if_destroyed.
  if (sim.payload || sim.two_v_two) {
    text += fill(texts::RULES_RESPAWNS, {one_decimal_text(DRONE_RESPAWN_SECONDS)});
  } else {
    text += texts::RULES_NO_RESPAWN;
  }
  return text;
}

Json state_json(const Simulation& sim, const world::Arena& arena, std::size_t side, const std::vector<Ability>& offered,
                const TreasureKnowledge& known) {
  const std::size_t other = side ^ 1u;
  const Fighter& owner = sim.fighters[side];
  const Fighter& rival = sim.fighters[other];
  const Drone& drone = sim.drones[side];
  const Drone& rival_drone = sim.drones[other];
  const bool in_sight = side_sees_rival(sim, arena, side);

  Json rival_json{{"alive", rival.health != 0}, {"in_sight", in_sight}};
  // The keys below are absent, not null, while the rival is out of sight. distance_to_rival_m in
  // the drone's part follows the same rule.
  if (in_sight) {
    const glm::vec3 body_point = body(rival);
    bool in_smoke = false;
    for (const auto& m : sim.marks) in_smoke = in_smoke || glm::length(m.centre - body_point) <= simulation::SMOKE_RADIUS;
    rival_json["distance_m"] = round1(glm::length(rival.feet - owner.feet));
    rival_json["scoped"] = rival.scope != 0;
    rival_json["speed_mps"] = round1(hspeed(rival));
    rival_json["reloading"] = rival.reload_timer > 0.0f;
    rival_json["bolt_cycling"] = rival.bolt_timer > 0.0f;
    rival_json["caught_in_net"] = rival.netted;
    rival_json["in_smoke"] = in_smoke;
  }
  Json rival_drone_json{{"active", rival_drone.active},
                        {"sees_it", rival_drone.active && drone.active && line_clear(sim, arena, drone.position, rival_drone.position)}};
  // Wider than sees_it above, which tests the drone's own line alone: when just the owner sees the
  // rival's drone, sees_it is false but the distance is still given.
  if (sees_rival_drone(sim, arena, side)) {
    rival_drone_json["distance_m"] = round1(glm::length(rival_drone.position - drone.position));
    rival_drone_json["disabled_seconds"] = round1(disabled_seconds(sim, other));
  }
  // Clamped once, so the stance name and its meaning agree for values above 2.
  const std::uint8_t stance = std::min<std::uint8_t>(sim.drone_modes[side], 2);
  std::string meaning = "stay with the owner and cover them";
  if (stance == 0) meaning = "hunt the rival sniper";
  if (stance == 1) meaning = sim.payload ? "win the treasure" : "balanced: keep the owner covered and the rival found";
  // Starting from an array keeps the value an empty list, not null, when nothing is offered.
  Json abilities = Json::array();
  for (const Ability a : offered) abilities.push_back(std::string(ability_name(a)));
  Json drone_json{
      {"order", std::string(order_name(drone.order))},
      {"distance_to_owner_m", round1(glm::length(drone.position - owner.feet))},
      {"sees_rival", drone_sees_rival(sim, arena, side) && rival.health != 0},
      {"disabled_seconds", round1(disabled_seconds(sim, side))},
      {"rifle_hits_taken", drone.rifle_hits},
      {"respawns_if_destroyed", sim.payload || sim.two_v_two},
      {"cooldown_seconds",
       {{"net", round1(drone.cooldowns[0])}, {"smoke", round1(drone.cooldowns[1])}, {"rocket", round1(drone.cooldowns[2])},
        {"emp", round1(drone.cooldowns[3])}}},
      {"carrying_treasure", sim.cargo.carried && sim.cargo.carrier == side},
      {"rival_drone_carrying_treasure", known.carried && known.carrier == other},
      {"distance_to_treasure_m", round1(glm::length(known.position - drone.position))},
      {"crossload", sim.payload},
      {"abilities_legal_now", abilities}};
  if (in_sight) drone_json["distance_to_rival_m"] = round1(glm::length(rival.feet - drone.position));
  return Json{
      {"rival", rival_json},
      {"rival_drone", rival_drone_json},
      {"game", rules_text(sim)},
      {"owner_stance", {{"stance", std::string(stance_name(stance))}, {"meaning", meaning}}},
      {"round", {{"seconds_left", round1(std::fmax(sim.timer, 0.0f))}, {"score_owner", sim.scores[side]}, {"score_rival", sim.scores[other]}}},
      {"owner",
       {{"health", owner.health},
        {"rounds_in_rifle", owner.magazine},
        {"knife_out", owner.knife_out},
        {"reloading_seconds", round1(owner.reload_timer)},
        {"bolt_cycling_seconds", round1(owner.bolt_timer)},
        {"scoped", owner.scope != 0},
        {"speed_mps", round1(hspeed(owner))},
        {"caught_in_net", owner.netted},
        {"sees_rival", owner_sees_rival(sim, arena, side)},
        {"seconds_since_rival_seen", round1(sim.unseen[side])}}},
      {"drone", drone_json}};
}

// The criteria list just the orders allowed now. The commander checks again when the answer
// arrives, since the stance may have changed by then.
Json questions_json(const Simulation& sim, std::size_t side, const std::vector<Ability>& offered) {
  const std::size_t other = side ^ 1u;
  const Fighter& owner = sim.fighters[side];
  const Fighter& rival = sim.fighters[other];
  const Drone& drone = sim.drones[side];
  Json criteria = Json::object();
  for (const Order o : allowed_orders(sim, side)) {
    criteria[std::string(order_name(o))] = std::string(ORDER_DESCRIPTIONS[static_cast<std::size_t>(o)]);
  }
  const std::uint8_t stance = std::min<std::uint8_t>(sim.drone_modes[side], 2);
  Json q{{"move",
          {{"type", "choice"},
           {"instructions", fill(texts::MOVE_INSTRUCTIONS, {std::string(stance_name(stance))})},
           {"criteria", criteria}}}};
  for (const Ability a : offered) {
    std::string text;
    switch (a) {
      case Ability::Net: {
        std::string ending;
        // A scoped rival is described as scoped even when moving. One without a scope at 2 m/s or
        // less gets no ending, so the text stops after "away".
        if (rival.scope != 0) {
          ending = " and looking through their scope";
        } else if (hspeed(rival) > MOVING_FAST) {
          ending = " and on the move";
        }
        text = fill(texts::ASK_NET, {one_decimal_text(glm::length(rival.feet - owner.feet)), ending});
        break;
      }
      case Ability::SmokeOwner: text = texts::ASK_SMOKE_OWNER; break;
      case Ability::SmokeEnemy: text = texts::ASK_SMOKE_ENEMY; break;
      case Ability::Rocket:
        text = fill(texts::ASK_ROCKET, {one_decimal_text(glm::length(rival.feet - drone.position)), one_decimal_text(hspeed(rival))});
        break;
      case Ability::Emp: text = texts::ASK_EMP; break;
      case Ability::RocketDrone:
        text = fill(texts::ASK_ROCKET_DRONE,
                    {sim.cargo.carried && sim.cargo.carrier == other ? ", which is carrying the treasure" : "",
                     one_decimal_text(glm::length(sim.drones[other].position - drone.position))});
        break;
      // Goes on to the next ability, so a value without a question adds no empty entry to q.
      default: continue;
    }
    q[std::string(ability_name(a))] = Json{{"type", "noul"}, {"instructions", text}};
  }
  return q;
}

// A missing entry gives no value instead of 0, which matters because 0 would count as a veto in
// the commander.
std::optional<double> ability_odds(const Json& answers, Ability ability) {
  if (!answers.is_object()) return std::nullopt;
  const auto it = answers.find(std::string(ability_name(ability)));
  if (it == answers.end()) return std::nullopt;
  return dask::number_member(*it, "noul");
}

}  // namespace drone_ai
