/*
 * Turns a room's network events into fixed simulation steps and sends the outcome back to its
 * peers. Seat events first rewrite the loop's seats, pilots and match flags; the due steps then
 * take one input per sniper seat, plan shot rewinds, and advance either the match or its
 * aftermath. Each played step is stored in the rewind history under the tick its snapshot would
 * carry, so views and poses can be matched. Joins, leaves and map changes go through the reset
 * functions, which place the fighters before the controls are aligned to them.
 */
#include "server/dedicated_server/room_loop.h"

#include <cstdio>
#include <utility>

#include "server/dedicated_server/link_quality.h"
#include "server/dedicated_server/ladder_room.h"
#include "server/room_log/room_log.h"
#include "base/fatal/fatal.h"
#include "game/ladder/ladder.h"
#include "game/maps/assembly.h"
#include "game/simulation/pilot.h"
#include "game/simulation/setup.h"

namespace dedicated_server {

namespace {

constexpr float WARMUP_FRESH = 5.0f;
constexpr float WARMUP_AGAIN = 1.5f;
// Steps since the pilot's last input. The count is raised before it is tested, so the sixth step
// after an input is the first to hold the drone still.
constexpr std::uint32_t PILOT_HOLD_AFTER = 6;
constexpr std::uint32_t COMMANDER_TAKES_AT = 217;
// A drone its pilot left sheltered near its slot lands for this long (the simulation's `landing`), then
// leaves play and comes back at a respawn point: the commander would not fly it out from under the roof.
constexpr float HANDOVER_LANDING_SECONDS = 1.5f;
constexpr float VIEW_ROUNDING = 10000.0f;
constexpr std::string_view PAYLOAD_LINE = "Payload: first to 3 deliveries. A kill drops the case and does not score.";

// Wakes 1 ms before the due step (at once when it is that close), with no limit on the nap.
constexpr room_core::Nap NAP{1000000, 0};

bool is_payload(MapId map) { return map == MapId::Valley; }

void print_arena(MapId map) {
  room_log::out("Arena: %s (%s)\n", std::string(maps::display_name(map)).c_str(), std::string(maps::slug(map)).c_str());
  if (is_payload(map)) room_log::out("%s\n", std::string(PAYLOAD_LINE).c_str());
}

// Keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and returns as 1.2346.
float rounded_view(float angle) { return std::round(angle * VIEW_ROUNDING) / VIEW_ROUNDING; }

// Spectators count too, since the test looks at no seat.
bool any_confirmed(const network::RoomServer& room) {
  for (const auto& p : room.peers) {
    if (p.confirmed) return true;
  }
  return false;
}

// Writes the full timer on every call, so the countdown cannot run down while step keeps calling
// this for an empty room. Scores stay as they are: 0-0 gets 5.0, 2-1 gets 1.5.
void hold_warmup(Simulation& sim) {
  sim.phase = MatchPhase::Warmup;
  const bool fresh = sim.scores[0] == 0 && sim.scores[1] == 0;
  sim.timer = fresh ? WARMUP_FRESH : WARMUP_AGAIN;
}

void clear_seat(DuelSeat& seat) { seat = DuelSeat{}; }

FighterInput stand_in_drive(RoomLoop& loop, std::size_t seat) {
  FighterInput controls;
  for (const std::string& line : stand_in::StandIn::drive(controls, loop.stand_in, seat, loop.sim, loop.arena)) {
    room_log::out_line(line);
  }
  return controls;
}

using input_buffer::fighter_input;

// ----- seat events -----

void on_joined(RoomLoop& loop, std::uint64_t seat) {
  stop_exhibition(loop);
  room_log::out("Player %llu joined\n", static_cast<unsigned long long>(seat + 1));
  // Takes the first peer in the seat that is no spectator; when there is none, the stored address
  // stays as it was.
  if (const auto* peer = [&]() -> const network::RoomPeer* {
        for (const auto& p : loop.room.peers) {
          if (!p.spectator && p.seat == seat) return &p;
        }
        return nullptr;
      }()) {
    loop.room.seat_addr[seat] = peer->addr;
  }
  // Must precede reset_controls below, whose forced view lives in the seat's buffer and would be
  // wiped with it.
  clear_seat(loop.seats[seat]);
  // A note about the previous holder must not be logged under the new player's name.
  loop.room.echo_ahead[seat].reset();
  if (joined_clears_room(loop, seat)) {
    network::remove_client(loop.room, 1 - seat);
    clear_seat(loop.seats[1 - seat]);
    fresh_start(loop);
  }
  const bool both = network::seat_occupied(loop.room, 0) && network::seat_occupied(loop.room, 1);
  if (loop.room.ladder && loop.unranked && both) {
    loop.sim.restart(loop.arena);
    simulation::respawn_duelists(loop.sim, loop.arena, loop.rng);
    new_match_id(loop);
    room_log::out("Player %llu takes the stand-in's seat: fresh set\n", static_cast<unsigned long long>(seat + 1));
    loop.unranked = false;
    loop.result_recorded = false;
  }
  const bool zero_zero = loop.sim.scores[0] == 0 && loop.sim.scores[1] == 0;
  // While nobody has scored, a join moves the start time. The match id contains that time and
  // changes too, but the nonce stays.
  if (zero_zero && !loop.unranked) loop.match_started = network::unix_seconds();
  // Comes last because a restart above may have placed the fighter anew, and the controls copy its
  // facing.
  reset_controls(loop, seat);
}

void on_left(RoomLoop& loop, std::uint64_t seat) {
  // The mark is the nonce of the match being left, taken before fresh_start below can draw
  // another.
  loop.left_marks[seat] = loop.match_nonce;
  stop_exhibition(loop);
  room_log::out("Player %llu left\n", static_cast<unsigned long long>(seat + 1));
  const std::uint64_t other = 1 - seat;
  const bool other_present = network::seat_occupied(loop.room, other);
  const bool scored = loop.sim.scores[0] != 0 || loop.sim.scores[1] != 0;
  const bool forfeit_pyramid = loop.placement.pyramid == 0 || loop.placement.pyramid == 1;
  bool forfeited = false;
  // A forfeit needs a ranked ladder match on pyramid 0 or 1 that is still open, an opponent in
  // place and at least one point. Leaving at 2-1 can end the match; leaving at 0-0 cannot, and the
  // opponent plays on unranked.
  if (loop.room.ladder && forfeit_pyramid && !loop.sim.fixed_spawns && !loop.result_recorded && !loop.unranked &&
      other_present && loop.sim.phase != MatchPhase::MatchOver && scored) {
    room_log::out("Player %llu forfeits at %u-%u\n", static_cast<unsigned long long>(seat + 1), loop.sim.scores[0],
                loop.sim.scores[1]);
    // The phase is set here and not by a simulation step, so play_match_step sees no change into
    // MatchOver and does not record the match a second time.
    loop.sim.phase = MatchPhase::MatchOver;
    forfeited = true;
    record_forfeit(loop, seat);
  }
  clear_seat(loop.seats[seat]);
  king_left(loop, seat);
  if (network::count_lower_seats(loop.room) > 0) {
    if (other_present && !forfeited && loop.sim.phase != MatchPhase::MatchOver) {
      loop.unranked = true;
    } else if (loop.sim.phase != MatchPhase::MatchOver) {
      hold_warmup(loop.sim);
    }
  } else {
    // A pending result keeps its match id for the report.
    fresh_start(loop, !loop.result);
    loop.unranked = false;
    loop.ladder.leave_wait = false;
    // The marks hold nonces of the match being reported, so they stay as long as its result is
    // pending.
    if (!loop.result) {
      loop.result_recorded = false;
      loop.left_marks = {};
    }
  }
}

void on_pilot_joined(RoomLoop& loop, std::uint64_t seat) {
  room_log::out("Pilot %llu joined\n", static_cast<unsigned long long>(seat + 1));
  // Seats 2 and 3 fly for sides 0 and 1; the filter in apply_event keeps this index in range.
  PilotSide& side = loop.pilots[seat - 2];
  side = PilotSide{true, 0, {}, false};
  // A present command, even a blank one, means a human flies the drone; an empty optional leaves
  // it to the commander.
  loop.sim.pilot_commands[seat - 2] = PilotCommand{};
  loop.sim.landing[seat - 2] = 0.0f;
}

void on_pilot_input(RoomLoop& loop, const network::SeatEvent& event) {
  PilotSide& side = loop.pilots[event.seat - 2];
  // Presses are collected until a step uses them, so one is not lost when a later packet arrives
  // before that step. Only the lowest bit of each button counts.
  for (std::size_t i = 0; i < 4; ++i) side.latched[i] |= event.pilot.buttons[i] & 1;
  side.human = true;
  // Any input restarts the idle count, even one in mode 2, so commander_takes drops at the next
  // run of the pilot rules.
  side.idle = 0;
  PilotCommand command;
  command.move_right = event.pilot.movement[0];
  command.move_forward = event.pilot.movement[1];
  command.climb = event.pilot.movement[2];
  command.yaw = event.pilot.yaw;
  command.pitch = event.pilot.pitch;
  // Control mode 2 hands the drone to the commander.
  if (event.pilot.control_mode != 2) {
    // Also takes the drone back from the commander, and the line below cancels a landing begun at
    // the handover.
    loop.sim.pilot_commands[event.seat - 2] = command;
    loop.sim.landing[event.seat - 2] = 0.0f;
  } else {
    loop.sim.pilot_commands[event.seat - 2].reset();
  }
}

// The commander takes the side's drone. The drone gets one more update under the pilot's last command
// (a leaving pilot's only when he was flying it); when that leaves it settled under shelter near its slot,
// it lands.
void hand_to_commander(RoomLoop& loop, std::size_t side, bool pilot_left) {
  Simulation& sim = loop.sim;
  // A pilot who leaves after passing the drone on has no command left, so the commander's flight
  // gets no extra update.
  const bool settle = sim.two_v_two && (!pilot_left || sim.pilot_commands[side].has_value());
  if (settle && simulation::pilot::step(sim, loop.arena, side)) {
    sim.landing[side] = HANDOVER_LANDING_SECONDS;
  }
  // Cleared last, because the update above still flies under this command.
  sim.pilot_commands[side].reset();
}

void on_pilot_left(RoomLoop& loop, std::uint64_t seat) {
  room_log::out("Pilot %llu left\n", static_cast<unsigned long long>(seat + 1));
  // Leaving before the match has played a step, or a room with no lower seat held, leaves no mark.
  if (loop.stepped_this_match && network::count_lower_seats(loop.room) > 0) loop.left_marks[seat] = loop.match_nonce;
  loop.pilots[seat - 2] = PilotSide{};
  hand_to_commander(loop, seat - 2, true);
}

// Events pass a filter first: duel events only for seats 0-1, pilot events only for seats 2-3 of a
// four-seat room, where Joined and Left of seats 2-3 are the pilots' own.
}  // namespace

void apply_event(RoomLoop& loop, network::SeatEvent event) {
  using Kind = network::SeatEvent::Kind;
  const bool pilot_seat = event.seat == 2 || event.seat == 3;
  // The kinds are renamed ahead of the filter, which would otherwise drop a Joined of seat 2 as a
  // duel event beyond seat 1.
  if (loop.four_seat_room && pilot_seat) {
    if (event.kind == Kind::Joined) event.kind = Kind::PilotJoined;
    if (event.kind == Kind::Left) event.kind = Kind::PilotLeft;
  }
  const bool pilot_event = event.kind == Kind::PilotJoined || event.kind == Kind::PilotInput || event.kind == Kind::PilotLeft;
  // Keeps the handlers' indexes in range: Input from seat 2 and PilotInput in a two-seat room both
  // end here.
  if (pilot_event ? !(loop.four_seat_room && pilot_seat) : event.seat > 1) return;
  switch (event.kind) {
    case Kind::Joined: on_joined(loop, event.seat); break;
    case Kind::Input: {
      // The current tick becomes the input's stamp, which step later reads back as last_arrival.
      input_buffer::push(loop.seats[event.seat].buffer, event.input, loop.tick);
      break;
    }
    case Kind::Left: on_left(loop, event.seat); break;
    case Kind::Ready: loop.seats[event.seat].ready = true; break;
    case Kind::MapPick: king_map_pick(loop, event); break;
    case Kind::PilotJoined: on_pilot_joined(loop, event.seat); break;
    case Kind::PilotInput: on_pilot_input(loop, event); break;
    case Kind::PilotLeft: on_pilot_left(loop, event.seat); break;
  }
}

namespace {

// Applies to lower-floor ladder rooms. Two seated players are left alone once warm-up is over or a
// point is scored; a lone player can still be removed then.
void ping_gate(RoomLoop& loop) {
  if (!loop.room.ladder || loop.room.upper_floor || loop.sim.phase == MatchPhase::MatchOver) return;
  const bool started = loop.sim.phase != MatchPhase::Warmup || loop.sim.scores[0] != 0 || loop.sim.scores[1] != 0;
  if (network::seat_occupied(loop.room, 0) && network::seat_occupied(loop.room, 1) && started) return;
  for (std::size_t seat = 0; seat < 2; ++seat) {
    if (!network::seat_occupied(loop.room, seat) || !gate_closes(loop.seats[seat].link)) continue;
    room_log::err("%s\n", ping_gate_line(match_line(loop, seat), loop.seats[seat].link).c_str());
    // The kick's own event is applied at once, so the seat is settled before the other one is
    // tested.
    if (auto event = network::kick_seat(loop.room, seat, "high_ping")) apply_event(loop, *event);
    loop.seats[seat].link = LinkStats{};
  }
}

// The note is consumed even when nothing is printed, and each seated player causes at most one
// line until the seat is cleared.
void echo_ahead_reports(RoomLoop& loop) {
  for (std::size_t seat = 0; seat < 2; ++seat) {
    const auto note = loop.room.echo_ahead[seat];
    loop.room.echo_ahead[seat].reset();
    if (!note || loop.seats[seat].echo_reported) continue;
    loop.seats[seat].echo_reported = true;
    room_log::err("echo ahead: %s echo=%llu newest=%llu\n", match_line(loop, seat).c_str(),
                 static_cast<unsigned long long>(note->first), static_cast<unsigned long long>(note->second));
  }
}

void change_map(RoomLoop& loop) {
  // The room holds the map asked for, the loop the map in play; they differ only until this
  // function has run.
  if (loop.room.map == loop.map) return;
  stop_exhibition(loop);
  loop.map = loop.room.map;
  // Built before fresh_start, which creates the simulation from this arena.
  loop.arena = maps::build_arena(loop.map);
  fresh_start(loop);
  // Whole seats are wiped, link figures included. The controls follow in a second pass, since they
  // need the placed fighters and a clean buffer.
  for (DuelSeat& seat : loop.seats) seat = DuelSeat{};
  for (std::size_t seat = 0; seat < 2; ++seat) reset_controls(loop, seat);
  network::clear_advances(loop.room);
  print_arena(loop.map);
  loop.result_recorded = false;
  loop.ladder.leave_wait = false;
  loop.ladder.loser_wait = false;
}

// ----- one step -----

void run_pilot_rules(RoomLoop& loop) {
  for (std::size_t side = 0; side < 2; ++side) {
    PilotSide& pilot = loop.pilots[side];
    if (!pilot.human) continue;
    // Stops at the top value instead of wrapping to 0, which would end the commander's hold on the
    // drone.
    if (pilot.idle < UINT32_MAX) ++pilot.idle;
    pilot.commander_takes = pilot.idle >= COMMANDER_TAKES_AT;
    // Equality makes the handover, with its extra drone update, happen once. At idle 5 the last
    // command still flies, at 6 its movement is zeroed, at 217 the drone is handed over, and from
    // 218 on the command is just kept empty.
    if (pilot.idle == COMMANDER_TAKES_AT) {
      hand_to_commander(loop, side, false);
    } else if (pilot.commander_takes) {
      loop.sim.pilot_commands[side].reset();
    } else if (pilot.idle >= PILOT_HOLD_AFTER) {
      loop.sim.landing[side] = 0.0f;
      // Only movement stops; yaw and pitch stay. The command may be absent when the pilot chose
      // mode 2.
      if (auto& command = loop.sim.pilot_commands[side]) command->move_right = command->move_forward = command->climb = 0.0f;
    }
    if (!pilot.commander_takes && loop.sim.pilot_commands[side]) {
      PilotCommand& command = *loop.sim.pilot_commands[side];
      // The command outlives the step, so without this a single press would repeat in every step
      // until the next input.
      command.pressed = false;
      // Lies outside the weapon buttons 0-2 and stands when none of them is latched.
      command.weapon = 3;
      // One weapon goes out per step, lowest button first. With 0 and 2 latched, this step sends 0
      // and the next sends 2.
      for (std::uint8_t button = 0; button < 3; ++button) {
        if (pilot.latched[button] != 0) {
          command.weapon = button;
          command.pressed = true;
          pilot.latched[button] = 0;
          break;
        }
      }
      // Spotting has its own latch and can go out in the same step as a weapon.
      if (pilot.latched[3] != 0) {
        command.spot = 1;
        command.pressed = true;
        pilot.latched[3] = 0;
      }
    }
  }
}

bool play_match_step(RoomLoop& loop) {
  Simulation& sim = loop.sim;
  // Kept because the step may change the phase, and the checks after it look for the change.
  const MatchPhase before_step = sim.phase;
  std::array<RewindPlan, 2> plans{};
  std::array<FighterInput, 2> controls{loop.seats[0].controls, loop.seats[1].controls};
  for (std::size_t seat = 0; seat < 2; ++seat) {
    if (network::seat_occupied(loop.room, seat)) {
      // The seat's bot stops thinking while a human holds it and starts afresh when it is left again.
      stand_in::StandIn::park(loop.stand_in, seat);
      const DuelSeat& s = loop.seats[seat];
      // Planned before the simulation step, so the shots fired in that step meet the rewound
      // poses.
      plans[seat] = plan_rewind(s.last_view, s.last_echo, loop.tick, s.link.display_delay);
      apply_rewind(sim, loop.history, seat, plans[seat], loop.tick, loop.four_seat_room);
    } else if (sim.phase != MatchPhase::Warmup) {
      controls[seat] = stand_in_drive(loop, seat);
    }
  }
  // Runs before the commander thinks, so a drone handed over now gets its orders in the same step.
  run_pilot_rules(loop);
  if (const auto line = loop.drones.think(loop.sim, loop.arena)) room_log::out_line(*line);
  sim.step(loop.arena, controls[0], controls[1], false, STEP_DT);
  for (const simulation::SimEvent& event : sim.events) {
    const auto* shot = std::get_if<simulation::event::Shot>(&event);
    // The shooter is checked first because it indexes the plans, which exist for seats 0 and 1
    // only. Shots whose plan has status 2 are not logged.
    if (shot == nullptr || shot->shooter > 1 || plans[shot->shooter].status == 2) continue;
    const RewindPlan& plan = plans[shot->shooter];
    const DuelSeat& s = loop.seats[shot->shooter];
    char lag[32] = "-";
    if (s.link.display_delay) std::snprintf(lag, sizeof lag, "%.1f", *s.link.display_delay);
    // The ticks are unsigned, so view_lag and rtt are floored at 0: tick 100 with view 103 prints
    // 0. The interp value is signed and may be negative: echo 95 with view 97 prints -2.
    room_log::err("rewind refused: %s tick=%llu view=%llu echo=%llu arrived=%llu view_lag=%llu rtt=%llu interp=%lld "
                  "lag=%s granted=%s\n",
                  match_line(loop, shot->shooter).c_str(), static_cast<unsigned long long>(loop.tick),
                  static_cast<unsigned long long>(plan.view), static_cast<unsigned long long>(plan.echo),
                  static_cast<unsigned long long>(s.last_arrival),
                  static_cast<unsigned long long>(loop.tick > plan.view ? loop.tick - plan.view : 0),
                  static_cast<unsigned long long>(s.last_arrival > plan.echo ? s.last_arrival - plan.echo : 0),
                  static_cast<long long>(plan.echo) - static_cast<long long>(plan.view), lag,
                  plan.target ? std::to_string(*plan.target).c_str() : "-");
  }
  simulation::reroll_spawns_between_rounds(sim, before_step, loop.arena, loop.rng);
  // Tests the change into MatchOver, not the state, so a match is recorded once.
  if (before_step != MatchPhase::MatchOver && sim.phase == MatchPhase::MatchOver) record_result(loop);
  // Relies on the order of MatchPhase: a value below RoundOver means play has moved on, and the
  // old view must not carry over.
  if (before_step == MatchPhase::RoundOver && sim.phase < MatchPhase::RoundOver) {
    for (std::size_t seat = 0; seat < 2; ++seat) reset_controls(loop, seat);
  }
  loop.stepped_this_match = true;
  return true;
}

void send_snapshot(RoomLoop& loop) {
  const auto views = simulation::to_wire(loop.memory, loop.sim, loop.tick, {0, 0});
  const bool seat0 = network::seat_occupied(loop.room, 0);
  const bool seat1 = network::seat_occupied(loop.room, 1);
  network::SnapshotShared shared;
  // The last input sequence taken from each seat's buffer, not the newest one received.
  shared.ack = {loop.seats[0].buffer.last.seq, loop.seats[1].buffer.last.seq};
  // An exhibition shows two players although nobody holds a seat.
  shared.players = loop.exhibition.running ? 2 : network::count_players(loop.room);
  // Names the empty seat plus one when exactly one human sits: seat 1 alone gives 1, seat 0 alone
  // gives 2.
  shared.ai = seat1 && !seat0 ? 1 : seat0 && !seat1 ? 2 : 0;
  wire::Value common = network::snapshot_payload(views.complete, shared.ack, shared.players);
  network::set_ai_flag(common, shared.ai);
  network::broadcast_snapshots(loop.room, loop.tick, common, {views.views[0], views.views[1]}, shared);
}

}  // namespace

// The fighter must already stand at its new place. Controls and forced view get the same rounded
// angles, so they cannot disagree.
void reset_controls(RoomLoop& loop, std::size_t seat) {
  const simulation::Fighter& fighter = loop.sim.fighters[seat];
  FighterInput controls;
  controls.yaw = rounded_view(fighter.yaw);
  controls.pitch = rounded_view(fighter.pitch);
  loop.seats[seat].controls = controls;
  loop.seats[seat].buffer.forced_view = InputBuffer::ForcedView{controls.yaw, controls.pitch, loop.tick + 1};
}

// Room 4000, start 1000 and nonce 7 give "4000-1000-7".
std::string match_id(const RoomLoop& loop) {
  return loop.room_name + "-" + std::to_string(loop.match_started) + "-" + std::to_string(loop.match_nonce);
}

std::string match_line(const RoomLoop& loop, std::size_t seat) {
  const auto names = network::duel_seat_names(loop.room);
  // The seat is tested before the array is indexed; seats 2 and 3 and nameless players show as a
  // dash.
  const std::string name = seat < 2 && !names[seat].empty() ? names[seat] : "-";
  return "match=" + match_id(loop) + " seat=" + std::to_string(seat) + " name=" + name;
}

void new_match_id(RoomLoop& loop) {
  loop.match_started = network::unix_seconds();
  // Keeps the low 32 bits of the random value, which tells apart matches started in the same
  // second.
  loop.match_nonce = static_cast<std::uint32_t>(network::secure_random_u64());
}

void fresh_start(RoomLoop& loop, bool new_id) {
  // Saved because the new simulation would lose them. They return only on the same map and before
  // the fighters are placed.
  const auto offsets = loop.sim.spawn_index;
  const MapId previous = loop.sim.map;
  loop.sim = Simulation::create(loop.arena, false, loop.map, loop.four_seat_room);
  if (previous == loop.map) loop.sim.spawn_index = offsets;
  simulation::respawn_duelists(loop.sim, loop.arena, loop.rng);
  // Just the ready flags are cleared; buffers and controls survive, so callers that need a new
  // view follow with reset_controls.
  for (auto& seat : loop.seats) {
    seat.ready = false;
  }
  loop.sim.pilot_commands = {};
  // The old poses belong to the replaced simulation, and a shot must not be rewound into them.
  loop.history = RewindHistory{};
  network::clear_advances(loop.room);
  loop.stepped_this_match = false;
  if (new_id) {
    new_match_id(loop);
    loop.result_recorded = false;
  }
}

void restart_match(RoomLoop& loop) {
  // Restarts the existing simulation instead of creating one, and unlike fresh_start leaves the
  // room's advances alone.
  loop.sim.restart(loop.arena);
  simulation::respawn_duelists(loop.sim, loop.arena, loop.rng);
  loop.sim.pilot_commands = {};
  for (auto& seat : loop.seats) seat.ready = false;
  loop.history = RewindHistory{};
  loop.stepped_this_match = false;
  loop.result_recorded = false;
  new_match_id(loop);
}

void step(RoomLoop& loop) {
  apply_2v2_replies(loop);
  for (std::size_t seat = 0; seat < 2; ++seat) {
    DuelSeat& s = loop.seats[seat];
    const TickInput in = input_buffer::next_input(s.buffer);
    s.buffer.delay_estimate = s.link.display_delay;  // what the shot rewind reads
    s.controls = fighter_input(in);
    // Without a fresh input the previous view, arrival and echo stay in force, and the next rewind
    // is planned from them.
    if (s.buffer.fresh) {
      s.last_view = s.buffer.fresh->view_tick;
      s.last_arrival = s.buffer.fresh->stamp;
      s.last_echo = s.buffer.last.echo;
    }
  }
  ladder_waits(loop);
  // Read after ladder_waits, so a seat it changes counts in this same step.
  const bool seat0 = network::seat_occupied(loop.room, 0);
  const bool seat1 = network::seat_occupied(loop.room, 1);
  for (std::size_t seat = 0; seat < 2; ++seat) {
    const bool present = seat == 0 ? seat0 : seat1;
    if (present && !loop.seats[seat].brain_reset) loop.seats[seat].brain_reset = true;
  }
  bool stepped = false;
  if (seat0 || seat1) {
    if (loop.sim.phase != MatchPhase::MatchOver) {
      // Set before the step, so a match that ends in it is already marked. The flag stays up when
      // a second player sits down, until other code clears it.
      if ((seat0 != seat1) || network::seats_share_name(loop.room)) loop.unranked = true;
      stepped = play_match_step(loop);
    } else {
      end_of_match(loop);
    }
  } else {
    stand_in::StandIn::stop(loop.stand_in);
    loop.drones.reset();
    // A finished match keeps its phase in an empty room; anything else is held in warm-up unless
    // the exhibition plays.
    if (!exhibition_step(loop) && loop.sim.phase != MatchPhase::MatchOver) hold_warmup(loop.sim);
  }
  for (auto& seat : loop.seats) input_buffer::note_delay(seat.buffer, seat.link);
  apply_result(loop);
  // Raised before history and snapshot, so both use one number: the state produced by the step at
  // tick 41 is stored and sent as 42.
  loop.tick += 1;
  if (stepped) {
    rewind_history::push(loop.history, loop.tick, rewind_state(loop.sim));
  } else {
    // Presses made while no match runs are dropped, or they would go off in the first step played.
    for (auto& pilot : loop.pilots) pilot.latched = {};
  }
  if (room_core::snapshot_due(loop.tick)) {
    if (any_confirmed(loop.room)) {
      send_snapshot(loop);
    } else {
      // With nobody to receive snapshots, the memory is emptied and the next one is built without
      // it.
      loop.memory.reset();
    }
  }
  if (room_core::roster_due(loop.tick)) {
    if (loop.exhibition.running) {
      network::set_roster_override(loop.room, exhibition_roster(loop.exhibition, network::monotonic_now()));
    }
    network::broadcast_roster(loop.room);
    if (loop.room.ladder) network::send_advances(loop.room);
  }
}

void turn(RoomLoop& loop, const network::Instant& now) {
  entry_saturation(loop);
  ping_gate(loop);
  for (network::SeatEvent& event : network::pump_server(loop.room)) apply_event(loop, std::move(event));
  for (const std::string& line : network::take_notices(loop.room)) room_log::out("%s\n", line.c_str());
  echo_ahead_reports(loop);
  // Follows the pump, whose events can pick a map, and precedes the steps, so none of them runs on
  // the old arena.
  change_map(loop);
  // The exchange lowers the flag, so one pick brings one new welcome, sent after the map has
  // changed.
  if (std::exchange(loop.ladder.king_pick_seen, false)) network::resend_welcome(loop.room, loop.ladder.king_seat);
  park_turn(loop, now);
  room_core::catch_up(loop.next_step_at, now, [&loop] { step(loop); });
}

RoomLoop open_room(const ServerPlan& plan) {
  const network::KindConfig config =
      network::kind_config(plan.placement.pyramid, plan.placement.floor, plan.placement.room);
  auto bound = network::bind_duel_room(plan.socket_address, plan.map, config);
  if (!network::ok(bound)) fatal::end("Cannot bind dedicated server UDP port", std::get<network::NetError>(bound).message());
  RoomLoop loop;
  loop.room = std::get<0>(std::move(bound));
  const auto local = network::local_address(loop.room.socket);
  if (!network::ok(local)) fatal::end("Bound address", std::get<network::NetError>(local).message());
  room_log::out("Vantor dedicated server listening on %s; waiting for two players. Ctrl+C stops it.\n",
              std::get<0>(local).text().c_str());
  loop.map = plan.map;
  loop.four_seat_room = plan.four_seat_room;
  loop.placement = plan.placement;
  loop.arena = maps::build_arena(plan.map);
  loop.sim = Simulation::create(loop.arena, false, plan.map, plan.four_seat_room);
  simulation::respawn_duelists(loop.sim, loop.arena, loop.rng);
  print_arena(plan.map);
  // The port comes from the bound socket, not from the plan, so it is the real one even if the
  // system chose it.
  loop.room_name = std::to_string(std::get<0>(local).port());
  setup_ladder(loop, plan);
  network::set_king(loop.room, "", 0);
  new_match_id(loop);
  loop.drones = drone_ai::DroneCommander::from_env();
  room_log::out_line(loop.drones.start_line());
  loop.stand_in = stand_in::StandIn::from_env();
  room_log::out_line(loop.stand_in.start_line());
  loop.exhibition = exhibition_from_env(plan.placement);
  // Taken last, so the time spent opening the room is not caught up as overdue steps.
  loop.next_step_at = network::monotonic_now();
  return loop;
}

void run_room_loop(RoomLoop& loop, const std::atomic<bool>& stop) {
  room_core::run(stop, loop.next_step_at, NAP, [&loop](const network::Instant& now) { turn(loop, now); });
}

int run_dedicated_server(const ServerPlan& plan) {
  // Obtained before the room opens, so a stop signal during the opening is noticed when the loop
  // starts.
  const std::atomic<bool>& stop = room_core::stop_on_signals();
  RoomLoop loop = open_room(plan);
  run_room_loop(loop, stop);
  network::release_all_seats(loop.room);
  room_log::out("Vantor dedicated server stopped\n");
  // Comes after the final line, which could otherwise stay in a buffer.
  room_log::flush();
  return 0;
}

}  // namespace dedicated_server
