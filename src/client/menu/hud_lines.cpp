/*
 * Turns the state of a duel, ladder room, spectated match, warm-up, survival run or deathmatch
 * into the short texts of the HUD; nothing is remembered between calls. match_lines fills a whole
 * HudLines: for each text it tries its cases in a fixed order and the first that holds wins, with
 * small helpers wording the rifle, round, mark and clock. two_vs_two_lines and deathmatch_lines
 * replace only parts of a HudLines and leave the rest as they find it, so what they are handed
 * still matters. Clock countdowns go through timer_seconds, which keeps their rounding and their
 * low-time limit in step.
 */
#include "client/menu/hud_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/maps/catalogue.h"
#include "game/ladder/ladder.h"
#include "game/simulation/skyline.h"
#include "client/deathmatch_play/views.h"
#include "client/menu/mixer.h"
#include "net/servers/server_list.h"

namespace menu {

namespace {

// The result holds at most 95 characters. snprintf returns the length it wanted to write, which
// can exceed the buffer, or a negative number on failure; the clamp turns the first into a cut
// text and the second into an empty one. Arguments pass through C varargs, so their types must
// match the pattern exactly.
template <class... A>
std::string format(const char* pattern, A... args) {
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, pattern, args...);
  return std::string(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Two is the least width, not a limit: 7 gives "07" and 120 gives "120".
std::string two_digits(std::uint32_t seconds) { return format("%02u", seconds); }

}  // namespace

// The tests run from the most to the least pressing state, so a fighter who is reloading in the
// air reads RELOADING, not AIRBORNE. An empty magazine asks for a reload only when neither a
// reload nor the bolt is running.
std::string rifle_status_text(const simulation::Fighter& f) {
  if (f.health == 0) return "ELIMINATED";
  if (f.reload_timer > 0.0f) return format("RELOADING  %.1f", static_cast<double>(f.reload_timer));
  if (f.bolt_timer > 0.0f) return "CYCLING BOLT";
  if (f.magazine == 0) return "R  /  RELOAD";
  if (!f.grounded) return "AIRBORNE";
  // The stance's reference speed; scope wins over crouch when both are set.
  const float c = f.scope != 0 ? 2.54f : f.crouched ? 5.334f : 5.08f;
  // Horizontal speed beyond 34% of the reference; vertical speed is left out. Standing, the
  // allowance is 0.34 * 5.08 = 1.727, so slow steps still count as standing still.
  const float e = std::sqrt(f.velocity.x * f.velocity.x + f.velocity.z * f.velocity.z) - 0.34f * c;
  // The excess is scaled to 61% of the reference and capped at 1 before the second threshold.
  // Standing, that threshold needs an excess of about 0.018, so MOVING starts near a speed of
  // 1.745; scoped, it starts near 0.872.
  if (e > 0.005f && std::min(1.0f, e / (0.61f * c)) * 0.176f > 0.001f) return "MOVING";
  if (f.scope_settle > 0.0f || f.sway > 0.002f) return "SETTLING";
  return f.scope != 0 ? "STEADY" : "READY";
}

// Rounds up, so a running timer never shows 0: 0.2 gives 1 and 3.0 gives 3.
std::uint32_t timer_seconds(float timer) {
  // Written as a negated comparison so that NaN lands here too, along with zero and negative
  // timers.
  if (!(timer > 0.0f)) return 0;
  // A double holds 4294967295 exactly, which a float cannot, so the cap below compares correctly
  // and the cast stays in range even for an infinite timer.
  const double up = std::ceil(static_cast<double>(timer));
  return up >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(up);
}

// Minutes are not folded into hours: 75 gives "1:15" and 3600 gives "60:00".
std::string clock_text(std::uint32_t seconds) { return format("%u:%02u", seconds / 60, seconds % 60); }

// A draw is tested first, so `winner` is not read in a drawn round. The local seat's wins come
// first: seat 1 with wins {2, 1} and winner 0 gives "ROUND LOST  /  1 - 2".
std::string round_result_text(std::uint64_t local_seat, bool drawn, std::uint64_t winner, std::array<std::uint8_t, 2> wins) {
  if (drawn) return "ROUND DRAW  /  NO POINT";
  const std::size_t own = local_seat == 1 ? 1 : 0;
  // The braces widen the byte counts to unsigned, the type that %u expects.
  return format(winner == local_seat ? "ROUND WON  /  %u - %u" : "ROUND LOST  /  %u - %u", unsigned{wins[own]}, unsigned{wins[1 - own]});
}

// Any index but 1 means the first seat, so the array access stays in range. The fallback counts
// from one: index 1 without a name is "FIGHTER 2".
std::string spectate_name(const std::array<std::string, 2>& names, std::size_t index) {
  const std::size_t i = index == 1 ? 1 : 0;
  return names[i].empty() ? format("FIGHTER %zu", i + 1) : names[i];
}

// The followed room's port is asked first; the watch's own floor number decides when no room is
// followed, the index is past the list, or the port gives no known pyramid.
std::string ladder_stage_name(const SpectatorWatch& watch) {
  if (watch.following && watch.room_index < watch.rooms.size()) {
    // A ladder port names its floor by itself; a listed pyramid on another port does not.
    const LadderSlot slot = ladder::slot_of_port(watch.rooms[watch.room_index].port, 255);
    if (slot.pyramid < ladder::ALL_PYRAMIDS.size()) return ladder::floor_name(ladder::ALL_PYRAMIDS[slot.pyramid], slot.floor);
  }
  // Floor 1 shares the default with numbers above 5, so both read "THE 16".
  switch (watch.room_floor) {
    case 0: return "ROOM";
    case 2: return "THE 8";
    case 3: return "THE 4";
    case 4: return "THE 2";
    case 5: return "RAZEVOZUD";
    default: return "THE 16";
  }
}

// Nothing is reported unless the local seat's drone mode is 1. SKYLINE is tested before MARK and
// hides it when both hold; it needs the rival's drone active, the rival's mark entry set and the
// drone above the clearance.
std::optional<std::string> mark_notice_text(const simulation::Simulation& sim, std::size_t local_seat) {
  const std::size_t own = local_seat == 1 ? 1 : 0;
  const std::size_t rival = 1 - own;
  if (sim.drone_modes[own] != 1) return std::nullopt;
  // The clearance grid is only asked about once the cheap flags hold.
  if (sim.drones[rival].active && sim.spot_marks[rival].active != 0 && world::above_clearance(sim, static_cast<unsigned>(rival)))
    return "SKYLINE";
  if (sim.spot_marks[own].active != 0) return "MARK";
  return std::nullopt;
}

// Builds the line from left to right, for example "DRONE OFFENSIVE  /  SCOUT  /  NET  EMP". A
// drone that is down or stunned ends the line early, because order and gear mean nothing then.
void write_drone_line(std::string& out, const simulation::Simulation& sim, const DroneLineFrame& frame) {
  if (frame.hidden) {
    out.clear();
    return;
  }
  static constexpr std::array<std::string_view, 3> STANCES = {" OFFENSIVE", " OBJECTIVE", " DEFENSIVE"};
  static constexpr std::array<std::string_view, 4> ORDERS = {"GUARD", "SCOUT", "RETREAT", "HAUL"};
  // Indexed together with the drone's cooldowns, so the words must stay in slot order.
  static constexpr std::array<std::string_view, simulation::DRONE_SLOT_COUNT> GEAR = {"NET", "SMOKE", "ROCKET", "EMP"};
  const std::size_t seat = frame.seat == 1 ? 1 : 0;
  const simulation::Drone& d = sim.drones[seat];
  if (!d.active && frame.practice) return;
  out.assign("DRONE");
  // The stance is shown to a player only, not to a spectator, and a number outside the table adds
  // nothing.
  if (!frame.spectating && frame.stance < STANCES.size()) out.append(STANCES[frame.stance]);
  if (!d.active) {
    out.append("  /  DOWN");
    return;
  }
  if (d.stun > 0.0f) {
    // The longest text, with a ten-digit count, takes 21 characters and the terminator, so 24
    // bytes are enough.
    char buf[24];
    std::snprintf(buf, sizeof buf, "  /  EMP  %us", timer_seconds(d.stun));
    out.append(buf);
    return;
  }
  out.append("  /  ");
  const auto order = static_cast<std::size_t>(d.order);
  out.append(order < ORDERS.size() ? ORDERS[order] : std::string_view("GUARD"));
  out.append("  /  ");
  // The length before any gear word. It tells the loop whether a separator is due, and afterwards
  // whether no gear was ready at all.
  const std::size_t before = out.size();
  // A stagger disables every gear as the stun does.
  if (d.stagger == 0.0f) {
    for (std::size_t i = 0; i < GEAR.size(); ++i) {
      // Ready means a cooldown of exactly zero; a gear still counting down is left out instead of
      // shown with its seconds.
      if (d.cooldowns[i] != 0.0f) continue;
      if (out.size() != before) out.append("  ");
      out.append(GEAR[i]);
    }
  }
  if (out.size() == before) out.append("RECHARGING");
}

// A room with human drone pilots does not count as the range, even while piloting with the range
// active.
bool flying_the_range(const Controls& controls, const ViewState& view) {
  return view.piloting && controls.range_active() && !(controls.room() && controls.room()->human_drone);
}

// Cooldowns are whole seconds rounded up, so 0 means ready and 0.3 still shows 1.
void write_range_drone_line(std::string& out, const simulation::Drone& drone, std::uint32_t step_rate) {
  constexpr auto ROCKET = static_cast<std::size_t>(simulation::DroneSlot::Rocket);
  constexpr auto EMP = static_cast<std::size_t>(simulation::DroneSlot::Emp);
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, "HP %u / ROCKET %u / EMP %u \u00b7 %u Hz", unsigned{drone.hit_points},
                              timer_seconds(drone.cooldowns[ROCKET]), timer_seconds(drone.cooldowns[EMP]), step_rate);
  out.assign(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// A running result banner wins over everything, even when the room has emptied or the next match
// is live; it ends at the moment `now` reaches banner_until. A finished match without a banner
// counts as standby.
SpectatorShow spectator_show(const SpectatorWatch& watch, const Controls& controls, const simulation::Simulation& sim,
                             float now) {
  if (watch.banner_on && now < watch.banner_until) return SpectatorShow::Result;
  if (!controls.room() || !watch.room_full || sim.phase == simulation::MatchPhase::MatchOver) return SpectatorShow::Standby;
  return SpectatorShow::Live;
}

// Gives a map only inside a room, after the match is over, and when the ladder standing names one.
// Otherwise the answer is NO_MAP, which callers must check before using it as a map.
std::uint8_t ladder_next_map(const Controls& controls, const simulation::Simulation& sim) {
  const std::optional<play::LadderStanding>& standing = controls.ladder.standing;
  if (!standing || standing->map == play::NO_MAP || sim.phase != simulation::MatchPhase::MatchOver || !controls.room())
    return play::NO_MAP;
  return standing->map;
}

// False means `out` was not touched. On true the mode line is replaced, while the status line is
// replaced only for a player who is piloting, so a sniper keeps the status already there.
bool two_vs_two_lines(HudLines& out, const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                      const Binds& binds) {
  if (!controls.room() || !controls.room()->human_drone || controls.watch()) return false;
  static constexpr std::array<std::string_view, 4> SEATS = {"TEAM A / SNIPER", "TEAM B / SNIPER", "TEAM A / DRONE",
                                                            "TEAM B / DRONE"};
  const std::optional<std::uint64_t> seat = controls.room()->my_seat;
  out.mode.assign("2V2 / ");
  // Without an assigned seat, or with one past the table, the line says that any seat may come.
  out.mode.append(seat && *seat < SEATS.size() ? SEATS[*seat] : std::string_view("AUTO / ANY SEAT"));
  out.mode.append(" / ");
  out.mode.append(controls.room()->status);
  if (!view.piloting) return true;
  const simulation::Drone& d = sim.drones[view.seat == 1 ? 1 : 0];
  if (!d.active) {
    out.status = "DRONE DOWN / WATCHING YOUR SNIPER";
  } else if (d.stun > 0.0f) {
    out.status = "EMP / FLIGHT DISABLED";
  } else if (d.stun == 0.0f) {
    // The gear keys of a pilot: fire launches the rocket, scope the net, reload the smoke, the knife the EMP.
    const auto key = [&](BindAction a) { return bind_label(binds[static_cast<std::size_t>(a)]); };
    // Appending into the cleared string reuses its storage. The separators belong to the words, so
    // the last one, EMP, ends without a slash.
    out.status.clear();
    const std::pair<BindAction, std::string_view> gear[] = {{BindAction::Fire, " ROCKET / "},
                                                            {BindAction::Scope, " NET / "},
                                                            {BindAction::Reload, " SMOKE / "},
                                                            {BindAction::Knife, " EMP"}};
    for (const auto& [action, word] : gear) {
      out.status.append(key(action));
      out.status.append(word);
    }
  } else {
    out.status = "FLY / AIM / SUPPORT YOUR SNIPER";
  }
  return true;
}

// Unlike write_drone_line, this shows seconds left for all four gears, also the ready ones, which
// read 0.
void write_pilot_drone_line(std::string& out, const simulation::Drone& drone) {
  using simulation::DroneSlot;
  const auto left = [&](DroneSlot slot) { return timer_seconds(drone.cooldowns[static_cast<std::size_t>(slot)]); };
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, "ROCKET %u / NET %u / SMOKE %u / EMP %u", left(DroneSlot::Rocket),
                              left(DroneSlot::Net), left(DroneSlot::Smoke), left(DroneSlot::Emp));
  out.assign(buf, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buf) - 1)));
}

// Convenience form that builds a fresh HudLines; a caller that runs each frame can keep one and
// use the overload below to reuse its strings.
HudLines match_lines(const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                     const Feedback& feedback, float now, bool dedicated_look) {
  HudLines out;
  match_lines(out, sim, controls, view, feedback, now, dedicated_look);
  return out;
}

void match_lines(HudLines& out, const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                 const Feedback& feedback, float now, bool dedicated_look) {
  // Every line is rewritten in place: once the strings hold their longest text, a frame allocates nothing.
  out.status.clear();
  out.notice.clear();
  out.standing.clear();
  out.deathmatch = false;
  out.match_over = sim.phase == simulation::MatchPhase::MatchOver;
  // A finished run still counts as survival, so its time stays on screen after the last drone.
  const bool survival = controls.survival.active != 0 || controls.survival.over != 0;
  const bool warmup = controls.warmup.active != 0;
  // Empty for a player. Once it holds a value, the spectator cases come before the player's in the
  // mode and status lines.
  const std::optional<SpectatorShow> spectator =
      controls.watch() ? std::optional(spectator_show(*controls.watch(), controls, sim, now)) : std::nullopt;
  // A spectator's room is placing its players while the watch stands by.
  const bool placing = spectator ? *spectator == SpectatorShow::Standby : dedicated_look || room_places_players(controls);
  const std::size_t seat = view.seat == 1 ? 1 : 0;
  // Round wins that decide the match: 3 with a payload, else 5.
  const std::uint8_t target = sim.payload ? 3 : 5;
  const bool practice = sim.fixed_spawns;

  // The mode line.
  if (spectator) {
    if (*spectator == SpectatorShow::Result) out.mode = "SPECTATOR  /  RESULT";
    else if (*spectator == SpectatorShow::Standby) out.mode = "SPECTATOR  /  STANDBY";
    else {
      out.mode.assign("SPECTATOR  /  LIVE  /  ");
      out.mode.append(ladder_stage_name(*controls.watch()));
    }
  }
  else if (dedicated_look) out.mode = "DEDICATED SERVER  /  WAITING";
  else if (warmup) out.mode = "WARM-UP  /  WAITING FOR AN OPPONENT";
  else if (survival) out.mode = controls.survival.forest ? "HUNT / OFFLINE" : "SURVIVAL  /  UNTIL YOU DROP";
  else if (controls.room()) {
    out.mode.assign("DEDICATED SERVER  /  ");
    out.mode.append(controls.room()->status);
  }
  else if (practice) out.mode = "PRACTICE  /  STATIONARY TARGET";
  else if (sim.payload) out.mode = "PAYLOAD  /  FIRST TO 3";
  else out.mode = "SOLO DUEL  /  FIRST TO 5";

  // The status line.
  const auto live = [](const std::vector<warmup::Drone>& drones) {
    return static_cast<unsigned>(std::count_if(drones.begin(), drones.end(), [](const warmup::Drone& d) { return d.live != 0; }));
  };
  const std::optional<play::LadderStanding>& standing = controls.ladder.standing;
  // The ladder's banner outranks the hit marker and the rifle text, but only for a player in a
  // room whose match is over.
  if (standing && sim.phase == simulation::MatchPhase::MatchOver && controls.room() && !spectator) {
    out.status = standing->banner;
  } else if (spectator) {
    if (*spectator == SpectatorShow::Live) {
      out.status.assign("SPECTATING  /  ");
      out.status.append(spectate_name(controls.session_texts, controls.watch()->followed == 1 ? 1 : 0));
    } else if (*spectator == SpectatorShow::Result) {
      out.status = controls.watch()->banner_room.empty() ? std::string_view("ROOM") : std::string_view(controls.watch()->banner_room);
    }
  }
  else if (feedback.hit_marker > 0.0f) out.status = feedback.hit_was_head ? "HEADSHOT" : "HIT";
  else if (warmup) out.status = format("%u OF 4 DRONES LEFT", live(controls.warmup.drones));
  else if (controls.survival.active != 0 && controls.survival.over == 0) out.status = format("%u IN THE AIR", live(controls.survival.drones));
  else if (placing) out.status = "LADDER SEATS ARE ASSIGNED";
  else if (sim.phase == simulation::MatchPhase::Active) out.status = rifle_status_text(sim.fighters[seat]);
  // Runs after the whole chain and overwrites its choice, hit marker included. The range reads
  // drone 0 whatever the local seat is.
  if (flying_the_range(controls, view)) out.status = sim.drones[0].active ? RANGE_UP_LINE : RANGE_DOWN_LINE;

  // The phase word and the clock.
  const std::uint32_t left = timer_seconds(sim.timer);
  // Standby and result have no countdown to show, so the clock carries a word. A live spectator
  // falls through to the cases a player gets.
  if (spectator && *spectator != SpectatorShow::Live) {
    out.phase = "MATCH";
    out.clock = *spectator == SpectatorShow::Standby ? "STANDBY" : "RESULT";
  } else if (warmup) {
    out.phase = "WAVE";
    out.clock = std::to_string(controls.warmup.wave);
  } else if (survival) {
    out.phase = "SURVIVED";
    // The final time replaces the running clock once the run is over, which stops the display.
    const float t = controls.survival.over ? controls.survival.final_time : controls.survival.clock;
    // Elapsed time is rounded down, unlike the countdowns: 59.9 shows "0:59". A zero, negative or
    // NaN time shows "0:00".
    out.clock = clock_text(t > 0.0f ? static_cast<std::uint32_t>(std::min(t, 4294967295.0f)) : 0);
  } else if (placing) {
    out.phase = "MATCH";
    out.clock = "WAIT";
  } else {
    switch (sim.phase) {
      case simulation::MatchPhase::Warmup:
        out.phase = "READY IN";
        out.clock = two_digits(left);
        break;
      case simulation::MatchPhase::Active:
        out.phase = "ROUND";
        out.clock = clock_text(left);
        break;
      case simulation::MatchPhase::RoundOver: {
        // A duel at 5 - 3 announces the result, while 4 - 3 or a drawn round announces the next
        // round.
        const bool decided = !sim.draw && (sim.scores[0] >= target || sim.scores[1] >= target);
        out.phase = practice || decided ? "RESULT IN" : "NEXT ROUND";
        out.clock = two_digits(left);
        break;
      }
      case simulation::MatchPhase::MatchOver:
        out.phase = practice ? "PRACTICE" : "MATCH";
        out.clock = practice ? "HIT" : "FINAL";
        break;
    }
  }
  // The seconds are already rounded up, so the flag turns on at 10.0 left; 10.2 still counts as
  // 11.
  out.low_time = !placing && !survival && sim.phase == simulation::MatchPhase::Active && left < 11;

  // The second line.
  if (spectator && *spectator == SpectatorShow::Standby) {
    out.notice.assign("Vantor  /  NEXT MATCH SOON  /  ");
    out.notice.append(servers::default_server_host());
  } else if (spectator && *spectator == SpectatorShow::Result) {
    out.notice = controls.watch()->result_line.empty() ? std::string_view("MATCH OVER") : std::string_view(controls.watch()->result_line);
  } else if (survival) {
    out.notice.clear();
  } else if (warmup) {
    // Being down is tested first, so it hides a cleared wave when both happen together.
    if (sim.fighters[0].health == 0) out.notice = "DOWN  /  THE WARM-UP STARTS OVER";
    else if (live(controls.warmup.drones) == 0) out.notice = format("WAVE %u CLEARED", controls.warmup.wave);
  } else if (placing) {
    out.notice = sim.two_v_two ? "2V2 / VS DASK AND PIRL" : "IN LINE";
  } else {
    switch (sim.phase) {
      case simulation::MatchPhase::Warmup:
        out.notice = sim.swap_notice ? "SWITCHING SIDES" : "GET READY  " + std::to_string(left);
        break;
      case simulation::MatchPhase::Active:
        // A side switch hides any drone mark for as long as its flag is set.
        if (sim.swap_notice) {
          out.notice = "SWITCHING SIDES";
        } else if (std::optional<std::string> mark = mark_notice_text(sim, seat)) {
          out.notice = std::move(*mark);
        }
        break;
      case simulation::MatchPhase::RoundOver:
        if (practice) {
          out.notice = "TARGET DOWN";
        } else {
          out.notice = round_result_text(seat, sim.draw, sim.winner, sim.scores);
          if (sim.swap_notice) out.notice += "  /  SWITCH SIDES";
        }
        break;
      case simulation::MatchPhase::MatchOver:
        // The draw flag is tested before the winner, so a winner value left beside a draw cannot
        // claim a victory. A draw and a loss share the same words.
        out.notice = practice ? "TARGET DOWN" : !sim.draw && sim.winner == seat ? "VICTORY" : "MATCH OVER";
        break;
    }
  }
}

// Works on the deathmatch's own simulation in `play`. Without an active match or an online room it
// changes nothing; while joining it writes only mode and clock, and the deathmatch flag stays as
// it was.
void deathmatch_lines(HudLines& out, const deathmatch_online::DeathmatchPlay& play) {
  // A hunt can be local, held in `play.hunt`, or announced by the room's client; either is enough.
  const bool hunt = play.hunt.has_value() || (play.online && play.online->client.hunt);
  if (!play.active) {
    // Joining a room: its kind and map until the room's Welcome seats the player.
    if (!play.online) return;
    out.mode.assign(hunt ? "HUNT / VIREZUV EDERA" : "DEATHMATCH");
    out.mode.append("  /  ");
    // Makes the map's slug readable: "a_b" becomes "A B". Only ASCII letters change, whatever the
    // locale.
    for (const char ch : maps::slug(play.sim.map))
      out.mode.push_back(ch == '_' ? ' ' : ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
    out.clock.assign("WAIT");
    return;
  }
  out.deathmatch = true;
  if (hunt) {
    // A hunt on this machine (no room) is not online.
    out.mode.assign(play.online ? "HUNT / VIREZUV EDERA  /  ONLINE" : "HUNT / VIREZUV EDERA");
    out.phase.assign("HUNT");
    // A hunt shows no clock or standing, and it resets both flags so that values already in `out`
    // do not leak into it.
    out.clock.clear();
    out.standing.clear();
    out.low_time = false;
    out.match_over = false;
    deathmatch_play::write_local_status_text(out.notice, play);
    return;
  }
  deathmatch_play::write_mode_label(out.mode, play);
  // Must come before the phase switch, because the finished match copies this text into its
  // notice.
  deathmatch_play::write_standing_text(out.standing, play);
  const std::uint32_t left = timer_seconds(play.sim.countdown);
  out.match_over = play.sim.phase == simulation::MatchPhase::MatchOver;
  out.low_time = false;
  switch (play.sim.phase) {
    case simulation::MatchPhase::Warmup: {
      out.phase.assign("STARTS IN");
      char buf[24];
      std::snprintf(buf, sizeof buf, "%02u", left);
      out.clock.assign(buf);
      // The notice never counts below 1, while the clock beside it can reach "00".
      std::snprintf(buf, sizeof buf, "GET READY  %u", std::max<std::uint32_t>(left, 1));
      out.notice.assign(buf);
      break;
    }
    case simulation::MatchPhase::MatchOver:
      out.phase.assign("MATCH");
      out.clock.assign("FINAL");
      out.notice.assign(out.standing);
      out.notice.append("  /  NEXT MATCH SOON");
      break;
    // Covers the running phase and the pause after a round; only the running phase can raise the
    // low-time flag.
    default: {
      out.phase.assign("MATCH");
      char buf[24];
      std::snprintf(buf, sizeof buf, "%u:%02u", left / 60, left % 60);
      out.clock.assign(buf);
      deathmatch_play::write_local_status_text(out.notice, play);
      out.low_time = play.sim.phase == simulation::MatchPhase::Active && left < 11;
      break;
    }
  }
}

}  // namespace menu
