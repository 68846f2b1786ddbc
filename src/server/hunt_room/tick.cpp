// The room's seat events and its 144 Hz tick: the humans' queued inputs, the house hunters' driving, the
// hunt's step, the two feeds kept for 2 s, and the snapshots every third tick.

#include <cmath>
#include <cstdio>
#include <variant>

#include "server/hunt_room/room.h"
#include "server/room_log/room_log.h"

namespace hunt_room {

namespace {

using simulation::FighterInput;

constexpr long STEP_NANOS = 6944444;
constexpr std::uint32_t MAX_STEPS_PER_TURN = 12;

float rounded_view(float angle) {
  const double scaled = std::round(static_cast<double>(angle) * 10000.0);
  if (std::isnan(scaled)) return 0;
  return static_cast<float>(std::clamp(scaled, -2147483648.0, 2147483647.0) / 10000.0);
}

FighterInput fighter_input(const TickInput& in) {
  FighterInput out;
  out.move_right = in.movement[0];
  out.move_forward = in.movement[1];
  out.yaw = in.yaw;
  out.pitch = in.pitch;
  out.crouch = in.crouch_held;
  out.walk = in.walk_held;
  out.jump = in.jump_pressed;
  out.fire = in.fire_pressed;
  out.scope = in.zoom_pressed;
  out.reload = in.reload_pressed;
  out.swap = in.swap_toggled;
  return out;
}

void force_view(HuntSeat& seat, const simulation::Fighter& f, std::uint64_t from_tick) {
  seat.buffer.forced_view = InputBuffer::ForcedView{rounded_view(f.yaw), rounded_view(f.pitch), from_tick};
}

void on_joined(HuntRoom& room, const network_deathmatch::Joined& joined) {
  const std::size_t slot = joined.seat;
  std::erase(room.reserved, slot);
  grow_seat_tables(room, slot);
  HuntSeat seat;
  if (room.hunt.dm.taken(slot)) force_view(seat, room.hunt.dm.player(slot).fighter, room.hunt.dm.tick + 1);
  room.seats[slot] = std::move(seat);
  if (joined.name.empty()) {
    char text[24];
    std::snprintf(text, sizeof text, "PLAYER %02zu", slot);
    room.names[slot] = text;
  } else {
    room.names[slot] = joined.name;
  }
  for (auto& row : room.sight_memory) {
    if (slot < row.size()) row[slot] = deathmatch_room::Seen{};
  }
  room.changed = true;
}

void on_left(HuntRoom& room, std::size_t slot) {
  const bool reserved = std::ranges::find(room.reserved, slot) != room.reserved.end();
  const bool seated = slot < room.seats.size() && room.seats[slot];
  if (!reserved && !seated) return;
  std::erase(room.reserved, slot);
  room.seats[slot].reset();
  room.names[slot].clear();
  simulation::hunt::remove_hunter(room.hunt, slot);
  forget_seat(room, slot);
  fill_bots(room);
  room.changed = true;
}

}  // namespace

void handle_event(HuntRoom& room, const network_deathmatch::DmEvent& event) {
  if (const auto* joined = std::get_if<network_deathmatch::Joined>(&event)) return on_joined(room, *joined);
  if (const auto* input = std::get_if<network_deathmatch::InputArrived>(&event)) {
    if (input->seat < room.seats.size() && room.seats[input->seat]) {
      input_buffer::push(room.seats[input->seat]->buffer, input->packet, room.hunt.dm.tick);
    }
    return;
  }
  if (const auto* left = std::get_if<network_deathmatch::Left>(&event)) on_left(room, left->seat);
}

void step(HuntRoom& room) {
  HuntSim& hunt = room.hunt;
  const std::size_t n = hunt.dm.players.size();
  std::vector<bool> was_alive(n, false);
  for (std::size_t s = 0; s < n; ++s) was_alive[s] = hunt.dm.taken(s) && hunt.dm.player(s).fighter.health > 0;

  std::vector<FighterInput> inputs(n);
  for (std::size_t s = 0; s < n; ++s) {
    if (!hunt.dm.taken(s)) continue;
    if (s < room.seats.size() && room.seats[s]) {
      inputs[s] = fighter_input(input_buffer::next_input(room.seats[s]->buffer));
    } else if (s < room.bots.size() && room.bots[s]) {
      inputs[s] = hunter_ai::drive_bot(*room.bots[s], hunt, room.arena);
    } else {
      inputs[s].yaw = hunt.dm.player(s).fighter.yaw;
      inputs[s].pitch = hunt.dm.player(s).fighter.pitch;
    }
  }

  if (human_count(room) > 0) {
    if (const auto line = monster_ai::exchange(room.commander, hunt, room.arena, hunt.dm.tick)) {
      room_log::out("%s\n", line->c_str());
    }
  }
  simulation::hunt::step(hunt, room.arena, inputs);
  const std::uint64_t t = hunt.dm.tick;

  for (const auto& frag : hunt.dm.frags) {
    room.frag_feed.push_back({t, static_cast<std::uint8_t>(frag.killer), static_cast<std::uint8_t>(frag.victim),
                              frag.headshot, frag.knife});
    room.changed = true;
  }
  for (const auto& line : hunt.feed) {
    room.hunt_feed.push_back({t, line});
    room.changed = true;
  }
  const std::uint64_t oldest = t < FEED_TICKS ? 0 : t - FEED_TICKS;
  std::erase_if(room.frag_feed, [oldest](const FragEntry& e) { return e.tick < oldest; });
  std::erase_if(room.hunt_feed, [oldest](const HuntFeedEntry& e) { return e.tick < oldest; });

  for (std::size_t s = 0; s < std::min(n, room.seats.size()); ++s) {
    if (!room.seats[s]) continue;
    HuntSeat& seat = *room.seats[s];
    input_buffer::note_delay(seat.buffer, seat.stats);
    seat.buffer.delay_estimate = seat.stats.display_delay;
    if (!was_alive[s] && hunt.dm.taken(s) && hunt.dm.player(s).fighter.health > 0) {
      force_view(seat, hunt.dm.player(s).fighter, t + 1);
    }
  }
}

void tick(HuntRoom& room) {
  if (!room.reserved.empty()) {
    const std::vector<std::size_t> unconfirmed = std::move(room.reserved);
    room.reserved.clear();
    for (const std::size_t slot : unconfirmed) {
      simulation::hunt::remove_hunter(room.hunt, slot);
      forget_seat(room, slot);
    }
    fill_bots(room);
  }
  step(room);
  if (room.hunt.dm.tick % SNAPSHOT_EVERY == 0) send_snapshots(room);
}

void turn(HuntRoom& room, const network::Instant& now) {
  const auto events = network_deathmatch::pump_room(room.server, [&room]() { return admit_hunter(room); });
  const std::size_t players = room.server.peers.size();
  for (const auto& event : events) {
    if (const auto* joined = std::get_if<network_deathmatch::Joined>(&event)) {
      room_log::out("seat %zu: %s joined (%zu players)\n", joined->seat, joined->name.c_str(), players);
    } else if (const auto* left = std::get_if<network_deathmatch::Left>(&event)) {
      room_log::out("seat %zu left (%zu players)\n", left->seat, players);
    }
    handle_event(room, event);
  }
  std::uint32_t ticks = 0;
  while (!network::before(now, room.next_tick_at) && ticks < MAX_STEPS_PER_TURN) {
    tick(room);
    room.next_tick_at = network::add_nanoseconds(room.next_tick_at, STEP_NANOS);
    ++ticks;
  }
  if (ticks == MAX_STEPS_PER_TURN) room.next_tick_at = network::add_seconds(now, STEP_NANOS / 1e9);
}

}  // namespace hunt_room
