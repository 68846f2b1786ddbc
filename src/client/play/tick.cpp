#include "client/play/tick.h"

#include <algorithm>
#include <cmath>

#include "client/play/cues.h"
#include "client/play/deathmatch_step.h"
#include "client/play/session.h"
#include "client/play/step_feedback.h"
#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"
#include "client/play/helpers.h"
#include "client/play/ladder_move.h"
#include "game/ladder/ladder.h"
#include "game/maps/assembly.h"
#include "game/maps/shuttle.h"
#include "game/simulation/drones.h"
#include "game/simulation/setup.h"
#include "game/simulation/snapshot.h"
#include "game/simulation/walk_physics.h"
#include "game/simulation/weapon.h"
#include "proto/wire/enums.h"

namespace play {

using enum simulation::SimEventKind;

namespace {

using simulation::Fighter;
using simulation::MatchPhase;
using simulation::Simulation;

constexpr float SHOT_RANGE = 150.0f;
constexpr std::uint64_t VIEW_TICK_LAG = 12;

bool is_live(MatchPhase p) { return p == MatchPhase::Active; }

// The values of the previous snapshot that the changes of a new one are measured against.
struct Remembered {
  std::array<std::uint64_t, 2> shots{}, hits_taken{}, knife_hits{}, blast_hits{}, knives{};
  std::array<std::uint16_t, 2> health{};
  std::array<std::uint8_t, 2> scope{}, drone_hits{}, scores{};
  std::array<glm::vec3, 2> feet{};
  std::array<bool, 2> drone_active{}, netted{};
  std::array<std::uint64_t, 2> action_serials{};
  std::uint64_t newest_blast = 0;
  bool any_blast = false;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> newest_knife_mark;  // owner, serial
  MatchPhase phase = MatchPhase::Warmup;
};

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
  if (!s.knife_marks.empty()) r.newest_knife_mark = std::pair{s.knife_marks.back().owner, s.knife_marks.back().serial};
  if (!s.blasts.empty()) {
    r.any_blast = true;
    r.newest_blast = s.blasts.back().serial;
  }
  r.phase = s.phase;
  return r;
}

bool spectating(const TickContext& c) { return c.controls.watch.has_value(); }

// Where a throw is heard: at the thrower, or, while the view hides the thrower, at its newest flying knife.
glm::vec3 throw_point(const Simulation& sim, std::size_t thrower) {
  const Fighter& f = sim.fighters[thrower];
  if (f.hidden)
    for (auto it = sim.knives.rbegin(); it != sim.knives.rend(); ++it)
      if (it->owner == thrower) return it->position;
  return simulation::eye_point(f);
}

bool is_new_blast(const Remembered& old, const simulation::Blast& blast) { return !old.any_blast || blast.serial > old.newest_blast; }

// Knives stuck since the previous snapshot's newest mark (all of them when that one is gone).
void knife_mark_changes(TickContext& c, const Remembered& old) {
  const std::vector<simulation::KnifeMark>& marks = c.sim.knife_marks;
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
    if (d.hidden) continue;
    drone_hit_cues(c, d.position);
    c.effects.list.push_back(effects::Request{effects::Kind::Wreck, d.position, d.position, d.yaw, 1.0f, effects::wreck_seed(c.sim.tick, i)});
    if (!blast_by) explosion_cue(c, d.position);
  }
}

void snapshot_changes(TickContext& c, const Remembered& old, std::uint32_t unshown_local_shots) {
  const std::uint8_t seat = local_seat(c.view);
  std::array<bool, 2> kill_logged{};
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    const std::size_t rival = 1 - i;
    const Fighter& r = c.sim.fighters[rival];
    if (f.shots <= old.shots[i]) continue;
    const glm::vec3 a = f.last_shot_from != glm::vec3(0.0f) ? f.last_shot_from : simulation::eye_point(f);
    const std::uint64_t rifle_growth = r.hits_taken - old.hits_taken[rival];
    const std::uint64_t other_growth = (r.knife_hits_taken - old.knife_hits[rival]) + (r.blast_hits_taken - old.blast_hits[rival]);
    const bool hit = r.hits_taken > old.hits_taken[rival] && rifle_growth > other_growth;
    glm::vec3 b = f.last_shot_to;
    if (b == glm::vec3(0.0f)) {
      if (hit) {
        b = simulation::chest_point(r);
      } else {
        const glm::vec3 dir = simulation::view_forward(f);
        const std::optional<float> d = c.arena.ray_cast(simulation::eye_point(f), dir, SHOT_RANGE, true);
        b = simulation::eye_point(f) + dir * d.value_or(SHOT_RANGE);
      }
    }
    PlayerStats& stats = c.feedback.player_stats[i];
    bump(stats.shots);
    if (hit) {
      bump(stats.hits);
      if (r.last_hit_head) bump(stats.head_hits);
    }
    if (i == seat && !spectating(c)) {
      if (unshown_local_shots > 0) fighter_sound<Shot>(c, i);
    } else {
      sound_at<Shot>(c, a);
      flyby(c.cues, a, b);
    }
    const bool killed = hit && r.health == 0;
    if (killed) {
      set_reaction(c, rival, a, b, r.last_hit_head);
      if (c.controls.watch && !c.controls.watch->follow_locked && c.controls.watch->followed != i) {
        c.controls.watch->followed = i;
        c.controls.watch->hold_until = c.now + 2.0f;
        c.controls.watch->switch_pending = false;
      }
      if (old.health[rival] > 0 && !kill_logged[rival]) {
        kill_logged[rival] = true;
        record_kill(c.feedback, KillEntry{i, rival, 0, r.last_hit_head});
      }
    }
    if (i == seat && hit && !spectating(c)) hit_confirm(c, r.last_hit_head, killed, true);
    bool shown = false;
    PredictedShot& predicted = c.controls.predicted_shot;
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
      if (const std::optional<glm::vec3> entry = effects::shot_entry_point(a, b, centre, c.sim.two_v_two ? 0.55f : 0.45f))
        drone_hit_effect(c, a, *entry, centre);
    }
    if (!shown) {
      shot_trail(c, a, b, !hit && !drone_struck, !hit && !drone_struck);
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    if (f.knives_thrown > old.knives[i]) sound_at<KnifeThrown>(c, throw_point(c.sim, i));
    if (f.knife_hits_taken > old.knife_hits[i] && old.health[i] > 0 && f.health == 0 && !kill_logged[i]) {
      kill_logged[i] = true;
      record_kill(c.feedback, KillEntry{1 - i, i, 2, f.last_hit_head});
      if (1 - i == seat && !spectating(c)) hit_confirm(c, f.last_hit_head, true, true);
    }
    const std::uint64_t blast_growth = f.blast_hits_taken - old.blast_hits[i];
    if (blast_growth > 0 && f.knife_hits_taken == old.knife_hits[i] && blast_growth >= f.hits_taken - old.hits_taken[i] &&
        f.health == 0) {
      blast_reaction(c, i);
      if (old.health[i] > 0 && !kill_logged[i]) {
        kill_logged[i] = true;
        record_kill(c.feedback, KillEntry{1 - i, i, 3, false});
      }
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
  if (spectating(c)) return;
  if (c.sim.fighters[seat].hits_taken > old.hits_taken[seat]) local_hurt(c);
  death_music(c, old.health[seat]);
  if (c.sim.scores[seat] > old.scores[seat] && !(c.feedback.outcome_flash > 0.0f && c.feedback.outcome_is_kill)) {
    hit_confirm(c, false, true, false);
    add_credits(c.settings, c.store, c.controls, ROUND_CREDITS);
  }
}

void online_footsteps(TickContext& c) {
  if (c.sim.phase != MatchPhase::Active && c.sim.phase != MatchPhase::RoundOver) return;
  for (std::size_t i = 0; i < 2; ++i) {
    const Fighter& f = c.sim.fighters[i];
    FootstepTracker& t = c.controls.footsteps[i];
    const float d = t.valid ? glm::length(glm::vec2(f.feet.x - t.last.x, f.feet.z - t.last.z)) : 0.0f;
    t.last = f.feet;
    t.valid = !f.hidden;
    if (d > 1.0f || f.hidden || f.health == 0) {
      t.walked = 0.0f;
      continue;
    }
    t.walked += d;
    const float stride = f.crouched ? 2.3f : 1.65f;
    if (!f.grounded || t.walked <= stride) continue;
    t.walked = 0.0f;
    const float speed = glm::length(glm::vec2(f.velocity.x, f.velocity.z));
    if (!f.crouched && speed > (f.scope ? 1.9304f : simulation::AUDIBLE_RUN_SPEED)) cue_for_fighter(c, cue::FOOTSTEP, i, 0.28f, 12.0f);
  }
}

// The nearest point of a segment to a centre is within the radius.
bool segment_near(glm::vec3 a, glm::vec3 b, glm::vec3 centre, float radius) {
  const glm::vec3 d = b - a;
  const float len2 = glm::dot(d, d);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(centre - a, d) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::distance(a + d * t, centre) < radius;
}

glm::vec3 direction_of(float yaw, float pitch) {
  Fighter probe;
  probe.yaw = yaw;
  probe.pitch = pitch;
  return simulation::view_forward(probe);
}

// The end of a local shot that certainly strikes the scenery and misses the rival, else none.
std::optional<std::pair<glm::vec3, glm::vec3>> predicted_trace(const TickContext& c, std::uint8_t seat) {
  const simulation::FighterInput& in = c.controls.frame_input;
  if (in.scope || in.reload) return std::nullopt;
  Fighter copy = c.sim.fighters[seat];
  copy.yaw = in.yaw;
  copy.pitch = std::clamp(in.pitch, -1.55f, 1.55f);
  simulation::FighterInput walk = in;
  walk.pitch = 0.0f;
  simulation::walk_physics(copy, walk, c.arena, simulation::STEP_SECONDS);
  copy.yaw = in.yaw;
  copy.pitch = std::clamp(in.pitch, -1.55f, 1.55f);
  const glm::vec3 eye = simulation::eye_point(copy);
  const glm::vec3 dir = simulation::view_forward(copy);
  const world::ShotTrace centre = c.arena.trace_shot(eye, dir, SHOT_RANGE);
  if (!centre.hit || centre.distance > IMPACT_RANGE) return std::nullopt;
  const glm::vec3 end = eye + dir * centre.distance;
  const float sigma = simulation::shot_spread(copy).first;
  const float pitch = copy.pitch;
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * 2.0f * 3.14159265f / 8.0f;
    const glm::vec3 d = direction_of(copy.yaw + sigma * std::cos(angle), pitch + sigma * std::sin(angle));
    const world::ShotTrace ray = c.arena.trace_shot(eye, d, SHOT_RANGE);
    const glm::vec3 ray_end = eye + d * (ray.hit ? ray.distance : SHOT_RANGE);
    if (glm::distance(ray_end, end) > 0.3f) return std::nullopt;
  }
  const std::size_t rival = 1 - seat;
  const Fighter& r = c.sim.fighters[rival];
  const simulation::Drone& drone = c.sim.drones[rival];
  if ((r.health > 0 && r.hidden) || (drone.active && drone.hidden)) return std::nullopt;
  if (r.health > 0 && segment_near(eye, end, r.feet + glm::vec3(0.0f, 0.9f, 0.0f), 2.5f)) return std::nullopt;
  if (drone.active && segment_near(eye, end, drone.position, 1.25f)) return std::nullopt;
  return std::pair{eye, end};
}

// The local fire gate of a predicted shot: 1 accepted, 0 refused, 2 dry.
int local_fire_gate(TickContext& c, std::uint8_t seat) {
  PredictedShot& p = c.controls.predicted_shot;
  while (!p.times.empty() && c.now - p.times.front() > PREDICTED_EVENT_AGE) p.times.pop_front();
  if (!p.times.empty()) return 0;
  Fighter& f = c.sim.fighters[seat];
  if (f.health == 0 || c.sim.phase != MatchPhase::Active || f.knife_out || f.swap_timer > 0.0f || f.bolt_timer > 0.0f ||
      f.reload_timer > 0.0f)
    return 0;
  if (f.magazine == 0) return f.reserve == 0 ? 2 : 0;
  --f.magazine;
  f.bolt_timer = 1.455f;
  f.recoil = 1.0f;
  f.scope_after_bolt = f.scope;
  f.scope = 0;
  p.times.push_back(c.now);
  return 1;
}

// The pilot command's weapon byte of a pilot packet's action.
constexpr std::uint8_t ACTION_ROCKET = 0;
constexpr std::uint8_t ACTION_NET = 1;
constexpr std::uint8_t ACTION_EMP = 2;
constexpr std::uint8_t ACTION_NONE = 3;

// A sent input as the drone's replay reads it: its movement and yaw, level pitch, crouch descends and the
// climb button climbs.
simulation::FighterInput pilot_replay_input(const network::InputPacket& packet) {
  simulation::FighterInput in;
  in.move_right = packet.movement[0];
  in.move_forward = packet.movement[1];
  in.yaw = packet.look[0];
  in.drone_mode = 1;
  in.crouch = packet.buttons & network::BUTTON_CROUCH ? 1 : 0;
  in.jump = packet.buttons & network::BUTTON_JUMP ? 1 : 0;
  return in;
}

// A drone seat's own drone follows the packet it just sent, ahead of the room.
void fly_own_drone(TickContext& c, std::uint8_t side, const network::PilotPacket& p, std::uint8_t action, bool spot) {
  simulation::PilotCommand command;
  command.move_right = p.mv[0];
  command.move_forward = p.mv[1];
  command.climb = p.mv[2];
  command.yaw = p.look[0];
  command.pitch = p.look[1];
  command.weapon = action;
  command.spot = spot ? 1 : 0;
  command.pressed = true;
  c.sim.pilot_commands[side] = command;
  simulation::Drone& drone = c.sim.drones[side];
  drone.piloted = true;
  c.sim.landing[side] = 0.0f;
  if (!drone.active) return;
  maps::move_shuttle_car(c.arena, c.sim.map, c.sim.tick, !c.sim.fixed_spawns);
  simulation::step_flyer(drone, command, c.arena, simulation::STEP_SECONDS, drone.stun > 0.0f);
}

bool pilot_seat(const TickContext& c) {
  const network::RoomClient& room = *c.controls.room;
  return c.sim.two_v_two && room.human_drone && room.my_seat && *room.my_seat >= 2;
}

}  // namespace

bool apply_snapshot(TickContext& c, const network::PolledSnapshot& polled) {
  const wire::Value* sim_value = polled.snapshot.is_object() ? polled.snapshot.find("sim") : nullptr;
  if (!sim_value) return false;
  wire::Result<network::SimWire> wire = network::read_sim_wire(*sim_value);
  if (!wire) return false;
  Simulation next = simulation::from_wire(std::move(*wire));
  network::RoomClient& room = *c.controls.room;
  const std::array<std::string, 2> names = network::roster_names(room);
  if (names != c.controls.session_texts) c.controls.session_texts = names;
  if (next.map != c.settings.map) {
    c.settings.map = next.map;
    c.arena = maps::build_arena(next.map);
    c.controls.arena_rebuilt = true;
    c.controls.pending_inputs.clear();
    c.controls.snapshot_applied = false;
    c.motion.clear();
  }
  const bool first = !c.controls.snapshot_applied;
  const Remembered old = remember(first ? next : c.sim);
  const bool was_waiting = c.controls.room_waiting;
  c.controls.room_waiting = room.status.find("waiting") != std::string::npos;
  const bool wait_ended = was_waiting && !c.controls.room_waiting;
  const MatchPhase from = old.phase;
  const MatchPhase to = next.phase;
  const bool scored = next.scores[0] != 0 || next.scores[1] != 0;
  const bool restart = (from == MatchPhase::RoundOver && to == MatchPhase::Active) ||
                       (from == MatchPhase::RoundOver && to == MatchPhase::Warmup && wait_ended && scored) ||
                       (from == MatchPhase::MatchOver && (to == MatchPhase::Warmup || to == MatchPhase::Active)) ||
                       ((from == MatchPhase::Warmup || from == MatchPhase::Active) && to == MatchPhase::Warmup && wait_ended && scored);
  const std::uint8_t seat = local_seat(c.view);
  if (first || restart) {
    if (c.view.piloting) {
      c.controls.frame_input.yaw = next.drones[seat].yaw;
      c.controls.frame_input.pitch = 0.0f;
    } else {
      c.controls.frame_input.yaw = next.fighters[seat].yaw;
      c.controls.frame_input.pitch = next.fighters[seat].pitch;
    }
  }
  if (first) {
    c.controls.snapshot_applied = true;
    c.motion.clear();
  }
  c.sim = std::move(next);
  if (from == MatchPhase::MatchOver && to != MatchPhase::MatchOver) {
    const std::string_view word = c.controls.ladder.standing ? std::string_view(c.controls.ladder.standing->outcome) : "";
    if (const std::optional<MapId> held = held_room_map(room, word)) {
      network::send_map_pick(room, *held);
      c.controls.ladder.standing.reset();
    }
  }
  if (!spectating(c)) {
    std::uint64_t ack = 0;
    const std::uint64_t k = room.human_drone && room.my_seat ? *room.my_seat : seat;
    if (const wire::Value* acks = polled.snapshot.find("ack"); acks && acks->is_array() && k < acks->as_array().size()) {
      const wire::Value& v = acks->as_array()[k];
      if (v.kind() == wire::Value::Kind::Unsigned) ack = v.as_unsigned();
    }
    while (!c.controls.pending_inputs.empty() && c.controls.pending_inputs.front().packet.seq <= ack) c.controls.pending_inputs.pop_front();
    Fighter& me = c.sim.fighters[seat];
    if (c.view.piloting) {
      // The drone flies ahead of the room again over the inputs it has not acknowledged.
      for (const PendingInput& p : c.controls.pending_inputs) {
        if (c.sim.phase != MatchPhase::Active || !c.sim.drones[seat].active) break;
        simulation::pilot_drone_move(c.sim, c.arena, seat, pilot_replay_input(p.packet), simulation::STEP_SECONDS);
      }
    } else if ((c.sim.phase == MatchPhase::Active || c.sim.phase == MatchPhase::RoundOver) && me.health != 0) {
      for (const PendingInput& p : c.controls.pending_inputs) {
        simulation::FighterInput in;
        in.move_right = p.packet.movement[0];
        in.move_forward = p.packet.movement[1];
        in.yaw = p.packet.look[0];
        in.drone_mode = 1;
        in.crouch = p.packet.buttons & network::BUTTON_CROUCH ? 1 : 0;
        in.walk = p.packet.buttons & network::BUTTON_WALK ? 1 : 0;
        in.jump = p.jump;
        simulation::walk_physics(me, in, c.arena, simulation::STEP_SECONDS);
      }
    }
  }
  const Fighter& remote = c.sim.fighters[1 - seat];
  if (remote.hidden) c.motion.clear();
  else c.motion.push(c.now, polled.tick, remote);
  const std::uint64_t fired = c.sim.fighters[seat].shots - std::min(c.sim.fighters[seat].shots, old.shots[seat]);
  const std::uint32_t unshown = consume_predicted_events(c.controls.predicted_shot.times, c.now, static_cast<std::uint32_t>(std::min<std::uint64_t>(fired, 1000)));
  if (!first) snapshot_changes(c, old, unshown);
  if (!spectating(c)) weapon_cues(c, !first);
  c.controls.last_snapshot_tick = polled.tick;
  c.controls.last_snapshot_time = c.now;
  return true;
}

void send_step_input(TickContext& c) {
  if (spectating(c) || !c.controls.room) return;
  const std::uint8_t seat = local_seat(c.view);
  const simulation::FighterInput& in = c.controls.frame_input;
  const bool menu = c.view.menu_open;
  network::InputPacket& out = c.controls.outgoing_input;
  ++out.seq;
  out.movement = menu ? std::array<float, 2>{0.0f, 0.0f} : std::array<float, 2>{in.move_right, in.move_forward};
  out.look = {in.yaw, in.pitch};
  out.buttons = menu ? 0
                     : static_cast<std::uint8_t>((in.crouch ? network::BUTTON_CROUCH : 0) | (in.walk ? network::BUTTON_WALK : 0) |
                                                 (c.view.piloting && c.controls.ascend_held ? network::BUTTON_JUMP : 0));
  out.stance = static_cast<wire::DroneStance>(std::min<std::uint8_t>(in.drone_mode, 2));
  bool fire_counted = false;
  std::uint8_t jump = 0;
  if (!menu) {
    if (in.fire && c.sim.phase != MatchPhase::RoundOver) {
      ++out.fire;
      fire_counted = true;
    }
    if (in.scope) ++out.zoom;
    if (in.reload) ++out.reload;
    if (in.jump) {
      ++out.jump;
      jump = 1;
    }
    const float left = c.sim.timer - (c.now - c.controls.last_snapshot_time);
    if (in.swap && !(c.sim.phase == MatchPhase::RoundOver && left <= 0.35f)) ++out.swap;
  }
  if (fire_counted && !c.view.piloting) {
    const auto trace = predicted_trace(c, seat);
    const int gate = local_fire_gate(c, seat);
    if (gate == 1) {
      fighter_sound<Shot>(c, seat);
      const Fighter& f = c.sim.fighters[seat];
      const glm::vec3 eye = simulation::eye_point(f);
      c.effects.list.push_back(effects::Request{effects::Kind::Muzzle, eye + direction_of(in.yaw, in.pitch) * 0.8f, eye});
      if (trace) {
        effects::spawn_shot_effects(c.effects, trace->first, trace->second, true);
        impact_cue(c, trace->second);
        c.controls.predicted_shot.state = 1;
        c.controls.predicted_shot.shots = f.shots + 1;
        c.controls.predicted_shot.fired_at = c.now;
        c.controls.predicted_shot.end = trace->second;
      }
    } else if (gate == 2) {
      own_sound<DryFire>(c);
    }
    weapon_cues(c, true);
  }
  const std::optional<std::uint64_t> view_tick = c.motion.view_tick(c.now);
  out.view_tick = view_tick ? *view_tick : c.controls.last_snapshot_tick - std::min(c.controls.last_snapshot_tick, VIEW_TICK_LAG);
  network::RoomClient& room = *c.controls.room;
  if (pilot_seat(c)) {
    network::PilotPacket& p = c.controls.outgoing_pilot;
    const float climb = c.controls.ascend_held ? 1.0f : in.crouch ? -1.0f : 0.0f;
    p.mv = {in.move_right, in.move_forward, climb};
    p.look = {in.yaw, std::clamp(in.pitch, -1.45f, 1.45f)};
    ++p.seq;
    if (in.fire) ++p.rk;
    else if (c.controls.pilot_net_press) ++p.nt;
    else if (c.controls.pilot_emp_press) ++p.em;
    if (in.scope) ++p.mk;
    p.view_tick = out.view_tick;
    network::send_pilot_input(room, p);
    if (!menu) fly_own_drone(c, seat, p, in.fire ? ACTION_ROCKET : c.controls.pilot_net_press ? ACTION_NET : c.controls.pilot_emp_press ? ACTION_EMP : ACTION_NONE,
                             in.scope);
    return;
  }
  network::send_input(room, out);
  c.controls.pending_inputs.push_back(PendingInput{out, jump});
  while (c.controls.pending_inputs.size() > PENDING_INPUT_LIMIT) c.controls.pending_inputs.pop_front();
  if (menu) return;
  if (c.view.piloting) {
    simulation::FighterInput flight = in;
    flight.jump = c.controls.ascend_held;
    simulation::pilot_drone_if_live(c.sim, c.arena, seat, flight, simulation::STEP_SECONDS);
    return;
  }
  if (seat > 1) return;
  Fighter& me = c.sim.fighters[seat];
  if ((c.sim.phase != MatchPhase::Active && c.sim.phase != MatchPhase::RoundOver) || me.health == 0) return;
  maps::move_shuttle_car(c.arena, c.sim.map, c.sim.tick, !c.sim.fixed_spawns);
  simulation::walk_physics(me, in, c.arena, simulation::STEP_SECONDS);
  me.yaw = in.yaw;
  me.pitch = in.pitch;
}

bool online_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled) {
  network::RoomClient& room = *c.controls.room;
  if (c.controls.watch) {
    c.view.seat = c.controls.watch->followed;
  } else if (room.my_seat) {
    // The seat only comes from the room's own range-checked answer.
    c.view.seat = *room.my_seat % 2;
    c.view.piloting = room.human_drone && *room.my_seat >= 2;
  }
  if (c.controls.warmup.active) {
    warmup::clear(c.controls.warmup);
    c.controls.snapshot_applied = false;
    c.controls.pending_inputs.clear();
    c.controls.predicted_shot = PredictedShot{};
    c.motion.clear();
  }
  if (polled) {
    const simulation::MatchPhase phase_before = c.sim.phase;
    const bool was_applied = c.controls.snapshot_applied;
    if (apply_snapshot(c, *polled) && c.controls.watch) {
      SpectatorWatch& w = *c.controls.watch;
      const wire::Value* players = polled->snapshot.find("players");
      w.room_full = players && players->kind() == wire::Value::Kind::Unsigned && players->as_unsigned() >= 2;
      if (phase_before == MatchPhase::RoundOver && c.sim.phase == MatchPhase::Active) w.new_round = true;
      if (phase_before != MatchPhase::MatchOver && c.sim.phase == MatchPhase::MatchOver) {
        w.banner_on = true;
        w.banner_until = c.now + 8.0f;
        w.result_line = match_result_line(c.sim, c.controls.session_texts);
      }
      if (!was_applied) {
        w.followed = first_followed(c.sim, c.controls.session_texts, w.follow_name, w.followed);
        w.hold_until = c.now + 2.0f;
      }
      if (w.switch_pending && !w.follow_locked && c.now >= w.hold_until) {
        w.followed = w.switch_to;
        w.switch_pending = false;
        w.hold_until = c.now + 2.0f;
      }
      c.view.seat = w.followed;
    }
  }
  send_step_input(c);
  if (!c.view.menu_open) online_footsteps(c);
  return true;
}

std::string match_result_line(const simulation::Simulation& sim, const std::array<std::string, 2>& names) {
  const auto name = [&](std::size_t i) { return names[i].empty() ? "FIGHTER " + std::to_string(i + 1) : names[i]; };
  std::size_t winner = sim.winner < 2 ? sim.winner : 0;
  if (sim.draw) {
    if (sim.scores[0] == sim.scores[1])
      return "MATCH DRAW  " + std::to_string(sim.scores[0]) + " - " + std::to_string(sim.scores[1]);
    winner = sim.scores[1] > sim.scores[0] ? 1 : 0;
  }
  return name(winner) + " WINS  " + std::to_string(sim.scores[winner]) + " - " + std::to_string(sim.scores[1 - winner]);
}

std::uint64_t first_followed(const simulation::Simulation& sim, const std::array<std::string, 2>& names,
                             const std::string& follow_name, std::uint64_t followed) {
  const bool scoped0 = sim.fighters[0].scope != 0;
  const bool scoped1 = sim.fighters[1].scope != 0;
  if (scoped0 != scoped1) return scoped0 ? 0 : 1;
  const auto same = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < 2; ++i)
    if (same(names[i], follow_name)) return i;
  if (sim.scores[1] >= sim.scores[0]) return sim.scores[1] > sim.scores[0] || followed == 1 ? 1 : 0;
  return 0;
}

namespace {

constexpr std::string_view SPECTATOR_END_WORDS[] = {
    "send error", "room_reset", "disconnected", "invalid_seat", "spectator_full", "spectator_denied", "seat_unavailable",
    "protocol_mismatch", "map_update_required", "human_drone_room_required", "human_drone_update_required"};
constexpr std::string_view WAITING_FOR_OPPONENT = "waiting for opponent";
constexpr std::string_view WAITING_FOR_FOUR = "waiting for four players";
constexpr std::string_view PLAYER_END_WORDS[] = {"high_ping", "send error", "room_reset", "disconnected", "protocol_mismatch",
                                                 "map_update_required"};

void reset_watch_room(SpectatorWatch& w) {
  w.following = w.hop_pending = w.new_round = w.room_full = w.banner_on = false;
  w.room_floor = 0;
  w.follow_name.clear();
  w.result_line.clear();
  w.banner_room.clear();
}

// The ladder pyramid of the session's room, by its port (the duel pyramid for rooms outside the ladder).
Pyramid session_pyramid(const network::RoomClient& room) {
  const LadderSlot slot = ladder::slot_of_port(room.room.port(), 255);
  return slot.pyramid < ladder::ALL_PYRAMIDS.size() ? ladder::ALL_PYRAMIDS[slot.pyramid] : Pyramid::Duel;
}

// The seat a standing leaves to queue for when its room goes: the player does not keep the room, or the
// move promoted or dropped them.
std::optional<LadderRequeue> ladder_hold(const LadderRecord& ladder) {
  if (!ladder.standing) return std::nullopt;
  const LadderStanding& s = *ladder.standing;
  if (s.hold && s.outcome != "promoted" && s.outcome != "dropped") return std::nullopt;
  const Pyramid kind = s.pyramid < ladder::ALL_PYRAMIDS.size() ? ladder::ALL_PYRAMIDS[s.pyramid] : Pyramid::Duel;
  const std::optional<MapId> map = s.map == NO_MAP ? std::nullopt : maps::map_from_index(s.map);
  return LadderRequeue{kind, s.floor, s.ticket, map ? std::string(maps::slug(*map)) : std::string()};
}

// The room says what the player holds: a profile other than the stored one is copied in and saved.
void take_profile(TickContext& c, const network::RoomClient& room) {
  // A Welcome without a name reports no profile; copying it would wipe the player's.
  if (!room.session || room.welcomed_name.empty()) return;
  const auto points = static_cast<std::uint32_t>(std::max<std::int32_t>(room.points, 0));
  if (c.settings.profile_name == room.welcomed_name && c.settings.profile_points == points && c.settings.profile_rung == room.rung)
    return;
  c.settings.profile_name = room.welcomed_name;
  c.settings.profile_points = points;
  c.settings.profile_rung = room.rung;
  save_settings(c.store, c.controls, c.settings, false);
}

// Online play ends and the player waits in the ladder queue instead; the menus take it from here.
void requeue(TickContext& c, LadderRequeue seat, std::string text) {
  drop_room(c.controls);
  c.controls.ladder.standing.reset();
  c.controls.ladder.last_move.reset();
  c.controls.status_line = text;
  c.view.menu_open = true;
  c.controls.session_end = SessionEnd{std::move(text), std::move(seat)};
}

// Ends the session when the room's status word says so; true when online play ended.
bool session_ended(TickContext& c) {
  network::RoomClient& room = *c.controls.room;
  if (room.advance) {
    if (!c.controls.watch) {
      const LadderSlot slot = ladder::slot_of_port(room.room.port(), 255);
      const Pyramid pyramid = session_pyramid(room);
      const std::uint8_t floor = slot.floor != 0 ? slot.floor : ladder::first_floor(pyramid);
      apply_ladder_move(c.controls.ladder, *room.advance, pyramid, floor, c.sim.map, c.now);
      c.controls.status_line = c.controls.ladder.standing->banner;
    }
    room.advance.reset();
  }
  if (room.name_error) {
    if (*room.name_error == "name_taken") c.controls.status_line = "NAME TAKEN";
    else if (*room.name_error == "bad_secret") c.controls.status_line = "WRONG RECOVERY CODE";
    room.name_error.reset();
  }
  if (!c.controls.watch) take_profile(c, room);
  const std::string word = room.status;
  if (c.controls.watch) {
    for (std::string_view end : SPECTATOR_END_WORDS)
      if (word == end) {
        drop_room(c.controls);
        reset_watch_room(*c.controls.watch);
        return true;
      }
    return false;
  }
  if (word == "ticket_required" || word == "bad_ticket") {
    const Pyramid kind = session_pyramid(room);
    const std::uint8_t floor = ladder::first_floor(kind);
    std::fprintf(stderr, "Left the room: %s\n", word.c_str());
    requeue(c, LadderRequeue{kind, floor, {}, {}}, "TICKET EXPIRED / BACK TO " + ladder::floor_name(kind, floor));
    return true;
  }
  if (word == "room_reset")
    if (std::optional<LadderRequeue> hold = ladder_hold(c.controls.ladder)) {
      std::string text = "WAITING FOR A SEAT IN " + ladder::floor_name(hold->kind, hold->floor);
      std::fprintf(stderr, "Left the room: %s\n", word.c_str());
      requeue(c, std::move(*hold), std::move(text));
      return true;
    }
  for (std::string_view end : PLAYER_END_WORDS)
    if (word == end) {
      std::string text = room_status_text(word).value_or("DISCONNECTED");
      std::fprintf(stderr, "Left the room: %s\n", word.c_str());
      return_to_offline(c.sim, c.arena, c.controls, c.view, c.feedback, c.cues, c.settings.map, text);
      c.controls.session_end = SessionEnd{std::move(text), std::nullopt};
      return true;
    }
  return false;
}

}  // namespace

std::optional<std::uint8_t> message_phase(const wire::Value& message) {
  const wire::Value* sim = message.is_object() ? message.find("sim") : nullptr;
  const wire::Value* ph = sim && sim->is_object() ? sim->find("ph") : nullptr;
  if (!ph || !ph->is_string()) return std::nullopt;
  const auto& words = wire::EnumWords<wire::Phase>::words;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (ph->as_string() == words[i]) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

bool waiting_for_players(const Controls& controls) {
  if (!controls.room || controls.watch || controls.ladder.standing) return false;
  const std::string& word = controls.room->status;
  return (word == WAITING_FOR_OPPONENT || word == WAITING_FOR_FOUR) &&
         controls.snapshot_phase == static_cast<std::uint8_t>(MatchPhase::Warmup);
}

bool waiting_for_players(const TickContext& c) { return waiting_for_players(c.controls); }

// After a spectator's step: a finished match's banner ends after its time; a browsing watch then leaves
// the room and chooses again at once.
void end_spectator_step(TickContext& c) {
  SpectatorWatch& w = *c.controls.watch;
  const auto clear_banner = [&] {
    w.new_round = w.banner_on = false;
    w.result_line.clear();
    w.banner_room.clear();
  };
  if (!w.room_full) {
    clear_banner();
    return;
  }
  if (c.sim.phase != simulation::MatchPhase::MatchOver || !w.banner_on || c.now < w.banner_until) return;
  if (w.address) {
    clear_banner();
    return;
  }
  drop_room(c.controls);
  reset_watch_room(w);
  w.next_check = c.now;
}

void run_tick(TickContext& c) {
  if (!c.controls.room) {
    c.controls.snapshot_phase = 255;
    if (c.controls.warmup.active) {
      warmup::clear(c.controls.warmup);
      c.sim = simulation::Simulation::create(c.arena, true, c.settings.map, false);
      c.controls.match_started = false;
    }
  }
  if (c.controls.watch) evaluate_watch(c);
  std::optional<network::PolledSnapshot> polled;
  if (c.controls.room) {
    polled = network::poll_client(*c.controls.room);
    if (polled)
      if (const std::optional<std::uint8_t> phase = message_phase(polled->snapshot)) c.controls.snapshot_phase = *phase;
    if (session_ended(c)) polled.reset();
  }
  switch (session_kind(c.controls)) {
    case SessionKind::OfflineDuel:
    case SessionKind::DroneRange:
    case SessionKind::Survival: local_step(c); break;
    case SessionKind::WaitingRoom:
      apply_sim_message(c.controls, polled, c.sim, c.settings, c.arena, c.view, c.motion);
      local_step(c);
      break;
    case SessionKind::LocalDeathmatch:
      reset_online_presentation(c);
      deathmatch_step(c);
      break;
    case SessionKind::DeathmatchRoom:
    case SessionKind::HuntRoom:
      reset_online_presentation(c);
      room_deathmatch_step(c);
      break;
    case SessionKind::DuelRoom: online_step(c, polled); break;
    case SessionKind::Spectator:
      // Between rooms the watch's evaluation above is the whole step.
      if (!c.controls.room) {
        reset_online_presentation(c);
        break;
      }
      online_step(c, polled);
      end_spectator_step(c);
      break;
  }
  simulation::FighterInput& in = c.controls.frame_input;
  in.jump = in.fire = in.scope = in.reload = in.swap = 0;
  c.controls.pilot_net_press = c.controls.pilot_emp_press = 0;
}

void tick(ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Controls> controls,
          ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings, ecs::ResMut<preferences::PreferenceStore> store,
          ecs::ResMut<Feedback> feedback, ecs::ResMut<actors::RemoteMotion> motion, ecs::ResMut<Cues> cues,
          ecs::ResMut<effects::Requests> effects, ecs::Res<ecs::Time> time) {
  TickContext c{*sim, *arena, *controls, *view, *settings, *store, *feedback, *motion, *cues, *effects, time->elapsed_secs()};
  run_tick(c);
}

}  // namespace play
