#include "client/play/deathmatch_step.h"

#include <cstdio>

#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"
#include "client/play/helpers.h"
#include "client/play/offline_step.h"
#include "client/play/step_feedback.h"
#include "game/actors/death.h"
#include "game/maps/assembly.h"

namespace play {

using enum simulation::SimEventKind;

namespace {

// A deathmatch or hunt room that has not welcomed the player by then is given up.
constexpr double ROOM_JOIN_SECONDS = 10.0;

// A deathmatch or hunt room that refused, dropped or never answered the player: one line in the log, the
// status line, and play goes on offline. True when the room is gone.
bool room_match_ended(TickContext& c) {
  const LocalDeathmatch& d = *c.controls.deathmatch();
  const network_deathmatch::DmClient& client = d.online->client;
  std::string word = client.status;
  if (word == network_deathmatch::STATUS_CONNECTING && !client.session &&
      network::seconds_between(client.last_heard, network::monotonic_now()) > ROOM_JOIN_SECONDS)
    word = network_deathmatch::STATUS_DISCONNECTED;
  if (word == network_deathmatch::STATUS_CONNECTING || word == network_deathmatch::STATUS_CONNECTED) return false;
  std::fprintf(stderr, "Left the %s room: %s\n", client.hunt ? "hunt" : "deathmatch", word.c_str());
  std::string text = room_status_text(word).value_or("DISCONNECTED");
  return_to_offline(c.sim, c.arena, c.controls, c.view, c.feedback, c.cues, c.settings.map, text);
  c.controls.session_end = SessionEnd{std::move(text), std::nullopt};
  return true;
}

// The kill feed of a deathmatch in the match log: kills between others are listed, not counted.
void log_deathmatch_kill(TickContext& c, std::size_t killer, std::size_t victim, bool knife, bool head) {
  const LocalDeathmatch& d = *c.controls.deathmatch();
  const auto as_fighter = [&](std::size_t slot) -> std::uint64_t { return slot == d.local_slot ? 0 : 1; };
  const auto name_of = [&](std::size_t slot) { return slot < d.names.size() && !d.names[slot].empty() ? d.names[slot] : std::string("?"); };
  KillEntry entry{as_fighter(killer), as_fighter(victim), static_cast<std::uint8_t>(knife ? 2 : 0), head};
  entry.excluded = killer != d.local_slot && victim != d.local_slot;
  entry.killer_name = name_of(killer);
  entry.victim_name = name_of(victim);
  record_kill(c.feedback, std::move(entry));
}

// The local fighter's input for a deathmatch step: the frame's input, or, while a menu is open (the match
// goes on), a fighter standing still and looking where it looked.
simulation::FighterInput deathmatch_input(const TickContext& c) {
  if (!c.view.menu_open) return c.controls.frame_input;
  simulation::FighterInput input{};
  input.yaw = c.controls.frame_input.yaw;
  input.pitch = c.controls.frame_input.pitch;
  input.drone_mode = 1;
  return input;
}

}  // namespace

KillEntry hunt_entry(const network_deathmatch::HuntLine& line, std::size_t local_slot) {
  const auto as_fighter = [&](std::uint64_t slot) -> std::uint64_t { return slot == local_slot ? 0 : 1; };
  HuntFeedLine hunt;
  if (const auto* m = std::get_if<network_deathmatch::MonsterKilledHunter>(&line)) {
    hunt = {HUNT_LINE_MONSTER_KILLED, static_cast<std::uint8_t>(m->monster), 0, as_fighter(m->victim)};
  } else if (const auto* h = std::get_if<network_deathmatch::HunterKilledMonster>(&line)) {
    hunt = {HUNT_LINE_HUNTER_KILLED, static_cast<std::uint8_t>(h->monster), 0, as_fighter(h->hunter)};
  } else if (const auto* b = std::get_if<network_deathmatch::Banked>(&line)) {
    hunt = {HUNT_LINE_BANKED, 0, b->amount, as_fighter(b->seat)};
  }
  KillEntry entry;
  entry.excluded = true;
  entry.hunt = hunt;
  return entry;
}

// The step of a deathmatch or hunt room: the room's word applied, the local fighter predicted, the duel
// mirrored and its falls started (a room that is gone ends the session there); then the changes turned
// into cues, effects, flashes and kill entries.
void room_deathmatch_step(TickContext& c) {
  LocalDeathmatch& d = *c.controls.deathmatch();
  simulation::FighterInput input = deathmatch_input(c);
  const bool had_fighter = d.online->predicted.has_value();
  const std::uint16_t health_before = c.sim.fighters[0].health;
  deathmatch_online::DeathmatchFrame frame = deathmatch_online::step_online(d, c.arena, input, simulation::STEP_SECONDS);
  // The local fighter's events (first) become side 0's events of the mirrored duel; the rest stay here.
  // When the room is gone, the offline duel that follows replaces the mirror.
  std::vector<simulation::SimEvent> shown = std::move(frame.local_events);
  shown.insert(shown.end(), frame.events.begin(), frame.events.end());
  frame.events = deathmatch_play::mirror_into_duel(d, c.sim, shown);
  if (room_match_ended(c)) return;
  if (d.active && d.sim.map != c.settings.map) {
    c.settings.map = d.sim.map;
    c.arena = maps::build_arena(d.sim.map);
    c.controls.arena_rebuilt = true;
  }
  const actors::death::StepDeaths deaths = actors::death::step_deaths(c.sim, c.deaths);
  const auto fighter_at = [&](std::size_t seat) { return deathmatch_online::fighter_view(d, seat); };
  for (const simulation::SimEvent& event : frame.events) {
    switch (simulation::kind_of(event)) {
      case simulation::SimEventKind::Shot: {
        const auto& s = std::get<simulation::event::Shot>(event);
        sound_at<Shot>(c, s.from);
        flyby(c.cues, s.from, s.to);
        shot_trail(c, ShownShot{s.from, s.to, false, false, std::nullopt, s.shooter}, true);
        break;
      }
      case simulation::SimEventKind::Footstep:
        if (const auto f = fighter_at(std::get<simulation::event::Footstep>(event).fighter)) sound_at<Footstep>(c, f->feet);
        break;
      case simulation::SimEventKind::KnifeThrown:
        if (const auto f = fighter_at(std::get<simulation::event::KnifeThrown>(event).thrower))
          sound_at<KnifeThrown>(c, simulation::eye_point(*f));
        break;
      case simulation::SimEventKind::KnifeStuck:
        sound_at<KnifeStuck>(c, std::get<simulation::event::KnifeStuck>(event).point);
        break;
      default: break;
    }
  }
  show_step_events(c, c.sim.scores[0], deaths);
  c.sim.events.clear();
  for (const deathmatch_online::FeedLine& line : frame.feed) log_deathmatch_kill(c, line.killer, line.victim, line.knife, line.head);
  for (const network_deathmatch::HuntLine& line : frame.hunt_lines) record_kill(c.feedback, hunt_entry(line, d.local_slot));
  for (const deathmatch_online::FragShown& frag : frame.frags) {
    if (frag.line.victim == d.local_slot) local_death_fall(c.deaths.fighters[0], c.sim.fighters[0], frag.origin, frag.line.head);
    if (frag.line.killer == d.local_slot && frag.line.victim != d.local_slot) hit_confirm(c, frag.line.head, true, true);
  }
  death_music(c, health_before);
  if (frame.respawned || (!had_fighter && d.online->predicted)) {
    c.controls.frame_input.yaw = d.online->predicted->yaw;
    c.controls.frame_input.pitch = d.online->predicted->pitch;
  }
}

// The offline deathmatch's step: the room's lists become cues, effects, flashes and kill entries.
void deathmatch_step(TickContext& c) {
  LocalDeathmatch& d = *c.controls.deathmatch();
  simulation::FighterInput input = deathmatch_input(c);
  const std::uint16_t health_before = c.sim.fighters[0].health;
  deathmatch_play::step_offline(d, c.sim, c.arena, input, simulation::STEP_SECONDS);
  const auto as_fighter = [&](std::uint64_t slot) -> std::uint64_t { return slot == d.local_slot ? 0 : 1; };
  const auto name_of = [&](std::uint64_t slot) { return slot < d.names.size() ? d.names[slot] : std::string(); };
  for (const simulation::SimEvent& event : d.sim.events) {
    if (simulation::kind_of(event) != simulation::SimEventKind::Shot) continue;
    const auto& s = std::get<simulation::event::Shot>(event);
    sound_at<Shot>(c, s.from);
    if (s.shooter != d.local_slot) flyby(c.cues, s.from, s.to);
    shot_trail(c, ShownShot{s.from, s.to, s.dealt_damage, false, std::nullopt, s.shooter}, !s.dealt_damage);
  }
  for (const simulation::deathmatch::HitNotice& hit : d.sim.hit_notices) {
    if (hit.victim == d.local_slot) {
      local_hurt(c);
      local_death_fall(c.deaths.fighters[0], c.sim.fighters[0], hit.attacker_point, hit.headshot);
    }
    if (hit.attacker == d.local_slot && hit.victim != d.local_slot) {
      const bool killed = d.sim.taken(hit.victim) && d.sim.player(hit.victim).fighter.health == 0;
      hit_confirm(c, hit.headshot, killed, true);
    }
  }
  for (const simulation::deathmatch::Frag& frag : d.sim.frags) {
    KillEntry entry{as_fighter(frag.killer), as_fighter(frag.victim), static_cast<std::uint8_t>(frag.knife ? 2 : 0), frag.headshot};
    entry.excluded = frag.killer != d.local_slot && frag.victim != d.local_slot;
    entry.killer_name = name_of(frag.killer);
    entry.victim_name = name_of(frag.victim);
    record_kill(c.feedback, std::move(entry));
  }
  death_music(c, health_before);
  if (health_before == 0 && c.sim.fighters[0].health > 0) {
    // Respawned: the view turns with the fighter.
    c.controls.frame_input.yaw = c.sim.fighters[0].yaw;
    c.controls.frame_input.pitch = c.sim.fighters[0].pitch;
  }
}

}  // namespace play
