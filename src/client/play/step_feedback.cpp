/*
 * Turns the results of a simulation step into what the player sees and hears. The helpers take the
 * shared TickContext and queue sounds in its cues, requests in its effects list, and marker and
 * flash timers in its feedback. shot_trail builds on shot_effects, which builds on muzzle_flash.
 * The kill flash links the outcome helpers: hit_confirm raises it, and local_hurt and death_music
 * hold back when a kill is showing.
 */
#include "client/play/step_feedback.h"

#include <algorithm>
#include <optional>

#include <glm/geometric.hpp>


namespace play {

using enum simulation::SimEventKind;
using simulation::Fighter;
using simulation::MatchPhase;

namespace {

// The cue of a drone's action; none for no action.
std::optional<std::uint16_t> action_cue(simulation::DroneAction action) {
  switch (action) {
    case simulation::DroneAction::Net: return cue::NET_FIRED;
    case simulation::DroneAction::SmokeOwner:
    case simulation::DroneAction::SmokeEnemy: return cue::SMOKE;
    case simulation::DroneAction::Rocket:
    case simulation::DroneAction::RocketDrone: return cue::ROCKET;
    case simulation::DroneAction::Emp: return cue::EMP;
    default: return std::nullopt;
  }
}

}  // namespace

// Off a duel room, nothing of its presentation stays: the remote motion, the footsteps, the session
// texts and the predicted shot (the presenters turn the room's cosmetics back to the settings').
void reset_online_presentation(TickContext& c) {
  c.motion.clear();
  c.controls.footsteps = {};
  c.controls.session_texts = {};
  c.controls.predicted_shot = PredictedShot{};
}

// Adds and stops at 65535: 65530 plus 10 gives 65535, where a plain cast of the sum would wrap to
// 4.
void bump(std::uint16_t& v, std::uint16_t by) { v = static_cast<std::uint16_t>(std::min<std::uint32_t>(65535u, std::uint32_t{v} + by)); }

// The spark of a shot striking a drone: on the drone when the hit lies within 0.6 of it, else just
// past the hit point along the shot.
void drone_hit_effect(TickContext& c, glm::vec3 from, glm::vec3 hit, glm::vec3 drone) {
  const glm::vec3 d = hit - from;
  const float len = glm::length(d);
  // A shot along x that hits at 10 with the drone at 12 is 2 away, so the spark goes to 10.2; with
  // the drone at 10.5 it sits on the drone. The length test avoids dividing by zero when the shot
  // starts at its hit point.
  const glm::vec3 at = glm::distance(hit, drone) <= 0.6f ? drone : hit + (len > 0.0f ? d / len : glm::vec3(0.0f)) * 0.2f;
  effects::Request r{effects::Kind::DroneHit, at, from};
  r.seed = effects::explosion_seed(hit, c.sim.tick);
  r.centre = drone;
  c.effects.list.push_back(r);
}

void explosion_cue(TickContext& c, glm::vec3 point) { sound_at<Exploded>(c, point); }

void drone_hit_cues(TickContext& c, glm::vec3 point) {
  play_at(c.cues, cue::DRONE_HIT_A, point, 0.55f, 40.0f);
  play_at(c.cues, cue::DRONE_HIT_B, point, 0.45f, 30.0f);
}

void action_cue_at(TickContext& c, simulation::DroneAction action, glm::vec3 point) {
  if (const std::optional<std::uint16_t> id = action_cue(action)) play_at(c.cues, *id, point, 0.8f, 24.0f);
}

// Finds changes by comparing the fighter with the memory of the previous call. The first call only
// fills the memory, so joining in the middle of a reload makes no sound. The reload's start, the
// bolt and the scope are sounded here only online.
void weapon_cues(TickContext& c, bool online) {
  const Fighter& f = c.sim.fighters[local_seat(c.view)];
  WeaponMemory& m = c.feedback.weapon_memory;
  if (m.filled) {
    if (online && f.health > 0 && f.reload_timer > 0.0f && m.reload_timer == 0.0f) own_sound<ReloadStarted>(c);
    // The magazine must have grown as well, so a reload that was broken off, its timer back at
    // zero with no rounds added, stays silent.
    if (f.reload_timer == 0.0f && m.reload_timer > 0.0f && (c.sim.phase == MatchPhase::Active || c.sim.phase == MatchPhase::RoundOver) &&
        f.health > 0 && f.magazine > m.magazine)
      play_cue(c.cues, cue::RELOADED, 0.78f);
    // Sounds once, on the step that crosses 0.9: from 0.95 to 0.88 it plays, from 0.88 to 0.85 it
    // does not.
    if (online && m.bolt_timer > 0.9f && f.bolt_timer <= 0.9f && f.bolt_timer > 0.0f) own_sound<BoltClosing>(c);
    if (online && f.scope != m.scope) own_sound<ScopeChanged>(c);
  }
  m = WeaponMemory{f.reload_timer, f.bolt_timer, f.magazine, f.scope, true};
}

// How a fighter a blast killed falls: away from the newest blast of another owner, else straight down.

void kill_music(TickContext& c) {
  if (c.settings.kill_music != "off") c.cues.music = c.settings.kill_music;
}

void hit_confirm(TickContext& c, bool head, bool killed, bool confirm_sound, float kill_volume) {
  // Read before the kill below raises the flash; read later, it would be on for every kill and the
  // music would never start. A second kill during the flash does not ask for the music again.
  const bool flash_was_on = c.feedback.outcome_flash > 0.0f;
  c.feedback.hit_marker = HIT_MARKER_SECONDS;
  c.feedback.hit_was_head = head ? 1 : 0;
  if (killed) {
    c.feedback.outcome_flash = OUTCOME_FLASH_SECONDS;
    c.feedback.outcome_is_kill = 1;
  }
  if (confirm_sound) {
    if (head) play_cue(c.cues, cue::CONFIRM_HEAD, 0.72f);
    else play_cue(c.cues, cue::CONFIRM, 0.66f);
  }
  if (!killed) {
    play_cue(c.cues, cue::HIT, 0.464f);
    return;
  }
  play_cue(c.cues, head ? cue::KILL_HEAD : cue::KILL, kill_volume);
  play_cue(c.cues, cue::KILL_TAIL, 0.7f);
  if (!flash_was_on) kill_music(c);
}

void local_hurt(TickContext& c) {
  c.feedback.hurt_flash = HURT_FLASH_SECONDS;
  // While outcome_is_kill is set, the player's own death leaves the flash as it is.
  if (c.sim.fighters[local_seat(c.view)].health == 0 && c.feedback.outcome_is_kill == 0) {
    c.feedback.outcome_flash = OUTCOME_FLASH_SECONDS;
    c.feedback.outcome_is_kill = 0;
  }
  play_cue(c.cues, cue::HURT, 0.8f);
}

// health_before is the health from before the change, so only the drop to zero counts and a
// fighter who stays dead is ignored. If hit_confirm has already shown a kill, its flash suppresses
// this, and trading kills asks for the music once.
void death_music(TickContext& c, std::uint16_t health_before) {
  const std::uint16_t now = c.sim.fighters[local_seat(c.view)].health;
  if (health_before > 0 && now == 0 && !(c.feedback.outcome_flash > 0.0f && c.feedback.outcome_is_kill)) kill_music(c);
}

GroundSpot ground_spot(const TickContext& c, glm::vec3 point) {
  return GroundSpot{static_cast<std::uint8_t>(c.sim.map), static_cast<std::uint8_t>(c.settings.theme), point, c.arena.boxes.size()};
}

void impact_cue(TickContext& c, glm::vec3 point) {
  play_at(c.cues, cue::IMPACT, point, 0.34f, 40.0f, ground_spot(c, point));
}

void muzzle_flash(TickContext& c, glm::vec3 eye, glm::vec3 view) {
  // The second vector is a direction here, while a shot request carries its end point there.
  effects::Request r{effects::Kind::Muzzle, eye, view};
  r.seed = c.sim.tick;
  c.effects.list.push_back(r);
}

void shot_effects(TickContext& c, const ShownShot& shot) {
  if (shot.muzzle) muzzle_flash(c, shot.from, shot.to - shot.from);
  effects::Request r{effects::Kind::Shot, shot.from, shot.to};
  if (shot.body_hit && shot.victim) {
    // The trail of a body hit ends where it enters the victim; if no entry point is found, it
    // keeps the shot's own end.
    if (const std::optional<glm::vec3> entry = effects::shot_entry_point(shot.from, shot.to, *shot.victim, BODY_ENTRY_RADIUS)) r.to = *entry;
  }
  r.seed = shot.seed;
  r.body_hit = shot.body_hit;
  r.no_impact = shot.no_impact;
  r.theme = static_cast<std::uint8_t>(c.settings.theme);
  r.map = static_cast<std::uint8_t>(c.sim.map);
  r.viewer = simulation::eye_point(c.sim.fighters[local_seat(c.view)]);
  c.effects.list.push_back(r);
}

void shot_trail(TickContext& c, const ShownShot& shot, bool struck_world) {
  shot_effects(c, shot);
  // The distance uses the shot's own end, not the entry point that shot_effects may have put in
  // its request.
  if (struck_world && glm::distance(shot.from, shot.to) <= IMPACT_RANGE) impact_cue(c, shot.to);
}

}  // namespace play
