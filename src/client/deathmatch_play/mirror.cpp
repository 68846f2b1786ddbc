/*
 * Redraws a match of many seats as a duel of two sides. Each call on an active match rewrites the
 * duel's fighters, match values, knives, marks and events, so nothing builds up between calls. The
 * local seat turns into 0 in knives, marks and events alike, while events of other seats go back
 * to the caller with their seat unchanged.
 */
#include "client/deathmatch_play/mirror.h"

#include <algorithm>

#include "client/deathmatch_online/online.h"
#include "client/deathmatch_play/views.h"

namespace deathmatch_play {

namespace {

using simulation::Fighter;
using simulation::SimEvent;
using simulation::SimEventKind;

// The duel's owner of a knife thrown from `seat`: the local fighter is side 0, every other seat is
// moved past the duel's two sides so it never reads as the rival.
std::uint64_t duel_owner(const DeathmatchPlay& play, std::uint64_t seat) { return seat == play.local_slot ? 0 : seat + 2; }

Fighter absent_rival() {
  Fighter f;
  f.feet = glm::vec3(0.0f, ABSENT_RIVAL_HEIGHT, 0.0f);
  return f;
}

// The seat an event names, for the kinds that name one.
std::optional<std::uint64_t> event_seat(const SimEvent& event) {
  return std::visit(
      [](const auto& e) -> std::optional<std::uint64_t> {
        // The first member that exists decides, tested per event type at compile time.
        // as_side_zero tests in the same order, so the seat compared here is the one rewritten
        // there.
        if constexpr (requires { e.shooter; }) return e.shooter;
        else if constexpr (requires { e.fighter; }) return e.fighter;
        else if constexpr (requires { e.thrower; }) return e.thrower;
        else return std::nullopt;
      },
      event);
}

SimEvent as_side_zero(SimEvent event) {
  std::visit(
      [](auto& e) {
        if constexpr (requires { e.shooter; }) e.shooter = 0;
        else if constexpr (requires { e.fighter; }) e.fighter = 0;
        else if constexpr (requires { e.thrower; }) e.thrower = 0;
      },
      event);
  return event;
}

// The local fighter's shots and its own kinds 1-6, 8 and 9 belong to side 0; the match start has no seat.
bool goes_to_duel(const SimEvent& event, std::size_t local) {
  const SimEventKind kind = simulation::kind_of(event);
  if (kind == SimEventKind::MatchStarted) return true;
  // The range test leans on the declaration order of SimEventKind: a kind placed between
  // BoltClosing and Hurt counts as the fighter's own too.
  const bool own_kind = kind == SimEventKind::Shot ||
                        (kind >= SimEventKind::BoltClosing && kind <= SimEventKind::Hurt) ||
                        kind == SimEventKind::KnifeThrown || kind == SimEventKind::WeaponSwapped;
  if (!own_kind) return false;
  const std::optional<std::uint64_t> seat = event_seat(event);
  return seat && *seat == local;
}

}  // namespace

std::vector<SimEvent> mirror_into_duel(DeathmatchPlay& play, simulation::Simulation& duel, std::span<const SimEvent> events) {
  std::vector<SimEvent> rest;
  if (!play.active) return rest;
  watch_upkeep(play);
  const simulation::deathmatch::DeathmatchSim& sim = play.sim;

  // With no local fighter to show, side 0 keeps what it held before.
  if (const std::optional<Fighter> local = deathmatch_online::local_fighter(play)) duel.fighters[0] = *local;
  // The rival's seat may have emptied since the frag, so it is checked before it is read.
  duel.fighters[1] = play.rival && sim.taken(*play.rival) ? sim.player(*play.rival).fighter : absent_rival();
  duel.fighters[1].hidden = true;

  duel.map = sim.map;
  duel.tick = sim.tick;
  duel.timer = sim.countdown;
  duel.elapsed = sim.elapsed;
  duel.phase = sim.phase;

  duel.knives.clear();
  for (const simulation::Knife& k : sim.knives) {
    simulation::Knife copy = k;
    // With local seat 3, owner 3 becomes 0, owner 0 becomes 2 and owner 1 becomes 3.
    copy.owner = duel_owner(play, k.owner);
    duel.knives.push_back(copy);
  }
  // A predicted knife is added only until the match holds one with the same serial from the local
  // seat; without the test the throw would appear twice.
  if (play.online)
    for (const simulation::Knife& k : play.online->knives) {
      const bool known = std::ranges::any_of(sim.knives, [&](const simulation::Knife& s) {
        return s.owner == play.local_slot && s.serial == k.serial;
      });
      if (known) continue;
      simulation::Knife copy = k;
      copy.owner = 0;
      duel.knives.push_back(copy);
    }
  duel.knife_marks.clear();
  for (const simulation::KnifeMark& m : sim.knife_marks) {
    simulation::KnifeMark copy = m;
    copy.owner = duel_owner(play, m.owner);
    duel.knife_marks.push_back(copy);
  }

  duel.events.clear();
  for (const SimEvent& event : events) {
    if (goes_to_duel(event, play.local_slot)) duel.events.push_back(as_side_zero(event));
    else rest.push_back(event);
  }
  return rest;
}

}  // namespace deathmatch_play
