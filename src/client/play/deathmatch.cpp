/*
 * Runs a deathmatch between the local player and bots, and reflects it into the two-fighter duel
 * Simulation. start_local_deathmatch seats everyone and builds the navigation graph that the bots
 * need before any step. Each step gathers one input per slot, advances the simulation and lets
 * note_frags read the resulting frags. mirror_into_duel then copies the local fighter and its
 * nearest living opponent across. Bots, names, inputs and death origins are all indexed by slot.
 */
#include "client/play/deathmatch.h"

#include <limits>

#include "bots/bot_nav/cache.h"
#include "client/deathmatch_online/online.h"

namespace play {

namespace dm = simulation::deathmatch;

std::unique_ptr<LocalDeathmatch> start_local_deathmatch(const world::Arena& arena, MapId map, std::size_t bots) {
  auto out = std::make_unique<LocalDeathmatch>();
  out->sim = dm::DeathmatchSim::create(map);
  out->active = true;
  out->nav = bot_nav::NavGraph::build(arena, bot_nav::leaves_out_pass_through(map));
  const std::optional<std::size_t> local = out->sim.join(arena);
  out->local_slot = local.value_or(0);
  for (std::size_t i = 0; i < bots; ++i) {
    const std::optional<std::size_t> slot = out->sim.join(arena);
    // A refused join ends the filling, so a match may start with fewer bots than asked for.
    if (!slot) break;
    // Slots without a bot stay empty: with the local player in slot 0 and the first bot in slot 1,
    // the list grows to 2 and entry 0 holds nothing.
    if (out->bots.size() <= *slot) out->bots.resize(*slot + 1);
    deathmatch_play::DmBotMemory memory;
    memory.seat = *slot;
    out->bots[*slot] = memory;
  }
  out->names.resize(out->sim.players.size());
  for (std::size_t slot = 0; slot < out->names.size(); ++slot) out->names[slot] = slot == out->local_slot ? "YOU" : bot_name(slot);
  out->death_origins.assign(out->sim.players.size(), std::nullopt);
  return out;
}

void step_local_deathmatch(LocalDeathmatch& d, const world::Arena& arena, const simulation::FighterInput& local) {
  // Refilled every step, so a slot that nobody drives gets a neutral input instead of its last
  // one.
  d.inputs.assign(d.sim.players.size(), simulation::FighterInput{});
  for (std::size_t slot = 0; slot < d.sim.players.size(); ++slot) {
    if (!d.sim.taken(slot)) continue;
    if (slot == d.local_slot) {
      d.inputs[slot] = d.autopilot ? deathmatch_play::bot_controls(*d.autopilot, d.sim, arena, *d.nav, simulation::STEP_SECONDS) : local;
    } else if (slot < d.bots.size() && d.bots[slot]) {
      d.inputs[slot] = deathmatch_play::bot_controls(*d.bots[slot], d.sim, arena, *d.nav, simulation::STEP_SECONDS);
    }
  }
  d.sim.step(arena, d.inputs, simulation::STEP_SECONDS);
  note_frags(d);
}

std::string bot_name(std::size_t slot) {
  // Pads to two digits: slot 3 gives "BOT 03", slot 12 gives "BOT 12".
  const std::string number = std::to_string(slot);
  return "BOT " + (number.size() < 2 ? "0" + number : number);
}

void note_frags(LocalDeathmatch& d) {
  if (d.death_origins.size() < d.sim.players.size()) d.death_origins.resize(d.sim.players.size());
  for (const simulation::deathmatch::Frag& frag : d.sim.frags) {
    if (d.sim.taken(frag.killer) && frag.victim < d.death_origins.size()) {
      const simulation::Fighter& killer = d.sim.player(frag.killer).fighter;
      // A last_shot_from of exactly zero is read as no shot recorded, and the killer's eye stands
      // in for it.
      d.death_origins[frag.victim] = killer.last_shot_from != glm::vec3(0.0f) ? killer.last_shot_from : simulation::eye_point(killer);
    }
    if (frag.victim == d.local_slot) d.rival = frag.killer;
    else if (frag.killer == d.local_slot) d.rival = frag.victim;
  }
}

void mirror_into_duel(const LocalDeathmatch& d, simulation::Simulation& duel) {
  // Cleared before the early return, so old events do not linger when there is no local fighter to
  // mirror.
  duel.events.clear();
  const std::optional<simulation::Fighter> local = deathmatch_online::local_fighter(d);
  if (!local) return;
  duel.fighters[0] = *local;
  std::optional<std::size_t> nearest;
  float best = std::numeric_limits<float>::max();
  for (std::size_t slot = 0; slot < d.sim.players.size(); ++slot) {
    if (slot == d.local_slot || !d.sim.taken(slot) || d.sim.player(slot).fighter.health == 0) continue;
    const float dist = glm::distance(d.sim.player(slot).fighter.feet, local->feet);
    if (dist < best) {
      best = dist;
      nearest = slot;
    }
  }
  // With no living opponent, side 1 keeps whatever fighter it held before.
  if (nearest) duel.fighters[1] = d.sim.player(*nearest).fighter;
  duel.phase = d.sim.phase;
  duel.tick = d.sim.tick;
  duel.map = d.sim.map;
  duel.timer = d.sim.countdown;
  // Kills are capped before narrowing to 8 bits: 300 becomes 255, where a bare cast would wrap to
  // 44.
  duel.scores[0] = d.sim.taken(d.local_slot) ? static_cast<std::uint8_t>(std::min<std::uint16_t>(d.sim.player(d.local_slot).kills, 255)) : 0;
  // Side 1's score is the highest kill count among all the others, not that of the fighter
  // mirrored there, so the maximum has to start from 0.
  duel.scores[1] = 0;
  for (std::size_t slot = 0; slot < d.sim.players.size(); ++slot)
    if (slot != d.local_slot && d.sim.taken(slot))
      duel.scores[1] = std::max(duel.scores[1], static_cast<std::uint8_t>(std::min<std::uint16_t>(d.sim.player(slot).kills, 255)));
  duel.events.clear();
}

}  // namespace play
