/*
 * Pins the exact wording of the HUD and menu lines for given match states: clocks, phases,
 * notices, rifle and drone status, seats, spectator lines, fighter labels and the profile line.
 * Most tests are tables whose rows stage a state, call one text function and compare the result.
 * Where a whole match is needed, MatchFixture launches an offline duel and the test then
 * overwrites phase, timer or scores directly, without stepping the simulation. Tests that go
 * through refresh_hud check that the text lands in the right UiState field and that old text is
 * replaced or cleared.
 */
#include <limits>

#include <gtest/gtest.h>

#include "client/menu/hud.h"
#include "client/play/session.h"
#include "client/menu/hud_lines.h"
#include "client/play/launch.h"
#include "game/ladder/ladder.h"
#include "game/maps/assembly.h"
#include "net/servers/server_list.h"

namespace menu {
namespace {

TEST(HudLines, RifleStatusWord) {
  struct Case {
    const char* want;
    // A lambda without captures converts to this plain function pointer. It changes a fresh
    // default Fighter, which by itself reads READY.
    void (*stage)(simulation::Fighter&);
  };
  // Two rows set two conditions at once to fix which one wins: dead beats reloading, and a cycling
  // bolt beats an empty magazine. The reload time is shown to one decimal, so 1.26 reads 1.3.
  // Speed is judged against the scope: 0.87 while scoped still counts as STEADY.
  const Case cases[] = {
      {"ELIMINATED", [](simulation::Fighter& f) { f.health = 0; f.reload_timer = 1.0f; }},
      {"RELOADING  1.3", [](simulation::Fighter& f) { f.reload_timer = 1.26f; }},
      {"CYCLING BOLT", [](simulation::Fighter& f) { f.bolt_timer = 0.2f; f.magazine = 0; }},
      {"R  /  RELOAD", [](simulation::Fighter& f) { f.magazine = 0; }},
      {"AIRBORNE", [](simulation::Fighter& f) { f.grounded = false; }},
      {"MOVING", [](simulation::Fighter& f) { f.velocity = {3.0f, 0.0f, 0.0f}; }},
      {"STEADY", [](simulation::Fighter& f) { f.scope = 1; f.velocity = {0.87f, 0.0f, 0.0f}; }},  // under the scoped limit
      {"SETTLING", [](simulation::Fighter& f) { f.scope_settle = 0.1f; }},
      {"SETTLING", [](simulation::Fighter& f) { f.sway = 0.01f; }},
      {"READY", [](simulation::Fighter&) {}},
  };
  for (const Case& k : cases) {
    simulation::Fighter f;
    k.stage(f);
    EXPECT_EQ(rifle_status_text(f), k.want);
  }
}

TEST(HudLines, ClockAndResults) {
  // Countdown seconds round up, so 59.2 becomes 60 and reads 1:00, and 0.4 still shows a second.
  // Negative time stops at zero.
  EXPECT_EQ(clock_text(timer_seconds(59.2f)), "1:00");
  EXPECT_EQ(clock_text(timer_seconds(0.4f)), "0:01");
  EXPECT_EQ(clock_text(timer_seconds(-3.0f)), "0:00");
  EXPECT_EQ(timer_seconds(NAN), 0u);
  // 1e12 does not fit in 32 bits, and converting such a float directly is undefined in C++, so the
  // result has to stop at the largest value, 4294967295. NaN gives 0 for the same reason.
  EXPECT_EQ(timer_seconds(1e12f), 4294967295u);
  // The first argument is the reader's seat and the third the winner's. The reader's own score
  // goes first, so seat 1 with {4, 2} reads 2 - 4.
  EXPECT_EQ(round_result_text(1, false, 0, {4, 2}), "ROUND LOST  /  2 - 4");
  EXPECT_EQ(round_result_text(0, false, 0, {4, 2}), "ROUND WON  /  4 - 2");
  // The draw flag outranks the winner: seat and winner are both 0 here, yet the text is neither
  // won nor lost.
  EXPECT_EQ(round_result_text(0, true, 0, {1, 1}), "ROUND DRAW  /  NO POINT");
  EXPECT_EQ(spectate_name({"", "ada"}, 0), "FIGHTER 1");
  EXPECT_EQ(spectate_name({"", "ada"}, 1), "ada");
}

// An offline duel against a bot with all the state its HUD lines need. The launch runs in the
// constructor body, after the members exist, so a test's own values must be written after
// construction. lines() computes the text anew from the current members, which lets a test change
// one field and ask again.
struct MatchFixture {
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim;
  Controls controls;
  ViewState view;
  Settings settings;
  Feedback feedback;
  MatchFixture() { play::launch_offline(play::Launch::DuelVsBot, sim, arena, controls, view, settings, feedback); }
  HudLines lines() { return match_lines(sim, controls, view, feedback); }
};

// One fixture is walked through the phases in turn, so values set in an earlier step still hold in
// later ones unless they are overwritten.
TEST(HudLines, OfflineDuelByPhase) {
  MatchFixture m;
  m.sim.phase = simulation::MatchPhase::Warmup;
  // 2.3 rounds up to 3: two digits on the warm-up clock, a bare 3 in the notice.
  m.sim.timer = 2.3f;
  HudLines l = m.lines();
  EXPECT_EQ(l.mode, "SOLO DUEL  /  FIRST TO 5");
  EXPECT_EQ(l.phase, "READY IN");
  EXPECT_EQ(l.clock, "03");
  EXPECT_EQ(l.notice, "GET READY  3");
  m.sim.phase = simulation::MatchPhase::Active;
  m.sim.timer = 10.5f;
  l = m.lines();
  EXPECT_EQ(l.phase, "ROUND");
  EXPECT_EQ(l.clock, "0:11");
  EXPECT_FALSE(l.low_time);
  // 10.5 seconds shows 0:11 and is not low time, 9.5 is; the limit lies between the two.
  m.sim.timer = 9.5f;
  EXPECT_TRUE(m.lines().low_time);
  EXPECT_EQ(m.lines().status, "READY");
  // A running hit marker replaces the rifle status, and the head flag picks the word. The marker
  // is set back to zero afterwards so that it does not carry over into the next phases.
  m.feedback.hit_marker = 0.2f;
  m.feedback.hit_was_head = 1;
  EXPECT_EQ(m.lines().status, "HEADSHOT");
  m.feedback.hit_marker = 0.0f;
  m.sim.phase = simulation::MatchPhase::RoundOver;
  m.sim.winner = 0;
  // The mode is first to 5, so a score of 5 ends the match and the phase announces the result.
  // With 2 - 1 the same RoundOver phase announces another round.
  m.sim.scores = {5, 1};
  l = m.lines();
  EXPECT_EQ(l.phase, "RESULT IN");
  EXPECT_EQ(l.notice, "ROUND WON  /  5 - 1");
  m.sim.scores = {2, 1};
  EXPECT_EQ(m.lines().phase, "NEXT ROUND");
  m.sim.phase = simulation::MatchPhase::MatchOver;
  l = m.lines();
  EXPECT_EQ(l.clock, "FINAL");
  EXPECT_EQ(l.notice, "VICTORY");
  // Seat 0 is the reader, so a win by seat 1 changes VICTORY to MATCH OVER.
  m.sim.winner = 1;
  EXPECT_EQ(m.lines().notice, "MATCH OVER");
  // Fixed spawns turn the lines into those of target practice. The phase is still MatchOver with
  // winner 1, and the practice texts take the place of the match result.
  m.sim.fixed_spawns = true;
  l = m.lines();
  EXPECT_EQ(l.mode, "PRACTICE  /  STATIONARY TARGET");
  EXPECT_EQ(l.phase, "PRACTICE");
  EXPECT_EQ(l.clock, "HIT");
  EXPECT_EQ(l.notice, "TARGET DOWN");
}

TEST(HudLines, SurvivalClockRoundsDown) {
  MatchFixture m;
  m.controls.survival.active = 1;
  // Elapsed time is cut to whole seconds, so 61.9 reads 1:01, where a countdown would round up to
  // 1:02.
  m.controls.survival.clock = 61.9f;
  HudLines l = m.lines();
  EXPECT_EQ(l.phase, "SURVIVED");
  EXPECT_EQ(l.clock, "1:01");
  EXPECT_EQ(l.mode, "SURVIVAL  /  UNTIL YOU DROP");
  EXPECT_EQ(l.status, "0 IN THE AIR");
  // Once the run is over the clock comes from final_time, 75 seconds or 1:15, and no longer from
  // the running clock, which is still 61.9.
  m.controls.survival.over = 1;  // an ended run shows no drones line
  m.controls.survival.final_time = 75.0f;
  l = m.lines();
  EXPECT_EQ(l.clock, "1:15");
  EXPECT_NE(l.status, "0 IN THE AIR");
}

// Flying the drone range: the range drone's line and the range's status line, by the drone's state.
TEST(HudLines, DroneRangeLines) {
  struct Case {
    bool up;
    std::uint8_t hp;
    float rocket, emp;
    bool four_seats;
    const char* drone;
    std::string_view status;
  };
  // Cooldowns round up and stop at zero: 2.1 shows 3, 11.0 shows 11, -1.0 shows 0. A drone that is
  // down still gets its numbers; what changes is the status line.
  const Case cases[] = {
      {true, 100, 0.0f, 0.0f, false, "HP 100 / ROCKET 0 / EMP 0 \u00b7 144 Hz", RANGE_UP_LINE},
      {true, 40, 2.1f, 11.0f, false, "HP 40 / ROCKET 3 / EMP 11 \u00b7 144 Hz", RANGE_UP_LINE},
      {false, 0, 0.0f, -1.0f, false, "HP 0 / ROCKET 0 / EMP 0 \u00b7 144 Hz", RANGE_DOWN_LINE},
      {true, 100, 0.0f, 0.0f, true, "", ""},  // a two-against-two room's pilot is no range pilot
  };
  for (const Case& k : cases) {
    MatchFixture m;
    // The 144 given to the session is the number shown before Hz in the expected drone lines.
    play::start_session(m.controls, play::DroneRangeSession{144});
    m.view.piloting = true;
    m.sim.phase = simulation::MatchPhase::Active;
    m.sim.drones[0].active = k.up;
    m.sim.drones[0].hit_points = k.hp;
    m.sim.drones[0].cooldowns[2] = k.rocket;
    m.sim.drones[0].cooldowns[3] = k.emp;
    // The range session stays in place while a room with piloted drones is added. The room must
    // win, so the range's texts may not appear.
    if (k.four_seats) {
      play::take_room(m.controls, network::RoomClient{});
      m.controls.room()->human_drone = true;
    }
    ui::UiState ui;
    refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
    // This row's expected strings are empty and unused; just the absence of the range's status and
    // of its Hz figure is checked.
    if (k.four_seats) {
      EXPECT_NE(ui.status_line, RANGE_UP_LINE);
      EXPECT_EQ(ui.drone_line.find("Hz"), std::string::npos) << ui.drone_line;
      continue;
    }
    EXPECT_EQ(ui.drone_line, k.drone);
    EXPECT_EQ(ui.status_line, k.status);
  }
}

// The duel's support drone has its line; a deathmatch on this machine has no such drone and no line.
TEST(HudLines, ADeathmatchShowsNoDroneLine) {
  MatchFixture m;
  m.sim.phase = simulation::MatchPhase::Active;
  m.sim.drones[0].active = false;
  ui::UiState duel;
  refresh_hud(duel, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
  EXPECT_EQ(duel.drone_line, "DRONE OBJECTIVE  /  DOWN");
  auto match = std::make_shared<play::LocalDeathmatch>();
  match->active = true;
  play::start_session(m.controls, play::LocalDeathmatchSession{match});
  ui::UiState deathmatch;
  // The old duel text is put in beforehand, so an empty line afterwards proves that refresh_hud
  // clears it and does not merely leave it unset.
  deathmatch.drone_line = "DRONE OBJECTIVE  /  DOWN";
  refresh_hud(deathmatch, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
  EXPECT_EQ(deathmatch.drone_line, "");
}

// A two-against-two room: the seat on the mode line, and its pilot's drone and status lines by the drone.
TEST(HudLines, TwoAgainstTwoSeatAndPilotLines) {
  // seat is empty while the player has not been given one, which the mode line shows as AUTO / ANY
  // SEAT. An empty drone text means that the row does not check that line.
  struct Case {
    std::optional<std::uint64_t> seat;
    bool up;
    float stun;
    std::string mode, status, drone;
  };
  const Case cases[] = {
      {0, true, 0.0f, "2V2 / TEAM A / SNIPER / connected", "READY", ""},
      {std::nullopt, true, 0.0f, "2V2 / AUTO / ANY SEAT / connected", "READY", ""},
      {3, true, 1.5f, "2V2 / TEAM B / DRONE / connected", "EMP / FLIGHT DISABLED", "ROCKET 3 / NET 1 / SMOKE 0 / EMP 12"},
      {3, true, 0.0f, "2V2 / TEAM B / DRONE / connected", "LMB ROCKET / RMB NET / R SMOKE / MB4 EMP", "ROCKET 3 / NET 1 / SMOKE 0 / EMP 12"},
      {2, true, -0.5f, "2V2 / TEAM A / DRONE / connected", "FLY / AIM / SUPPORT YOUR SNIPER", "ROCKET 3 / NET 1 / SMOKE 0 / EMP 12"},
      {2, false, 0.0f, "2V2 / TEAM A / DRONE / connected", "DRONE DOWN / WATCHING YOUR SNIPER", "ROCKET 3 / NET 1 / SMOKE 0 / EMP 12"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    MatchFixture m;
    play::take_room(m.controls, network::RoomClient{});
    m.controls.room()->status = "connected";
    m.controls.room()->human_drone = true;
    m.controls.room()->my_seat = k.seat;
    m.controls.snapshot_applied = true;
    // Seats 0 and 2 belong to side 0, seats 1 and 3 to side 1, and seats from 2 up fly the drone.
    // Seat 3 therefore becomes side 1 with piloting on, which matches TEAM B / DRONE in the table.
    m.view.seat = k.seat ? *k.seat % 2 : 0;
    m.view.piloting = k.seat && *k.seat >= 2;
    m.sim.phase = simulation::MatchPhase::Active;
    simulation::Drone& d = m.sim.drones[m.view.seat];
    d.active = k.up;
    d.stun = k.stun;
    // Rounded up these are 1, 0, 3 and 12. The HUD prints them in another order, rocket first:
    // ROCKET 3 / NET 1 / SMOKE 0 / EMP 12.
    d.cooldowns = {0.2f, 0.0f, 2.5f, 11.1f};  // net, smoke, rocket, EMP
    ui::UiState ui;
    refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
    EXPECT_EQ(ui.link_state, k.mode) << i;
    EXPECT_EQ(ui.status_line, k.status) << i;
    if (!k.drone.empty()) { EXPECT_EQ(ui.drone_line, k.drone) << i; }
  }
}

// Over a finished ladder room match the standing's banner takes the status line and its map is the
// next one; not before the match is over, not without a room, not for a spectator.
TEST(HudLines, LadderStandingOverAFinishedRoomMatch) {
  struct Case {
    bool room, spectating;
    simulation::MatchPhase phase;
    std::uint8_t map;
    bool banner;
    std::uint8_t next_map;
  };
  const auto Over = simulation::MatchPhase::MatchOver;
  // The banner and the next map are separate answers. A spectator gets no banner but still sees
  // map 7, while during an active phase or without a room the map stays NO_MAP. A standing that
  // has no map itself still shows its banner.
  const Case cases[] = {
      {true, false, Over, 7, true, 7},
      {true, false, Over, play::NO_MAP, true, play::NO_MAP},
      {true, false, simulation::MatchPhase::Active, 7, false, play::NO_MAP},
      {false, false, Over, 7, false, play::NO_MAP},
      {true, true, Over, 7, false, 7},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    MatchFixture m;
    if (k.spectating) play::start_session(m.controls, play::SpectatorSession{});
    if (k.room) play::take_room(m.controls, network::RoomClient{});
    m.controls.snapshot_applied = true;
    play::LadderStanding st;
    st.banner = "PROMOTED  /  THE 8";
    st.map = k.map;
    m.controls.ladder.standing = st;
    m.sim.phase = k.phase;
    ui::UiState ui;
    refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
    // The equality is compared with the expected flag, so one check covers both the rows with a
    // banner and those that must show some other status.
    EXPECT_EQ(ui.status_line == "PROMOTED  /  THE 8", k.banner) << i << " " << ui.status_line;
    EXPECT_EQ(ui.next_map, k.next_map) << i;
  }
}

// A spectator's lines: standing by, watching a live match (the followed fighter and the room's floor),
// and the result banner while it lasts.
TEST(HudLines, SpectatorStandbyLiveAndResult) {
  // Both expected texts are built from the same ladder and server functions that supply the names,
  // so a renamed floor or host does not break the table.
  const std::string floor5 = ladder::floor_name(Pyramid::Duel, 5);
  const std::string standby_notice = "Vantor  /  NEXT MATCH SOON  /  " + std::string(servers::default_server_host());
  struct Case {
    bool room, full;
    simulation::MatchPhase phase;
    // The result shows while now is before banner_until: with 8 as the end, 7.5 still shows RESULT
    // and 8.0 is back to STANDBY.
    float banner_until, now;
    std::array<std::string, 2> names;
    std::uint64_t followed;
    const char* banner_room;
    const char* result_line;
    std::string mode, status, phase_word, clock, notice;
  };
  const auto Active = simulation::MatchPhase::Active;
  const auto Over = simulation::MatchPhase::MatchOver;
  const Case cases[] = {
      {false, false, Active, 0, 5, {"ACE", "BEE"}, 0, "", "", "SPECTATOR  /  STANDBY", "", "MATCH", "STANDBY", standby_notice},
      {true, false, Active, 0, 5, {"ACE", "BEE"}, 0, "", "", "SPECTATOR  /  STANDBY", "", "MATCH", "STANDBY", standby_notice},
      {true, true, Active, 0, 5, {"ACE", "BEE"}, 1, "", "", "SPECTATOR  /  LIVE  /  " + floor5, "SPECTATING  /  BEE", "ROUND", "1:30", ""},
      {true, true, Active, 0, 5, {"", ""}, 1, "", "", "SPECTATOR  /  LIVE  /  " + floor5, "SPECTATING  /  FIGHTER 2", "ROUND", "1:30", ""},
      {true, true, Over, 8, 7.5f, {"ACE", "BEE"}, 0, "THE 4", "ACE WINS  5 - 3", "SPECTATOR  /  RESULT", "THE 4", "MATCH", "RESULT", "ACE WINS  5 - 3"},
      {true, true, Over, 8, 7.5f, {"ACE", "BEE"}, 0, "", "", "SPECTATOR  /  RESULT", "ROOM", "MATCH", "RESULT", "MATCH OVER"},
      {true, true, Over, 8, 8.0f, {"ACE", "BEE"}, 0, "", "", "SPECTATOR  /  STANDBY", "", "MATCH", "STANDBY", standby_notice},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    MatchFixture m;
    play::start_session(m.controls, play::SpectatorSession{});
    SpectatorWatch& w = *m.controls.watch();
    w.following = true;
    w.rooms = {WatchRoom{"127.0.0.1", 7807, 0}};
    w.room_full = k.full;
    w.followed = k.followed;
    // The flag is set from the end time, so rows with banner_until 0 have no banner whatever the
    // value of now.
    w.banner_on = k.banner_until > 0.0f;
    w.banner_until = k.banner_until;
    w.banner_room = k.banner_room;
    w.result_line = k.result_line;
    if (k.room) play::take_room(m.controls, network::RoomClient{});
    m.controls.snapshot_applied = true;
    m.controls.session_texts = k.names;
    m.sim.phase = k.phase;
    // 90 seconds is the 1:30 of the live rows. The timer runs in the standby and result rows too,
    // where the clock must show a word in its place.
    m.sim.timer = 90.0f;
    const HudLines l = match_lines(m.sim, m.controls, m.view, m.feedback, k.now);
    EXPECT_EQ(l.mode, k.mode) << i;
    EXPECT_EQ(l.status, k.status) << i;
    EXPECT_EQ(l.phase + " " + l.clock, k.phase_word + " " + k.clock) << i;
    EXPECT_EQ(l.notice, k.notice) << i;
  }
}

// The smoke run's dedicated-server look over an offline match about to start: the ladder placing players.
TEST(HudLines, DedicatedServerLookWaitsForTheLadder) {
  MatchFixture m;
  m.sim.phase = simulation::MatchPhase::Warmup;
  m.sim.timer = 5.0f;
  // The last argument turns the look on. It hides the warm-up countdown completely: the same five
  // seconds read READY IN 05 once it is off, further down.
  HudLines l = match_lines(m.sim, m.controls, m.view, m.feedback, 0.0f, true);
  EXPECT_EQ(l.mode, "DEDICATED SERVER  /  WAITING");
  EXPECT_EQ(l.status, "LADDER SEATS ARE ASSIGNED");
  EXPECT_EQ(l.phase + " " + l.clock, "MATCH WAIT");
  EXPECT_EQ(l.notice, "IN LINE");
  EXPECT_FALSE(l.low_time);
  // It stands over the warm-up range's line; the look off, the offline duel's lines come back.
  m.controls.warmup.active = 1;
  EXPECT_EQ(match_lines(m.sim, m.controls, m.view, m.feedback, 0.0f, true).mode, "DEDICATED SERVER  /  WAITING");
  m.controls.warmup.active = 0;
  l = match_lines(m.sim, m.controls, m.view, m.feedback, 0.0f, false);
  EXPECT_EQ(l.mode, "SOLO DUEL  /  FIRST TO 5");
  EXPECT_EQ(l.phase + " " + l.clock, "READY IN 05");
  // Through the HUD's refresh into the mode line slot.
  ui::UiState ui;
  // The look travels through refresh_hud as its last argument. The mode text arrives in link_state
  // and the notice in banner.
  refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback, {}, 0.0f, true);
  EXPECT_EQ(ui.link_state, "DEDICATED SERVER  /  WAITING");
  EXPECT_EQ(ui.banner, "IN LINE");
}

// A steady frame changes nothing the second time.
TEST(HudLines, SteadyFrameWritesNothing) {
  MatchFixture m;
  ui::UiState ui;
  refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
  EXPECT_FALSE(refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback));
  EXPECT_EQ(ui.link_state, "SOLO DUEL  /  FIRST TO 5");
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

TEST(HudLabels, LadderStageName) {
  // The ports are looked up by floor, so the rows keep matching the ladder if its port layout
  // changes.
  const std::uint16_t duel_four = ladder::floor_ports(Pyramid::Duel, 3)->first;
  const std::uint16_t payload_eight = ladder::floor_ports(Pyramid::Crossload, 2)->first;
  struct Case {
    bool following;
    std::uint64_t index;
    std::uint16_t port;
    std::uint8_t floor;
    std::string want;
  };
  // A followed room whose port lies on the ladder gives its own floor, whatever room_floor says.
  // Otherwise room_floor decides: 1, 2 and 3 give THE 16, THE 8 and THE 4, 0 gives ROOM, and an
  // out-of-range 200 falls back to THE 16.
  const Case cases[] = {
      {true, 0, duel_four, 0, ladder::floor_name(Pyramid::Duel, 3)},          // the followed room's own floor
      {true, 0, payload_eight, 4, ladder::floor_name(Pyramid::Crossload, 2)},  // over the watch's floor
      {false, 0, duel_four, 4, "THE 2"},                                       // not following: the watch's floor
      {true, 3, duel_four, 5, "RAZEVOZUD"},                                    // index outside the rooms
      {true, 0, 9000, 0, "ROOM"},                                              // a port off the ladder
      {true, 0, 9000, 1, "THE 16"},
      {true, 0, 9000, 2, "THE 8"},
      {true, 0, 9000, 3, "THE 4"},
      {true, 0, 9000, 200, "THE 16"},
  };
  for (const Case& k : cases) {
    SpectatorWatch w;
    w.following = k.following;
    w.room_index = k.index;
    w.rooms.push_back(WatchRoom{"127.0.0.1", k.port, 1});
    w.room_floor = k.floor;
    EXPECT_EQ(ladder_stage_name(w), k.want) << k.port << " floor " << int{k.floor};
  }
  // The table gets some of its expected names from floor_name itself; this line ties one of them
  // to a fixed text.
  EXPECT_EQ(ladder::floor_name(Pyramid::Duel, 3), "THE 4");
}

TEST(HudLabels, MarkNoticeUnderTheObjectiveStance) {
  struct Case {
    const char* want;  // nullptr: no notice
    std::size_t seat;
    void (*stage)(simulation::Simulation&);
  };
  // Side 1 is the rival of seat 0; its piloted drone flies high above the courtyard or sits below its floor.
  const Case cases[] = {
      {nullptr, 0, [](simulation::Simulation&) {}},
      {"MARK", 0, [](simulation::Simulation& s) { s.spot_marks[0].active = 1; }},
      {nullptr, 0, [](simulation::Simulation& s) { s.spot_marks[1].active = 1; }},  // the rival's mark is not ours
      {"MARK", 1, [](simulation::Simulation& s) { s.spot_marks[1].active = 1; }},
      {nullptr, 0, [](simulation::Simulation& s) { s.drone_modes[0] = 0; s.spot_marks[0].active = 1; }},  // offensive
      {nullptr, 0, [](simulation::Simulation& s) { s.drone_modes[0] = 2; s.spot_marks[0].active = 1; }},  // defensive
      {"SKYLINE", 0, [](simulation::Simulation& s) {
         // Both marks are active here, so the row also fixes the order: SKYLINE is chosen over the
         // seat's own MARK. The rival's drone has to be piloted, up, high and spotting, and the
         // rows below take away one of these at a time.
         s.two_v_two = true;
         // Resetting the drone first drops whatever a new Simulation puts there, so the row
         // depends on the fields set below and nothing else.
         s.drones[1] = {};
         s.drones[1].active = s.drones[1].piloted = true;
         s.drones[1].position = {0.0f, 200.0f, 0.0f};
         s.spot_marks[1].active = 1;
         s.spot_marks[0].active = 1;
       }},
      {"MARK", 0, [](simulation::Simulation& s) {  // below the skyline: the own mark decides
         s.two_v_two = true;
         s.drones[1] = {};
         s.drones[1].active = s.drones[1].piloted = true;
         s.drones[1].position = {0.0f, -50.0f, 0.0f};
         s.spot_marks[1].active = 1;
         s.spot_marks[0].active = 1;
       }},
      {nullptr, 0, [](simulation::Simulation& s) {  // high but not spotting
         s.two_v_two = true;
         s.drones[1] = {};
         s.drones[1].active = s.drones[1].piloted = true;
         s.drones[1].position = {0.0f, 200.0f, 0.0f};
       }},
      {nullptr, 0, [](simulation::Simulation& s) {  // spotting but its drone is down
         s.two_v_two = true;
         s.drones[1] = {};
         s.drones[1].piloted = true;
         s.drones[1].position = {0.0f, 200.0f, 0.0f};
         s.spot_marks[1].active = 1;
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    simulation::Simulation sim;
    sim.map = MapId::Courtyard;
    cases[i].stage(sim);
    const std::optional<std::string> got = mark_notice_text(sim, cases[i].seat);
    // A std::string must not be built from a null pointer, so rows without a notice are compared
    // with nullopt in the other branch.
    if (cases[i].want) {
      EXPECT_EQ(got, std::optional<std::string>(cases[i].want)) << "case " << i;
    } else {
      EXPECT_EQ(got, std::nullopt) << "case " << i;
    }
  }
}

TEST(HudLabels, MarkNoticeInALiveRound) {
  MatchFixture m;
  m.sim.phase = simulation::MatchPhase::Active;
  // The side switch notice hides the mark, so it is turned off explicitly before the mark is
  // expected.
  m.sim.swap_notice = false;
  m.sim.spot_marks[0].active = 1;
  EXPECT_EQ(m.lines().notice, "MARK");
  m.sim.swap_notice = true;  // the side switch comes first
  EXPECT_EQ(m.lines().notice, "SWITCHING SIDES");
}

TEST(HudLabels, DroneLine) {
  struct Case {
    std::string want;
    // The frame holds the seat, three flags and the stance, in that order. The first flag blanks
    // the line, the second drops the stance word, the third leaves the line untouched. Stance 0 is
    // OFFENSIVE, 1 OBJECTIVE and 2 DEFENSIVE, and an empty frame reads as OBJECTIVE.
    DroneLineFrame frame;
    void (*stage)(simulation::Drone&);
  };
  // Gear is listed when its cooldown is zero: {1.0, 0.0, 0.5, 0.0} leaves SMOKE and EMP, and with
  // nothing ready the line says RECHARGING. A stun takes the place of order and gear, with its
  // seconds rounded up, so 2.1 shows 3s and 0.01 shows 1s.
  const Case cases[] = {
      {"DRONE OBJECTIVE  /  GUARD  /  NET  SMOKE  ROCKET  EMP", {}, [](simulation::Drone&) {}},
      {"DRONE OFFENSIVE  /  SCOUT  /  SMOKE  EMP", {0, false, false, false, 0},
       [](simulation::Drone& d) { d.order = simulation::DroneOrder::Scout; d.cooldowns = {1.0f, 0.0f, 0.5f, 0.0f}; }},
      {"DRONE DEFENSIVE  /  HAUL  /  RECHARGING", {0, false, false, false, 2},
       [](simulation::Drone& d) { d.order = simulation::DroneOrder::Haul; d.cooldowns = {1.0f, 1.0f, 1.0f, 1.0f}; }},
      {"DRONE OBJECTIVE  /  RETREAT  /  RECHARGING", {},  // staggered: no gear is ready
       [](simulation::Drone& d) { d.order = simulation::DroneOrder::Retreat; d.stagger = 0.3f; }},
      {"DRONE OBJECTIVE  /  EMP  3s", {}, [](simulation::Drone& d) { d.stun = 2.1f; }},
      {"DRONE OBJECTIVE  /  EMP  1s", {}, [](simulation::Drone& d) { d.stun = 0.01f; }},
      {"DRONE  /  GUARD  /  NET  SMOKE  ROCKET  EMP", {0, false, true, false, 1}, [](simulation::Drone&) {}},  // a spectator
      {"DRONE OBJECTIVE  /  DOWN", {}, [](simulation::Drone& d) { d.active = false; }},
      {"", {0, true, false, false, 1}, [](simulation::Drone&) {}},  // warm-up, survival or an online room
      {"kept", {0, false, false, true, 1}, [](simulation::Drone& d) { d.active = false; }},  // practice keeps it
  };
  for (const Case& k : cases) {
    simulation::Simulation sim;
    simulation::Drone& d = sim.drones[k.frame.seat];
    d = {};
    // The drone is made active before the row's stage runs, so that a stage can still take it
    // down.
    d.active = true;
    k.stage(d);
    // Starting from "kept" separates the two silent cases: a hidden line must become empty, a
    // practice line must stay as it was.
    std::string line = "kept";
    write_drone_line(line, sim, k.frame);
    EXPECT_EQ(line, k.want);
  }
  // The local seat's drone, not the rival's.
  simulation::Simulation sim;
  sim.drones[0] = {};
  // A default Drone is not active, so seat 0 reads DOWN while seat 1 has all its gear ready.
  sim.drones[1] = {};
  sim.drones[1].active = true;
  std::string line;
  write_drone_line(line, sim, DroneLineFrame{1, false, false, false, 1});
  EXPECT_EQ(line, "DRONE OBJECTIVE  /  GUARD  /  NET  SMOKE  ROCKET  EMP");
  write_drone_line(line, sim, DroneLineFrame{0, false, false, false, 1});
  EXPECT_EQ(line, "DRONE OBJECTIVE  /  DOWN");
}

TEST(MixerLevels, VolumesClampedAndMusicOnItsSteps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The master volume is clamped to 0 to 1, and NaN becomes 1.0. Music snaps to steps, 0.33 to
  // 0.35 and 0.62 to 0.6. An out-of-range 1.7 or NaN gives 0.35, which is a fallback and no upper
  // limit, since 0.8 passes unchanged further down.
  const struct {
    float volume, music;
    MixLevels levels;
  } cases[] = {
      {0.5f, 0.33f, {0.5f, 0.35f}}, {1.7f, 1.7f, {1.0f, 0.35f}}, {-0.2f, 0.0f, {0.0f, 0.0f}},
      {nan, nan, {1.0f, 0.35f}},    {1.0f, 0.62f, {1.0f, 0.6f}},
  };
  for (const auto& k : cases) {
    Settings s;
    s.volume = k.volume;
    s.music_volume = k.music;
    const MixLevels got = mix_levels(s);
    EXPECT_FLOAT_EQ(got.master, k.levels.master) << k.volume;
    EXPECT_NEAR(got.music, k.levels.music, 1e-6f) << k.music;
  }
  // A running mixer takes a changed setting at once.
  ecs::App app;
  Settings s;
  s.volume = 0.25f;
  s.music_volume = 0.8f;
  // Settings and Sound are the two resources inserted here, so push_mixer_levels must be able to
  // set the volumes without the menu and view resources.
  app.insert_resource(s);
  app.insert_resource(sound::Sound::start_default(false));
  app.add_systems(ecs::Update, push_mixer_levels);
  app.update();
  const sound::Sound& mixer = app.world().resource<sound::Sound>();
  EXPECT_FLOAT_EQ(mixer.shared()->master_volume.load(), 0.25f);
  EXPECT_NEAR(mixer.shared()->music_volume.load(), 0.8f, 1e-6f);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

TEST(FighterLabels, SpectatedSeatsAndThePlayersOwn) {
  struct Case {
    std::array<std::string, 2> names;
    // One bit per seat: 2 marks seat 1 as a bot, 1 marks seat 0.
    std::uint8_t bots;
    const char* follow;
    std::size_t seat;
    const char* label;
  };
  // The followed name is matched without regard to case and as a whole: bee marks BEE, but ACES
  // does not mark ACE. For an unnamed fighter the shown FIGHTER 1 is what is matched, so the same
  // follow text leaves seat 1 unmarked.
  const Case cases[] = {
      {{"ACE", "BEE"}, 0, "", 0, "ACE"},
      {{"ACE", "BEE"}, 0, "bee", 1, "BEE [KING]"},
      {{"", ""}, 0, "fighter 1", 0, "FIGHTER 1 [KING]"},
      {{"", ""}, 0, "FIGHTER 1", 1, "FIGHTER 2"},
      {{"", ""}, 2, "DASK", 1, "DASK"},  // a nameless bot is never marked
      {{"", "ZED"}, 2, "", 1, "ZED"},     // a name wins over the bot bit
      {{"ACE", ""}, 0, "ACES", 0, "ACE"},
  };
  for (const Case& k : cases) {
    // Old text is put in first, so a label that is appended to or left alone fails the comparison.
    std::string out = "stale";
    write_fighter_label(out, k.names, k.bots, k.follow, k.seat);
    EXPECT_EQ(out, k.label) << k.names[k.seat] << " / " << k.follow;
  }

  Controls controls;
  std::string own, rival;
  write_fighter_labels(own, rival, controls, 0);
  EXPECT_EQ(own + "|" + rival, "YOU|RIVAL");
  controls.session_texts = {"", "ACE"};
  // The last argument is the bot mask, the one before it the own seat. From seat 1 the rival is
  // seat 0, which has no name and has bit 0 set, hence DASK.
  write_fighter_labels(own, rival, controls, 1, 1);
  EXPECT_EQ(own + "|" + rival, "ACE|DASK");  // seat 0 unnamed with its bot bit
  controls.session_texts = {"ACE", "BEE"};
  write_fighter_labels(own, rival, controls, 1);
  EXPECT_EQ(own + "|" + rival, "BEE|ACE");
  play::start_session(controls, play::SpectatorSession{});
  controls.watch()->follow_name = "ace";
  write_fighter_labels(own, rival, controls, 1);
  EXPECT_EQ(own + "|" + rival, "ACE [KING]|BEE");  // a spectator sees seat 0 and seat 1
}

// The room's bot seats reach the HUD: the labels of unnamed bots and the rival-is-bot flag.
TEST(FighterLabels, TheRoomsBotMaskReachesTheHud) {
  struct Case {
    // ai holds one bit per room seat, four_seats makes it a room with piloted drones, and seat is
    // the viewer's side, 0 or 1.
    std::uint8_t ai;
    bool four_seats;
    std::uint64_t seat;
    bool spectating;
    const char* labels;
    bool rival_is_bot;
  };
  // With two seats the flag reads the rival's bit: 2 is seat 1, seen from seat 0. With four seats
  // it reads the rival's drone seat: 8 is seat 3 and sets the flag, while 2 is the rival's sniper,
  // which changes the label to DASK and leaves the flag false. For a spectator the flag stays
  // false even with a bot in seat 0.
  const Case cases[] = {
      {2, false, 0, false, "YOU|DASK", true},
      {1, false, 1, false, "YOU|DASK", true},
      {1, false, 0, false, "YOU|RIVAL", false},   // our own bit says nothing of the rival
      {8, true, 0, false, "YOU|RIVAL", true},     // two against two: the rival's drone seat is the bot
      {2, true, 0, false, "YOU|DASK", false},
      {1, false, 0, true, "DASK|FIGHTER 2", false},
      {0, false, 0, false, "YOU|RIVAL", false},
  };
  for (const Case& k : cases) {
    MatchFixture m;
    if (k.spectating) play::start_session(m.controls, play::SpectatorSession{});
    play::take_room(m.controls, network::RoomClient{});
    m.controls.room()->ai_value = k.ai;
    m.controls.room()->human_drone = k.four_seats;
    m.view.seat = k.seat;
    ui::UiState ui;
    refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
    EXPECT_EQ(ui.own_label + "|" + ui.rival_label, k.labels) << int{k.ai} << " seat " << k.seat;
    EXPECT_EQ(ui.rival_is_bot, k.rival_is_bot) << int{k.ai} << " seat " << k.seat;
    EXPECT_EQ(ui.bot_mask, k.ai);
    EXPECT_EQ(ui.rival_seat, 1 - k.seat);
  }
  // Without a room nobody is a bot.
  MatchFixture m;
  ui::UiState ui;
  // A mask left over from an earlier room is simulated here; the refresh must set it back to 0.
  ui.bot_mask = 3;
  refresh_hud(ui, ui::MenuScreen::Pause, m.controls, m.view, m.settings, m.sim, m.feedback);
  EXPECT_EQ(ui.bot_mask, 0);
  EXPECT_EQ(ui.rival_label, "RIVAL");
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

TEST(MenuTexts, ProfileLineAndTheRecoveryCodeOnlyWhileRevealed) {
  Settings settings;
  // Each result is compared before the next call writes into the same buffer.
  char buffer[160];
  EXPECT_EQ(identity_line(buffer, sizeof buffer, settings), "UNNAMED / SET A NAME IN SETTINGS");
  settings.profile_name = "ACE";
  settings.profile_points = 1250;
  settings.profile_rung = 3;
  EXPECT_EQ(identity_line(buffer, sizeof buffer, settings), "ACE / 1250 PTS / RUNG 3");

  settings.player_secret = std::string(64, 'a');
  MenuFlow flow;
  ViewState view{0, false, true};
  ui::UiState ui;
  refresh_menu_flow(ui, ui::MenuScreen::Settings, view, flow, settings);
  EXPECT_FALSE(ui.recovery_revealed);
  EXPECT_TRUE(ui.recovery_code.empty());  // hidden codes never reach the UI
  EXPECT_EQ(ui.identity_line, "ACE / 1250 PTS / RUNG 3");
  flow.reveal_secret = true;
  // Revealing the code changes the UI state, so this call reports true; the repeat below has
  // nothing left to write.
  EXPECT_TRUE(refresh_menu_flow(ui, ui::MenuScreen::Settings, view, flow, settings));
  EXPECT_TRUE(ui.recovery_revealed);
  EXPECT_EQ(ui.recovery_code, settings.player_secret);
  EXPECT_FALSE(refresh_menu_flow(ui, ui::MenuScreen::Settings, view, flow, settings));  // a steady frame writes nothing
  // Hiding the code again must empty the copy held in the UI state, not just turn the revealed
  // flag off.
  flow.reveal_secret = false;
  refresh_menu_flow(ui, ui::MenuScreen::Settings, view, flow, settings);
  EXPECT_TRUE(ui.recovery_code.empty());
}

}  // namespace
}  // namespace menu
