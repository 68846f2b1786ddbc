/*
 * Runs one local simulation step and then presents it. local_step has step_local_match do the game
 * work and return a LocalStep record, which show_local_step turns into sounds, effects,
 * statistics, kill entries and credits. Work and presentation are split because the ranges step
 * after the match on the same simulation, so what the match's events describe is recorded before
 * that. show_step_events walks the event list by index and asks the step's falls which event
 * killed, so the falls and the list must come from the same step.
 */
#include "client/play/offline_step.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/play/helpers.h"
#include "client/play/session.h"
#include "client/play/step_feedback.h"
#include "game/simulation/drones.h"
#include "game/simulation/setup.h"
#include "game/survival/run.h"
#include "game/warmup/range.h"

namespace play {

using enum simulation::SimEventKind;

namespace {

using simulation::Fighter;
using simulation::MatchPhase;

// Scans the whole list, so it does not matter whether the blast's event comes before or after the
// one being shown. A point exactly BLAST_COVERS away still counts as covered.
bool explosion_near(const std::vector<simulation::SimEvent>& events, glm::vec3 point) {
  for (const simulation::SimEvent& event : events)
    if (const auto* e = std::get_if<simulation::event::Exploded>(&event); e && glm::distance(e->point, point) <= BLAST_COVERS)
      return true;
  return false;
}

// The kill entries of the fighters the step's blasts killed. In a hunt room such a death is a
// monster's, which the room's feed line names: no entry.
void log_blast_deaths(TickContext& c, const actors::death::StepDeaths& deaths) {
  if (session_kind(c.controls) == SessionKind::HuntRoom) return;
  // The killer is always given as the other side, whoever set off the blast: victim 0 gives an
  // entry with killer 1. Weapon code 3 stands for a blast here, 0 for a shot and 2 for a knife
  // hit.
  for (const std::size_t v : deaths.blasted) record_kill(c.feedback, KillEntry{1 - v, v, 3, false});
}

}  // namespace

void local_step_events(TickContext& c, std::uint8_t local_score_before) {
  // The falls are worked out before anything is shown, because the shot and knife cases ask them
  // whether their event killed.
  const actors::death::StepDeaths deaths = actors::death::step_deaths(c.sim, c.deaths);
  show_step_events(c, local_score_before, deaths);
}

void show_step_events(TickContext& c, std::uint8_t local_score_before, const actors::death::StepDeaths& deaths) {
  const std::uint8_t seat = local_seat(c.view);
  // Walked by index because killed_by takes the event's position in this list; filtering or
  // reordering the list between the two calls would pin kills on the wrong events.
  for (std::size_t index = 0; index < c.sim.events.size(); ++index) {
    const simulation::SimEvent& event = c.sim.events[index];
    switch (simulation::kind_of(event)) {
      case simulation::SimEventKind::Shot: {
        const auto& s = std::get<simulation::event::Shot>(event);
        // Keeps both indices inside the two-element arrays: a shooter of 5 is read as 0, which
        // makes the victim 1. The other cases clamp to 1 instead.
        const std::size_t shooter = s.shooter < 2 ? s.shooter : 0;
        const std::size_t victim = 1 - shooter;
        PlayerStats& stats = c.feedback.player_stats[shooter];
        bump(stats.shots);
        // A shot that struck a drone counts as fired but not as a hit, so these figures cover hits
        // on fighters.
        if (s.dealt_damage && !s.struck_drone) {
          bump(stats.hits);
          if (s.headshot) bump(stats.head_hits);
        }
        const bool killed = deaths.killed_by(index);
        if (killed) record_kill(c.feedback, KillEntry{shooter, victim, 0, s.headshot});
        fighter_sound<Shot>(c, shooter);
        // The near-miss sound is for shots coming from the other fighter, not for the player's
        // own.
        if (shooter != seat) flyby(c.cues, s.from, s.to);
        // Unlike the hit count above, the confirmation does not exclude drone strikes: damage by
        // the local player is enough. Practice kills pay their own rate.
        if (shooter == seat && s.dealt_damage) {
          hit_confirm(c, s.headshot, killed, true);
          if (killed) add_credits(c.settings, c.controls, c.settings.practice ? PRACTICE_KILL_CREDITS : KILL_CREDITS);
        }
        const bool body_hit = s.dealt_damage && !s.struck_drone;
        // The trail's last argument is true only for a shot that met neither a fighter nor a
        // drone.
        shot_trail(c, ShownShot{s.from, s.to, body_hit, s.struck_drone, simulation::chest_point(c.sim.fighters[victim]),
                                c.sim.fighters[shooter].shots},
                   !s.dealt_damage && !s.struck_drone);
        if (s.struck_drone) {
          const glm::vec3 centre = c.sim.drones[victim].position;
          // In two-against-two the point where the line enters the drone is computed from its
          // centre, and may be absent; the shot's end then serves. In the other modes the end is
          // used directly.
          const std::optional<glm::vec3> entry =
              c.sim.two_v_two ? effects::shot_entry_point(s.from, s.to, centre, 0.55f) : std::optional<glm::vec3>(s.to);
          drone_hit_effect(c, s.from, entry.value_or(s.to), centre);
        }
        break;
      }
      case simulation::SimEventKind::BoltClosing:
        if (std::get<simulation::event::BoltClosing>(event).fighter == seat) own_sound<BoltClosing>(c);
        break;
      case simulation::SimEventKind::ReloadStarted:
        if (std::get<simulation::event::ReloadStarted>(event).fighter == seat) own_sound<ReloadStarted>(c);
        break;
      case simulation::SimEventKind::Footstep:
        // The clamp keeps the index to the two fighters: a value of 7 is heard as fighter 1.
        fighter_sound<Footstep>(c, std::min<std::size_t>(std::get<simulation::event::Footstep>(event).fighter, 1));
        break;
      case simulation::SimEventKind::ScopeChanged:
        if (std::get<simulation::event::ScopeChanged>(event).fighter == seat) own_sound<ScopeChanged>(c);
        break;
      case simulation::SimEventKind::DryFire:
        if (std::get<simulation::event::DryFire>(event).fighter == seat) own_sound<DryFire>(c);
        break;
      case simulation::SimEventKind::Hurt:
        if (std::get<simulation::event::Hurt>(event).fighter == seat) local_hurt(c);
        break;
      case simulation::SimEventKind::MatchStarted:
        own_sound<MatchStarted>(c);
        // The input carries the look as absolute angles, so it must take over the fighter's new
        // facing; otherwise the next step would turn the fighter back to the old aim.
        c.controls.frame_input.yaw = c.sim.fighters[seat].yaw;
        c.controls.frame_input.pitch = c.sim.fighters[seat].pitch;
        // A score above the one from before the step means the local player won the round: 2
        // before and 3 now pays, 3 and 3 does not. Practice pays nothing for rounds.
        if (!c.settings.practice && c.sim.scores[seat] > local_score_before)
          add_credits(c.settings, c.controls, ROUND_CREDITS);
        break;
      case simulation::SimEventKind::KnifeThrown:
        fighter_sound<KnifeThrown>(c, std::min<std::size_t>(std::get<simulation::event::KnifeThrown>(event).thrower, 1));
        break;
      case simulation::SimEventKind::WeaponSwapped:
        if (std::get<simulation::event::WeaponSwapped>(event).fighter == seat) own_sound<WeaponSwapped>(c);
        break;
      case simulation::SimEventKind::KnifeStuck:
        sound_at<KnifeStuck>(c, std::get<simulation::event::KnifeStuck>(event).point);
        break;
      case simulation::SimEventKind::KnifeHit: {
        const std::size_t thrower = std::min<std::size_t>(std::get<simulation::event::KnifeHit>(event).thrower, 1);
        const std::size_t victim = 1 - thrower;
        const bool killed = deaths.killed_by(index);
        // The head flag is read from the victim's state after the step, as the event is used here
        // only for its thrower.
        if (killed) record_kill(c.feedback, KillEntry{thrower, victim, 2, c.sim.fighters[victim].last_hit_head});
        if (thrower == seat) {
          hit_confirm(c, c.sim.fighters[victim].last_hit_head, killed, true);
          if (killed) add_credits(c.settings, c.controls, c.settings.practice ? PRACTICE_KILL_CREDITS : KILL_CREDITS);
        }
        break;
      }
      case simulation::SimEventKind::Exploded: {
        const glm::vec3 p = std::get<simulation::event::Exploded>(event).point;
        explosion_cue(c, p);
        c.effects.list.push_back(effects::Request{effects::Kind::Explosion, p, p, 0.0f, 1.0f, effects::explosion_seed(p, c.sim.tick)});
        break;
      }
      case simulation::SimEventKind::DroneDown: {
        const std::size_t side = std::min<std::size_t>(std::get<simulation::event::DroneDown>(event).side, 1);
        const glm::vec3 p = c.sim.drones[side].position;
        // A drone lost within a blast's reach is logged as a blast kill with code 3, otherwise
        // with code 2. The blast's own Exploded event already brings an explosion cue, so the
        // drone adds one only when no blast covers it.
        const bool blasted = explosion_near(c.sim.events, p);
        KillEntry entry{1 - side, side, static_cast<std::uint8_t>(blasted ? 3 : 2), false};
        // Marks the entry as the loss of this side's drone rather than of the fighter.
        entry.drone = static_cast<std::uint8_t>(side);
        record_kill(c.feedback, std::move(entry));
        if (!blasted) explosion_cue(c, p);
        drone_hit_cues(c, p);
        effects::Request wreck{effects::Kind::Wreck, p, p, c.sim.drones[side].yaw, 1.0f, effects::wreck_seed(c.sim.tick, side)};
        wreck.drone = static_cast<std::uint8_t>(side);
        wreck.velocity = c.sim.drones[side].velocity;
        c.effects.list.push_back(wreck);
        break;
      }
      case simulation::SimEventKind::DroneActed: {
        const auto& acted = std::get<simulation::event::DroneActed>(event);
        action_cue_at(c, acted.action, c.sim.drones[std::min<std::size_t>(acted.side, 1)].position);
        break;
      }
      case simulation::SimEventKind::Netted: {
        const std::size_t f = std::min<std::size_t>(std::get<simulation::event::Netted>(event).victim, 1);
        fighter_sound<Netted>(c, f);
        break;
      }
      case simulation::SimEventKind::NetCut: {
        const std::size_t f = std::min<std::size_t>(std::get<simulation::event::NetCut>(event).fighter, 1);
        fighter_sound<NetCut>(c, f);
        break;
      }
      default: break;
    }
  }
  // Blast deaths are listed by victim and not by event, so they are logged once after the loop,
  // behind the step's shot, knife and drone entries.
  log_blast_deaths(c, deaths);
}

namespace {

// What one local step did, for its presentation: the match's values from before its step, the falls its
// events asked for, the range's drones the player's shots downed (with the drones as the shots met
// them), what the ranges did as they stepped after the match and, where a range stepped, the match as
// its own step left it.
struct LocalStep {
  std::array<std::uint16_t, 2> health_before{};
  std::array<std::uint8_t, 2> score_before{};
  std::array<std::uint8_t, 2> drone_hits{};
  actors::death::StepDeaths deaths;
  std::vector<warmup::Event> hits;
  bool survival = false;  // the hits are survival's
  std::vector<warmup::Drone> hit_drones;
  std::vector<warmup::Event> range_stepped;
  std::vector<warmup::Event> survival_stepped;
  // Filled only while a range is active, which spares the plain duel a full copy of the
  // simulation. When empty, the live simulation still is the match as its step left it.
  std::optional<simulation::Simulation> match;
};

// The game side of the local step: the waiting room's range and its keep-alive packed, the drones'
// orders, the match's step, the range's drones the shots downed, the spawns between rounds and the falls;
// then both ranges step (a range that starts over forgets the falls). Nothing while the menu is open.
std::optional<LocalStep> step_local_match(TickContext& c, bool waiting) {
  // Comes before the menu check, so a waiting room keeps packing its message while the menu is
  // open and the match stands still.
  if (waiting) take_sim_message(c.controls, c.polled, c.sim, c.settings, c.arena, c.view, c.motion);
  if (c.view.menu_open) return std::nullopt;
  // Orders must be in place before the match steps. A piloted drone keeps the orders it has.
  for (std::size_t side = 0; side < 2; ++side)
    if (!c.sim.drones[side].piloted) c.sim.drone_orders[side] = simulation::drone_decision(c.sim, c.arena, side);
  // The phase, health, scores and drone hits are read before the step, since the presentation
  // finds changes by comparing them with the values after it.
  const MatchPhase phase_before = c.sim.phase;
  LocalStep out;
  out.health_before = {c.sim.fighters[0].health, c.sim.fighters[1].health};
  out.score_before = c.sim.scores;
  out.drone_hits = {c.sim.drones[0].hits, c.sim.drones[1].hits};
  const Fighter& bot = c.sim.fighters[1];
  simulation::FighterInput bot_input;
  // The bot's input starts from its present facing, so a bot that is not driven holds its look
  // instead of turning to the default angles.
  bot_input.yaw = bot.yaw;
  bot_input.pitch = bot.pitch;
  bot_input.drone_mode = 1;
  // The bot drives itself only in the plain duel; in practice and on either range it gets just the
  // input built above.
  const bool bot_drives = !c.settings.practice && !c.controls.warmup.active && !c.controls.survival.active;
  c.sim.step(c.arena, c.controls.frame_input, bot_input, bot_drives, simulation::STEP_SECONDS);
  // The hits are taken between the match's step, which makes the shots, and the ranges' steps,
  // which move on from them. With both ranges active, survival's hits would replace the warm-up's.
  if (c.controls.warmup.active) out.hits = warmup::targets_hit(c.controls.warmup, c.sim);
  if (c.controls.survival.active) out.hits = survival::shot_hits(c.controls.survival, c.sim);
  out.survival = c.controls.survival.active != 0;
  // Copied now because range_drone_yaw finds a downed drone by its exact position, which the
  // range's own step may change.
  if (!out.hits.empty()) out.hit_drones = out.survival ? c.controls.survival.drones : c.controls.warmup.drones;
  simulation::reroll_spawns_between_rounds(c.sim, phase_before, c.arena, simulation::thread_rng());
  out.deaths = actors::death::step_deaths(c.sim, c.deaths);
  // Taken after the spawns and falls but before either range steps: a range that restarted would
  // otherwise have the match's events shown against fighters already reset.
  if (c.controls.warmup.active || c.controls.survival.active) out.match = c.sim;
  if (c.controls.warmup.active) out.range_stepped = warmup::step(c.controls.warmup, c.sim, c.arena, simulation::STEP_SECONDS);
  if (c.controls.survival.active)
    out.survival_stepped = survival::step(c.controls.survival, c.sim, c.arena, simulation::STEP_SECONDS);
  // Clears only the lasting record. The falls of this step stay in out.deaths, so its kills are
  // still shown. Survival's events do not lead to this reset.
  if (std::ranges::any_of(out.range_stepped, [](const warmup::Event& e) { return e.kind == warmup::RESTARTED; })) c.deaths = {};
  return out;
}

// The facing of the range drone downed at exactly this point (0 when none is found there).
float range_drone_yaw(const std::vector<warmup::Drone>& drones, glm::vec3 point) {
  for (const warmup::Drone& d : drones)
    if (d.position == point) return d.yaw;
  return 0.0f;
}

// A range's events: a downed drone's confirmation, explosion and wreck (facing as `drones` hold it), a
// drone's rocket, and on the drone range a new wave's sound and a restart's look at the new start.
void range_events(TickContext& c, const std::vector<warmup::Event>& events, const std::vector<warmup::Drone>& drones,
                  bool survival) {
  for (const warmup::Event& e : events) {
    if (e.kind == warmup::DRONE_DOWN) {
      // Neither a head hit nor a kill is claimed, so a downed range drone shows as an ordinary
      // hit.
      hit_confirm(c, false, false, true);
      explosion_cue(c, e.position);
      drone_hit_cues(c, e.position);
      c.effects.list.push_back(effects::Request{effects::Kind::Wreck, e.position, e.position, range_drone_yaw(drones, e.position),
                                                survival ? 1.0f : 1.3f, effects::range_wreck_seed(e.position, c.sim.tick)});
    } else if (e.kind == warmup::DRONE_FIRED) {
      play_at(c.cues, cue::ROCKET, e.position, 0.8f, 30.0f);
    } else if (!survival && e.kind == warmup::NEW_WAVE) {
      own_sound<MatchStarted>(c);
    } else if (!survival && e.kind == warmup::RESTARTED) {
      // Same need as at a match start: the look held in the input has to follow the fighter's new
      // facing. The range's player is fighter 0.
      c.controls.frame_input.yaw = c.sim.fighters[0].yaw;
      c.controls.frame_input.pitch = c.sim.fighters[0].pitch;
    }
  }
}

// What the match's own step did, shown against the match as that step left it.
void show_match_step(TickContext& c, const LocalStep& step) {
  const std::uint8_t seat = local_seat(c.view);
  show_step_events(c, step.score_before[seat], step.deaths);
  // Compares counters, so a drone struck several times in one step sounds once.
  for (std::size_t side = 0; side < 2; ++side)
    if (c.sim.drones[side].hits != step.drone_hits[side]) sound_at<DroneHurt>(c, c.sim.drones[side].position);
  death_music(c, step.health_before[seat]);
  // In a payload match a score that rises during the step is confirmed and paid at once: 1 before
  // and 2 after gives one round's credits, and a jump of two still gives one.
  if (c.sim.payload && c.sim.scores[seat] > step.score_before[seat]) {
    hit_confirm(c, false, true, false, 0.75f);
    add_credits(c.settings, c.controls, ROUND_CREDITS);
  }
  range_events(c, step.hits, step.hit_drones, step.survival);
}

// The presentation of the local step, from what it did: the match's events first, then what the ranges
// did, then the weapon's sounds.
void show_local_step(TickContext& c, LocalStep& step) {
  if (step.match) {
    // The same context with only the simulation swapped for the kept copy. The initialisers are
    // positional, so they must follow the order of TickContext's members.
    TickContext shown{*step.match, c.arena, c.controls, c.view, c.settings, c.feedback, c.motion, c.cues, c.effects, c.deaths, c.now};
    show_match_step(shown, step);
  } else {
    show_match_step(c, step);
  }
  // These events come from the ranges' own steps, so they are shown with the live simulation and
  // the drone lists those steps left. A drone already dropped from its list faces 0.
  range_events(c, step.range_stepped, c.controls.warmup.drones, false);
  range_events(c, step.survival_stepped, c.controls.survival.drones, true);
  weapon_cues(c, false);
}

}  // namespace

void local_step(TickContext& c) {
  const bool waiting = std::holds_alternative<WaitingRoomSession>(c.controls.session);
  // An empty result means the menu is open, and then the weapon's sounds are left out too.
  if (std::optional<LocalStep> step = step_local_match(c, waiting)) show_local_step(c, *step);
}

}  // namespace play
