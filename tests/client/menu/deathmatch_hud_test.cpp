/*
 * Checks the texts and flags that the menu code derives from hand-built game state: deathmatch HUD
 * lines, the stats panel, title music, ambience levels, mode cards and room waiting. The
 * deathmatch tests share one builder for a running match and one helper that starts from duel
 * lines, so a field the code leaves alone shows up as duel text. The refresh functions report
 * whether they changed the UI state, so several tests call them twice and expect false the second
 * time. Expected strings are compared exactly, double spaces included.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "client/menu/hud.h"
#include "client/play/session.h"
#include "client/menu/hud_lines.h"
#include "client/menu/mixer.h"

namespace menu {
namespace {

namespace dm = simulation::deathmatch;

// Eight fighters, the local one third with 8 frags.
deathmatch_online::DeathmatchPlay eight_fighters(simulation::MatchPhase phase, float countdown) {
  // Kills fall by one per slot, 10 for slot 0 down to 3 for slot 7, so slot order is already
  // standing order and slot 2 is third with 8. Names are pushed in the same loop, which keeps
  // names[i] with players[i].
  deathmatch_online::DeathmatchPlay play;
  play.active = true;
  play.local_slot = 2;
  play.sim.phase = phase;
  play.sim.countdown = countdown;
  play.sim.map = MapId::Breakwater;
  for (std::uint16_t i = 0; i < 8; ++i) {
    dm::DeathmatchPlayer p;
    p.kills = static_cast<std::uint16_t>(10 - i);
    play.sim.players.emplace_back(p);
    play.names.push_back(i == 2 ? "YOU" : "BOT " + std::to_string(i));
  }
  return play;
}

// The duel values are filled in first so that the cases can tell an overwritten field from an
// untouched one. match_over starts true, so a case expecting false proves that deathmatch_lines
// clears it.
HudLines lines_of(const deathmatch_online::DeathmatchPlay& play) {
  HudLines out;
  out.mode = "SOLO DUEL  /  FIRST TO 5";
  out.phase = "ROUND";
  out.clock = "1:30";
  out.match_over = true;
  deathmatch_lines(out, play);
  return out;
}

TEST(DeathmatchHud, LinesByPhase) {
  struct Case {
    simulation::MatchPhase phase;
    float countdown;
    bool online;
    const char* mode;
    const char* phase_word;
    const char* clock;
    const char* notice;
    bool low_time, over;
  };
  using P = simulation::MatchPhase;
  // Seconds round up: 0.2 gives 01, 599.5 gives 600 and so 10:00, 9.5 gives 0:10. At a warm-up
  // countdown of 0 the clock reads 00 while the notice still says 1. low_time belongs to the
  // running match: 9.5 sets it, a warm-up at 0.2 does not.
  const Case cases[] = {
      {P::Warmup, 0.2f, false, "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20", "STARTS IN", "01", "GET READY  1", false, false},
      {P::Warmup, 0.0f, true, "DEATHMATCH  /  ONLINE  /  3RD OF 8  /  FIRST TO 20", "STARTS IN", "00", "GET READY  1", false, false},
      {P::Active, 599.5f, false, "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20", "MATCH", "10:00", "", false, false},
      {P::Active, 9.5f, false, "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20", "MATCH", "0:10", "", true, false},
      {P::MatchOver, 0.0f, false, "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20", "MATCH", "FINAL",
       "BOT 0 WINS  /  YOU 3RD OF 8 WITH 8  /  NEXT MATCH SOON", false, true},
  };
  for (const Case& k : cases) {
    deathmatch_online::DeathmatchPlay play = eight_fighters(k.phase, k.countdown);
    // A default online state is enough to add ONLINE to the mode line; the standing in that line
    // stays the same.
    if (k.online) play.online.emplace();
    const HudLines l = lines_of(play);
    EXPECT_EQ(l.mode, k.mode);
    EXPECT_EQ(l.phase, k.phase_word);
    EXPECT_EQ(l.clock, k.clock);
    EXPECT_EQ(l.notice, k.notice);
    EXPECT_EQ(l.low_time, k.low_time);
    EXPECT_EQ(l.match_over, k.over);
    EXPECT_TRUE(l.deathmatch);
  }
  // During play the standing names no leader; a dead local fighter reads its respawn line.
  deathmatch_online::DeathmatchPlay play = eight_fighters(P::Active, 100.0f);
  // Slot 2 is the local fighter. Its 2.01 seconds round up to RESPAWN IN 3, and watched = 0 picks
  // the name BOT 0 from the names list.
  play.sim.player(2).fighter.health = 0;
  play.sim.player(2).respawn_timer = 2.01f;
  play.watched = 0;
  const HudLines l = lines_of(play);
  EXPECT_EQ(l.standing, " WINS  /  YOU 3RD OF 8 WITH 8");
  EXPECT_EQ(l.notice, "RESPAWN IN  3  /  WATCHING BOT 0");
}

TEST(DeathmatchHud, HuntRoomAndJoining) {
  // Five seconds would count as low time in a plain deathmatch. A hunt shows no clock and no
  // standing, so low_time has to stay false here.
  deathmatch_online::DeathmatchPlay hunt = eight_fighters(simulation::MatchPhase::Active, 5.0f);
  hunt.online.emplace();
  hunt.hunt.emplace();
  HudLines l = lines_of(hunt);
  EXPECT_EQ(l.mode, "HUNT / VIREZUV EDERA  /  ONLINE");
  EXPECT_EQ(l.phase, "HUNT");
  EXPECT_EQ(l.clock, "");
  EXPECT_EQ(l.standing, "");
  EXPECT_FALSE(l.low_time);
  EXPECT_FALSE(l.match_over);
  // The same hunt on this machine, with no room.
  hunt.online.reset();
  l = lines_of(hunt);
  EXPECT_EQ(l.mode, "HUNT / VIREZUV EDERA");
  EXPECT_EQ(l.phase, "HUNT");
  EXPECT_TRUE(l.deathmatch);

  // Just the room and the map are set, as before the first match state arrives. The mode line then
  // names the map in place of a standing, and the deathmatch flag stays false.
  deathmatch_online::DeathmatchPlay joining;
  joining.online.emplace();
  joining.sim.map = MapId::GrandCourtyard;
  l = lines_of(joining);
  EXPECT_EQ(l.mode, "DEATHMATCH  /  GRAND COURTYARD");
  EXPECT_EQ(l.clock, "WAIT");
  EXPECT_FALSE(l.deathmatch);
  // While joining, the hunt title comes from the client's flag, since joining.hunt itself is still
  // empty.
  joining.online->client.hunt = true;
  joining.sim.map = MapId::LanternWilds;
  EXPECT_EQ(lines_of(joining).mode, "HUNT / VIREZUV EDERA  /  LANTERN WILDS");

  // Offline and not started: the duel lines stay.
  deathmatch_online::DeathmatchPlay idle;
  EXPECT_EQ(lines_of(idle).mode, "SOLO DUEL  /  FIRST TO 5");
}

TEST(DeathmatchHud, RefreshWritesTheDeathmatchState) {
  ui::UiState ui;
  Controls controls;
  // The match lives in the session held by controls, while the sim passed to refresh_hud below is
  // a default one. The expected lines can therefore come from the session alone.
  play::start_session(controls, play::LocalDeathmatchSession{std::make_shared<deathmatch_online::DeathmatchPlay>(eight_fighters(simulation::MatchPhase::MatchOver, 0.0f))});
  ViewState view;
  Settings settings;
  simulation::Simulation sim;
  Feedback feedback;
  EXPECT_TRUE(refresh_hud(ui, ui::MenuScreen::Pause, controls, view, settings, sim, feedback));
  EXPECT_TRUE(ui.deathmatch);
  EXPECT_TRUE(ui.match_over);
  // The result line is the standing without the NEXT MATCH SOON tail that the MatchOver notice
  // carries.
  EXPECT_EQ(ui.result_line, "BOT 0 WINS  /  YOU 3RD OF 8 WITH 8");
  EXPECT_EQ(ui.link_state, "DEATHMATCH  /  3RD OF 8  /  FIRST TO 20");
  EXPECT_EQ(ui.round_clock, "FINAL");
  // A steady frame changes nothing.
  EXPECT_FALSE(refresh_hud(ui, ui::MenuScreen::Pause, controls, view, settings, sim, feedback));
}

TEST(StatsPanel, FollowsTabAndZeroesAfterTheMatch) {
  ui::UiState ui;
  Feedback feedback;
  // Seat 0 gets kills and seat 1 gets deaths, so rows in the wrong order would read 0 where 3 is
  // expected.
  feedback.player_stats[0].kills = 3;
  feedback.player_stats[1].deaths = 3;
  Settings settings;
  Controls controls;
  simulation::Simulation sim;
  sim.phase = simulation::MatchPhase::MatchOver;
  // The same variable goes into every refresh_stats call below. The counters have to survive the
  // MatchOver calls and be zero after the first Warmup call.
  bool was_over = false;
  StatsFrame frame;
  frame.tab_held = true;
  EXPECT_TRUE(refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 1));
  EXPECT_TRUE(ui.stats_shown);
  EXPECT_EQ(ui.match_stats.title, "MATCH STATS  /  COURTYARD");
  // ASSERT leaves the test on failure, so the rows are not indexed when fewer than two exist.
  ASSERT_EQ(ui.match_stats.rows.size(), 2u);
  EXPECT_TRUE(ui.match_stats.rows[0].is_local);
  EXPECT_EQ(ui.match_stats.rows[0].deaths, 3);  // seat 1's counters first
  EXPECT_EQ(ui.match_stats.rows[1].kills, 3);
  EXPECT_FALSE(refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 1));

  // An open menu hides the panel even though Tab is still held, and hiding it counts as a change.
  frame.menu_open = true;
  EXPECT_TRUE(refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 1));
  EXPECT_FALSE(ui.stats_shown);
  // The next match zeroes the counters.
  sim.phase = simulation::MatchPhase::Warmup;
  refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 1);
  EXPECT_EQ(feedback.player_stats, (std::array<PlayerStats, 2>{}));

  // A running deathmatch lists its standings.
  play::start_session(controls, play::LocalDeathmatchSession{std::make_shared<deathmatch_online::DeathmatchPlay>(eight_fighters(simulation::MatchPhase::Active, 90.0f))});
  frame.menu_open = false;
  refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 0);
  EXPECT_EQ(ui.match_stats.title, "DEATHMATCH  /  BREAKWATER");
  ASSERT_EQ(ui.match_stats.rows.size(), 8u);
  EXPECT_EQ(ui.match_stats.rows[0].name, "BOT 0");
  // The local row follows the match's local_slot of 2, not the seat argument, which is 0 in this
  // call.
  EXPECT_TRUE(ui.match_stats.rows[2].is_local);

  // Tab bound to an action: held Tab no longer shows it.
  settings.binds[static_cast<std::size_t>(BindAction::Jump)] = Bind{platform::Key::Tab};
  refresh_stats(ui, feedback, was_over, frame, settings, controls, sim, 0);
  EXPECT_FALSE(ui.stats_shown);
}

TEST(TitleMusic, SwitchesWithItsFades) {
  struct Case {
    TitleMusicMachine before;
    bool allowed, title, waiting;
    std::optional<MusicSwitch> turn;
  };
  // Music is wanted when it is allowed and either the title shows or a room is waiting. A switch
  // comes out when that differs from playing, fading 2.0 on or 1.5 off. A pending state forces one
  // with the short 0.22 fade even if nothing else changes: {true, true} while waiting still yields
  // on, and {false, true} while not allowed still yields off.
  const Case cases[] = {
      {{false, false}, true, true, false, MusicSwitch{true, 2.0f}},
      {{false, true}, true, true, false, MusicSwitch{true, 0.22f}},
      {{true, false}, true, true, false, std::nullopt},
      {{true, false}, true, false, false, MusicSwitch{false, 1.5f}},
      {{false, false}, true, false, true, MusicSwitch{true, 2.0f}},
      {{true, false}, true, false, true, std::nullopt},
      {{true, true}, true, false, true, MusicSwitch{true, 0.22f}},
      {{false, false}, true, false, false, std::nullopt},
      {{true, false}, false, true, false, MusicSwitch{false, 1.5f}},
      {{false, true}, false, true, false, MusicSwitch{false, 0.22f}},
      {{false, false}, false, true, true, std::nullopt},
  };
  for (const Case& k : cases) {
    // The step changes the machine it is given, so it works on a copy and k.before stays available
    // for the checks below.
    TitleMusicMachine m = k.before;
    const auto got = title_music_step(m, k.allowed, k.title, k.waiting);
    EXPECT_EQ(got, k.turn) << k.before.playing << k.before.pending << k.allowed << k.title << k.waiting;
    EXPECT_FALSE(m.pending);
    // With no switch returned, playing must keep its old value; pending is cleared in either case.
    EXPECT_EQ(m.playing, got ? got->on : k.before.playing);
  }

  Settings s;
  Controls c;
  EXPECT_TRUE(title_music_allowed(s, c));
  // Each of the three settings blocks the music by itself. The previous one is reset before the
  // next is set, so a failure points to a single setting.
  s.connect = "127.0.0.1:7777";
  EXPECT_FALSE(title_music_allowed(s, c));
  s.connect.reset();
  s.check_dir = "/tmp/x";
  EXPECT_FALSE(title_music_allowed(s, c));
  s.check_dir.reset();
  s.title_music = false;
  EXPECT_FALSE(title_music_allowed(s, c));
}

TEST(TitleMusic, AmbienceContext) {
  using S = ui::MenuScreen;
  EXPECT_TRUE(pause_context(S::Pause, S::Title));
  EXPECT_TRUE(pause_context(S::Graphics, S::Pause));
  // The second screen decides for Graphics, yes under Pause and no under Title, while Servers is
  // refused even under Pause.
  EXPECT_FALSE(pause_context(S::Graphics, S::Title));
  EXPECT_FALSE(pause_context(S::Servers, S::Pause));
  EXPECT_TRUE(title_menus_show(true, S::Settings, S::Title));
  EXPECT_FALSE(title_menus_show(true, S::Settings, S::Pause));
  EXPECT_FALSE(title_menus_show(false, S::Title, S::Title));

  Settings s;
  s.theme = Theme::Classic;
  s.map = MapId::Courtyard;
  EXPECT_EQ(ambience_context(s, true), (AmbienceContext{false, 0, 0.58f}));
  s.map = MapId::LanternWilds;
  s.theme = Theme::Future;
  EXPECT_EQ(ambience_context(s, false), (AmbienceContext{true, 2, 1.0f}));
  s.map = MapId::TheLock;
  // This row differs from the one before in the map alone, and both the first flag and the index
  // change with it. The level depends on the second argument: 0.58 for true, 1.0 for false.
  EXPECT_EQ(ambience_context(s, false), (AmbienceContext{false, 3, 1.0f}));
  s.theme = Theme::Classic;
  s.map = MapId::NightShuttle;
  EXPECT_EQ(ambience_context(s, true), (AmbienceContext{true, 1, 0.58f}));
}

TEST(TitleMusic, TheMixerHearsTheMenus) {
  ecs::App app;
  Settings s;
  s.map = MapId::Breakwater;
  app.insert_resource(s);
  app.insert_resource(sound::Sound::start_default(false));
  ViewState view;
  view.menu_open = true;
  app.insert_resource(view);
  app.insert_resource(ui::MenuScreenState{});
  app.insert_resource(MenuFlow{});
  app.insert_resource(Controls{});
  app.insert_resource(TitleMusicMachine{});
  app.add_systems(ecs::Update, push_mixer_levels);
  app.update();
  // This reference is read again after the second update, so the Sound resource must stay in place
  // between the two updates.
  const sound::Sound& mixer = app.world().resource<sound::Sound>();
  EXPECT_EQ(mixer.shared()->ambience_setting.load(), 3u);
  EXPECT_FLOAT_EQ(mixer.shared()->ambience_level.load(), 0.58f);
  EXPECT_TRUE(app.world().resource<TitleMusicMachine>().playing);
  // Closing the menu is the one change before the second update; it has to lift the ambience from
  // 0.58 to 1.0 and also stop the title music.
  app.world().resource_mut<ViewState>()->menu_open = false;
  app.update();
  EXPECT_FLOAT_EQ(mixer.shared()->ambience_level.load(), 1.0f);
  EXPECT_FALSE(app.world().resource<TitleMusicMachine>().playing);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

TEST(ModeCards, FreeRoomsAndWaitingPlayers) {
  servers::ServerList list;
  // Three duel rooms of the entry floor, one of floor 2, one payload room of its entry floor, one plain server.
  for (const std::uint16_t port : {7777, 7778, 7779, 7793, 7808, 9000})
    list.entries.push_back({"room", "127.0.0.1", port, std::nullopt});
  const auto reply = [](std::uint64_t players, std::uint64_t capacity) {
    network::StatusReply r;
    r.players = players;
    r.capacity = capacity;
    return std::optional<network::StatusReply>(r);
  };
  // Replies match the list entries by index, so the order here must follow the ports above.
  const std::vector<std::optional<network::StatusReply>> statuses = {reply(1, 2), reply(0, 2), reply(2, 2), reply(0, 2),
                                                                     reply(1, 2), reply(0, 2)};
  // The first number counts waiting players, the second free rooms. Payload's single room at 1 of
  // 2 gives {1, 1}, so a half-filled room is still free. For duel, 7777 at 1 of 2 and 7778 at 0 of
  // 2 are free and 7779 is full; the empty 7793 on floor 2 is left out, which makes {1, 2}.
  const LadderSummary rooms = ladder_summary(list, statuses);
  EXPECT_EQ(rooms[0], (LadderRooms{1, 2, true}));
  EXPECT_EQ(rooms[1], (LadderRooms{1, 1, true}));
  EXPECT_EQ(rooms[2], (LadderRooms{0, 0, false}));

  std::string line;
  // The last argument picks the card's mode. When the argument before it names the same mode, the
  // waiting part is dropped: 0, 0 gives DUEL 2, while 1, 0 adds 1 WAITING.
  write_mode_card_line(line, rooms, 0, 0);
  EXPECT_EQ(line, "DUEL 2");
  write_mode_card_line(line, rooms, 1, 0);
  EXPECT_EQ(line, "DUEL 2 \u00b7 1 WAITING");
  write_mode_card_line(line, rooms, 0, 1);
  EXPECT_EQ(line, "PAYLOAD 1 \u00b7 1 WAITING");
  write_mode_card_line(line, rooms, 0, 2);
  EXPECT_EQ(line, "");

  ui::UiState ui;
  servers::RoomWatch watch;
  EXPECT_FALSE(refresh_mode_cards(ui, list, &watch, 0));  // no answers yet: nothing to tell
  watch.shared = std::make_shared<servers::WatchShared>();
  watch.shared->statuses = statuses;
  EXPECT_TRUE(refresh_mode_cards(ui, list, &watch, 0));
  EXPECT_TRUE(ui.browser_tabs_shown);
  // A mode without rooms keeps its bare name here, although write_mode_card_line gives an empty
  // line for it.
  EXPECT_EQ(ui.mode_names, (std::array<std::string, 3>{"DUEL 2", "PAYLOAD 1 \u00b7 1 WAITING", "2V2"}));
  EXPECT_FALSE(refresh_mode_cards(ui, list, &watch, 0));
  // Without a watch the tabs must be hidden again, and that counts as a change.
  EXPECT_TRUE(refresh_mode_cards(ui, list, nullptr, 0));
  EXPECT_FALSE(ui.browser_tabs_shown);
}

}  // namespace
// Waiting in a room (the title music's cue) leaves out the warm-up range; the room placing its players
// (the HUD's seat lines) does not; the drone range plays no part in either.
TEST(TitleMusic, WaitingInARoomLeavesOutTheWarmUpRange) {
  // places is the expected answer of room_places_players and waiting that of waiting_in_room. They
  // part in one row, the one with warmup 1; a room whose status is "in match" gives false for
  // both.
  struct Case {
    bool room, applied;
    const char* status;
    std::uint8_t warmup;
    bool drone_range;
    bool places, waiting;
  } cases[] = {
      {false, false, "", 0, false, false, false},
      {true, false, "connecting", 0, false, true, true},
      {true, true, "waiting for opponent", 0, false, true, true},
      {true, true, "in match", 0, false, false, false},
      {true, false, "waiting for opponent", 1, false, true, false},
      {true, true, "waiting for opponent", 0, true, true, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Controls c;
    if (k.drone_range) play::start_session(c, play::DroneRangeSession{});
    if (k.room) {
      play::take_room(c, network::RoomClient{});
      c.room()->status = k.status;
    }
    c.snapshot_applied = k.applied;
    c.warmup.active = k.warmup;
    EXPECT_EQ(room_places_players(c), k.places) << i;
    EXPECT_EQ(waiting_in_room(c), k.waiting) << i;
  }
}

}  // namespace menu
