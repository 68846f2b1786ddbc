/*
 * Turns the match record into the texts and fighter views that presentation shows: placement,
 * labels, respawn status, the crowd and the killer the camera follows. Nearly all of it only reads
 * the record. watch_upkeep is what moves the watch state on, and the status text and watched_view
 * read what it left, so it has to run after the match changes and before them.
 */
#include "client/deathmatch_play/views.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "client/deathmatch_online/online.h"

namespace deathmatch_play {

namespace {

namespace dm = simulation::deathmatch;

constexpr std::string_view UNKNOWN_NAME = "?";
// The default rival and the watch count a seat as alive while it has health.
bool alive(const Fighter& f) { return f.health > 0; }

// Null unless the match is active and the local seat is taken, so callers test the pointer instead
// of repeating both checks.
const dm::DeathmatchPlayer* local_player(const DeathmatchPlay& play) {
  if (!play.active || !play.sim.taken(play.local_slot)) return nullptr;
  return &play.sim.player(play.local_slot);
}

bool local_down(const DeathmatchPlay& play) {
  const dm::DeathmatchPlayer* me = local_player(play);
  return me && !alive(me->fighter);
}

// The standings order: more kills, fewer deaths, the earlier last kill, the lower seat.
bool ranks_before(const dm::DeathmatchSim& sim, std::size_t a, std::size_t b) {
  const dm::DeathmatchPlayer& pa = sim.player(a);
  const dm::DeathmatchPlayer& pb = sim.player(b);
  if (pa.kills != pb.kills) return pa.kills > pb.kills;
  if (pa.deaths != pb.deaths) return pa.deaths < pb.deaths;
  if (pa.last_kill_tick != pb.last_kill_tick) return pa.last_kill_tick < pb.last_kill_tick;
  // The seat number settles the last tie, so two seats never rank equal and counting the seats
  // ahead gives each its own place.
  return a < b;
}

void append_number(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so the buffer always suffices and the conversion's
  // error code needs no check.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out.append(buf, end);
}

void append_place(std::string& out, const Placement& p) {
  append_number(out, p.place);
  out.append(ordinal_suffix(p.place));
  out.append(" OF ");
  append_number(out, p.field);
}

}  // namespace

std::string_view ordinal_suffix(std::uint64_t place) {
  // The teens are caught before the last digit is looked at: 112 gives TH, while 22 gives ND.
  const std::uint64_t hundreds = place % 100;
  if (hundreds >= 11 && hundreds <= 13) return "TH";
  switch (place % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
  }
}

std::string_view seat_name(const DeathmatchPlay& play, std::size_t seat) {
  // The view points into play.names and holds only until that list changes; a seat past its end
  // reads as the unknown name.
  return seat < play.names.size() ? std::string_view(play.names[seat]) : UNKNOWN_NAME;
}

std::optional<Placement> local_placement(const DeathmatchPlay& play) {
  const dm::DeathmatchPlayer* me = local_player(play);
  if (!me) return std::nullopt;
  Placement out;
  // The place is one more than the number of seats ranking ahead, and the field counts the local
  // seat too: with four seats taken and two ahead, the result is 3 of 4.
  out.place = 1;
  out.score = me->kills;
  for (std::size_t seat = 0; seat < play.sim.players.size(); ++seat) {
    if (!play.sim.taken(seat)) continue;
    ++out.field;
    if (seat == play.local_slot) continue;
    out.best_other = std::max(out.best_other, play.sim.player(seat).kills);
    if (ranks_before(play.sim, seat, play.local_slot)) ++out.place;
  }
  return out;
}

std::optional<float> respawn_wait(const DeathmatchPlay& play) {
  if (!local_down(play)) return std::nullopt;
  const float wait = play.sim.player(play.local_slot).respawn_timer;
  return wait > 0.0f ? wait : 0.0f;  // a NaN reads as 0 too
}

void write_mode_label(std::string& out, const DeathmatchPlay& play) {
  out.assign("DEATHMATCH");
  if (const std::optional<Placement> p = local_placement(play)) {
    if (play.online) out.append("  /  ONLINE");
    out.append("  /  ");
    append_place(out, *p);
  }
  out.append("  /  FIRST TO ");
  append_number(out, dm::FRAGS_TO_WIN);
}

void write_standing_text(std::string& out, const DeathmatchPlay& play) {
  out.clear();
  const std::optional<Placement> p = local_placement(play);
  if (!p) return;
  if (play.sim.phase == simulation::MatchPhase::MatchOver) {
    // The leader: the seat no other occupied seat ranks before.
    std::optional<std::size_t> leader;
    for (std::size_t seat = 0; seat < play.sim.players.size(); ++seat)
      if (play.sim.taken(seat) && (!leader || ranks_before(play.sim, seat, *leader))) leader = seat;
    if (leader) out.append(seat_name(play, *leader));
  }
  out.append(" WINS  /  YOU ");
  append_place(out, *p);
  out.append(" WITH ");
  append_number(out, p->score);
}

void write_local_status_text(std::string& out, const DeathmatchPlay& play) {
  out.clear();
  const std::optional<float> wait = respawn_wait(play);
  if (!wait) return;
  // Rounded up, so 2.1 seconds reads as 3, and a wait of 0 still reads as 1. The upper bound is
  // tested before the cast because converting a double outside the integer's range is undefined.
  const double up = std::ceil(static_cast<double>(*wait));
  const auto seconds = up >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : std::max<std::uint32_t>(1, static_cast<std::uint32_t>(up));
  out.assign("RESPAWN IN  ");
  append_number(out, seconds);
  if (play.watched) {
    out.append("  /  WATCHING ");
    out.append(seat_name(play, *play.watched));
  }
}

std::string mode_label(const DeathmatchPlay& play) {
  std::string out;
  write_mode_label(out, play);
  return out;
}

std::string standing_text(const DeathmatchPlay& play) {
  std::string out;
  write_standing_text(out, play);
  return out;
}

std::optional<std::string> local_status_text(const DeathmatchPlay& play) {
  std::string out;
  write_local_status_text(out, play);
  // An empty text is how the writer reports that the local fighter is not waiting to respawn.
  if (out.empty()) return std::nullopt;
  return out;
}

const simulation::deathmatch::DeathmatchSim* current_sim(const DeathmatchPlay& play) {
  return play.active ? &play.sim : nullptr;
}

const hunt_client::HuntSnapshots* hunt_state(const DeathmatchPlay& play) {
  return play.active && play.hunt ? &*play.hunt : nullptr;
}

std::vector<std::optional<Fighter>> crowd_views(const DeathmatchPlay& play) {
  std::vector<std::optional<Fighter>> out;
  if (!play.active) return out;
  out.resize(play.sim.players.size());
  // The local seat stays empty but keeps its slot, so an index into the result is still a seat
  // number.
  for (std::size_t seat = 0; seat < out.size(); ++seat)
    if (seat != play.local_slot) out[seat] = deathmatch_online::fighter_view(play, seat);
  return out;
}

// Two kinds of absence differ here: no value means nobody is watched, while a seat without a view
// means the watched fighter can't be shown now.
std::optional<WatchedView> watched_view(const DeathmatchPlay& play) {
  if (!play.watched || !play.active) return std::nullopt;
  WatchedView out{*play.watched, std::nullopt};
  if (play.watch_lost || !play.sim.taken(out.seat)) return out;
  const Fighter& f = play.sim.player(out.seat).fighter;
  // Whether to show it is judged on the match's own fighter, but what is shown comes from
  // fighter_view, which online is blended.
  if (!f.hidden && alive(f)) out.view = deathmatch_online::fighter_view(play, out.seat);
  return out;
}

std::optional<LocalPosition> local_position(const DeathmatchPlay& play) {
  if (play.online && play.online->predicted) return LocalPosition{play.online->predicted->feet, play.online->predicted->yaw};
  if (play.sim.taken(play.local_slot)) {
    const Fighter& f = play.sim.player(play.local_slot).fighter;
    return LocalPosition{f.feet, f.yaw};
  }
  return std::nullopt;
}

// Picks the killer once per death and holds on to it until the local fighter is alive again. While
// killed_by is empty nothing is watched, and the next call looks again.
void watch_upkeep(DeathmatchPlay& play) {
  if (play.sim.taken(play.local_slot)) {
    const dm::DeathmatchPlayer& me = play.sim.player(play.local_slot);
    if (alive(me.fighter)) {
      play.watched.reset();
      play.watch_lost = false;
      return;
    }
    if (!play.watched) {
      play.watched = me.killed_by;
      if (!play.watched) return;
    }
  } else if (!play.watched) {
    return;
  }
  const std::size_t seat = *play.watched;
  const bool shown = play.sim.taken(seat) && !play.sim.player(seat).fighter.hidden && alive(play.sim.player(seat).fighter);
  // The loss sticks: a killer who dies and comes back stays lost until the local fighter is alive
  // again.
  if (!shown) play.watch_lost = true;
}

// Assigning a fresh value also drops the online record together with its client.
void leave(DeathmatchPlay& play) { play = DeathmatchPlay{}; }

}  // namespace deathmatch_play
