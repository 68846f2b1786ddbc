// The room's seat events and its 144 Hz tick: controls from the humans' queues and the bots' script, shot
// rewind against the pose history, the step, the kill feed, respawn views and the match restart.

#include <cmath>
#include <cstdio>
#include <variant>

#include "server/deathmatch_room/room.h"
#include "server/room_log/room_log.h"

namespace deathmatch_room {

namespace {

using simulation::FighterInput;
using simulation::MatchPhase;

// How many ticks the view tick may lag behind the echo before rewind_tick pulls it forward.
constexpr std::uint64_t ECHO_SLACK = 24;
// The furthest a shot is rewound, in ticks: 36 at 144 Hz is a quarter of a second.
constexpr std::uint64_t MAX_REWIND = 36;
constexpr float REWIND_MARGIN = 6.0f;

float rounded_view(float angle) { return std::round(angle * 10000.0f) / 10000.0f; }

// Hands the fighter's current view, rounded to four decimals, to the input buffer. Callers pass
// the tick after the current one, the first for which new input is read.
void force_view(HumanLink& link, const simulation::Fighter& f, std::uint64_t from_tick) {
  link.buffer.forced_view = InputBuffer::ForcedView{rounded_view(f.yaw), rounded_view(f.pitch), from_tick};
}

using input_buffer::fighter_input;

bool alive(const DeathmatchSim& sim, std::size_t slot) {
  return sim.taken(slot) && sim.player(slot).fighter.health > 0;
}

std::size_t human_count(const DeathmatchRoom& room) {
  std::size_t n = 0;
  for (const auto& link : room.links) n += link ? 1 : 0;
  return n;
}

// The seat is set up first, because the forced view is read from the fighter placed there. The
// link is replaced as a whole, so no input or delay figures of an earlier player carry over.
void on_joined(DeathmatchRoom& room, const network_deathmatch::Joined& joined) {
  const std::size_t seat = joined.seat;
  setup_seat(room, seat);
  HumanLink link;
  if (room.sim.taken(seat)) force_view(link, room.sim.player(seat).fighter, room.sim.tick + 1);
  room.links[seat] = std::move(link);
  if (joined.name.empty()) {
    char text[24];
    // Seat 3 without a name becomes PLAYER 03.
    std::snprintf(text, sizeof text, "PLAYER %02zu", seat);
    room.names[seat] = text;
  } else {
    room.names[seat] = joined.name;
  }
  // Sightings are cleared in both directions: what this seat saw, and when the others last saw it.
  // Otherwise the newcomer could be shown through walls until the old sighting ran out.
  if (seat < room.seen.size()) room.seen[seat].clear();
  for (auto& row : room.seen) {
    if (seat < row.size()) row[seat] = Seen{};
  }
  room.board_dirty = true;
}

void on_left(DeathmatchRoom& room, std::size_t seat) {
  // A seat without a link is ignored, so a repeated leave does not remove the bot that may have
  // taken the place.
  if (seat >= room.links.size() || !room.links[seat]) return;
  room.links[seat].reset();
  room.names[seat].clear();
  room.sim.remove(seat);
  remove_player(room, seat);
  fill_with_bots(room);
  room.board_dirty = true;
}

// The poses the shooter's client showed when it fired, none when the history has no entry for that tick.
std::optional<simulation::deathmatch::PoseList> rewound_poses(const DeathmatchRoom& room, const HumanLink& link,
                                                             std::uint64_t t) {
  const std::optional<std::uint64_t> at = rewind_tick(link, t);
  if (!at) return std::nullopt;
  // Only an entry for exactly that tick will do; there is no blending between neighbouring ticks.
  for (const HistoryEntry& entry : room.history) {
    if (entry.tick != *at) continue;
    simulation::deathmatch::PoseList poses(entry.poses.size());
    for (std::size_t slot = 0; slot < entry.poses.size(); ++slot) {
      const Pose& p = entry.poses[slot];
      // A pose with code 2 leaves its slot without a rewound pose. Code 1 means crouched, as
      // record_history writes it.
      if (p.code != 2) poses[slot] = simulation::RewoundPose{p.feet, p.yaw, p.code == 1};
    }
    return poses;
  }
  return std::nullopt;
}

// Runs after the step and before the snapshot of the same tick, so an entry holds the poses that
// the snapshot with that tick number shows.
void record_history(DeathmatchRoom& room) {
  HistoryEntry entry;
  entry.tick = room.sim.tick;
  entry.poses.resize(room.sim.players.size());
  for (std::size_t slot = 0; slot < room.sim.players.size(); ++slot) {
    if (!room.sim.players[slot]) continue;
    const simulation::Fighter& f = room.sim.players[slot]->fighter;
    entry.poses[slot] = Pose{f.feet, f.yaw, static_cast<std::uint8_t>(f.crouched ? 1 : 0)};
  }
  room.history.push_back(std::move(entry));
  while (room.history.size() > HISTORY_TICKS) room.history.pop_front();
}

// The history is emptied along with the feed, so that no shot in the new match is judged against
// poses from the old one. Each seated human gets a forced view, since its fighter has been placed
// anew.
void restart_match(DeathmatchRoom& room) {
  room.restart_timer = 0.0f;
  room.sim.restart(room.arena);
  room.feed.clear();
  room.history.clear();
  room.board_dirty = true;
  for (std::size_t seat = 0; seat < room.links.size(); ++seat) {
    if (room.links[seat] && room.sim.taken(seat)) {
      force_view(*room.links[seat], room.sim.player(seat).fighter, room.sim.tick + 1);
    }
  }
}

}  // namespace

std::optional<std::uint64_t> rewind_tick(const HumanLink& link, std::uint64_t t) {
  return rewind_tick(link.view_tick, link.echo, link.stats.display_delay, t);
}

// Picks the tick whose poses a shot at tick t is judged by, or none if the client's view is
// unknown or not in the past. With t 1000, view 980, echo 990 and a delay of 10, the echo allows
// anything from 966 on, the delay allows 10 + 6 = 16 ticks back, and the result is 984. Without a
// delay the limit is 964 and the result is 980.
std::optional<std::uint64_t> rewind_tick(std::uint64_t view_tick, std::uint64_t echo, std::optional<float> delay,
                                         std::uint64_t t) {
  std::uint64_t v = view_tick;
  const std::uint64_t e = echo;
  // A view tick far behind the echo is raised to 24 ticks before it. Zero means unknown, so the
  // step is skipped if either value is zero.
  if (v != 0 && e != 0) v = std::max(v, e > ECHO_SLACK ? e - ECHO_SLACK : 0);
  if (v == 0 || v >= t) return std::nullopt;
  std::uint64_t back = MAX_REWIND;
  if (delay) {
    // The fmax turns a negative delay into zero, and a NaN as well.
    back = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(std::fmax(*delay, 0.0f) + REWIND_MARGIN)),
                                   MAX_REWIND);
  }
  return std::max(t > back ? t - back : 0, v);
}

void handle_event(DeathmatchRoom& room, const network_deathmatch::DmEvent& event) {
  if (const auto* joined = std::get_if<network_deathmatch::Joined>(&event)) return on_joined(room, *joined);
  if (const auto* input = std::get_if<network_deathmatch::InputArrived>(&event)) {
    // Input for a seat that no longer has a human is dropped.
    if (input->seat < room.links.size() && room.links[input->seat]) {
      input_buffer::push(room.links[input->seat]->buffer, input->packet, room.sim.tick);
    }
    return;
  }
  if (const auto* left = std::get_if<network_deathmatch::Left>(&event)) on_left(room, left->seat);
}

// The order matters: controls are gathered, rewound poses are set, the simulation steps, and only
// then are feed, views and history updated from the result. The snapshot goes last, so it also
// shows a restart made in the same tick.
void tick(DeathmatchRoom& room) {
  DeathmatchSim& sim = room.sim;
  const std::uint64_t t = sim.tick;
  const std::size_t n = sim.players.size();
  // Taken before the step, so that a respawn during it can be recognised afterwards.
  std::vector<bool> was_alive(room.links.size(), false);
  for (std::size_t seat = 0; seat < room.links.size(); ++seat) was_alive[seat] = alive(sim, seat);

  std::vector<FighterInput> controls(n);
  const bool watched = human_count(room) > 0;  // the decision service is asked only while someone plays
  for (std::size_t seat = 0; seat < n; ++seat) {
    if (seat < room.links.size() && room.links[seat]) {
      HumanLink& link = *room.links[seat];
      controls[seat] = fighter_input(input_buffer::next_input(link.buffer));
      // fresh is examined after next_input has run. With no fresh packet the link keeps its
      // earlier view tick and echo, and a shot is rewound by those.
      if (link.buffer.fresh) {
        link.view_tick = link.buffer.fresh->view_tick;
        link.echo = link.buffer.last.echo;
      }
    } else if (seat < room.bots.size() && room.bots[seat]) {
      if (watched) {
        if (const auto line = room.ai.think(seat, *room.bots[seat], sim, room.arena)) {
          room_log::out("%s\n", line->c_str());
        }
      }
      controls[seat] = deathmatch_play::bot_controls(*room.bots[seat], sim, room.arena, room.nav, STEP_DT);
    } else if (sim.taken(seat)) {
      // A fighter with neither human nor bot keeps looking where it already looks.
      controls[seat].yaw = sim.player(seat).fighter.yaw;
      controls[seat].pitch = sim.player(seat).fighter.pitch;
      controls[seat].drone_mode = 1;
    }
  }
  // Must come before the step, which resolves the shots. Only humans who fire need the lookup;
  // without a matching history entry no poses are set.
  for (std::size_t seat = 0; seat < std::min(n, room.links.size()); ++seat) {
    if (!room.links[seat] || controls[seat].fire != 1) continue;
    if (auto poses = rewound_poses(room, *room.links[seat], t)) sim.set_seen_poses(seat, std::move(*poses));
  }

  sim.step(room.arena, controls, STEP_DT);

  for (const auto& frag : sim.frags) {
    room.feed.push_back(FeedEntry{sim.tick, static_cast<std::uint8_t>(frag.killer), static_cast<std::uint8_t>(frag.victim),
                                  frag.headshot, frag.knife});
    room.board_dirty = true;
  }
  // An entry is kept up to and including FEED_TICKS after its kill. Adding on the left avoids an
  // unsigned subtraction that would wrap in the first ticks.
  std::erase_if(room.feed, [&](const FeedEntry& e) { return e.tick + FEED_TICKS < sim.tick; });

  for (std::size_t seat = 0; seat < room.links.size(); ++seat) {
    if (!room.links[seat]) continue;
    HumanLink& link = *room.links[seat];
    // The delay figures are updated first and then copied to the buffer, so the next tick's input
    // works with the new estimate.
    input_buffer::note_delay(link.buffer, link.stats);
    link.buffer.delay_estimate = link.stats.display_delay;
    if (!was_alive[seat] && alive(sim, seat)) force_view(link, sim.player(seat).fighter, sim.tick + 1);
  }
  record_history(room);

  if (sim.phase == MatchPhase::MatchOver) {
    room.restart_timer += STEP_DT;
    if (room.restart_timer >= RESTART_SECONDS) restart_match(room);
  }
  if (sim.tick % SNAPSHOT_EVERY == 0) send_snapshots(room);
}

void turn(DeathmatchRoom& room, const network::Instant& now) {
  const auto events =
      network_deathmatch::pump_room(room.server, [&room]() { return seat_joiner(room); });
  // Read after the pump has handled all arrivals and departures, so every line logged below shows
  // the final count and not a running one.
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
  // Catches up on the ticks that are due. The deadline moves by a fixed step and not to the
  // current time, so small delays do not slow the simulation in the long run.
  while (!network::before(now, room.next_tick_at) && ticks < MAX_STEPS_PER_TURN) {
    tick(room);
    room.next_tick_at = network::add_nanoseconds(room.next_tick_at, STEP_NANOS);
    ++ticks;
  }
  // At the cap the remaining backlog is dropped and the next tick is set one step after now;
  // otherwise an overloaded server would chase the lost time in every turn.
  if (ticks == MAX_STEPS_PER_TURN) room.next_tick_at = network::add_seconds(now, STEP_NANOS / 1e9);
}

}  // namespace deathmatch_room
