#include "client/play/room_step.h"

#include <algorithm>
#include <cmath>

#include "client/play/helpers.h"
#include "client/play/room_events.h"
#include "client/play/watching_step.h"
#include "client/play/step_feedback.h"
#include "game/actors/death.h"
#include "game/maps/assembly.h"
#include "game/maps/shuttle.h"
#include "game/simulation/drones.h"
#include "game/simulation/geometry.h"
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

// The step's input as packed into `Controls::outgoing_input` (or `outgoing_pilot` for a drone seat): the
// local seat, whether the menu held it back, a counted fire, the jump press, and whether it is a pilot's.
struct PackedInput {
  std::uint8_t seat = 0;
  bool menu = false;
  bool fire_counted = false;
  std::uint8_t jump = 0;
  bool pilot = false;
};

// The pilot command's weapon byte of a pilot packet's action.
constexpr std::uint8_t ACTION_ROCKET = 0;
constexpr std::uint8_t ACTION_NET = 1;
constexpr std::uint8_t ACTION_EMP = 2;
constexpr std::uint8_t ACTION_NONE = 3;

bool pilot_seat(const TickContext& c) {
  const network::RoomClient& room = *c.controls.room();
  return c.sim.two_v_two && room.human_drone && room.my_seat && *room.my_seat >= 2;
}


// The room's word adopted: its state, map, roster and phase changes, the acknowledged inputs dropped, the
// remote fighter's motion and the snapshot's tick and time kept. The replay and the falls follow in
// `step_own_side`.
std::optional<SnapshotTaken> adopt_snapshot(TickContext& c, const network::PolledSnapshot& polled) {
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
  }
  // The replay moves only the local fighter or drone: the remote fighter's motion is taken as the room sent it.
  const Fighter& remote = c.sim.fighters[1 - seat];
  if (remote.hidden) c.motion.clear();
  else c.motion.push(c.now, polled.tick, remote);
  c.controls.last_snapshot_tick = polled.tick;
  c.controls.last_snapshot_time = c.now;
  return taken;
}

// The input of the step packed: the input packet, or a drone seat's pilot packet, with what the step's own
// move and the send read of it.
std::optional<PackedInput> pack_input(TickContext& c) {
  if (spectating(c) || !c.controls.room()) return std::nullopt;
  PackedInput packed;
  packed.seat = local_seat(c.view);
  packed.menu = c.view.menu_open;
  const simulation::FighterInput& in = c.controls.frame_input;
  const bool menu = packed.menu;
  network::InputPacket& out = c.controls.outgoing_input;
  ++out.seq;
  out.movement = menu ? std::array<float, 2>{0.0f, 0.0f} : std::array<float, 2>{in.move_right, in.move_forward};
  out.look = {in.yaw, in.pitch};
  out.buttons = menu ? 0
                     : static_cast<std::uint8_t>((in.crouch ? network::BUTTON_CROUCH : 0) | (in.walk ? network::BUTTON_WALK : 0) |
                                                 (c.view.piloting && c.controls.ascend_held ? network::BUTTON_JUMP : 0));
  out.stance = static_cast<wire::DroneStance>(std::min<std::uint8_t>(in.drone_mode, 2));
  if (!menu) {
    if (in.fire && c.sim.phase != MatchPhase::RoundOver) {
      ++out.fire;
      packed.fire_counted = true;
    }
    if (in.scope) ++out.zoom;
    if (in.reload) ++out.reload;
    if (in.jump) {
      ++out.jump;
      packed.jump = 1;
    }
    const float left = c.sim.timer - (c.now - c.controls.last_snapshot_time);
    if (in.swap && !(c.sim.phase == MatchPhase::RoundOver && left <= 0.35f)) ++out.swap;
  }
  const std::optional<std::uint64_t> view_tick = c.motion.view_tick(c.now);
  out.view_tick = view_tick ? *view_tick : c.controls.last_snapshot_tick - std::min(c.controls.last_snapshot_tick, VIEW_TICK_LAG);
  packed.pilot = pilot_seat(c);
  if (packed.pilot) {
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
  }
  return packed;
}

// The packed input sent first, then the step's own game work: over a taken snapshot the unacknowledged
// inputs replayed, its seen shots' ends measured and the falls of the fighters it killed started (the
// local fighter and drone kept as they then stood); for a packed input the local shot predicted and the
// drone's flight (a drone seat's by the pilot packet as it went out) or the walk. The sent input packet
// joins the ring of unacknowledged ones last.
std::optional<LocalFire> step_own_side(TickContext& c, SnapshotTaken* taken, const PackedInput* packed) {
  const bool replay = taken && !spectating(c);
  if (packed) {
    network::RoomClient& room = *c.controls.room();
    if (packed->pilot) network::send_pilot_input(room, c.controls.outgoing_pilot);
    else network::send_input(room, c.controls.outgoing_input);
  }
  if (replay) {
    const std::uint8_t seat = taken->seat;
    Fighter& me = c.sim.fighters[seat];
    if (c.view.piloting) {
      // The drone flies ahead of the room again over the inputs it has not acknowledged.
      for (const PendingInput& p : c.controls.pending_inputs) {
        if (c.sim.phase != MatchPhase::Active || !c.sim.drones[seat].active) break;
        const simulation::FighterInput flight = simulation::pilot_replay_input(p.packet);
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
  if (packed && !packed->pilot) {
    c.controls.pending_inputs.push_back(PendingInput{c.controls.outgoing_input, packed->jump});
    while (c.controls.pending_inputs.size() > PENDING_INPUT_LIMIT) c.controls.pending_inputs.pop_front();
  }
  if (taken) {
    const Remembered& old = taken->old;
    for (std::size_t i = 0; i < 2 && !taken->first; ++i) {
      const Fighter& r = c.sim.fighters[1 - i];
      if (c.sim.fighters[i].shots <= old.shots[i]) continue;
      // A shot struck the rival's body when the rival took more rifle hits than knife and blast hits together.
      const std::uint64_t rifle_growth = r.hits_taken - old.hits_taken[1 - i];
      const std::uint64_t other_growth = (r.knife_hits_taken - old.knife_hits[1 - i]) + (r.blast_hits_taken - old.blast_hits[1 - i]);
      const bool hit = r.hits_taken > old.hits_taken[1 - i] && rifle_growth > other_growth;
      const auto [from, to] = simulation::shown_shot_ends(c.sim.fighters[i], r, hit, c.arena, SHOT_RANGE);
      taken->shots[i] = SeenShot{from, to, hit};
      // A seen shot that left its rival without health: the rival falls along it.
      if (hit && r.health == 0) c.deaths.fighters[1 - i] = actors::death::shot_death(from, to, r.feet, r.last_hit_head);
    }
    // A fighter killed by new blast hits, without a knife hit and no fewer blast hits than rifle hits, falls
    // to the blast instead.
    for (std::size_t i = 0; i < 2 && !taken->first; ++i) {
      const Fighter& f = c.sim.fighters[i];
      const std::uint64_t blast_growth = f.blast_hits_taken - old.blast_hits[i];
      taken->blasted[i] = blast_growth > 0 && f.knife_hits_taken == old.knife_hits[i] &&
                          blast_growth >= f.hits_taken - old.hits_taken[i] && f.health == 0;
      if (taken->blasted[i]) c.deaths.fighters[i] = actors::death::blast_death(c.sim, i);
    }
    taken->fighter = c.sim.fighters[taken->seat];
    taken->drone = c.sim.drones[taken->seat];
  }
  if (!packed) return std::nullopt;
  const std::uint8_t seat = packed->seat;
  const simulation::FighterInput& in = c.controls.frame_input;
  std::optional<LocalFire> fire;
  if (packed->fire_counted && !c.view.piloting) {
    const std::size_t rival = 1 - seat;
    fire = LocalFire{};
    fire->trace = simulation::predicted_trace(c.sim.fighters[seat], in, c.sim.fighters[rival], c.sim.drones[rival], c.arena,
                                              SHOT_RANGE, IMPACT_RANGE);
    fire->gate = simulation::local_fire_gate(c.sim.fighters[seat], c.sim.phase, c.controls.predicted_shot.times, c.now,
                                             PREDICTED_EVENT_AGE);
    fire->seat = seat;
    fire->fighter = c.sim.fighters[seat];
    fire->eye = simulation::eye_point(fire->fighter);
    fire->view = simulation::forward_of(in.yaw, in.pitch);
  }
  if (packed->menu) return fire;
  if (packed->pilot) {
    // A drone seat's own drone follows the packet it sent, ahead of the room.
    const network::PilotPacket& p = c.controls.outgoing_pilot;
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

}  // namespace

std::optional<SnapshotTaken> take_snapshot(TickContext& c, const network::PolledSnapshot& polled) {
  std::optional<SnapshotTaken> taken = adopt_snapshot(c, polled);
  if (taken) step_own_side(c, &*taken, nullptr);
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
  const std::optional<PackedInput> packed = pack_input(c);
  if (!packed) return std::nullopt;
  return step_own_side(c, nullptr, &*packed);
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
  // The room's word adopted and the input packed first; then the input sent and the step's own game work
  // over them (the replay, the falls, the predicted shot and move); then what the step made is shown, each
  // part as the fighters stood at it.
  const simulation::MatchPhase phase_before = c.sim.phase;
  const bool was_applied = c.controls.snapshot_applied;
  std::optional<SnapshotTaken> taken = polled ? adopt_snapshot(c, *polled) : std::nullopt;
  const std::optional<PackedInput> packed = pack_input(c);
  std::optional<LocalFire> fire = step_own_side(c, taken ? &*taken : nullptr, packed ? &*packed : nullptr);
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
