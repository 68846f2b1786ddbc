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

// One 144th of a second in nanoseconds, rounded down.
constexpr long STEP_NANOS = 6944444;
// Caps the catch-up work of one turn at about 83 ms of game time.
constexpr std::uint32_t MAX_STEPS_PER_TURN = 12;

// Rounds an angle to four decimals: 1.23456 becomes 12346 after scaling and returns as 1.2346. NaN
// gives 0, and the scaled value is clamped to the range of a signed 32-bit integer, so infinities
// come back finite.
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

bool alive(const simulation::deathmatch::DeathmatchSim& dm, std::size_t slot) {
  return dm.taken(slot) && dm.player(slot).fighter.health > 0;
}

void force_view(HuntSeat& seat, const simulation::Fighter& f, std::uint64_t from_tick) {
  seat.buffer.forced_view = InputBuffer::ForcedView{rounded_view(f.yaw), rounded_view(f.pitch), from_tick};
}

// Seats a human in a slot. The tables must grow before they are indexed, and the new HuntSeat
// replaces the old one whole, so no buffered input or delay figures carry over from an earlier
// occupant.
void on_joined(HuntRoom& room, const network_deathmatch::Joined& joined) {
  const std::size_t slot = joined.seat;
  // Confirms the reservation. A slot still in this list at the next tick has its hunter removed
  // there.
  std::erase(room.reserved, slot);
  grow_seat_tables(room, slot);
  HuntSeat seat;
  // The hunter may already stand in the arena, so its current facing is imposed on the input
  // buffer from the next tick on.
  if (room.hunt.dm.taken(slot)) force_view(seat, room.hunt.dm.player(slot).fighter, room.hunt.dm.tick + 1);
  room.seats[slot] = std::move(seat);
  if (joined.name.empty()) {
    char text[24];
    // An unnamed player in slot 3 becomes PLAYER 03.
    std::snprintf(text, sizeof text, "PLAYER %02zu", slot);
    room.names[slot] = text;
  } else {
    room.names[slot] = joined.name;
  }
  // Each viewer forgets what it saw in this slot, otherwise the newcomer could be sent for up to
  // 44 ticks on the strength of a sighting of someone else.
  for (auto& row : room.sight_memory) {
    if (slot < row.size()) row[slot] = deathmatch_room::Seen{};
  }
  room.changed = true;
}

void on_left(HuntRoom& room, std::size_t slot) {
  const bool reserved = std::ranges::find(room.reserved, slot) != room.reserved.end();
  const bool seated = slot < room.seats.size() && room.seats[slot];
  // A slot that is neither reserved nor seated is ignored, so a repeated departure does not remove
  // the house hunter that may have taken the place since.
  if (!reserved && !seated) return;
  std::erase(room.reserved, slot);
  room.seats[slot].reset();
  room.names[slot].clear();
  // The hunter and its remembered state go first, and the bots are filled in afterwards so that
  // the freed slot can be counted.
  simulation::hunt::remove_hunter(room.hunt, slot);
  forget_seat(room, slot);
  fill_bots(room);
  room.changed = true;
}

}  // namespace

void handle_event(HuntRoom& room, const network_deathmatch::DmEvent& event) {
  if (const auto* joined = std::get_if<network_deathmatch::Joined>(&event)) return on_joined(room, *joined);
  if (const auto* input = std::get_if<network_deathmatch::InputArrived>(&event)) {
    // Input for a seat that has been vacated is dropped.
    if (input->seat < room.seats.size() && room.seats[input->seat]) {
      input_buffer::push(room.seats[input->seat]->buffer, input->packet, room.hunt.dm.tick);
    }
    return;
  }
  if (const auto* left = std::get_if<network_deathmatch::Left>(&event)) on_left(room, left->seat);
}

Humans humans_mask(const HuntRoom& room) {
  Humans humans{};
  for (std::size_t s = 0; s < std::min(SLOTS, room.seats.size()); ++s) humans[s] = room.seats[s].has_value();
  return humans;
}

// Keeps the period after a human's spawn in which bots are told to hold back, and the grudges that
// end it early. It must run before the bots think in the same step, as bot_seat_view reads its
// results.
void update_grace(HuntRoom& room, const Humans& humans, std::uint64_t t0) {
  const auto& dm = room.hunt.dm;
  for (const auto& hit : dm.hit_notices) {
    // A human who hits a house hunter gives that one hunter a grudge. Hits between humans, or by
    // house hunters, leave the table alone.
    if (hit.attacker < SLOTS && hit.victim < SLOTS && humans[hit.attacker] && !humans[hit.victim]) {
      room.grudge[hit.attacker][hit.victim] = true;
    }
  }
  for (std::size_t b = 0; b < SLOTS; ++b) {
    if (!alive(dm, b)) {
      // A dead or empty slot loses the grudges it held against everyone, so its next life starts
      // without them.
      for (auto& row : room.grudge) row[b] = false;
    }
  }
  for (std::size_t h = 0; h < SLOTS; ++h) {
    if (!humans[h] || !alive(dm, h)) {
      // A human who is dead or not yet placed is marked as waiting. The first tick that finds it
      // alive starts the grace period, and the cleared mark keeps later ticks from extending it.
      room.grace_pending[h] = humans[h];
      room.grace_until[h] = 0;
      room.grudge[h] = {};
    } else if (room.grace_pending[h]) {
      room.grace_pending[h] = false;
      room.grace_until[h] = t0 + GRACE_TICKS;
    }
  }
}

simulation::hunt::BotSeatView bot_seat_view(const HuntRoom& room, const Humans& humans, std::size_t slot,
                                            const std::array<std::uint8_t, SLOTS>& chasers, std::uint64_t t0) {
  simulation::hunt::BotSeatView view;
  view.human = humans;
  view.chasers = chasers;
  for (std::size_t h = 0; h < SLOTS; ++h) {
    // The end tick is exclusive: grace begun at tick 1000 covers GRACE_TICKS ticks, 1000 included.
    // A grudge lifts it for the bot in this slot alone, and the others still see the human under
    // grace.
    view.grace[h] = t0 < room.grace_until[h] && !(slot < SLOTS && room.grudge[h][slot]);
  }
  return view;
}

// Finds where everyone stood at the tick the shooter was looking at. It yields nothing when no
// rewind tick can be worked out or when that tick is not in the ring, and the caller then sets no
// poses for the shot.
std::optional<simulation::deathmatch::PoseList> rewound_poses(const HuntRoom& room, const HuntSeat& seat,
                                                             std::uint64_t t0) {
  const auto at = deathmatch_room::rewind_tick(seat.view_tick, seat.echo, seat.stats.display_delay, t0);
  if (!at) return std::nullopt;
  for (const deathmatch_room::HistoryEntry& entry : room.history) {
    if (entry.tick != *at) continue;
    simulation::deathmatch::PoseList poses(entry.poses.size());
    for (std::size_t slot = 0; slot < entry.poses.size(); ++slot) {
      const deathmatch_room::Pose& p = entry.poses[slot];
      // Codes 1 and 0 are crouched and standing, as record_history writes them. An entry with code
      // 2 gets no pose.
      if (p.code != 2) poses[slot] = simulation::RewoundPose{p.feet, p.yaw, p.code == 1};
    }
    return poses;
  }
  return std::nullopt;
}

void record_history(HuntRoom& room) {
  const auto& dm = room.hunt.dm;
  // A full ring hands its oldest entry's list to the new one, so a steady room allocates nothing here.
  deathmatch_room::HistoryEntry entry;
  if (room.history.size() >= HISTORY_TICKS) {
    entry = std::move(room.history.front());
    room.history.pop_front();
  }
  entry.tick = dm.tick;
  // The reused list still holds old poses, so every entry is reset before the occupied slots are
  // filled. Empty slots keep the default pose.
  entry.poses.assign(dm.players.size(), deathmatch_room::Pose{});
  for (std::size_t slot = 0; slot < dm.players.size(); ++slot) {
    if (!dm.players[slot]) continue;
    const simulation::Fighter& f = dm.players[slot]->fighter;
    entry.poses[slot] = deathmatch_room::Pose{f.feet, f.yaw, static_cast<std::uint8_t>(f.crouched ? 1 : 0)};
  }
  room.history.push_back(std::move(entry));
  while (room.history.size() > HISTORY_TICKS) room.history.pop_front();
}

// Advances the room by one tick. Inputs and rewound poses must be ready before the simulation
// steps, while feeds, respawn checks and history read the state it leaves behind.
void step(HuntRoom& room) {
  HuntSim& hunt = room.hunt;
  const std::size_t n = hunt.dm.players.size();
  const std::uint64_t t0 = hunt.dm.tick;
  const Humans humans = humans_mask(room);
  update_grace(room, humans, t0);
  std::array<bool, simulation::deathmatch::MAX_PLAYERS> was_alive{};
  // Taken before the simulation moves, so that a respawn shows up below as dead before and alive
  // after.
  for (std::size_t s = 0; s < std::min(n, was_alive.size()); ++s) was_alive[s] = alive(hunt.dm, s);

  // Counts the bots already hunting each hunter, so a bot can take into account how crowded a
  // target is. The counts stop at 255 instead of wrapping to 0.
  std::array<std::uint8_t, SLOTS> chasers{};
  auto chased = [](const hunter_ai::HuntBot& bot) -> std::optional<std::size_t> {
    if (bot.target.kind != hunter_ai::TargetKind::Hunter || bot.target.index >= SLOTS) return std::nullopt;
    return bot.target.index;
  };
  for (const auto& bot : room.bots) {
    if (!bot) continue;
    if (const auto j = chased(*bot); j && chasers[*j] < 255) ++chasers[*j];
  }

  std::vector<FighterInput>& inputs = room.inputs;
  inputs.assign(n, FighterInput{});
  for (std::size_t s = 0; s < n; ++s) {
    if (!hunt.dm.taken(s)) continue;
    if (s < room.seats.size() && room.seats[s]) {
      HuntSeat& seat = *room.seats[s];
      inputs[s] = fighter_input(input_buffer::next_input(seat.buffer));
      // The view tick and echo used for rewinding change when a fresh input was consumed.
      // Otherwise the values of the last one stand.
      if (seat.buffer.fresh) {
        seat.view_tick = seat.buffer.fresh->view_tick;
        seat.echo = seat.buffer.last.echo;
      }
    } else if (s < room.bots.size() && room.bots[s]) {
      hunter_ai::HuntBot& bot = *room.bots[s];
      const auto before = chased(bot);
      const auto view = bot_seat_view(room, humans, s, chasers, t0);
      if (const auto line = hunter_ai::think(room.ai, s, room.names[s], bot, hunt, room.arena, view)) {
        room_log::out("%s\n", line->c_str());
      }
      inputs[s] = hunter_ai::drive_bot(bot, hunt, room.arena, view);
      const auto after = chased(bot);
      // The counts follow a change of target at once, so bots later in this loop decide on current
      // numbers. If a bot switches from hunter 2 to hunter 5, chasers[2] falls and chasers[5]
      // rises before the next bot thinks.
      if (before != after) {
        if (before && chasers[*before] > 0) --chasers[*before];
        if (after && chasers[*after] < 255) ++chasers[*after];
      }
    } else {
      // A hunter with neither human nor bot keeps its facing, since the default input's angles
      // would turn it.
      inputs[s].yaw = hunt.dm.player(s).fighter.yaw;
      inputs[s].pitch = hunt.dm.player(s).fighter.pitch;
    }
  }
  for (std::size_t s = 0; s < std::min(n, room.seats.size()); ++s) {
    // Poses are looked up for seated humans whose input has fire at 1. House hunters get no
    // rewind.
    if (!room.seats[s] || inputs[s].fire != 1) continue;
    if (auto poses = rewound_poses(room, *room.seats[s], t0)) hunt.dm.set_seen_poses(s, std::move(*poses));
  }

  // The monsters' commander is consulted only while a human is in the room.
  if (human_count(room) > 0) {
    if (const auto line = monster_ai::exchange(room.commander, hunt, room.arena, hunt.dm.tick)) {
      room_log::out("%s\n", line->c_str());
    }
  }
  simulation::hunt::step(hunt, room.arena, inputs);
  // Read again after the step, so feed entries carry the tick at which their events became
  // visible.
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
  // Early in a room's life the subtraction would wrap below zero, so the cut-off stays at 0 then.
  // An entry exactly FEED_TICKS old is kept.
  const std::uint64_t oldest = t < FEED_TICKS ? 0 : t - FEED_TICKS;
  std::erase_if(room.frag_feed, [oldest](const FragEntry& e) { return e.tick < oldest; });
  std::erase_if(room.hunt_feed, [oldest](const HuntFeedEntry& e) { return e.tick < oldest; });

  for (std::size_t s = 0; s < std::min(n, room.seats.size()); ++s) {
    if (!room.seats[s]) continue;
    HuntSeat& seat = *room.seats[s];
    input_buffer::note_delay(seat.buffer, seat.stats);
    seat.buffer.delay_estimate = seat.stats.display_delay;
    // On a respawn the simulation has set a new facing, so it is forced on the buffer from the
    // next tick, as on joining.
    if (!(s < was_alive.size() && was_alive[s]) && alive(hunt.dm, s)) force_view(seat, hunt.dm.player(s).fighter, t + 1);
  }
  record_history(room);
}

// Seats reserved during admission but not confirmed by a joined event are given up before the
// step, and bots fill the gaps so that the simulation runs with its places settled.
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

// Handles the network first, so inputs that have just arrived count in the ticks run below.
// Admission during the pump may reserve a slot, which the joined events of the same batch then
// confirm.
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
  for (const std::string& line : network_deathmatch::take_notices(room.server)) room_log::out("%s\n", line.c_str());
  std::uint32_t ticks = 0;
  // The due time moves by whole steps and not to now, so lateness is made up: a turn 20 ms late
  // runs three ticks and leaves the next one due about 0.8 ms ahead.
  while (!network::before(now, room.next_tick_at) && ticks < MAX_STEPS_PER_TURN) {
    tick(room);
    room.next_tick_at = network::add_nanoseconds(room.next_tick_at, STEP_NANOS);
    ++ticks;
  }
  // At the cap the remaining backlog is discarded and the next tick is due one step from now, so a
  // long stall does not make every following turn run at full load.
  if (ticks == MAX_STEPS_PER_TURN) room.next_tick_at = network::add_seconds(now, STEP_NANOS / 1e9);
}

}  // namespace hunt_room
