/*
 * Merges the simulation's own drone script with answers that arrive some steps after they were
 * asked for. think first hands the delivered answers to handle_answer, which matches each to its
 * entry in in_flight by tag and records the order, odds and time per side. The loop over the sides
 * then reads that record and writes drone_orders, so an answer counts in the step it arrives.
 * Last, think may send a new question for one side. Ages and deadlines run on sim.elapsed; the
 * status line alone uses wall time. Without a client, the script's commands are used.
 */
#include "bots/drone_ai/commander.h"

#include <cstdio>

#include "game/maps/shuttle.h"
#include "game/simulation/drones.h"

namespace drone_ai {

using simulation::Simulation;

namespace {

constexpr char NAME[] = "Dask";
constexpr char LINE_CONFIGURED[] = "Dask via the loopback broker, scripted policy as fallback";
constexpr char LINE_SCRIPTED[] = "scripted policy (DASK_BROKER_URL / DASK_BROKER_SECRET not set)";
constexpr float ANSWER_TOO_OLD = 2.0f;
constexpr double MOVE_CONFIDENCE = 0.2;
constexpr double ABILITY_YES = 0.6;
constexpr float ORDER_HOLDS = 2.5f;
constexpr float ANSWER_LASTS = 4.0f;
constexpr float VETO_LASTS = 2.0f;
// Odds from 0.35 up to 0.6 neither start an ability nor stop the script from using it.
constexpr double VETO_BELOW = 0.35;
constexpr float ASK_PERIOD = 0.25f;
constexpr float IN_FLIGHT_EXPIRES = 4.0f;
constexpr std::chrono::seconds STATUS_EVERY{10};

// The commander acts on a side only while nobody flies its drone by hand.
bool commander_flies(const Simulation& sim, std::size_t side) {
  return !sim.drones[side].piloted && !sim.pilot_moves[side] && !sim.pilot_commands[side];
}

std::optional<Order> order_of(std::string_view name) {
  for (std::uint8_t o = 0; o < 4; ++o) {
    if (order_name(static_cast<Order>(o)) == name) return static_cast<Order>(o);
  }
  return std::nullopt;
}

}  // namespace

DroneCommander DroneCommander::create(std::optional<dask::Broker> client, std::uint16_t sides, std::string name) {
  DroneCommander c;
  c.client = std::move(client);
  // The mask carries one bit per side: 257 gives both, 256 gives {false, true}, and 2 gives
  // neither.
  c.sides = {(sides & SIDE_A) != 0, (sides & SIDE_B) != 0};
  c.name = std::move(name);
  return c;
}

DroneCommander DroneCommander::from_env() {
  return create(dask::Broker::from_env(), BOTH_SIDES, NAME);
}

std::string DroneCommander::start_line() const {
  return std::string("Drone commander: ") + (client ? LINE_CONFIGURED : LINE_SCRIPTED);
}

void DroneCommander::reset() {
  next_ask_at = 0.0f;
  next_side = 0;
  // asks is not set back, so tags stay unique and an answer to a question from before the reset
  // finds no match.
  if (client) client->generation()->fetch_add(1);
  in_flight.clear();
  held = {};
  answered_side = {};
  odds = {};
  known = {};
}

void DroneCommander::handle_answer(Simulation& sim, const dask::Answer& a) {
  const float clock = sim.elapsed;
  const auto it = std::find_if(in_flight.begin(), in_flight.end(), [&](const InFlightAsk& f) { return f.tag == a.tag; });
  if (!a.ok()) {
    failed += 1;
    if (it != in_flight.end()) in_flight.erase(it);
    return;
  }
  if (it == in_flight.end()) return;
  const InFlightAsk ask = std::move(*it);
  in_flight.erase(it);
  answered += 1;
  // The answer is already counted as answered here. One asked at 10.0 and handled at 12.5 is too
  // old and changes nothing else.
  if (clock - ask.asked_at > ANSWER_TOO_OLD || !sides[ask.side]) return;
  const dask::Json& answers = std::get<dask::Success>(a.outcome).answers;
  std::optional<Order> order;
  if (answers.is_object()) {
    if (const auto move = answers.find("move"); move != answers.end() && move->is_object()) {
      const auto choice = move->find("choice");
      const auto confidence = dask::number_member(*move, "confidence");
      // A weak, malformed or unknown move leaves order empty, but the abilities below are still
      // judged.
      if (choice != move->end() && choice->is_string() && confidence && *confidence >= MOVE_CONFIDENCE) {
        order = order_of(choice->get<std::string>());
      }
    }
  }
  std::optional<Ability> chosen;
  double best = 0.0;
  AbilityOdds new_odds;
  for (const Ability ability : ask.offered) {
    const auto p = ability_odds(answers, ability);
    if (!p) continue;
    new_odds.emplace_back(ability, *p);
    // On equal odds the later ability in offered wins: net 0.7 and rocket 0.7 choose the rocket.
    if (*p >= ABILITY_YES && (!chosen || *p >= best)) {
      chosen = ability;
      best = *p;
    }
  }
  const std::size_t s = ask.side;
  simulation::DroneCommand command;
  if (order && order_allowed(sim, s, *order)) {
    // A refused move leaves the earlier held order running until its own deadline.
    held[s] = HeldOrder{order, clock + ORDER_HOLDS};
    command.order = *order;
  } else {
    command.order = sim.drones[s].order;
  }
  answered_side[s] = Answered{true, clock};
  odds[s] = std::move(new_odds);
  if (chosen) acted += 1;
  command.action = chosen.value_or(Ability::None);
  sim.drone_orders[s] = command;
}

std::optional<std::string> DroneCommander::think(Simulation& sim, const world::Arena& arena) {
  const float clock = sim.elapsed;
  // The match clock ran backwards, so the stored deadlines belong to an earlier run and would hold
  // far too long.
  if (clock < last_clock) reset();
  last_clock = clock;

  if (client) {
    for (const dask::Answer& a : client->take_answers()) handle_answer(sim, a);
  }

  for (std::size_t s = 0; s < 2; ++s) {
    if (!sides[s] || !sim.drones[s].active) continue;
    const simulation::DroneCommand script = simulation::drone_decision(sim, arena, s);
    // An action already waiting, such as one handle_answer has just written, goes ahead of the
    // script's; without this the loop would overwrite it.
    const Ability current = sim.drone_orders[s].action;
    simulation::DroneCommand command;
    const bool fresh = answered_side[s].applied && clock - answered_side[s].at < ANSWER_LASTS;
    if (!fresh) {
      command.order = script.order;
      command.action = current != Ability::None ? current : script.action;
    } else {
      const HeldOrder& h = held[s];
      command.order = (h.order && clock < h.until && order_allowed(sim, s, *h.order)) ? *h.order : script.order;
      if (current != Ability::None) {
        command.action = current;
      } else {
        command.action = script.action;
        if (clock - answered_side[s].at < VETO_LASTS) {
          for (const auto& [ability, p] : odds[s]) {
            // With an answer 1.5 s old that gave the rocket 0.3, the script's rocket is dropped.
            // An ability without odds is not vetoed.
            if (ability == script.action && p < VETO_BELOW) command.action = Ability::None;
          }
        }
      }
    }
    sim.drone_orders[s] = command;
  }

  if (!client) return std::nullopt;

  if (sim.phase == simulation::MatchPhase::Active && clock >= next_ask_at) {
    std::size_t side = sides[next_side] ? next_side : next_side ^ 1u;
    next_side = side ^ 1u;
    const float commanded = static_cast<float>(std::max<int>(int{sides[0]} + int{sides[1]}, 1));
    // Two commanded sides alternate every 0.125 s, so each gets its turn every 0.25 s. The minimum
    // of 1 avoids dividing by zero when no side is commanded.
    next_ask_at = clock + ASK_PERIOD / commanded;
    const bool askable = sides[side] && sim.drones[side].active && sim.fighters[side].health != 0;
    if (askable && !commander_flies(sim, side)) {
      held[side] = HeldOrder{};
      odds[side].clear();
    } else if (askable) {
      // The arena is const, so the car is moved in a copy, and the calls below all test sight
      // against that same copy.
      std::optional<world::Arena> moved;
      const world::Arena* seen = &arena;
      if (sim.map == MapId::NightShuttle) {
        moved.emplace(arena);
        maps::move_shuttle_car(*moved, sim.map, sim.tick, !sim.fixed_spawns);
        seen = &*moved;
      }
      const std::vector<Ability> offered = legal_abilities(sim, *seen, side);
      known[side] = known_treasure(sim, *seen, side, known[side]);
      asks += 1;
      dask::Json request = dask::request_body(state_json(sim, *seen, side, offered, *known[side]),
                                              questions_json(sim, side, offered));
      // A question the client does not accept still uses up its tag but is not waited for.
      if (client->ask(std::move(request), asks)) in_flight.push_back(InFlightAsk{offered, asks, side, clock});
    }
  }
  std::erase_if(in_flight, [&](const InFlightAsk& f) { return clock - f.asked_at >= IN_FLIGHT_EXPIRES; });

  const auto wall = std::chrono::steady_clock::now();
  if (wall - status_clock >= STATUS_EVERY) {
    status_clock = wall;
    if (answered + failed != 0) {
      char line[256];
      std::snprintf(line, sizeof line, "Drones: %s answered %llu (acted %llu), failed %llu, in flight %zu", name.c_str(),
                    static_cast<unsigned long long>(answered), static_cast<unsigned long long>(acted),
                    static_cast<unsigned long long>(failed), in_flight.size());
      return line;
    }
  }
  return std::nullopt;
}

}  // namespace drone_ai
