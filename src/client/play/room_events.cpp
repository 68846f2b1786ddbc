/*
 * Finds what happened between two server snapshots by comparing the simulation with values
 * remembered from the earlier one, and turns the differences into sounds, effects, statistics,
 * kill entries and credits. remember has to run before the new snapshot is applied and
 * snapshot_changes after it. Shots and blast deaths come from the caller; knives, nets, drones and
 * blasts are found from counters, flags and serials. online_footsteps works apart from this, from
 * the distance each fighter's feet have moved.
 */
#include "client/play/room_events.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/play/helpers.h"
#include "client/play/step_feedback.h"
#include "game/simulation/drones.h"
#include "game/simulation/weapon.h"

namespace play {

using enum simulation::SimEventKind;

using simulation::Fighter;
using simulation::MatchPhase;
using simulation::Simulation;

// Copies plain values, so the result stays valid once the simulation is overwritten.
Remembered remember(const Simulation& s) {
  Remembered r;
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = s.fighters[i];
    r.shots[i] = f.shots;
    r.hits_taken[i] = f.hits_taken;
    r.knife_hits[i] = f.knife_hits_taken;
    r.blast_hits[i] = f.blast_hits_taken;
    r.knives[i] = f.knives_thrown;
    r.health[i] = f.health;
    r.scope[i] = f.scope;
    r.feet[i] = f.feet;
    r.drone_hits[i] = s.drones[i].hits;
    r.drone_active[i] = s.drones[i].active;
    r.netted[i] = f.netted;
    r.action_serials[i] = s.drones[i].action_serial;
    r.scores[i] = s.scores[i];
  }
  // The last mark is taken as the newest, so the list must run from oldest to newest. With no
  // marks the field stays empty, and later every mark counts as new.
  if (!s.knife_marks.empty()) r.newest_knife_mark = std::pair{s.knife_marks.back().owner, s.knife_marks.back().serial};
  if (!s.blasts.empty()) {
    // A separate flag, so that having had no blast is not confused with a newest serial of 0.
    r.any_blast = true;
    r.newest_blast = s.blasts.back().serial;
  }
  r.phase = s.phase;
  return r;
}

namespace {

// Where a throw is heard: at the thrower, or, while the view hides the thrower, at its newest flying knife.
glm::vec3 throw_point(const Simulation& sim, std::size_t thrower) {
  const Fighter& f = sim.fighters[thrower];
  // A hidden fighter's position is not current, so the knife, searched from the newest back, is
  // the better source. With none in flight the eye point has to do.
  if (f.hidden)
    for (auto it = sim.knives.rbegin(); it != sim.knives.rend(); ++it)
      if (it->owner == thrower) return it->position;
  return simulation::eye_point(f);
}

// After a newest serial of 7, blast 8 is new and 7 is not; if there was no blast before, each one
// is new.
bool is_new_blast(const Remembered& old, const simulation::Blast& blast) { return !old.any_blast || blast.serial > old.newest_blast; }

// Knives stuck since the previous snapshot's newest mark (all of them when that one is gone).
void knife_mark_changes(TickContext& c, const Remembered& old) {
  const std::vector<simulation::KnifeMark>& marks = c.sim.knife_marks;
  // With five marks and the remembered one at index 2, first_new becomes 3 and marks 3 and 4
  // sound.
  std::size_t first_new = 0;
  if (old.newest_knife_mark)
    for (std::size_t k = marks.size(); k-- > 0;)
      if (marks[k].owner == old.newest_knife_mark->first && marks[k].serial == old.newest_knife_mark->second) {
        first_new = k + 1;
        break;
      }
  for (std::size_t k = first_new; k < marks.size(); ++k) sound_at<KnifeStuck>(c, marks[k].point);
}

// Where a hidden drone's action is heard: at what it made (the net, smoke or rocket of that serial), at
// the other drone for an EMP, else at the drone's frozen copy.
glm::vec3 action_point(const Simulation& sim, std::size_t side) {
  const simulation::Drone& d = sim.drones[side];
  const auto made = [&](const auto& list) -> std::optional<glm::vec3> {
    for (const auto& item : list)
      if (item.owner == side && item.serial == d.action_serial) {
        // Chosen at compile time, since some of these lists hold items with a centre and others
        // with a position.
        if constexpr (requires { item.centre; }) return item.centre;
        else return item.position;
      }
    return std::nullopt;
  };
  std::optional<glm::vec3> at;
  switch (d.last_action) {
    case simulation::DroneAction::Net: at = made(sim.nets); break;
    case simulation::DroneAction::SmokeOwner:
    case simulation::DroneAction::SmokeEnemy: at = made(sim.marks); break;
    case simulation::DroneAction::Rocket:
    case simulation::DroneAction::RocketDrone: at = made(sim.rockets); break;
    case simulation::DroneAction::Emp: at = sim.drones[1 - side].position; break;
    default: break;
  }
  return at.value_or(d.position);
}

void drone_action_changes(TickContext& c, const Remembered& old) {
  for (std::size_t i = 0; i < 2; ++i) {
    const simulation::Drone& d = c.sim.drones[i];
    // One cue is given per drone, for its last action: a serial going from 4 to 6 sounds once. An
    // equal or lower serial, as after a reset, is silent.
    if (d.action_serial <= old.action_serials[i] || d.last_action == simulation::DroneAction::None) continue;
    action_cue_at(c, d.last_action, d.hidden ? action_point(c.sim, i) : d.position);
  }
}

// A fighter netted or cut free while the round is live; a freeing by death or by a respawn's jump is silent.
void net_changes(TickContext& c, const Remembered& old) {
  if (old.phase != MatchPhase::Active || c.sim.phase != MatchPhase::Active) return;
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    if (f.netted == old.netted[i] || f.hidden) continue;
    // Being freed counts as a cut only if the fighter lived through it and stayed within 1.5 of
    // the old place: a move of 0.4 sounds, a jump of 12 is taken for a respawn.
    if (f.netted) {
      fighter_sound<Netted>(c, i);
    } else if (old.health[i] > 0 && f.health > 0 && glm::distance(f.feet, old.feet[i]) <= 1.5f) {
      fighter_sound<NetCut>(c, i);
    }
  }
}

// A drone destroyed in a live round: a kill entry (a blast's when a new one lies by it), and, unless the
// view hides it, its hit cues, wreck and explosion (the blast's own when one lies by it).
void drones_destroyed(TickContext& c, const Remembered& old) {
  // The new phase may already be past Active, because the loss can fall in the snapshot that ends
  // the round. Warmup is left out, where drones go inactive without being destroyed.
  if (old.phase != MatchPhase::Active || c.sim.phase == MatchPhase::Warmup) return;
  for (std::size_t i = 0; i < 2; ++i) {
    const simulation::Drone& d = c.sim.drones[i];
    if (!old.drone_active[i] || d.active) continue;
    bool blast_by = false;
    for (const simulation::Blast& blast : c.sim.blasts)
      if (is_new_blast(old, blast) && glm::distance(blast.point, d.position) <= BLAST_COVERS) blast_by = true;
    KillEntry entry{1 - i, i, static_cast<std::uint8_t>(blast_by ? 3 : 2), false};
    entry.drone = static_cast<std::uint8_t>(i);
    record_kill(c.feedback, std::move(entry));
    // The kill entry above is made even for a hidden drone; only what would give away its place is
    // held back.
    if (d.hidden) continue;
    drone_hit_cues(c, d.position);
    effects::Request wreck{effects::Kind::Wreck, d.position, d.position, d.yaw, 1.0f, effects::wreck_seed(c.sim.tick, i)};
    wreck.drone = static_cast<std::uint8_t>(i);
    wreck.velocity = d.velocity;
    c.effects.list.push_back(wreck);
    // A covering blast gets its explosion cue later, in snapshot_changes, so a second one here
    // would double it.
    if (!blast_by) explosion_cue(c, d.position);
  }
}

}  // namespace

void snapshot_changes(TickContext& c, const Remembered& old, const SeenShots& shots, const std::array<bool, 2>& blasted,
                      std::uint32_t unshown_local_shots) {
  const std::uint8_t seat = local_seat(c.view);
  // Indexed by victim and shared by the shot, knife and blast checks, so one death gives one entry
  // even when several causes arrive in the same snapshot.
  std::array<bool, 2> kill_logged{};
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    const std::size_t rival = 1 - i;
    const Fighter& r = c.sim.fighters[rival];
    // Skips only the shot part; this fighter's knives and blast death are handled in the second
    // loop.
    if (!shots[i]) continue;
    const glm::vec3 a = shots[i]->from;
    const glm::vec3 b = shots[i]->to;
    const bool hit = shots[i]->hit;
    PlayerStats& stats = c.feedback.player_stats[i];
    bump(stats.shots);
    if (hit) {
      bump(stats.hits);
      if (r.last_hit_head) bump(stats.head_hits);
    }
    if (i == seat && !spectating(c)) {
      // The player's own shot was normally heard when fired, so it sounds here only if some local
      // shot was not yet shown.
      if (unshown_local_shots > 0) fighter_sound<Shot>(c, i);
    } else {
      sound_at<Shot>(c, a);
      flyby(c.cues, a, b);
    }
    const bool killed = hit && r.health == 0;
    if (killed) {
      // Unless locked, the spectator's view goes to the killer and stays for two seconds: a kill
      // at 10.0 holds it until 12.0 and cancels a pending switch.
      if (c.controls.watch() && !c.controls.watch()->follow_locked && c.controls.watch()->followed != i) {
        c.controls.watch()->followed = i;
        c.controls.watch()->hold_until = c.now + 2.0f;
        c.controls.watch()->switch_pending = false;
      }
      // The victim must have been alive in the earlier snapshot, or a shot seen after the death
      // would log it again.
      if (old.health[rival] > 0 && !kill_logged[rival]) {
        kill_logged[rival] = true;
        record_kill(c.feedback, KillEntry{i, rival, 0, r.last_hit_head});
      }
    }
    if (i == seat && hit && !spectating(c)) hit_confirm(c, r.last_hit_head, killed, true);
    bool shown = false;
    PredictedShot& predicted = c.controls.predicted_shot;
    // Settles the shot shown early. With a predicted count of 8, a server count of 8 matches it, 9
    // has passed it and drops it, and 7 leaves it waiting for up to two seconds. A matched miss
    // ending within 0.6 of the predicted end needs no second trail; a hit is drawn again with its
    // real result.
    if (i == seat && predicted.state == 1) {
      if (c.now - predicted.fired_at > 2.0f || predicted.shots < f.shots) {
        predicted.state = 0;
      } else if (predicted.shots == f.shots) {
        predicted.state = 0;
        shown = !hit && glm::distance(predicted.end, b) <= 0.6f;
      }
    }
    const bool drone_struck = c.sim.drones[rival].hits != old.drone_hits[rival];
    if (drone_struck && !c.sim.drones[rival].hidden) {
      const glm::vec3 centre = c.sim.drones[rival].position;
      // The counter says the drone was struck, but the effect also needs the line to enter it;
      // with no entry point nothing is drawn.
      if (const std::optional<glm::vec3> entry = effects::shot_entry_point(a, b, centre, c.sim.two_v_two ? 0.55f : 0.45f))
        drone_hit_effect(c, a, *entry, centre);
    }
    if (!shown) {
      // The local player's own shot flashed at its muzzle when it was fired.
      const bool own_shot = i == seat && !spectating(c);
      shot_trail(c, ShownShot{a, b, hit, drone_struck && !hit, simulation::chest_point(r), f.shots, !own_shot},
                 !hit && !drone_struck);
    }
  }
  // Runs after the shots of both fighters, so kills already logged there are known whichever side
  // fired.
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    if (f.knives_thrown > old.knives[i]) sound_at<KnifeThrown>(c, throw_point(c.sim, i));
    if (f.knife_hits_taken > old.knife_hits[i] && old.health[i] > 0 && f.health == 0 && !kill_logged[i]) {
      kill_logged[i] = true;
      record_kill(c.feedback, KillEntry{1 - i, i, 2, f.last_hit_head});
      if (1 - i == seat && !spectating(c)) hit_confirm(c, f.last_hit_head, true, true);
    }
    if (blasted[i] && old.health[i] > 0 && !kill_logged[i]) {
      kill_logged[i] = true;
      record_kill(c.feedback, KillEntry{1 - i, i, 3, false});
    }
    if (c.sim.drones[i].hits != old.drone_hits[i]) sound_at<DroneHurt>(c, c.sim.drones[i].position);
  }
  knife_mark_changes(c, old);
  drone_action_changes(c, old);
  net_changes(c, old);
  drones_destroyed(c, old);
  for (const simulation::Blast& blast : c.sim.blasts)
    if (is_new_blast(old, blast)) {
      explosion_cue(c, blast.point);
      c.effects.list.push_back(
          effects::Request{effects::Kind::Explosion, blast.point, blast.point, 0.0f, 1.0f, effects::explosion_seed(blast.point, c.sim.tick)});
    }
  // What follows concerns the local player's own health, score and credits, which a spectator does
  // not have.
  if (spectating(c)) return;
  if (c.sim.fighters[seat].hits_taken > old.hits_taken[seat]) local_hurt(c);
  death_music(c, old.health[seat]);
  // While a kill's flash is still on, both this confirmation and the round credits are passed
  // over.
  if (c.sim.scores[seat] > old.scores[seat] && !(c.feedback.outcome_flash > 0.0f && c.feedback.outcome_is_kill)) {
    hit_confirm(c, false, true, false);
    add_credits(c.settings, c.controls, ROUND_CREDITS);
  }
}

void online_footsteps(TickContext& c) {
  if (c.sim.phase != MatchPhase::Active && c.sim.phase != MatchPhase::RoundOver) return;
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    FootstepTracker& t = c.controls.footsteps[i];
    // Only horizontal movement counts, so jumping and falling add nothing. Without a valid earlier
    // position the distance is 0.
    const float d = t.valid ? glm::length(glm::vec2(f.feet.x - t.last.x, f.feet.z - t.last.z)) : 0.0f;
    t.last = f.feet;
    // A hidden fighter's position is not trusted as a starting point, so coming back into view
    // does not count as walking.
    t.valid = !f.hidden;
    // More than 1 in a single call is a jump such as a respawn, not walking, and starts the stride
    // afresh.
    if (d > 1.0f || f.hidden || f.health == 0) {
      t.walked = 0.0f;
      continue;
    }
    t.walked += d;
    const float stride = f.crouched ? 2.3f : 1.65f;
    // At 0.2 a call, a standing fighter reaches 1.6 after eight calls and 1.8 after nine, which
    // passes 1.65 and makes a step. Distance gathered in the air is kept until the fighter is
    // grounded.
    if (!f.grounded || t.walked <= stride) continue;
    t.walked = 0.0f;
    // The stride was reset before this test, so crouched or slow steps use it up silently instead
    // of sounding as soon as the fighter speeds up.
    const float speed = glm::length(glm::vec2(f.velocity.x, f.velocity.z));
    if (!f.crouched && speed > (f.scope ? simulation::AUDIBLE_SCOPED_SPEED : simulation::AUDIBLE_RUN_SPEED)) cue_for_fighter(c, cue::FOOTSTEP, i, 0.28f, 12.0f);
  }
}

}  // namespace play
