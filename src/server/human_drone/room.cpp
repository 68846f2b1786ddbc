/*
 * Runs a four-seat room in which seats 0 and 1 are snipers and seats 2 and 3 fly the drones. run
 * opens the server and loops pass, which pumps the network, applies the seat events and then lets
 * catch_up call run_tick for the ticks that are due. run_tick plays or idles the room, advances
 * the tick and sends snapshots and rosters when due. It all works on one Room whose inputs, view
 * ticks and rewind history are tied to its tick, so joins, new rounds and restarts clear whatever
 * went stale.
 */
#include "server/human_drone/room.h"

#include <cmath>

#include "base/fatal/fatal.h"
#include "game/maps/assembly.h"
#include "game/simulation/setup.h"
#include "server/dedicated_server/link_quality.h"
#include "server/room_core/room_core.h"
#include "server/room_log/room_log.h"

namespace human_drone {

namespace {

using simulation::FighterInput;
using simulation::MatchPhase;
using simulation::Simulation;

constexpr float VIEW_SCALE = 10000.0f;
// Both are seconds left on the timer of an empty room: 5 while the score is 0-0, 1.5 once a side
// has scored.
constexpr float WARMUP_FRESH = 5.0f;
constexpr float WARMUP_AGAIN = 1.5f;
constexpr std::string_view COMMANDER_NAME = "Dask";
// Naps of at most 2 ms: the pump runs several times a step.
constexpr room_core::Nap NAP{0, 2000000};

// A view forced on a seat travels in ten-thousandths of a radian.
float rounded_view(float angle) {
  // NaN passes through round and clamp unchanged, so it has to be caught first.
  if (std::isnan(angle)) return 0.0f;
  const double scaled = std::round(static_cast<double>(angle) * VIEW_SCALE);
  // Infinite or huge angles are held to the 32-bit range. An ordinary one is only rounded: 1.23456
  // becomes 12345.6, then 12346, then 1.2346.
  const double saturated = std::clamp(scaled, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
  return static_cast<float>(saturated / VIEW_SCALE);
}

using input_buffer::fighter_input;

// The seat looks this way from the next tick, until its client's input matches it.
void force_view(Room& room, std::size_t seat, float yaw, float pitch) {
  InputBuffer& link = room.inputs[seat];
  const float y = rounded_view(yaw);
  const float p = rounded_view(pitch);
  // room.tick is not advanced yet, so tick + 1 is the number of the state being made, the same one
  // play_tick records in the history.
  link.forced_view = InputBuffer::ForcedView{y, p, room.tick + 1};
  link.last.look = {y, p};
}

void force_seat_view(Room& room, std::size_t seat) {
  if (seat < 2) {
    force_view(room, seat, room.sim.fighters[seat].yaw, room.sim.fighters[seat].pitch);
  } else {
    // Seat 2 reads drone 0 and seat 3 drone 1; a drone's forced view is level.
    force_view(room, seat, room.sim.drones[seat - 2].yaw, 0.0f);
  }
}

void force_every_view(Room& room) {
  for (std::size_t seat = 0; seat < 4; ++seat) force_seat_view(room, seat);
}

void empty_pilot_slots(Simulation& sim) {
  sim.pilot_commands = {};
  sim.pilot_moves = {};
}

// A drone seat's input as its pilot slot carries it: no jump press; the held jump (`ascend`) climbs.
FighterInput pilot_move(FighterInput input) {
  input.jump = 0;
  return input;
}

void restart_match(Room& room) {
  // Saved before the simulation is overwritten and put back before respawn_duelists, which so sees
  // the last match's picks.
  const auto picks = room.sim.spawn_index;
  room.sim = Simulation::create(room.arena, room.sim.fixed_spawns, room.sim.map, false);
  room.sim.spawn_index = picks;
  empty_pilot_slots(room.sim);
  if (!room.sim.fixed_spawns) simulation::respawn_duelists(room.sim, room.arena, simulation::thread_rng());
  room.ready = {};
  // Has to follow the respawn, since it reads the new fighters' and drones' angles.
  force_every_view(room);
  room.history = RewindHistory{};
}

}  // namespace

Room Room::create(MapId map) {
  Room room;
  room.arena = maps::build_arena(map);
  room.sim = Simulation::create(room.arena, false, map, false);
  if (!room.sim.fixed_spawns) simulation::respawn_duelists(room.sim, room.arena, simulation::thread_rng());
  empty_pilot_slots(room.sim);
  // This commander has no broker: open_server replaces it with one built from the environment, and
  // rebuild moves the running one over it.
  room.drones = drone_ai::DroneCommander::create(std::nullopt, drone_ai::BOTH_SIDES, std::string(COMMANDER_NAME));
  return room;
}

void rebuild(Room& room) {
  // The bots are stopped and then moved across, because the fresh room's own would lack their
  // setup. Everything else but the tick starts anew, including the human and ready flags.
  stand_in::StandIn::stop(room.stand_in);
  room.drones.reset();
  Room fresh = Room::create(room.sim.map);
  fresh.tick = room.tick;
  fresh.stand_in = std::move(room.stand_in);
  fresh.drones = std::move(room.drones);
  room = std::move(fresh);
}

void apply_event(Room& room, const network::SeatEvent& event, std::size_t players) {
  using Kind = network::SeatEvent::Kind;
  const std::uint64_t seat = event.seat;
  // A seat number of 4 or more is ignored here, as it would index past the seat arrays.
  const bool seated = seat < 4;
  switch (event.kind) {
    case Kind::Input:
      if (seated) input_buffer::push(room.inputs[seat], event.input, room.tick);
      break;
    case Kind::Joined:
    case Kind::PilotJoined:
      if (!seated || (event.kind == Kind::PilotJoined && seat < 2)) break;
      room.human[seat] = true;
      room.inputs[seat] = InputBuffer{};
      room.ready[seat] = false;
      // Link figures and view ticks exist for the two snipers only.
      if (seat < 2) {
        room.link_stats[seat] = LinkStats{};
        room.view_tick[seat] = 0;
      }
      // Comes after the buffer is replaced, because the forced view is stored in that buffer.
      force_seat_view(room, seat);
      break;
    case Kind::Left:
    case Kind::PilotLeft:
      if (seated) {
        room.human[seat] = false;
        room.inputs[seat] = InputBuffer{};
        room.ready[seat] = false;
      }
      // The count is from after the whole pump, so when one player leaves and another joins in the
      // same pump, the room is not rebuilt under the newcomer.
      if (event.kind == Kind::Left && players == 0) rebuild(room);
      break;
    case Kind::Ready:
      if (seated) room.ready[seat] = true;
      break;
    case Kind::MapPick:
    case Kind::PilotInput: break;  // no map changes; pilots steer through Input
  }
}

void play_tick(Room& room) {
  Simulation& sim = room.sim;
  std::array<FighterInput, 4> in{};
  for (std::size_t seat = 0; seat < 4; ++seat) {
    InputBuffer& link = room.inputs[seat];
    in[seat] = fighter_input(input_buffer::next_input(link));
    // Without a fresh input the seat keeps its last view tick.
    if (seat < 2 && link.fresh) {
      room.view_tick[seat] = link.fresh->view_tick;
      link.delay_estimate = room.link_stats[seat].display_delay;
    }
  }
  if (sim.phase == MatchPhase::MatchOver) {
    sim.timer += STEP_DT;
    bool all_ready = true;
    // Seats without a human never hold up the restart: with humans in 0 and 2, those two being
    // ready is enough. Otherwise it comes once the timer passes 8 seconds.
    for (std::size_t seat = 0; seat < 4; ++seat) all_ready = all_ready && (!room.human[seat] || room.ready[seat]);
    if (sim.timer > RESTART_AFTER_SECONDS || all_ready) restart_match(room);
  } else {
    for (std::size_t seat = 0; seat < 2; ++seat) {
      if (room.human[seat]) stand_in::StandIn::park(room.stand_in, seat);
    }
    if (sim.phase == MatchPhase::Active || sim.phase == MatchPhase::RoundOver) {
      for (std::size_t seat = 0; seat < 2; ++seat) {
        if (room.human[seat]) continue;
        for (const std::string& line : stand_in::StandIn::drive(in[seat], room.stand_in, seat, sim, room.arena)) {
          room_log::out_line(line);
        }
      }
    }
    for (std::size_t seat = 0; seat < 2; ++seat) {
      if (!room.human[seat]) continue;
      const auto plan = dedicated_server::plan_rewind(room.view_tick[seat], room.inputs[seat].last.echo, room.tick,
                                                      room.link_stats[seat].display_delay);
      dedicated_server::apply_rewind(sim, room.history, seat, plan, room.tick, false);
    }
    // The slots are settled before the commander thinks, so it is given this tick's human pilots
    // and not the last tick's.
    for (std::size_t side = 0; side < 2; ++side) {
      if (room.human[side + 2]) {
        sim.pilot_moves[side] = pilot_move(in[side + 2]);
      } else {
        sim.pilot_moves[side].reset();
      }
    }
    if (const auto line = room.drones.think(sim, room.arena)) room_log::out_line(*line);
    const MatchPhase before = sim.phase;
    sim.step(room.arena, in[0], in[1], false, STEP_DT);
    simulation::reroll_spawns_between_rounds(sim, before, room.arena, simulation::thread_rng());
    // Leaving RoundOver for an earlier phase means a new round began. Old poses are dropped so
    // that no shot is rewound into the former round, and the push below then starts the new
    // history.
    if (before == MatchPhase::RoundOver && sim.phase < MatchPhase::RoundOver) {
      force_every_view(room);
      room.history = RewindHistory{};
    }
    rewind_history::push(room.history, room.tick + 1, dedicated_server::rewind_state(sim));
  }
  for (std::size_t seat = 0; seat < 2; ++seat) input_buffer::note_delay(room.inputs[seat], room.link_stats[seat]);
}

// The simulation is not stepped here, so its tick is advanced by hand. Phase and timer are set
// again on every call, so the warm-up never runs out; a finished match is left as it is.
void empty_tick(Room& room) {
  stand_in::StandIn::stop(room.stand_in);
  room.drones.reset();
  room.sim.tick += 1;
  if (room.sim.phase == MatchPhase::MatchOver) return;
  const bool fresh = room.sim.scores[0] == 0 && room.sim.scores[1] == 0;
  room.sim.phase = MatchPhase::Warmup;
  room.sim.timer = fresh ? WARMUP_FRESH : WARMUP_AGAIN;
}

// With humans in seats 0 and 3, bits 1 and 2 are set and the mask is 6. With nobody seated it is
// 0, not 15.
std::uint8_t ai_mask(const Room& room) {
  std::uint8_t mask = 0;
  bool anyone = false;
  for (std::size_t seat = 0; seat < 4; ++seat) {
    if (room.human[seat]) anyone = true;
    else mask |= static_cast<std::uint8_t>(1u << seat);
  }
  return anyone ? mask : 0;
}

namespace {

void send_snapshots(Server& server) {
  Room& room = server.state;
  const auto snipers = simulation::to_wire(server.snipers, room.sim, room.tick, {0, 0});
  const auto pilots = simulation::to_wire(server.pilots, room.sim, room.tick, {1, 1});
  network::SnapshotShared2v2 shared;
  for (std::size_t seat = 0; seat < 4; ++seat) shared.ack[seat] = room.inputs[seat].last.seq;
  shared.players = network::count_players(server.room);
  shared.ai = ai_mask(room);
  wire::Value payload = network::snapshot_payload(snipers.complete, {shared.ack[0], shared.ack[1]}, shared.players);
  wire::Array acks;
  for (const std::uint64_t ack : shared.ack) acks.push_back(wire::Value::unsigned_integer(ack));
  // The payload was built with the two snipers' acks, so the field is set again with all four.
  payload.set("ack", wire::Value::array(std::move(acks)));
  payload.set("players", wire::Value::unsigned_integer(shared.players));
  if (shared.ai != 0) payload.set("ai", wire::Value::unsigned_integer(shared.ai));
  network::broadcast_snapshots_2v2(server.room, room.tick, payload, {snipers.views[0], snipers.views[1]},
                                   {pilots.views[0], pilots.views[1]}, shared);
}

}  // namespace

void run_tick(Server& server) {
  Room& room = server.state;
  bool anyone = false;
  for (const bool h : room.human) anyone = anyone || h;
  if (anyone) {
    play_tick(room);
  } else {
    empty_tick(room);
  }
  // Advanced before the due checks, so a snapshot carries the same number as the history entry of
  // the state it shows.
  room.tick += 1;
  if (room_core::snapshot_due(room.tick)) send_snapshots(server);
  if (room_core::roster_due(room.tick)) network::broadcast_roster(server.room);
}

void pass(Server& server, const network::Instant& now) {
  const std::vector<network::SeatEvent> events = network::pump_server(server.room);
  const std::size_t players = network::count_players(server.room);
  // Events go before the ticks, so input that has just arrived can count in this same pass.
  for (const network::SeatEvent& event : events) apply_event(server.state, event, players);
  for (const std::string& line : network::take_notices(server.room)) room_log::out("%s\n", line.c_str());
  room_core::catch_up(server.next_tick, now, [&server] { run_tick(server); });
}

Server open_server(const std::string& address, MapId map) {
  const std::string socket_address = address.find(':') == std::string::npos ? "0.0.0.0:" + address : address;
  auto bound = network::bind_2v2_room(socket_address, map);
  if (!network::ok(bound)) {
    fatal::end("Cannot bind 2v2 dedicated server UDP port", std::get<network::NetError>(bound).message());
  }
  Server server{std::get<0>(std::move(bound)), Room{}, {}, {}, {}};
  const auto local = network::local_address(server.room.socket);
  if (!network::ok(local)) fatal::end("Bound address", std::get<network::NetError>(local).message());
  room_log::out("Vantor 2v2 on %s / %s / open seats are AI until a human sits\n", std::get<0>(local).text().c_str(),
                std::string(maps::display_name(map)).c_str());
  server.state = Room::create(map);
  server.state.drones =
      drone_ai::DroneCommander::create(dask::Broker::from_env(), drone_ai::BOTH_SIDES, std::string(COMMANDER_NAME));
  room_log::out_line(server.state.drones.start_line());
  server.state.stand_in = stand_in::StandIn::from_env();
  room_log::out_line(server.state.stand_in.start_line());
  // Read last, so the time spent building the bots is not caught up as overdue ticks.
  server.next_tick = network::monotonic_now();
  return server;
}

int run(const std::string& address, MapId map, const std::atomic<bool>& stop) {
  Server server = open_server(address, map);
  room_core::run(stop, server.next_tick, NAP, [&server](const network::Instant& now) { pass(server, now); });
  network::release_all_seats(server.room);
  room_log::out("Vantor 2v2 stopped\n");
  room_log::flush();
  return 0;
}

int run_server(const std::string& address, MapId map) { return run(address, map, room_core::stop_on_signals()); }

}  // namespace human_drone
