/*
 * Fills in one step's controls for a sniper seat, either from the simulation's scripted opponent
 * or from a brain and driver kept for that seat. `from_config` fixes the choice when the object is
 * built, and `drive` still falls back to the script while spawns are fixed. A seat's brain is
 * created on its first brain-driven step, then kept and reset whenever its run of consecutive
 * ticks breaks. Within a step the navigation graph comes first, then the brain's thought, then the
 * driver that turns the thought into controls.
 */
#include "bots/stand_in/stand_in.h"

#include <random>

#include "bots/dask/endpoint.h"
#include "game/maps/shuttle.h"
#include "base/posix/env.h"
#include "game/simulation/bot.h"

namespace stand_in {

namespace {

constexpr char OWNER_LABEL[] = "Stand-in";
constexpr char BRAIN_NAME[] = "DASK";
constexpr char LINE_CONFIGURED[] = "Dask via the loopback broker, scripted policy as fallback";
constexpr char LINE_OLD_SCRIPT[] = "the old script (DASK_BROKER_URL / DASK_BROKER_SECRET not set or not loopback)";

// Text of white space alone gives an empty string. For two spaces, "a b" and a newline, `first` is
// 2 and the last kept index is 4, so 4 - 2 + 1 = 3 characters remain.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::uint64_t fresh_seed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

// The simulation's scripted opponent for the seat, with the knife and net handling of the seat's script.
simulation::FighterInput old_script(std::size_t seat, simulation::Simulation& sim, const world::Arena& arena) {
  // Seat 1 has its own entry point in the simulation. The other seat works on a copy of its aim
  // state, which is stored back only at the end.
  if (seat == 1) return sim.bot_aim(arena, simulation::STEP_SECONDS);
  simulation::BotAimState state = sim.bot_aim_states[seat];
  simulation::FighterInput input = simulation::aim_solution(sim, seat, state, arena, simulation::STEP_SECONDS).input;
  const simulation::Fighter& f = sim.fighters[seat];
  // A netted fighter stands still and cuts itself free: the first steps ask for the knife, and
  // fire follows once the swap and throw timers are both zero. This path returns before the aim
  // state is stored, so the stored state does not move on while netted.
  if (f.netted) {
    input.move_right = input.move_forward = 0.0f;
    input.jump = input.scope = input.reload = 0;
    input.swap = f.knife_out ? 0 : 1;
    input.fire = f.knife_out && f.swap_timer == 0.0f && f.throw_cooldown == 0.0f ? 1 : 0;
    return input;
  }
  // With the net gone, the knife is put away again, and nothing is fired until the rifle is back.
  if (f.knife_out) {
    input.swap = f.swap_timer == 0.0f ? 1 : 0;
    input.fire = 0;
  }
  sim.bot_aim_states[seat] = state;
  return input;
}

}  // namespace

// The counter is shared with the broker and is null when the seat has none. The brain is absent
// until the first brain-driven step.
void SeatBrain::reset(SeatBrain& seat) {
  if (seat.generation) seat.generation->fetch_add(1);
  if (seat.brain) seat.brain->reset();
  bot_driver::reset_memory(seat.driver);
}

StandIn StandIn::from_env() {
  return from_config(posix::env_var("DASK_BROKER_URL"), posix::env_var("DASK_BROKER_SECRET"));
}

StandIn StandIn::from_config(const std::optional<std::string>& url, const std::optional<std::string>& secret) {
  StandIn s;
  s.nav.owner_label = OWNER_LABEL;
  if (url && secret) {
    const std::string clean = trimmed(*url);
    // Both values must pass, otherwise the object stays on the script with no endpoint. The URL is
    // stored trimmed, the secret exactly as given.
    if (dask::parse_loopback_url(clean) && dask::secret_usable(*secret)) {
      s.endpoint = Endpoint{clean, *secret};
      s.configured = true;
    }
  }
  s.nav.background = s.configured;
  return s;
}

std::string StandIn::start_line() const {
  return std::string("Stand-in sniper: ") + (configured ? LINE_CONFIGURED : LINE_OLD_SCRIPT);
}

std::vector<std::string> StandIn::drive(simulation::FighterInput& controls, StandIn& self, std::size_t seat_index,
                                        simulation::Simulation& sim, const world::Arena& arena) {
  // Only the lowest bit counts, so the index stays inside the two seats: 2 means seat 0.
  const std::size_t index = seat_index & 1u;
  // This path leaves `last_tick` untouched, so the brain restarts when it takes over again later.
  if (!self.configured || sim.fixed_spawns) {
    controls = old_script(index, sim, arena);
    return {};
  }
  std::vector<std::string> lines;
  const float t = sim.elapsed;
  const std::uint64_t tick = sim.tick;
  const auto graph = bot_nav::prepare_navigation(self.nav, sim.map, arena);
  if (auto line = bot_nav::take_line(self.nav)) lines.push_back(std::move(*line));

  SeatBrain& seat = self.seats[index];
  const bool created = seat.state == SeatState::NeverStarted;
  if (created) {
    std::optional<dask::Broker> broker;
    if (self.endpoint) broker = dask::Broker::spawn(self.endpoint->url, self.endpoint->secret);
    // The counter must be fetched before the broker is moved into the brain on the next line.
    seat.generation = broker ? broker->generation() : nullptr;
    seat.brain = sniper_brain::SniperBrain::create(std::move(broker), BRAIN_NAME, static_cast<std::uint8_t>(index), 0, true);
    seat.driver = bot_driver::DriverMemory::fresh(index, 0);
  }
  // A step that does not directly follow the last one starts afresh: after tick 100, tick 101
  // carries on, while 102 or a second call for 100 resets the seat.
  if (created || seat.state == SeatState::Parked || seat.last_tick + 1 != tick) {
    self.starts += 1;
    // `starts` is shared by both seats, so with an override of 100 the first start gets 101 and
    // the next 102, whichever seat it is.
    const std::uint64_t seed = self.seed_override ? *self.seed_override + self.starts : fresh_seed();
    SeatBrain::reset(seat);
    // The seeds are written after the reset, so nothing it clears can undo them.
    seat.brain->seed = seed;
    seat.driver.seed = seed;
  }
  seat.state = SeatState::Active;
  seat.last_tick = tick;

  // On the night shuttle the bot sees the car where the simulation has it on this tick.
  std::optional<world::Arena> moved;
  // The caller's arena is const, so the car is moved in a local copy. `moved` is declared outside
  // the branch because `seen` points into it until the end of the step.
  const world::Arena* seen = &arena;
  if (sim.map == MapId::NightShuttle) {
    moved.emplace(arena);
    maps::move_shuttle_car(*moved, sim.map, tick, !sim.fixed_spawns);
    seen = &*moved;
  }
  const float noise = bot_driver::aim_noise_scale(seat.driver, t);
  // Reading and clearing together hands each event to the brain once, before the driver runs again
  // and may raise a new one.
  const bool arrived = std::exchange(seat.driver.arrived_event, false);
  const bool gave_up = std::exchange(seat.driver.gave_up_event, false);
  sniper_brain::Thought thought = seat.brain->think(sim, *seen, graph.get(), noise, arrived, gave_up);
  bot_driver::drive(controls, seat.driver, sim, *seen, graph.get(), thought.intent, thought.sight);
  if (thought.status) lines.push_back(std::move(*thought.status));
  return lines;
}

void StandIn::park(StandIn& self, std::size_t seat_index) {
  SeatBrain& seat = self.seats[seat_index & 1u];
  // A seat without a brain must keep this state: marked as parked, it would make `drive` skip the
  // creation and then use an empty brain.
  if (seat.state == SeatState::NeverStarted) return;
  if (seat.state == SeatState::Active) SeatBrain::reset(seat);
  seat.state = SeatState::Parked;
}

// The brains and their brokers are kept, so a later `drive` resets them rather than creating them
// again.
void StandIn::stop(StandIn& self) {
  park(self, 0);
  park(self, 1);
  self.nav.state = bot_nav::NavSlot::Empty{};
}

}  // namespace stand_in
