#include "client/play/offline_step.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/play/helpers.h"
#include "client/play/session.h"
#include "client/play/step_feedback.h"
#include "game/simulation/drones.h"
#include "game/simulation/setup.h"

namespace play {

using enum simulation::SimEventKind;

namespace {

using simulation::Fighter;
using simulation::MatchPhase;

bool explosion_near(const std::vector<simulation::SimEvent>& events, glm::vec3 point) {
  for (const simulation::SimEvent& event : events)
    if (const auto* e = std::get_if<simulation::event::Exploded>(&event); e && glm::distance(e->point, point) <= BLAST_COVERS)
      return true;
  return false;
}

// A fighter hurt to death this step by neither a shot nor a knife fell to the other side's blast: its
// kill entry (once) and its fall. In a hunt room such a death is a monster's, which the room's feed
// line names: only the fall.
void blast_deaths(TickContext& c) {
  const bool hunt = session_kind(c.controls) == SessionKind::HuntRoom;
  std::array<bool, 2> explained{};
  for (const simulation::SimEvent& event : c.sim.events) {
    if (const auto* s = std::get_if<simulation::event::Shot>(&event); s && s->dealt_damage && !s->struck_drone)
      explained[1 - std::min<std::size_t>(s->shooter, 1)] = true;
    if (const auto* k = std::get_if<simulation::event::KnifeHit>(&event)) explained[1 - std::min<std::size_t>(k->thrower, 1)] = true;
  }
  for (const simulation::SimEvent& event : c.sim.events) {
    const auto* hurt = std::get_if<simulation::event::Hurt>(&event);
    if (!hurt) continue;
    const std::size_t v = std::min<std::size_t>(hurt->fighter, 1);
    if (explained[v] || c.sim.fighters[v].health != 0) continue;
    explained[v] = true;
    blast_reaction(c, v);
    if (!hunt) record_kill(c.feedback, KillEntry{1 - v, v, 3, false});
  }
}

}  // namespace

void local_step_events(TickContext& c, std::uint8_t local_score_before) {
  const std::uint8_t seat = local_seat(c.view);
  for (const simulation::SimEvent& event : c.sim.events) {
    switch (simulation::kind_of(event)) {
      case simulation::SimEventKind::Shot: {
        const auto& s = std::get<simulation::event::Shot>(event);
        const std::size_t shooter = s.shooter < 2 ? s.shooter : 0;
        const std::size_t victim = 1 - shooter;
        PlayerStats& stats = c.feedback.player_stats[shooter];
        bump(stats.shots);
        if (s.dealt_damage && !s.struck_drone) {
          bump(stats.hits);
          if (s.headshot) bump(stats.head_hits);
        }
        const bool killed = s.dealt_damage && !s.struck_drone && c.sim.fighters[victim].health == 0;
        if (killed) {
          set_reaction(c, victim, s.from, s.to, s.headshot);
          record_kill(c.feedback, KillEntry{shooter, victim, 0, s.headshot});
        }
        fighter_sound<Shot>(c, shooter);
        if (shooter != seat) flyby(c.cues, s.from, s.to);
        if (shooter == seat && s.dealt_damage) {
          hit_confirm(c, s.headshot, killed, true);
          if (killed) add_credits(c.settings, c.controls, c.settings.practice ? PRACTICE_KILL_CREDITS : KILL_CREDITS);
        }
        const bool body_hit = s.dealt_damage && !s.struck_drone;
        shot_trail(c, ShownShot{s.from, s.to, body_hit, s.struck_drone, simulation::chest_point(c.sim.fighters[victim]),
                                c.sim.fighters[shooter].shots},
                   !s.dealt_damage && !s.struck_drone);
        if (s.struck_drone) {
          const glm::vec3 centre = c.sim.drones[victim].position;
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
        c.deaths = {};
        own_sound<MatchStarted>(c);
        c.controls.frame_input.yaw = c.sim.fighters[seat].yaw;
        c.controls.frame_input.pitch = c.sim.fighters[seat].pitch;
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
        const bool killed = c.sim.fighters[victim].health == 0;
        if (killed) {
          set_reaction(c, victim, simulation::eye_point(c.sim.fighters[thrower]), c.sim.fighters[victim].feet,
                       c.sim.fighters[victim].last_hit_head);
          record_kill(c.feedback, KillEntry{thrower, victim, 2, c.sim.fighters[victim].last_hit_head});
        }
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
        const bool blasted = explosion_near(c.sim.events, p);
        KillEntry entry{1 - side, side, static_cast<std::uint8_t>(blasted ? 3 : 2), false};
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
  blast_deaths(c);
}

namespace {

// The facing of the range drone downed at exactly this point (0 when none is found there).
float range_drone_yaw(const TickContext& c, glm::vec3 point, bool survival) {
  for (const warmup::Drone& d : survival ? c.controls.survival.drones : c.controls.warmup.drones)
    if (d.position == point) return d.yaw;
  return 0.0f;
}

void range_events(TickContext& c, const std::vector<warmup::Event>& events, bool survival) {
  for (const warmup::Event& e : events) {
    if (e.kind == warmup::DRONE_DOWN) {
      hit_confirm(c, false, false, true);
      explosion_cue(c, e.position);
      drone_hit_cues(c, e.position);
      c.effects.list.push_back(effects::Request{effects::Kind::Wreck, e.position, e.position, range_drone_yaw(c, e.position, survival),
                                                survival ? 1.0f : 1.3f, effects::range_wreck_seed(e.position, c.sim.tick)});
    } else if (e.kind == warmup::DRONE_FIRED) {
      play_at(c.cues, cue::ROCKET, e.position, 0.8f, 30.0f);
    } else if (!survival && e.kind == warmup::NEW_WAVE) {
      own_sound<MatchStarted>(c);
    } else if (!survival && e.kind == warmup::RESTARTED) {
      c.deaths = {};
      c.controls.frame_input.yaw = c.sim.fighters[0].yaw;
      c.controls.frame_input.pitch = c.sim.fighters[0].pitch;
    }
  }
}

}  // namespace

void local_step(TickContext& c) {
  reset_online_presentation(c);
  if (c.view.menu_open) return;
  const std::uint8_t seat = local_seat(c.view);
  for (std::size_t side = 0; side < 2; ++side)
    if (!c.sim.drones[side].piloted) c.sim.drone_orders[side] = simulation::drone_decision(c.sim, c.arena, side);
  const MatchPhase phase_before = c.sim.phase;
  const std::array<std::uint8_t, 2> drone_hits{c.sim.drones[0].hits, c.sim.drones[1].hits};
  const std::uint16_t health_before = c.sim.fighters[seat].health;
  const std::uint8_t score_before = c.sim.scores[seat];
  const Fighter& bot = c.sim.fighters[1];
  simulation::FighterInput bot_input;
  bot_input.yaw = bot.yaw;
  bot_input.pitch = bot.pitch;
  bot_input.drone_mode = 1;
  const bool bot_drives = !c.settings.practice && !c.controls.warmup.active && !c.controls.survival.active;
  c.sim.step(c.arena, c.controls.frame_input, bot_input, bot_drives, simulation::STEP_SECONDS);
  std::vector<warmup::Event> range;
  if (c.controls.warmup.active) range = warmup::targets_hit(c.controls.warmup, c.sim);
  if (c.controls.survival.active) range = survival::shot_hits(c.controls.survival, c.sim);
  simulation::reroll_spawns_between_rounds(c.sim, phase_before, c.arena, simulation::thread_rng());
  local_step_events(c, score_before);
  for (std::size_t side = 0; side < 2; ++side)
    if (c.sim.drones[side].hits != drone_hits[side]) sound_at<DroneHurt>(c, c.sim.drones[side].position);
  death_music(c, health_before);
  if (c.sim.payload && c.sim.scores[seat] > score_before) {
    hit_confirm(c, false, true, false, 0.75f);
    add_credits(c.settings, c.controls, ROUND_CREDITS);
  }
  range_events(c, range, c.controls.survival.active != 0);
  // Both ranges step before either's events are shown: showing reads the drones and the match, never
  // changes them.
  std::vector<warmup::Event> range_stepped;
  std::vector<warmup::Event> survival_stepped;
  if (c.controls.warmup.active) range_stepped = warmup::step(c.controls.warmup, c.sim, c.arena, simulation::STEP_SECONDS);
  if (c.controls.survival.active)
    survival_stepped = survival::step(c.controls.survival, c.sim, c.arena, simulation::STEP_SECONDS);
  range_events(c, range_stepped, false);
  range_events(c, survival_stepped, true);
  weapon_cues(c, false);
}

}  // namespace play
