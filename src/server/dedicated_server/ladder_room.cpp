/*
 * Turns the end of a match into ladder consequences and runs bot matches while the two duel seats
 * are empty. A finished or forfeited match is first stored in loop.result; apply_result then takes
 * it out, builds the registry reports, asks ladder_outcome what each seat gets and sets the king
 * and the wait deadlines. On later steps ladder_waits clears seats once those deadlines pass,
 * while end_of_match handles rematches and restarts. Registry work is started here and its answers
 * are drained from queues on later turns, so each answer is checked against the room's current
 * state before it is applied. Nearly everything works on the shared RoomLoop, above all its ladder
 * and exhibition parts.
 */
#include "server/dedicated_server/ladder_room.h"

#include <tuple>
#include <utility>

#include "base/posix/env.h"
#include "game/ladder/ladder.h"
#include "game/maps/assembly.h"
#include "game/simulation/setup.h"
#include "server/dedicated_server/ladder_rules.h"
#include "server/dedicated_server/report_2v2.h"
#include "server/room_log/room_log.h"

namespace dedicated_server {

namespace {

constexpr std::uint16_t FIRST_LADDER_PORT = 7777;
constexpr std::uint16_t LAST_LADDER_PORT = 7837;
constexpr double PARK_RETRY_SECONDS = 5.0;
constexpr std::string_view REMATCH = "rematch";
constexpr std::string_view PROMOTED = "promoted";
constexpr std::string_view DROPPED = "dropped";
constexpr std::uint8_t OFF_LADDER_TIER = 1;

// Only pyramid numbers 0 to 2 belong to the ladder. pyramid_of casts the number unchecked, so
// on_ladder has to hold before any result built on that cast is used.
bool on_ladder(const RoomLoop& loop) { return loop.room.ladder && loop.placement.pyramid <= 2; }
Pyramid pyramid_of(const RoomLoop& loop) { return static_cast<Pyramid>(loop.placement.pyramid); }
std::uint8_t bottom_floor(const RoomLoop& loop) { return ladder::first_floor(pyramid_of(loop)); }
bool on_bottom_floor(const RoomLoop& loop) { return on_ladder(loop) && loop.placement.floor == bottom_floor(loop); }
bool on_top_floor(const RoomLoop& loop) { return on_ladder(loop) && loop.placement.floor >= ladder::TOP_FLOOR; }

// A client (confirmed or not) holds the seat.
bool seat_held(const network::RoomServer& room, std::uint64_t seat) {
  for (const network::RoomPeer& peer : room.peers) {
    if (!peer.spectator && peer.seat == seat) return true;
  }
  return false;
}

// Compares seated players with the room's own seat count, so the same test serves two-seat and
// four-seat rooms.
bool own_seats_taken(const RoomLoop& loop) {
  return network::seated_count(loop.room) >= network::seat_count(loop.room);
}

// setup_ladder starts a watcher only on a bottom floor, so on other floors this count is 0.
std::uint32_t full_siblings(const RoomLoop& loop) { return loop.ladder.watch ? loop.ladder.watch->full.load() : 0; }

// Reports carry a missing player as an absent value, not as an empty string.
std::optional<std::string> named(const std::string& name) {
  return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

// king_seat keeps its old value; readers here test king_present first, so that flag has to be
// cleared together with the streak.
void clear_king(RoomLoop& loop) {
  network::set_king(loop.room, "", 0);
  loop.ladder.king_present = false;
  loop.ladder.streak = 0;
}

void crown(RoomLoop& loop, std::uint8_t winner, const std::string& name) {
  Ladder& l = loop.ladder;
  const bool again = l.king_present && l.king_seat == winner;
  // The streak follows the seat, not the name: seat 0 winning three times gives 1, 2, 3, and a win
  // by seat 1 then starts again at 1. At UINT32_MAX it stays put instead of wrapping to 0.
  l.streak = again ? (l.streak == UINT32_MAX ? l.streak : l.streak + 1) : 1;
  network::set_king(loop.room, name, l.streak);
  l.king_present = true;
  l.king_seat = winner;
  // Arms the wait that ladder_waits ends. With winner 1 the loser is seat 0, and the deadline
  // counts in loop ticks, not clock time.
  l.loser_wait = true;
  l.loser_seat = static_cast<std::uint8_t>(1 - winner);
  l.loser_deadline = loop.tick + LOSER_WAIT_STEPS;
}

// The names of the four seats for the two-against-two report: a seat emptied during this match keeps its
// departed player's name unless that name already stands in the list.
std::array<std::string, 4> report_names(const RoomLoop& loop) {
  std::array<std::string, 4> names = network::seat_names_2v2(loop.room);
  for (std::size_t seat = 0; seat < 4; ++seat) {
    // A mark equal to the current match nonce means the seat was left during this match; a mark
    // from an earlier match does not bring a name back.
    if (!names[seat].empty() || loop.left_marks[seat] != loop.match_nonce) continue;
    const std::string& departed = loop.room.departed_names[seat];
    bool listed = false;
    // Someone who left seat 0 and now sits in seat 2 is already in the list, so seat 0 stays empty
    // instead of naming that player twice. Names filled in by earlier passes of the loop count as
    // well.
    for (const std::string& name : names) listed = listed || same_name(name, departed);
    if (!listed) names[seat] = departed;
  }
  return names;
}

// Sets the ladder outcomes of a ranked match; the promotion ticket drawn for it, if any, and the flags of
// the seats whose two-against-two notice waits for the registry.
std::pair<std::optional<std::string>, std::array<std::uint8_t, 4>> apply_outcomes(RoomLoop& loop, const MatchResult& r,
                                                                                  const std::array<std::string, 4>& names) {
  const Pyramid pyramid = pyramid_of(loop);
  const std::uint8_t floor = loop.placement.floor;
  const std::uint32_t full = full_siblings(loop);
  // Masking the winner with 1 keeps the index within the two duel names. An empty winner name
  // makes winner_named false, and ladder_outcome then grants no promotion.
  const MatchFacts facts{pyramid, floor, r.decisive, r.winner, !r.names[r.winner & 1u].empty(), full,
                         loop.ladder.promote_at, own_seats_taken(loop)};
  std::optional<std::string> ticket;
  // The callback runs only when ladder_outcome really promotes. It keeps a copy of the ticket, so
  // the registry report carries the same ticket as the winner's advance record.
  const LadderOutcome out = ladder_outcome(facts, [&] {
    ticket = promotion_ticket();
    return *ticket;
  });
  std::array<std::uint8_t, 4> flags{};
  if (pyramid == Pyramid::TwoVsTwo) {
    ticket.reset();  // the registry's answer promotes two-against-two winners
    // Uses winner_holds from the shared rules, so two-against-two follows the same threshold as
    // the other pyramids and differs only in how the seats are told.
    const auto notices = build_seat_notices(bottom_floor(loop), floor, r.decisive, r.winner, names, out.winner_holds,
                                            floor_full(full, own_seats_taken(loop)), loop.ladder.promote_at);
    flags = post_seat_notices(loop.room, notices);
  } else {
    for (std::size_t seat = 0; seat < 2; ++seat) {
      if (out.advances[seat]) network::set_seat_advance(loop.room, seat, *out.advances[seat]);
    }
  }
  network::send_advances(loop.room);
  switch (out.after) {
    case AfterMatch::KingAndLoserWait: crown(loop, r.winner, r.names[r.winner & 1u]); break;
    case AfterMatch::ClearKingAndLeaveWait:
      clear_king(loop);
      // A leave wait is armed only below the top floor, because ladder_waits returns on the top
      // floor before it looks at that wait.
      if (floor < ladder::TOP_FLOOR) {
        loop.ladder.leave_wait = true;
        loop.ladder.leave_deadline = loop.tick + LEAVE_WAIT_STEPS;
      }
      break;
    case AfterMatch::LeaveWait:
      loop.ladder.leave_wait = true;
      loop.ladder.leave_deadline = loop.tick + LEAVE_WAIT_STEPS;
      break;
    case AfterMatch::ReleaseAll:
      // A draw on the top floor empties the room at once instead of arming a wait. The seats go
      // first, then the match starts afresh.
      release_everyone(loop);
      fresh_start(loop);
      break;
  }
  return {ticket, flags};
}

// Seats 0 and 2 form side a, seats 1 and 3 side b; the higher seat of each pair is the pilot.
Match2v2Report build_2v2_report(const RoomLoop& loop, const MatchResult& r, const std::array<std::string, 4>& names) {
  Match2v2Report match;
  match.id = match_id(loop);
  match.room = loop.room_name;
  match.a = named(names[0]);
  match.b = named(names[1]);
  match.a_pilot = named(names[2]);
  match.b_pilot = named(names[3]);
  // The side is named after its duel seat, or after its pilot when that name is empty: winner 1
  // tries names[1], then names[3]. If both are empty, or the match was a draw, the winner stays
  // absent.
  if (r.decisive) match.winner = named(names[r.winner & 1u]) ? named(names[r.winner & 1u]) : named(names[(r.winner & 1u) + 2]);
  match.started = loop.match_started;
  match.ended = network::unix_seconds();
  match.same_net = network::seats_share_address(loop.room);
  match.tier = loop.placement.floor;
  match.score_a = loop.sim.scores[0];
  match.score_b = loop.sim.scores[1];
  return match;
}

registry::MatchReport build_report(const RoomLoop& loop, const MatchResult& r, bool forfeit) {
  registry::MatchReport report;
  report.id = match_id(loop);
  report.room = loop.room_name;
  // Off the ladder the placement's floor is not used; such matches go out under a fixed tier and
  // the mode "duel".
  report.tier = on_ladder(loop) ? loop.placement.floor : OFF_LADDER_TIER;
  report.started = loop.match_started;
  report.ended = network::unix_seconds();
  report.a = named(r.names[0]);
  report.b = named(r.names[1]);
  if (r.decisive) report.winner = named(r.names[r.winner & 1u]);
  report.score_a = loop.sim.scores[0];
  report.score_b = loop.sim.scores[1];
  report.kills_a = loop.sim.kills[0];
  report.kills_b = loop.sim.kills[1];
  report.mode = on_ladder(loop) ? std::string(ladder::pyramid(pyramid_of(loop)).id) : std::string("duel");
  report.forfeit = forfeit;
  report.same_net = network::seats_share_address(loop.room);
  return report;
}

}  // namespace

// Closing the queues and raising the stop flag signals the background work to end; nothing here
// waits for it. Each pointer is tested because setup_ladder starts some of these only under
// certain conditions.
Ladder::~Ladder() {
  if (reports) reports->close();
  if (replies) replies->close();
  if (parks) parks->close();
  if (watch) watch->stop.store(true);
}

void setup_ladder(RoomLoop& loop, const ServerPlan& plan) {
  Ladder& l = loop.ladder;
  // The registry is optional. Without it no report worker is started, and later code tests the
  // pointers before it reports or parks.
  l.registry = registry::Registry::from_env();
  if (l.registry) l.reports = start_report_worker(*l.registry);
  if (plan.placement.pyramid <= 2) {
    const Pyramid pyramid = static_cast<Pyramid>(plan.placement.pyramid);
    const ladder::PyramidInfo& info = ladder::pyramid(pyramid);
    const auto value = posix::env_var(std::string(info.promote_env).c_str());
    // An unset variable is passed on as nullopt, which lets promotion_threshold fall back to the
    // pyramid's own default.
    l.promote_at = promotion_threshold(value ? std::optional<std::string_view>(*value) : std::nullopt, pyramid);
    if (plan.placement.floor == ladder::first_floor(pyramid)) {
      if (pyramid == Pyramid::Duel) {
        room_log::out("THE 16 promotion threshold (LADDER_PROMOTE_FULL_ROOMS): %u\n", l.promote_at);
      } else {
        room_log::out("%s promotion threshold: %u\n", ladder::floor_name(pyramid, plan.placement.floor).c_str(),
                      l.promote_at);
      }
      // On a bottom floor the room name has to begin with the room's port number, since std::stoi
      // throws on text that holds no number.
      const std::uint16_t own = std::stoi(loop.room_name);
      const bool ladder_port = own >= FIRST_LADDER_PORT && own <= LAST_LADDER_PORT;
      // Ports 7777 to 7837 take their siblings from the ladder's port layout; a room on another
      // port, say 9000, depends on the range given in the plan.
      const auto siblings = ladder_port ? floor_siblings(pyramid, plan.placement.floor, own)
                                        : sibling_range(plan.seat_siblings, own);
      l.watch = start_sibling_watch(siblings, plan.four_seat_room);
    }
  } else {
    l.promote_at = ladder::pyramid(Pyramid::Duel).promote_full_rooms;
  }
  // Copied to the room as well, because the network side reads its own promote_at rather than the
  // ladder's.
  loop.room.promote_at = l.promote_at;
  const auto park = posix::env_var("LADDER_PARK_SECONDS");
  l.park_seconds = park_seconds(park ? std::optional<std::string_view>(*park) : std::nullopt);
}

// Without a watcher the room's figures are left untouched rather than set to zero.
void entry_saturation(RoomLoop& loop) {
  if (!loop.ladder.watch) return;
  loop.room.floor_full = floor_full(full_siblings(loop), own_seats_taken(loop));
  loop.room.promote_at = loop.ladder.promote_at;
}

void park_turn(RoomLoop& loop, const network::Instant& now) {
  Ladder& l = loop.ladder;
  // Also clears the in-flight flag, so a failed attempt does not block parking for good; the next
  // one may start five seconds later.
  const auto retry_soon = [&] {
    l.park_retry_at = network::add_seconds(now, PARK_RETRY_SECONDS);
    l.park_in_flight = false;
  };
  for (ParkOutcome& outcome : l.parks->drain()) {
    if (auto* parked = std::get_if<Parked>(&outcome)) {
      const int kicked = network::kick_by_name(loop.room, parked->seat, parked->name, parked->receipt.ticket);
      // A result of 2 means the park is taken back with start_unpark; any other result counts as
      // parked. When the unpark starts, park_in_flight stays set, so no new park begins until a
      // later outcome in the queue clears it.
      if (kicked != 2) {
        l.parked = true;
        l.park_in_flight = false;
      } else if (!l.registry || !start_unpark(*l.registry, *parked, l.parks)) {
        retry_soon();
      }
    } else {
      retry_soon();
      l.parked = false;
    }
  }
  const bool parking_floor =
      on_ladder(loop) && pyramid_of(loop) == Pyramid::Crossload && loop.placement.floor >= 3;
  const std::size_t players = network::count_players(loop.room);
  // The lone timer must cover one unbroken stretch: a second player joining resets it. The parked
  // mark outlasts that and is dropped here only when the room is empty.
  if (!parking_floor || players != 1) {
    l.lone_since.reset();
    if (players == 0) l.parked = false;
    return;
  }
  if (!l.lone_since) l.lone_since = now;
  // The cast drops fractions, so with a limit of 90 a wait of 89.9 seconds counts as 89 and does
  // not park yet.
  const auto alone = static_cast<std::uint64_t>(network::seconds_between(*l.lone_since, now));
  if (alone < l.park_seconds || l.park_in_flight || l.parked || network::before(now, l.park_retry_at)) return;
  const auto lone = network::lone_player(loop.room);
  if (!lone) return;
  // With no registry there is nowhere to park, so the next look is put off by a whole park period
  // instead of repeating each turn.
  if (!l.registry) {
    l.park_retry_at = network::add_seconds(now, static_cast<double>(l.park_seconds));
    return;
  }
  if (start_park(*l.registry, *lone, loop.placement.floor, loop.room_name, l.parks)) {
    l.park_in_flight = true;
  } else {
    retry_soon();
  }
}

void apply_2v2_replies(RoomLoop& loop) {
  for (Reply2v2& reply : loop.ladder.replies->drain()) {
    // Only the answer for the match still waiting is used. An answer for an older match, or one
    // that comes after the key was reset below, is thrown away.
    if (!loop.ladder.key || reply.match_id != loop.ladder.key->report.id) continue;
    const Key2v2& key = *loop.ladder.key;
    const auto names = network::seat_names_2v2(loop.room);
    for (std::size_t seat = 0; seat < 4; ++seat) {
      // The seat may have changed hands while the registry was working, so its present name must
      // match the one noted at the end of the match. A newcomer does not inherit the promotion.
      if (key.flagged[seat] == 0 || !same_name(names[seat], key.names[seat])) continue;
      const auto& ticket = reply.tickets[seat];
      if (ticket && !ticket->empty()) {
        // A ticket moves the player one floor up from where the match was played: a key from floor
        // 3 gives tier 4. A flagged seat without a ticket is sent to the first floor instead.
        network::set_seat_advance(loop.room, seat,
                                  {std::string(PROMOTED), *ticket, static_cast<std::uint8_t>(key.floor + 1), 0, 0});
      } else {
        network::set_seat_advance(loop.room, seat, {std::string(DROPPED), {}, ladder::first_floor(Pyramid::TwoVsTwo), 0, 0});
      }
    }
    network::send_advances(loop.room);
    loop.ladder.key.reset();
  }
}

void ladder_waits(RoomLoop& loop) {
  if (!on_ladder(loop)) return;
  Ladder& l = loop.ladder;
  if (l.loser_wait) {
    const bool both = network::seat_occupied(loop.room, 0) && network::seat_occupied(loop.room, 1);
    const bool rematch_floor = pyramid_of(loop) == Pyramid::Crossload && on_bottom_floor(loop);
    // Both players being ready on the Crossload bottom floor cancels the loser's removal, which
    // leaves them seated for the rematch that end_of_match starts.
    if (rematch_floor && both && loop.seats[0].ready && loop.seats[1].ready) {
      l.loser_wait = false;
    } else if (loop.tick >= l.loser_deadline || !seat_held(loop.room, l.loser_seat)) {
      network::remove_client(loop.room, l.loser_seat);
      // The loser's pilot sits two seats higher and is logged counting from one: loser seat 1
      // removes seat 3 and prints "Pilot 4".
      if (loop.four_seat_room && network::remove_client(loop.room, l.loser_seat + 2u)) {
        room_log::out("Pilot %u left\n", l.loser_seat + 3u);
        loop.pilots[l.loser_seat] = PilotSide{};
      }
      loop.seats[l.loser_seat] = DuelSeat{};
      restart_match(loop);
      l.loser_wait = false;
    }
  }
  // The top floor uses the loser wait above, but nothing below this line.
  if (on_top_floor(loop)) return;
  if (network::count_players(loop.room) == 0) {
    // A stored result still needs its match id and left marks when apply_result builds the
    // reports, so neither is touched until that result has been taken.
    if (!loop.result) {
      if (l.leave_wait || loop.result_recorded) {
        new_match_id(loop);
        loop.result_recorded = false;
      }
      loop.left_marks = {};
    }
    network::clear_advances(loop.room);
    l.leave_wait = false;
  } else if (l.leave_wait && loop.tick >= l.leave_deadline) {
    release_everyone(loop);
    fresh_start(loop);
    loop.result_recorded = false;
    l.leave_wait = false;
  }
}

void record_result(RoomLoop& loop) {
  // result_recorded outlives the result itself: apply_result empties loop.result but leaves this
  // flag set, so the same match cannot be stored a second time.
  if (loop.unranked || loop.sim.fixed_spawns || loop.result_recorded) return;
  const auto& scores = loop.sim.scores;
  // Scores of 3 and 1 give a decisive win for seat 0. At 2 and 2 the winner field reads 1 but
  // decisive is false, so it must not be read as a win.
  loop.result = MatchResult{scores[0] != scores[1], static_cast<std::uint8_t>(scores[1] >= scores[0] ? 1 : 0),
                            network::duel_seat_names(loop.room), false};
  loop.result_recorded = true;
}

void record_forfeit(RoomLoop& loop, std::uint64_t leaver) {
  // The lowest bit picks the side, so a pilot leaving seat 2 counts as side 0 and seat 1 wins. The
  // leaver's name comes from departed_names, not from the current seat list.
  MatchResult result{true, static_cast<std::uint8_t>(1 - (leaver & 1u)), network::duel_seat_names(loop.room), true};
  result.names[leaver & 1u] = loop.room.departed_names[leaver & 1u];
  loop.result = std::move(result);
  loop.result_recorded = true;
}

void apply_result(RoomLoop& loop) {
  if (!loop.result) return;
  // Taken out before anything else runs, so a result is applied once even though the outcomes
  // below may reset the match.
  const MatchResult r = std::move(*loop.result);
  loop.result.reset();
  const std::array<std::string, 4> names = report_names(loop);
  // A forfeit is reported as one only when the side that stayed has a name.
  const bool forfeit = r.forfeit && !r.names[r.winner & 1u].empty();
  // Both reports are taken before the outcomes, which may release the room and start a fresh match.
  const Match2v2Report match = build_2v2_report(loop, r, names);
  registry::MatchReport report = build_report(loop, r, forfeit);
  std::array<std::uint8_t, 4> flags{};
  if (on_ladder(loop)) {
    // Old advances are cleared first, so a seat that gets no new record does not keep the one from
    // an earlier match.
    network::clear_advances(loop.room);
    std::tie(report.ticket, flags) = apply_outcomes(loop, r, names);
  }
  if (on_ladder(loop) && pyramid_of(loop) == Pyramid::TwoVsTwo) {
    // The key remembers which seats are waiting and who sat there, which is what apply_2v2_replies
    // checks when the answer arrives.
    loop.ladder.key = Key2v2{match, flags, names, loop.placement.floor};
    if (loop.ladder.registry) start_report_2v2(*loop.ladder.registry, match, loop.ladder.replies);
  } else if (loop.placement.pyramid != OFF_LADDER_2V2 && loop.ladder.reports) {
    loop.ladder.reports->send(std::move(report));
  }
}

void end_of_match(RoomLoop& loop) {
  loop.sim.timer += STEP_DT;
  bool all_ready = true;
  for (std::size_t seat = 0; seat < 2; ++seat) {
    // Empty seats do not hold things up: a lone player who is ready makes all_ready true.
    if (network::seat_occupied(loop.room, seat) && !loop.seats[seat].ready) all_ready = false;
  }
  const bool both = network::seat_occupied(loop.room, 0) && network::seat_occupied(loop.room, 1);
  bool rematch = false;
  if (on_bottom_floor(loop) && pyramid_of(loop) == Pyramid::Crossload && both && all_ready) {
    for (std::uint64_t seat = 0; seat < 2; ++seat) {
      // Each seat's present ticket is carried into the new record, so agreeing to a rematch does
      // not lose it.
      network::set_seat_advance(loop.room, seat,
                                {std::string(REMATCH), network::advance_ticket(loop.room, seat), loop.placement.floor, 0, 0});
    }
    network::send_advances(loop.room);
    // Both waits are dropped, otherwise ladder_waits would remove the players in the middle of the
    // rematch.
    loop.ladder.leave_wait = false;
    loop.ladder.loser_wait = false;
    rematch = true;
  }
  // Ranked ladder matches without a rematch stop here; ladder_waits clears those rooms. The ready
  // check and the restart timer below serve unranked and off-ladder play.
  if (on_ladder(loop) && !loop.unranked && !rematch) return;
  if (!rematch && !all_ready && loop.sim.timer <= RESTART_AFTER_SECONDS) return;
  restart_match(loop);
  for (std::size_t seat = 0; seat < 2; ++seat) reset_controls(loop, seat);
  loop.result_recorded = false;
  // True when exactly one duel seat is taken, so a match begun by a lone player is skipped by
  // record_result.
  loop.unranked = network::seat_occupied(loop.room, 0) != network::seat_occupied(loop.room, 1);
  if (!rematch) network::clear_advances(loop.room);
}

void king_map_pick(RoomLoop& loop, const network::SeatEvent& event) {
  const Ladder& l = loop.ladder;
  if (!(on_bottom_floor(loop) || on_top_floor(loop))) return;
  // Only a king who is alone may choose; once a challenger is seated the map is fixed.
  if (!l.king_present || event.seat != l.king_seat || network::count_players(loop.room) != 1) return;
  // Noted even when the map itself is then refused.
  loop.ladder.king_pick_seen = true;
  if (ladder::in_map_pool(pyramid_of(loop), event.map) && event.map != MapId::LanternWilds) loop.room.map = event.map;
}

// The crown belongs to a seat number, so it is removed here; otherwise the next person in that
// seat would inherit the streak.
void king_left(RoomLoop& loop, std::uint64_t seat) {
  if (loop.ladder.king_present && seat == loop.ladder.king_seat) clear_king(loop);
}

bool joined_clears_room(const RoomLoop& loop, std::uint64_t seat) {
  if (!on_ladder(loop) || on_top_floor(loop) || seat > 1 || !network::seat_occupied(loop.room, seat)) return false;
  // A pending result or loser wait means the match is still being settled, so the joiner must not
  // reset the room yet.
  if (loop.sim.phase != MatchPhase::MatchOver || loop.unranked || loop.ladder.loser_wait || loop.result) return false;
  const std::uint64_t other = 1 - seat;
  // A player still waiting for the registry's two-against-two answer is not cleared out, provided
  // the name on the seat is still the one that was flagged.
  if (const auto& key = loop.ladder.key; key && key->flagged[other] != 0) {
    if (same_name(network::seat_names_2v2(loop.room)[other], key->names[other])) return false;
  }
  return true;
}

namespace {

constexpr float ANSWER_ENGAGES_SECONDS = 4.0f;
constexpr float EXHIBITION_RESTART_SECONDS = 10.0f;
constexpr std::string_view DASK_BOT = "DaskBot";
constexpr std::string_view PIRL_BOT = "PirlBot";

bool spectator_connected(const network::RoomServer& room) {
  for (const network::RoomPeer& peer : room.peers) {
    if (peer.spectator) return true;
  }
  return false;
}

bool exhibition_may_play(const RoomLoop& loop) {
  const Exhibition& e = loop.exhibition;
  if (!e.enabled || network::count_duel_seats(loop.room) != 0) return false;
  // A loser wait blocks the bots because ladder_waits may still restart the simulation they would
  // be playing in.
  if (loop.map == MapId::Valley || loop.map == MapId::LanternWilds || loop.ladder.loser_wait) return false;
  return spectator_connected(loop.room) || !e.watched_only;
}

void begin_exhibition(RoomLoop& loop, const network::Instant& now) {
  Exhibition& e = loop.exhibition;
  // The bots play in the room's own simulation, so whatever it held before is replaced.
  loop.sim = Simulation::create(loop.arena, false, loop.map, false);
  simulation::respawn_duelists(loop.sim, loop.arena, loop.rng);
  e.running = true;
  e.started_at = now;
  e.match_started = network::unix_seconds();
  e.after_match = 0.0f;
  e.result_printed = false;
  e.report_pending = false;
  reset_bots(e, loop.rng());
  network::set_roster_override(loop.room, exhibition_roster(e, now));
  room_log::out("Razevozud exhibition: playing on %s while the room is empty\n",
              std::string(maps::display_name(loop.map)).c_str());
}

void report_exhibition(RoomLoop& loop) {
  Exhibition& e = loop.exhibition;
  // Cleared before the report is built, so each exhibition match is reported once, even when there
  // is no registry to send it to.
  e.report_pending = false;
  const auto& scores = e.report_scores;
  registry::MatchReport report;
  // The start time and a random 32-bit number keep ids apart when a room plays many exhibitions.
  report.id = loop.room_name + "-exh-" + std::to_string(e.match_started) + "-" +
              std::to_string(static_cast<std::uint32_t>(network::secure_random_u64()));
  report.room = loop.room_name;
  report.mode = "duel";
  report.a = std::string(DASK_BOT);
  report.b = std::string(PIRL_BOT);
  // Equal scores match neither test, so a draw goes out without a winner.
  if (scores[0] > scores[1]) report.winner = std::string(DASK_BOT);
  if (scores[1] > scores[0]) report.winner = std::string(PIRL_BOT);
  report.tier = on_ladder(loop) ? loop.placement.floor : OFF_LADDER_TIER;
  report.started = e.report_started;
  report.ended = e.report_ended;
  report.score_a = scores[0];
  report.score_b = scores[1];
  report.kills_a = scores[2];
  report.kills_b = scores[3];
  report.exhibition = true;
  if (loop.ladder.registry) start_exhibition_report(*loop.ladder.registry, report);
}

void play_exhibition_step(RoomLoop& loop, const network::Instant& now) {
  Exhibition& e = loop.exhibition;
  Simulation& sim = loop.sim;
  const auto graph = bot_nav::prepare_navigation(e.nav, loop.map, loop.arena);
  if (const auto line = bot_nav::take_line(e.nav)) room_log::out_line(*line);
  for (ExhibitionBot& bot : e.bots) {
    if (const auto line = bot.commander.think(sim, loop.arena)) room_log::out_line(*line);
  }
  std::array<FighterInput, 2> controls{};
  for (std::size_t side = 0; side < 2; ++side) {
    ExhibitionBot& bot = e.bots[side];
    const float noise = bot_driver::aim_noise_scale(bot.driver, sim.elapsed);
    // The driver's events are read and cleared in one go, so the brain sees each arrival or
    // surrender for a single step.
    const bool arrived = std::exchange(bot.driver.arrived_event, false);
    const bool gave_up = std::exchange(bot.driver.gave_up_event, false);
    const sniper_brain::Thought thought = bot.brain.think(sim, loop.arena, graph.get(), noise, arrived, gave_up);
    bot_driver::drive(controls[side], bot.driver, sim, loop.arena, graph.get(), thought.intent, thought.sight);
    if (thought.status) room_log::out_line(*thought.status);
    // Takes the later of the brain's last answer and the commander's applied order. With 10.0 and
    // 12.5 at elapsed 15.0 the gap is 2.5 seconds, under 4, so a bot with a broker counts as
    // engaged.
    std::optional<float> answered = bot.brain.last_answer_time;
    const drone_ai::Answered& order = bot.commander.answered_side[side];
    if (order.applied && (!answered || order.at > *answered)) answered = order.at;
    if (bot.has_broker() && answered && sim.elapsed - *answered < ANSWER_ENGAGES_SECONDS) bot.engaged_at = now;
  }
  // Both inputs are ready before the single step, so neither bot reacts to the other's move within
  // it. The earlier phase is kept because rerolling spawns depends on the change between rounds.
  const MatchPhase before = sim.phase;
  sim.step(loop.arena, controls[0], controls[1], false, STEP_DT);
  simulation::reroll_spawns_between_rounds(sim, before, loop.arena, loop.rng);
}

void after_exhibition_match(RoomLoop& loop) {
  Exhibition& e = loop.exhibition;
  Simulation& sim = loop.sim;
  // The figures are copied once, on the first step after the match, so the report does not depend
  // on the simulation, which is restarted later. exhibition_step sends it on its next call.
  if (!e.result_printed) {
    e.result_printed = true;
    e.matches += 1;
    e.report_pending = true;
    e.report_started = e.match_started;
    e.report_ended = network::unix_seconds();
    e.report_scores = {sim.scores[0], sim.scores[1], sim.kills[0], sim.kills[1]};
    room_log::out("Exhibition result: %s %u - %u %s on %s\n", std::string(DASK_BOT).c_str(), sim.scores[0],
                sim.scores[1], std::string(PIRL_BOT).c_str(), std::string(maps::display_name(loop.map)).c_str());
  }
  sim.timer += STEP_DT;
  e.after_match += STEP_DT;
  if (e.after_match < EXHIBITION_RESTART_SECONDS) return;
  sim.restart(loop.arena);
  simulation::respawn_duelists(sim, loop.arena, loop.rng);
  e.after_match = 0.0f;
  e.result_printed = false;
  e.match_started = network::unix_seconds();
  reset_bots(e, loop.rng());
}

}  // namespace

bool exhibition_step(RoomLoop& loop) {
  // Checked on each step, so a player taking a duel seat stops the bots before they play another
  // step.
  if (!exhibition_may_play(loop)) {
    stop_exhibition(loop);
    return false;
  }
  const network::Instant now = network::monotonic_now();
  Exhibition& e = loop.exhibition;
  if (!e.running) begin_exhibition(loop, now);
  if (e.report_pending) report_exhibition(loop);
  if (loop.sim.phase != MatchPhase::MatchOver) {
    play_exhibition_step(loop, now);
  } else {
    after_exhibition_match(loop);
  }
  return true;
}

void stop_exhibition(RoomLoop& loop) {
  if (stop_exhibition(loop.exhibition, loop.room, loop.sim, loop.arena, loop.map, loop.rng)) new_match_id(loop);
}

// Only empties seats and state; it does not restart the match, which is why the callers here
// follow it with fresh_start.
void release_everyone(RoomLoop& loop) {
  const std::array<bool, 4> freed = network::release_all_seats(loop.room);
  for (std::uint64_t seat = 2; seat < 4; ++seat) {
    if (freed[seat] && loop.four_seat_room) room_log::out("Pilot %llu left\n", static_cast<unsigned long long>(seat + 1));
  }
  for (DuelSeat& seat : loop.seats) seat = DuelSeat{};
  for (PilotSide& pilot : loop.pilots) pilot = PilotSide{};
  clear_king(loop);
}

}  // namespace dedicated_server
