#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "client/ui_panels/all.h"
#include "client/chat/panel.h"
#include "client/play/session.h"
#include "client/deathmatch_play/views.h"
#include "client/menu/actions.h"
#include "client/menu/browser.h"
#include "client/menu/hud.h"
#include "client/menu/hud_lines.h"
#include "client/menu/lobby.h"
#include "menu_fixture.h"
#include "client/ui/headless.h"
#include "client/decals/notice.h"
#include "base/decals/catalogue.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "engine/ui_layout/systems.h"
#include "game/maps/assembly.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// The real UI tree over a menu fixture: each screen shown is refreshed from the fixture, laid out and
// its texts kept; with MENU_STILLS_DIR set, it is written as a PNG.
struct ScreenStills {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  MenuFixture f;
  const char* dir = std::getenv("MENU_STILLS_DIR");
  std::optional<ui_layout::StillRig> rig;
  std::vector<std::string> texts;

  ScreenStills() {
    std::string error;
    if (dir) rig = ui_layout::open_still_rig(error);
  }

  void show(MenuScreen screen, const char* name) {
    ui::UiState& st = u.state();
    refresh_hud(st, screen, f.controls, f.view, f.settings, f.sim, f.feedback, f.flow.climb_offer);
    refresh_menu_flow(st, screen, f.view, f.flow, f.settings);
    refresh_browser(st, f.list, f.with_watch ? &f.watch : nullptr);
    u.set_screen(screen);
    u.frame();
    texts.clear();
    u.world.query<const ui_layout::Text>().each([&](const ui_layout::Text& t) { texts.push_back(t.text); });
    if (rig) {
      std::string error;
      EXPECT_TRUE(ui_layout::write_still(*rig, u.world, {1600, 900}, std::filesystem::path(dir) / name, error)) << error;
    }
  }

  bool has(const std::string& want) const { return std::find(texts.begin(), texts.end(), want) != texts.end(); }
};

// A deathmatch on this machine: its HUD draws no duel drone line, and once the match is over its menu draws
// PLAY AGAIN and no resume; with MENU_STILLS_DIR set, both are written as PNGs.
TEST(HudStill, ADeathmatchDrawsNoDuelDroneLineAndItsFinishedMenuNoResume) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  auto match = std::make_shared<play::LocalDeathmatch>();
  match->active = true;
  match->sim.phase = simulation::MatchPhase::Active;
  play::start_session(f.controls, play::LocalDeathmatchSession{match});
  f.sim.drones[0].active = false;
  const auto drawn = [&](std::string_view part) {
    const ui_layout::UiContext& ui = stills.u.world.resource<ui_layout::UiContext>();
    return std::any_of(ui.drawn_texts.begin(), ui.drawn_texts.end(), [&](const ui_layout::UiContext::DrawnText& d) {
      const ui_layout::Text* t = stills.u.world.get<ui_layout::Text>(d.entity);
      return t && t->text.find(part) != std::string::npos;
    });
  };
  f.view.menu_open = false;
  stills.show(MenuScreen::Pause, "hud-deathmatch.png");
  EXPECT_FALSE(drawn("DRONE OBJECTIVE"));
  EXPECT_TRUE(drawn("FRAGS / BEST"));
  match->sim.phase = simulation::MatchPhase::MatchOver;
  f.view.menu_open = true;
  stills.show(MenuScreen::Pause, "menu-deathmatch-over.png");
  EXPECT_FALSE(drawn("RESUME"));
  EXPECT_TRUE(drawn("PLAY AGAIN"));
}

// The walk from the title menu into a duel against the bot on the real UI tree, with the HUD texts of
// the running round checked; with MENU_STILLS_DIR set, each step is written as a PNG.
TEST(HudStill, TitleToDuelHud) {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  MenuScreen screen = MenuScreen::Title;
  ui::UiState scratch;
  MenuFlow flow;
  Controls controls;
  ViewState view{0, false, true};
  Settings settings;
  preferences::PreferenceStore store;
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;

  const char* dir = std::getenv("MENU_STILLS_DIR");
  std::optional<ui_layout::StillRig> rig;
  std::string error;
  if (dir) rig = ui_layout::open_still_rig(error);

  auto show = [&](const char* name) {
    ui::UiState& st = u.state();
    refresh_hud(st, screen, controls, view, settings, sim, feedback);
    // What the play mirror copies from the local fighter.
    const simulation::Fighter& f = sim.fighters[0];
    st.own_score = sim.scores[0];
    st.rival_score = sim.scores[1];
    st.vital = f.health;
    st.magazine_rounds = f.magazine;
    st.reserve_rounds = f.reserve;
    u.set_screen(screen);
    u.frame();
    if (rig) {
      EXPECT_TRUE(ui_layout::write_still(*rig, u.world, {1600, 900}, std::filesystem::path(dir) / name, error)) << error;
    }
  };
  auto press = [&](ActionKind kind) {
    MenuContext c{screen, scratch, flow, controls, view, settings, store, sim, arena, feedback, cues};
    run_actions(c, {ui::act(kind)}, false);
  };

  show("menu-title.png");
  press(ActionKind::OpenPlay);
  show("menu-play.png");
  press(ActionKind::OpenSolo);
  show("menu-solo.png");
  press(ActionKind::DuelVsBot);
  for (int i = 0; i < 144 * 6 && sim.phase != simulation::MatchPhase::Active; ++i) {
    simulation::FighterInput idle, bot;
    sim.step(arena, idle, bot, true, simulation::STEP_SECONDS);
  }
  ASSERT_EQ(sim.phase, simulation::MatchPhase::Active);
  show("hud-duel.png");

  std::vector<std::string> texts;
  u.world.query<const ui_layout::Text>().each([&](const ui_layout::Text& t) { texts.push_back(t.text); });
  auto has = [&](const std::string& want) { return std::find(texts.begin(), texts.end(), want) != texts.end(); };
  EXPECT_TRUE(has("VITAL  / 100"));
  EXPECT_TRUE(has("05  /  020") || has("05  /  030"));
  EXPECT_TRUE(has("0  -  0"));
  EXPECT_TRUE(has("ROUND"));
  EXPECT_TRUE(has("LINK  /  SOLO DUEL  /  FIRST TO 5"));
  EXPECT_FALSE(u.state().menu_open);
}

// The lobby page over a held lobby, the browser over a watched loopback room and the name field being
// typed, on the real UI tree; with MENU_STILLS_DIR set, each is written as a PNG.
TEST(HudStill, LobbyBrowserAndNameField) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  auto show = [&](MenuScreen screen, const char* name) { stills.show(screen, name); };
  auto has = [&](const std::string& want) { return stills.has(want); };

  Listener service;
  lobby::LobbyClient held;
  held.socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  held.lobby_address = service.address();
  held.ready = true;
  held.view = lobby::LobbyView{"K7QX", "t", 0, 0, wire::LobbyMode::Duel, 1, {{"ACE", true, false}, {"BEE", false, false}}, std::nullopt};
  f.flow.lobby = std::move(held);
  f.flow.lobby_status = "THE LOBBY CHANGED  /  TRY AGAIN";
  show(MenuScreen::Lobby, "menu-lobby.png");
  EXPECT_TRUE(has("K7QX"));
  EXPECT_TRUE(has("WAITING FOR BEE"));
  EXPECT_TRUE(has("THE LOBBY CHANGED  /  TRY AGAIN"));

  f.flow.lobby.reset();
  f.list.entries = {{"Loopback", "127.0.0.1", 7999, std::nullopt}};
  f.set_watch({{0, 2}});
  f.watch.shared->statuses[0]->protocol = 7;
  show(MenuScreen::Servers, "menu-browser.png");
  EXPECT_TRUE(has("127.0.0.1:7999  /  0/2  OPEN  /  COURTYARD")) << ::testing::PrintToString(stills.texts);

  f.flow.name_entry = true;
  f.flow.name_text = "Ace_Of";
  show(MenuScreen::Settings, "menu-settings-name.png");
  EXPECT_TRUE(has("Ace_Of_")) << ::testing::PrintToString(stills.texts);
}

// The browser following the room watch (the empty entry-floor room selected, then stepped to the next
// watched room) and a climb offer waiting on the banner of a running ladder match; with MENU_STILLS_DIR
// set, each is written as a PNG.
TEST(HudStill, BrowserOverTheWatchAndAClimbOffer) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  auto show = [&](MenuScreen screen, const char* name) { stills.show(screen, name); };
  auto has = [&](const std::string& want) { return stills.has(want); };

  f.list.entries = {{"Duel 1", "127.0.0.1", 7777, std::nullopt}, {"Duel 2", "127.0.0.1", 7778, std::nullopt},
                    {"Duel 3", "127.0.0.1", 7779, std::nullopt}, {"The 8", "127.0.0.1", 7793, std::nullopt}};
  f.set_watch({{1, 2}, {0, 2}, {2, 2}, {1, 2}});
  for (auto& s : f.watch.shared->statuses) s->protocol = 7;
  {
    MenuContext c = f.context();
    browser_upkeep(c);
  }
  show(MenuScreen::Servers, "menu-browser-watch.png");
  EXPECT_TRUE(has("Duel 2  /  2 OF 3")) << ::testing::PrintToString(stills.texts);
  EXPECT_TRUE(has("127.0.0.1:7778  /  0/2  OPEN  /  COURTYARD")) << ::testing::PrintToString(stills.texts);
  f.press(ui::act(ActionKind::NextServer));
  show(MenuScreen::Servers, "menu-browser-watch-next.png");
  EXPECT_TRUE(has("127.0.0.1:7779  /  2/2  IN MATCH  /  COURTYARD")) << ::testing::PrintToString(stills.texts);

  // In a running ladder match a ticket kept for THE 8, where a rival waits, is offered on the banner.
  play::take_room(f.controls, network::RoomClient{});
  f.controls.match_started = true;
  f.sim.phase = simulation::MatchPhase::Active;
  f.view.menu_open = false;
  f.controls.ladder.kept.push_back({"T", 100.0f, 0, 2});
  f.screen = MenuScreen::Pause;
  {
    MenuContext c = f.context();
    ladder_followup(c, false);
  }
  show(MenuScreen::Pause, "hud-climb-offer.png");
  EXPECT_TRUE(has("RIVAL WAITING ON THE 8 / [J] CLIMB")) << ::testing::PrintToString(stills.texts);
  play::drop_room(f.controls);
}

// The browser opened over a watch where two two-against-two rooms hold a waiting player: the 2V2 tab and
// its empty entry-floor room come first; with MENU_STILLS_DIR set, a PNG.
TEST(HudStill, BrowserOffersTheBusiestPyramid) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  f.list.entries = {{"Duel 1", "127.0.0.1", 7777, std::nullopt}, {"Pairs 1", "127.0.0.1", 7823, std::nullopt},
                    {"Pairs 2", "127.0.0.1", 7824, std::nullopt}, {"Pairs 3", "127.0.0.1", 7825, std::nullopt}};
  f.set_watch({{0, 2}, {1, 4}, {1, 4}, {0, 4}});
  for (auto& s : f.watch.shared->statuses) s->protocol = 7;
  {
    MenuContext c = f.context();
    browser_upkeep(c);
  }
  stills.show(MenuScreen::Servers, "menu-browser-busiest.png");
  EXPECT_EQ(f.flow.browser_tab, 2);
  EXPECT_TRUE(stills.has("127.0.0.1:7825  /  0/4  OPEN  /  COURTYARD")) << ::testing::PrintToString(stills.texts);
}

// A two-against-two room's drone pilot with the drone up and ready: the seat on the mode line, the gear
// keys and the cool-downs; with MENU_STILLS_DIR set, a PNG.
TEST(HudStill, TwoAgainstTwoPilot) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->status = "connected";
  f.controls.room()->human_drone = true;
  f.controls.room()->my_seat = 3;
  f.controls.snapshot_applied = true;
  f.controls.match_started = true;
  f.view.seat = 1;
  f.view.piloting = true;
  f.view.menu_open = false;
  f.sim.phase = simulation::MatchPhase::Active;
  f.sim.drones[1].active = true;
  f.sim.drones[1].cooldowns = {0.0f, 0.0f, 4.2f, 0.0f};
  stills.show(MenuScreen::Pause, "hud-2v2-pilot.png");
  EXPECT_TRUE(stills.has("LMB ROCKET / RMB NET / R SMOKE / MB4 EMP")) << ::testing::PrintToString(stills.texts);
  EXPECT_TRUE(stills.has("LINK  /  2V2 / TEAM B / DRONE / connected")) << ::testing::PrintToString(stills.texts);
  play::drop_room(f.controls);
}

// The pause menu over a finished ladder room match: the standing's banner and its next map; with
// MENU_STILLS_DIR set, a PNG.
TEST(HudStill, FinishedLadderMatchShowsTheNextMap) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->status = "connected";
  f.controls.snapshot_applied = true;
  f.controls.match_started = true;
  play::LadderStanding st;
  st.banner = "PROMOTED  /  THE 8";
  st.map = static_cast<std::uint8_t>(MapId::TheLock);
  st.hold = true;
  f.controls.ladder.standing = st;
  f.sim.phase = simulation::MatchPhase::MatchOver;
  f.view.menu_open = true;
  stills.show(MenuScreen::Pause, "menu-pause-ladder-next-map.png");
  EXPECT_EQ(stills.u.state().next_map, static_cast<std::uint8_t>(MapId::TheLock));
  play::drop_room(f.controls);
}

// A room match against the room's bot: the unnamed rival reads DASK under the score; with
// MENU_STILLS_DIR set, a PNG.
TEST(HudStill, RoomMatchAgainstItsBot) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  play::take_room(f.controls, network::RoomClient{});
  f.controls.room()->status = "connected";
  f.controls.room()->ai_value = 2;  // seat 1 is the room's bot
  f.controls.snapshot_applied = true;
  f.controls.match_started = true;
  f.sim.phase = simulation::MatchPhase::Active;
  f.view.menu_open = false;
  stills.show(MenuScreen::Pause, "hud-room-bot.png");
  EXPECT_TRUE(stills.has("YOU / DASK")) << ::testing::PrintToString(stills.texts);
  play::drop_room(f.controls);
}

// A spectator watching a live ladder match on the top duel floor; with MENU_STILLS_DIR set, a PNG.
TEST(HudStill, SpectatorWatchingALiveMatch) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  play::start_session(f.controls, play::SpectatorSession{});
  f.controls.watch()->following = true;
  f.controls.watch()->rooms = {WatchRoom{"127.0.0.1", 7807, 0}};
  f.controls.watch()->room_full = true;
  f.controls.watch()->followed = 1;
  play::take_room(f.controls, network::RoomClient{});
  f.controls.snapshot_applied = true;
  f.controls.session_texts = {"ACE", "BEE"};
  f.sim.phase = simulation::MatchPhase::Active;
  f.view.menu_open = false;
  stills.show(MenuScreen::Pause, "hud-spectator-live.png");
  EXPECT_TRUE(stills.has("SPECTATING  /  BEE")) << ::testing::PrintToString(stills.texts);
  play::drop_room(f.controls);
}

// The drone range launched from the solo menu: the range drone's line and the range's status line;
// with MENU_STILLS_DIR set, a PNG.
TEST(HudStill, DroneRange) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DroneRange)});
  f.sim.phase = simulation::MatchPhase::Active;
  f.sim.drones[0].cooldowns[2] = 3.5f;
  stills.show(MenuScreen::Pause, "hud-drone-range.png");
  EXPECT_TRUE(stills.has(std::string(RANGE_UP_LINE))) << ::testing::PrintToString(stills.texts);
  EXPECT_TRUE(stills.has("HP 100 / ROCKET 4 / EMP 0 \u00b7 144 Hz")) << ::testing::PrintToString(stills.texts);
}

// A finished survival run: the score and the result line count the drones the run downed; with
// MENU_STILLS_DIR set, a PNG.
TEST(HudStill, SurvivalResultCountsTheDronesDown) {
  ScreenStills stills;
  MenuFixture& f = stills.f;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::Survival)});
  ASSERT_TRUE(f.settings.survival);
  f.controls.survival.kills = 9;
  f.controls.survival.over = 1;
  f.sim.phase = simulation::MatchPhase::MatchOver;
  f.view.menu_open = true;
  stills.show(MenuScreen::Pause, "hud-survival-result.png");
  EXPECT_EQ(stills.u.state().survival_count, 9u);
  EXPECT_TRUE(stills.has("DRONES DOWN")) << ::testing::PrintToString(stills.texts);
  EXPECT_TRUE(stills.has("9")) << ::testing::PrintToString(stills.texts);
  const bool result_line = std::any_of(stills.texts.begin(), stills.texts.end(), [](const std::string& t) {
    return t.starts_with("SURVIVED ") && t.ends_with(" / 9 DOWN / ENTER PLAYS AGAIN");
  });
  EXPECT_TRUE(result_line) << ::testing::PrintToString(stills.texts);
}

// A deathmatch on the HUD: the local fighter down and following its killer, the standing and the title
// with the placement, and three chat rows drawn by the chat panel; with MENU_STILLS_DIR set, a PNG.
TEST(HudStill, DeathmatchWithChatRows) {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  MenuFixture f;
  f.view.menu_open = false;
  auto dm = std::make_shared<deathmatch_online::DeathmatchPlay>();
  dm->active = true;
  dm->local_slot = 1;
  dm->sim.phase = simulation::MatchPhase::Active;
  dm->sim.countdown = 312.4f;
  dm->sim.map = MapId::GrandCourtyard;
  for (std::uint16_t i = 0; i < 6; ++i) {
    simulation::deathmatch::DeathmatchPlayer p;
    p.kills = static_cast<std::uint16_t>(9 - i);
    p.deaths = i;
    dm->sim.players.emplace_back(p);
    dm->names.push_back(i == 1 ? "YOU" : "BOT " + std::to_string(i));
  }
  dm->sim.player(1).fighter.health = 0;
  dm->sim.player(1).respawn_timer = 2.4f;
  dm->sim.player(1).killed_by = 0;
  deathmatch_play::watch_upkeep(*dm);
  play::start_session(f.controls, play::LocalDeathmatchSession{dm});
  f.sim.phase = simulation::MatchPhase::Active;

  chat::ChatState chat;
  chat::push_row(chat, "nice shot", 1, 0.5f);
  chat::push_row(chat, "rematch after this", 0, 0.8f);
  chat::push_row(chat, "gg", 1, 0.9f);

  ui::UiState& st = u.state();
  refresh_hud(st, MenuScreen::Pause, f.controls, f.view, f.settings, f.sim, f.feedback);
  st.own_score = 8;
  st.rival_score = 9;
  st.vital = 0;
  u.set_screen(MenuScreen::Pause);
  u.frame();
  ecs::run_once(u.world, [&](ecs::Query<const chat::ChatRoot, ui_layout::Visible> root,
                             ecs::Query<const chat::ChatRow, ui_layout::Text> rows,
                             ecs::Query<const chat::ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt) {
    chat::write_rows(chat, true, 0, 1.0f, false, 0, root, rows, prompt);
  });
  u.frame();

  std::vector<std::string> texts;
  u.world.query<const ui_layout::Text>().each([&](const ui_layout::Text& t) { texts.push_back(t.text); });
  auto has = [&](const std::string& want) { return std::find(texts.begin(), texts.end(), want) != texts.end(); };
  EXPECT_TRUE(has("LINK  /  DEATHMATCH  /  2ND OF 6  /  FIRST TO 20")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("RESPAWN IN  3  /  WATCHING BOT 0")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("5:13"));
  EXPECT_TRUE(has("YOU: rematch after this")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has("RIVAL: gg"));

  if (const char* dir = std::getenv("MENU_STILLS_DIR")) {
    std::string error;
    std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
    ASSERT_TRUE(rig) << error;
    EXPECT_TRUE(ui_layout::write_still(*rig, u.world, {1600, 900}, std::filesystem::path(dir) / "hud-deathmatch-chat.png", error)) << error;
  }
}

// The drop card over the title menu after a decal drop, its thumbnail beside the name; with
// MENU_STILLS_DIR set, written as drop-card.png.
TEST(HudStill, TheDropCardShowsTheDroppedDecal) {
  ScreenStills stills;
  ecs::World& w = stills.u.world;
  if (!w.has_resource<engine::Assets>()) w.insert_resource(engine::Assets{});
  const decals::DecalId ace = *decals::find_decal("ace-spades");
  w.insert_resource(decals::notice::DropNotice{true, decals::notice::DropKind::Decal, ace, 0, w.resource<ecs::RealTime>().elapsed_secs()});
  stills.u.frame();
  stills.show(MenuScreen::Title, "drop-card.png");
  EXPECT_TRUE(stills.has("DECAL DROP"));
  EXPECT_TRUE(stills.has("ACE"));
}

}  // namespace
}  // namespace menu
