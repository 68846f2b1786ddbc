#include "client/play/room_step.h"

#include <algorithm>
#include <cmath>

#include "client/play/helpers.h"
#include "client/play/room_events.h"
#include "client/play/spectator_step.h"
#include "client/play/step_feedback.h"
#include "game/actors/death.h"
#include "game/maps/assembly.h"
#include "game/maps/shuttle.h"
#include "game/simulation/drones.h"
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
constexpr std::string_view WAITING_FOR_OPPONENT = "waiting for opponent";
constexpr std::string_view WAITING_FOR_FOUR = "waiting for four players";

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

bool pilot_seat(const TickContext& c) {
  const network::RoomClient& room = *c.controls.room();
  return c.sim.two_v_two && room.human_drone && room.my_seat && *room.my_seat >= 2;
}

}  // namespace

std::optional<SnapshotTaken> take_snapshot(TickContext& c, const network::PolledSnapshot& polled) {
  const wire::Value* sim_value = polled.snapshot.is_object() ? polled.snapshot.find("sim") : nullptr;
  if (!sim_value) return std::nullopt;
  wire::Result<network::SimWire> wire = network::read_sim_wire(*sim_value);
  if (!wire) return std::nullopt;
  Simulation next = simulation::from_wire(std::move(*wire));
  network::RoomClient& room = *c.controls.room();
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
  const std::uint64_t fired = c.sim.fighters[seat].shots - std::min(c.sim.fighters[seat].shots, old.shots[seat]);
  SnapshotTaken taken{old, {}, {}, 0, first, seat, {}, {}};
  taken.unshown_local_shots =
      consume_predicted_events(c.controls.predicted_shot.times, c.now, static_cast<std::uint32_t>(std::min<std::uint64_t>(fired, 1000)));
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
        const simulation::FighterInput flight = pilot_replay_input(p.packet);
        simulation::pilot_drone_move(c.sim, c.arena, seat, flight, simulation::STEP_SECONDS);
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
  for (std::size_t i = 0; i < 2 && !first; ++i) {
    const Fighter& r = c.sim.fighters[1 - i];
    if (c.sim.fighters[i].shots <= old.shots[i]) continue;
    // A shot struck the rival's body when the rival took more rifle hits than knife and blast hits together.
    const std::uint64_t rifle_growth = r.hits_taken - old.hits_taken[1 - i];
    const std::uint64_t other_growth = (r.knife_hits_taken - old.knife_hits[1 - i]) + (r.blast_hits_taken - old.blast_hits[1 - i]);
    const bool hit = r.hits_taken > old.hits_taken[1 - i] && rifle_growth > other_growth;
    const auto [from, to] = simulation::shown_shot_ends(c.sim.fighters[i], r, hit, c.arena, SHOT_RANGE);
    taken.shots[i] = SeenShot{from, to, hit};
    // A seen shot that left its rival without health: the rival falls along it.
    if (hit && r.health == 0) c.deaths.fighters[1 - i] = actors::death::shot_death(from, to, r.feet, r.last_hit_head);
  }
  // A fighter killed by new blast hits, without a knife hit and no fewer blast hits than rifle hits, falls
  // to the blast instead.
  for (std::size_t i = 0; i < 2 && !first; ++i) {
    const Fighter& f = c.sim.fighters[i];
    const std::uint64_t blast_growth = f.blast_hits_taken - old.blast_hits[i];
    taken.blasted[i] = blast_growth > 0 && f.knife_hits_taken == old.knife_hits[i] &&
                       blast_growth >= f.hits_taken - old.hits_taken[i] && f.health == 0;
    if (taken.blasted[i]) c.deaths.fighters[i] = actors::death::blast_death(c.sim, i);
  }
  taken.fighter = c.sim.fighters[seat];
  taken.drone = c.sim.drones[seat];
  c.controls.last_snapshot_tick = polled.tick;
  c.controls.last_snapshot_time = c.now;
  return taken;
}

void show_snapshot(TickContext& c, SnapshotTaken& taken) {
  std::swap(c.sim.fighters[taken.seat], taken.fighter);
  std::swap(c.sim.drones[taken.seat], taken.drone);
  if (!taken.first) snapshot_changes(c, taken.old, taken.shots, taken.blasted, taken.unshown_local_shots);
  if (!spectating(c)) weapon_cues(c, !taken.first);
  std::swap(c.sim.fighters[taken.seat], taken.fighter);
  std::swap(c.sim.drones[taken.seat], taken.drone);
}

bool apply_snapshot(TickContext& c, const network::PolledSnapshot& polled) {
  std::optional<SnapshotTaken> taken = take_snapshot(c, polled);
  if (!taken) return false;
  show_snapshot(c, *taken);
  return true;
}

std::optional<LocalFire> send_and_predict(TickContext& c) {
  if (spectating(c) || !c.controls.room()) return std::nullopt;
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
  std::optional<LocalFire> fire;
  if (fire_counted && !c.view.piloting) {
    fire = LocalFire{};
    fire->trace = predicted_trace(c, seat);
    fire->gate = local_fire_gate(c, seat);
    fire->seat = seat;
    fire->fighter = c.sim.fighters[seat];
    fire->eye = simulation::eye_point(fire->fighter);
    fire->view = direction_of(in.yaw, in.pitch);
  }
  const std::optional<std::uint64_t> view_tick = c.motion.view_tick(c.now);
  out.view_tick = view_tick ? *view_tick : c.controls.last_snapshot_tick - std::min(c.controls.last_snapshot_tick, VIEW_TICK_LAG);
  network::RoomClient& room = *c.controls.room();
  const bool pilot = pilot_seat(c);
  network::PilotPacket& p = c.controls.outgoing_pilot;
  if (pilot) {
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
  } else {
    network::send_input(room, out);
    c.controls.pending_inputs.push_back(PendingInput{out, jump});
    while (c.controls.pending_inputs.size() > PENDING_INPUT_LIMIT) c.controls.pending_inputs.pop_front();
  }
  if (menu) return fire;
  if (pilot) {
    // A drone seat's own drone follows the packet it just sent, ahead of the room.
    simulation::PilotCommand command;
    command.move_right = p.mv[0];
    command.move_forward = p.mv[1];
    command.climb = p.mv[2];
    command.yaw = p.look[0];
    command.pitch = p.look[1];
    command.weapon = in.fire ? ACTION_ROCKET : c.controls.pilot_net_press ? ACTION_NET : c.controls.pilot_emp_press ? ACTION_EMP : ACTION_NONE;
    command.spot = in.scope ? 1 : 0;
    command.pressed = true;
    c.sim.pilot_commands[seat] = command;
    simulation::Drone& drone = c.sim.drones[seat];
    drone.piloted = true;
    c.sim.landing[seat] = 0.0f;
    if (!drone.active) return fire;
    maps::move_shuttle_car(c.arena, c.sim.map, c.sim.tick, !c.sim.fixed_spawns);
    simulation::step_flyer(drone, command, c.arena, simulation::STEP_SECONDS, drone.stun > 0.0f);
    return fire;
  }
  if (c.view.piloting) {
    simulation::FighterInput flight = in;
    flight.jump = c.controls.ascend_held;
    simulation::pilot_drone_if_live(c.sim, c.arena, seat, flight, simulation::STEP_SECONDS);
    return fire;
  }
  if (seat > 1) return fire;
  Fighter& me = c.sim.fighters[seat];
  if ((c.sim.phase != MatchPhase::Active && c.sim.phase != MatchPhase::RoundOver) || me.health == 0) return fire;
  maps::move_shuttle_car(c.arena, c.sim.map, c.sim.tick, !c.sim.fixed_spawns);
  simulation::walk_physics(me, in, c.arena, simulation::STEP_SECONDS);
  me.yaw = in.yaw;
  me.pitch = in.pitch;
  return fire;
}

void show_local_fire(TickContext& c, LocalFire& fire) {
  std::swap(c.sim.fighters[fire.seat], fire.fighter);
  if (fire.gate == 1) {
    fighter_sound<Shot>(c, fire.seat);
    muzzle_flash(c, fire.eye, fire.view);
    if (fire.trace) {
      const std::uint64_t shots = c.sim.fighters[fire.seat].shots + 1u;
      shot_effects(c, ShownShot{fire.trace->first, fire.trace->second, false, false, std::nullopt, shots, false});
      impact_cue(c, fire.trace->second);
      c.controls.predicted_shot.state = 1;
      c.controls.predicted_shot.shots = shots;
      c.controls.predicted_shot.fired_at = c.now;
      c.controls.predicted_shot.end = fire.trace->second;
    }
  } else if (fire.gate == 2) {
    own_sound<DryFire>(c);
  }
  weapon_cues(c, true);
  std::swap(c.sim.fighters[fire.seat], fire.fighter);
}

void send_step_input(TickContext& c) {
  if (std::optional<LocalFire> fire = send_and_predict(c)) show_local_fire(c, *fire);
}

bool online_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled) {
  network::RoomClient& room = *c.controls.room();
  if (c.controls.watch()) {
    c.view.seat = c.controls.watch()->followed;
  } else if (room.my_seat) {
    // The seat only comes from the room's own range-checked answer.
    c.view.seat = *room.my_seat % 2;
    c.view.piloting = room.human_drone && *room.my_seat >= 2;
  }
  // Coming from the waiting room's warm-up range, the exchange starts afresh (the range is put away below).
  const bool left_range = c.controls.warmup.active;
  if (left_range) {
    c.controls.snapshot_applied = false;
    c.controls.pending_inputs.clear();
    c.controls.predicted_shot = PredictedShot{};
    c.motion.clear();
  }
  // The room's word taken and the input sent and predicted first; then what the step made is shown, each
  // part as the fighters stood at it.
  const simulation::MatchPhase phase_before = c.sim.phase;
  const bool was_applied = c.controls.snapshot_applied;
  std::optional<SnapshotTaken> taken = polled ? take_snapshot(c, *polled) : std::nullopt;
  std::optional<LocalFire> fire = send_and_predict(c);
  if (left_range) warmup::clear(c.controls.warmup);
  if (taken) {
    show_snapshot(c, *taken);
    if (c.controls.watch()) follow_snapshot(c, *polled, phase_before, was_applied);
  }
  if (fire) show_local_fire(c, *fire);
  if (!c.view.menu_open) online_footsteps(c);
  return true;
}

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
  if (!controls.room() || controls.watch() || controls.ladder.standing) return false;
  const std::string& word = controls.room()->status;
  return (word == WAITING_FOR_OPPONENT || word == WAITING_FOR_FOUR) &&
         controls.snapshot_phase == static_cast<std::uint8_t>(MatchPhase::Warmup);
}

bool waiting_for_players(const TickContext& c) { return waiting_for_players(c.controls); }

}  // namespace play
