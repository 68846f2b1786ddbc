/*
 * Carries a spectator through a watched room: the shared online step runs first, then the check
 * that ends the banner or leaves the room. Applied snapshots update the watch, which decides whose
 * seat the view shows. All of this state lives in the controls' SpectatorWatch, and the functions
 * that use it need a watch to exist.
 */
#include "client/play/watching_step.h"

#include "client/play/helpers.h"
#include "client/play/room_step.h"

namespace play {

using simulation::MatchPhase;

namespace {

constexpr std::string_view SPECTATOR_END_WORDS[] = {
    "send error", "room_reset", "disconnected", "invalid_seat", "spectator_full", "spectator_denied", "seat_unavailable",
    "protocol_mismatch", "map_update_required", "human_drone_room_required", "human_drone_update_required"};

// `followed` is kept, so it can still settle a tie when first_followed chooses in the next room.
void reset_watch_room(SpectatorWatch& w) {
  w.following = w.hop_pending = w.new_round = w.room_full = w.banner_on = false;
  w.room_floor = 0;
  w.follow_name.clear();
  w.result_line.clear();
  w.banner_room.clear();
}

}  // namespace

bool spectator_room_ended(TickContext& c, const std::string& word) {
  for (std::string_view end : SPECTATOR_END_WORDS)
    if (word == end) {
      drop_room(c.controls);
      reset_watch_room(*c.controls.watch());
      return true;
    }
  return false;
}

void follow_snapshot(TickContext& c, const network::PolledSnapshot& polled, MatchPhase phase_before, bool was_applied) {
  SpectatorWatch& w = *c.controls.watch();
  const wire::Value* players = polled.snapshot.find("players");
  // A missing count or one of another kind reads as not full, which makes end_spectator_step take
  // the banner down.
  w.room_full = players && players->kind() == wire::Value::Kind::Unsigned && players->as_unsigned() >= 2;
  if (phase_before == MatchPhase::RoundOver && c.sim.phase == MatchPhase::Active) w.new_round = true;
  // Only the change into MatchOver arms the banner; further snapshots in that phase do not prolong
  // its eight seconds.
  if (phase_before != MatchPhase::MatchOver && c.sim.phase == MatchPhase::MatchOver) {
    w.banner_on = true;
    w.banner_until = c.now + 8.0f;
    w.result_line = match_result_line(c.sim, c.controls.session_texts);
  }
  if (!was_applied) {
    w.followed = first_followed(c.sim, c.controls.session_texts, w.follow_name, w.followed);
    w.hold_until = c.now + 2.0f;
  }
  // A switch asked for too early or under a lock stays pending. After a first snapshot at 100 s,
  // one requested at 101 s takes effect with the first snapshot from 102 s on.
  if (w.switch_pending && !w.follow_locked && c.now >= w.hold_until) {
    w.followed = w.switch_to;
    w.switch_pending = false;
    w.hold_until = c.now + 2.0f;
  }
  c.view.seat = w.followed;
}

std::string match_result_line(const simulation::Simulation& sim, const std::array<std::string, 2>& names) {
  const auto name = [&](std::size_t i) { return names[i].empty() ? "FIGHTER " + std::to_string(i + 1) : names[i]; };
  // An out-of-range winner falls back to 0, which keeps the indexing below valid. A draw with
  // unequal scores goes to the higher one: 3 and 5 with no names give "FIGHTER 2 WINS  5 - 3".
  std::size_t winner = sim.winner < 2 ? sim.winner : 0;
  if (sim.draw) {
    if (sim.scores[0] == sim.scores[1])
      return "MATCH DRAW  " + std::to_string(sim.scores[0]) + " - " + std::to_string(sim.scores[1]);
    winner = sim.scores[1] > sim.scores[0] ? 1 : 0;
  }
  return name(winner) + " WINS  " + std::to_string(sim.scores[winner]) + " - " + std::to_string(sim.scores[1 - winner]);
}

// The tests go in order: the only scoped fighter, the one named `follow_name`, the higher score.
// At equal scores seat 1 stays if it was followed before, else seat 0 is taken.
std::uint64_t first_followed(const simulation::Simulation& sim, const std::array<std::string, 2>& names,
                             const std::string& follow_name, std::uint64_t followed) {
  const bool scoped0 = sim.fighters[0].scope != 0;
  const bool scoped1 = sim.fighters[1].scope != 0;
  if (scoped0 != scoped1) return scoped0 ? 0 : 1;
  // Ignores case for ASCII letters only; an empty name matches nothing, so an unknown
  // `follow_name` picks nobody.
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

// After a spectator's step: a finished match's banner ends after its time; a browsing watch then leaves
// the room and chooses again at once.
void end_spectator_step(TickContext& c) {
  SpectatorWatch& w = *c.controls.watch();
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
  // Without this the next query could be held back for the rest of the browse interval.
  w.next_check = c.now;
}

void spectator_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled) {
  // Between rooms the watch's evaluation is the whole step.
  if (!c.controls.room()) return;
  online_step(c, polled);
  end_spectator_step(c);
}

}  // namespace play
