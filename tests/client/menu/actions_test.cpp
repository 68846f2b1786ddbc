/*
 * Drives the menu without a window: button actions go through run_actions, and the tests then read
 * the screen, settings, controls and simulation it has changed. MenuFixture owns that state and
 * lends it out through a MenuContext, so the effects of one press carry over to the next within a
 * test. Other tests ask the deciding functions directly, such as launch_map, play_again_kind and
 * match_over_opens_menu, or feed pad keys to focus_actions, which turns them into the same
 * actions. One test closes the loop with a headless UI tree, passing its pressed buttons to the
 * menu and the resulting screen back to the tree.
 */
#include <gtest/gtest.h>

#include "client/ui_panels/all.h"
#include "client/menu/actions.h"
#include "client/play/session.h"
#include "client/play/deathmatch.h"
#include "client/menu/hud.h"
#include "client/ui/headless.h"
#include "game/maps/assembly.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// The menu's resources without an application: the offline duel idle behind the title menu.
struct MenuFixture {
  ui::MenuScreen screen = MenuScreen::Title;
  ui::UiState ui;
  MenuFlow flow;
  Controls controls;
  // The third value is menu_open, so a fixture starts with the menu showing; a launch clears it.
  ViewState view{0, false, true};
  Settings settings;
  preferences::PreferenceStore store;  // no path unless a test gives one
  // The arena stays declared above the simulation because members are initialised in declaration
  // order and the simulation is created from it.
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;

  // The context writes through to the fixture's own members, which is how a press shows up in them
  // afterwards. The fixture therefore has to outlive the context.
  MenuContext context() { return MenuContext{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues}; }
  // One call stands for one frame: the actions run in list order, and enter stands for the ENTER
  // key. The returned flags carry requests such as save and quit.
  FrameFlags press(std::vector<ui::Action> actions, bool enter = false) {
    MenuContext c = context();
    return run_actions(c, actions, enter);
  }
};

TEST(MenuActions, ScreenWalk) {
  struct Case {
    MenuScreen from;
    ui::Action action;
    MenuScreen to;
  };
  // Back from Title has nowhere to go and stays on Title. The two OnlineMode rows differ in their
  // argument but both open Servers.
  const Case cases[] = {
      {MenuScreen::Title, ui::act(ActionKind::OpenPlay), MenuScreen::Play},
      {MenuScreen::Play, ui::act(ActionKind::OpenSolo), MenuScreen::Solo},
      {MenuScreen::Play, ui::act(ActionKind::OpenLobby), MenuScreen::Lobby},
      {MenuScreen::Play, ui::act(ActionKind::FindMatch), MenuScreen::Rooms},
      {MenuScreen::Rooms, ui::act(ActionKind::OnlineMode, 5), MenuScreen::Servers},
      {MenuScreen::Rooms, ui::act(ActionKind::OnlineMode, 2), MenuScreen::Servers},
      {MenuScreen::Solo, ui::act(ActionKind::ChooseMap), MenuScreen::Maps},
      {MenuScreen::Maps, ui::act(ActionKind::PickMap, 3), MenuScreen::Solo},
      {MenuScreen::Title, ui::act(ActionKind::OpenSettings), MenuScreen::Settings},
      {MenuScreen::Settings, ui::act(ActionKind::OpenControls), MenuScreen::Controls},
      {MenuScreen::Settings, ui::act(ActionKind::OpenSkins), MenuScreen::Arsenal},
      {MenuScreen::Settings, ui::act(ActionKind::OpenGraphics), MenuScreen::Graphics},
      {MenuScreen::Graphics, ui::act(ActionKind::Back), MenuScreen::Settings},
      {MenuScreen::Servers, ui::act(ActionKind::Back), MenuScreen::Rooms},
      {MenuScreen::Connecting, ui::act(ActionKind::Back), MenuScreen::Servers},
      {MenuScreen::Maps, ui::act(ActionKind::Back), MenuScreen::Solo},
      {MenuScreen::Play, ui::act(ActionKind::Back), MenuScreen::Title},
      {MenuScreen::Solo, ui::act(ActionKind::Back), MenuScreen::Play},
      {MenuScreen::Lobby, ui::act(ActionKind::Back), MenuScreen::Play},
      {MenuScreen::Title, ui::act(ActionKind::Back), MenuScreen::Title},
  };
  for (const Case& k : cases) {
    // A new fixture for each row keeps a return screen remembered by one press from deciding where
    // Back leads in a later row.
    MenuFixture f;
    f.screen = k.from;
    f.press({k.action});
    EXPECT_EQ(f.screen, k.to) << "from " << int(k.from) << " action " << int(k.action.kind);
  }
}

TEST(MenuActions, BackFromSettingsAndOnlineReturnsWhereTheyWereOpened) {
  MenuFixture f;
  f.screen = MenuScreen::Play;
  f.press({ui::act(ActionKind::OpenSettings)});
  // Arsenal is now the current screen. If the next OpenSettings recorded it as the return, Back
  // would land on Arsenal instead of Play.
  f.press({ui::act(ActionKind::OpenSkins)});
  f.press({ui::act(ActionKind::OpenSettings)});  // from a sub-page: the return stays Play
  f.press({ui::act(ActionKind::Back)});
  EXPECT_EQ(f.screen, MenuScreen::Play);
  f.press({ui::act(ActionKind::FindMatch)});
  f.press({ui::act(ActionKind::Back)});
  EXPECT_EQ(f.screen, MenuScreen::Play);
}

TEST(MenuActions, TwoPressesInOneFrameRunInOrder) {
  MenuFixture f;
  // The second press belongs to the screen that the first one opens: Title to Play, then Play to
  // Solo.
  f.press({ui::act(ActionKind::OpenPlay), ui::act(ActionKind::OpenSolo)});
  EXPECT_EQ(f.screen, MenuScreen::Solo);
}

TEST(MenuActions, EnterOnTitleOpensPlayThenResumesAPausedMatch) {
  MenuFixture f;
  f.press({}, true);
  EXPECT_EQ(f.screen, MenuScreen::Play);
  f.press({ui::act(ActionKind::OpenSolo), ui::act(ActionKind::DuelVsBot)});
  EXPECT_FALSE(f.view.menu_open);
  // The menu is reopened by hand while the duel is still started. On the same Title screen where
  // ENTER opened Play before, it now closes the menu and the match goes on.
  f.view.menu_open = true;
  f.screen = MenuScreen::Title;
  f.press({}, true);
  EXPECT_FALSE(f.view.menu_open);
}

TEST(MenuActions, DuelVsBotStartsTheOfflineDuel) {
  MenuFixture f;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DuelVsBot)});
  // A launch leaves the screen on Pause although the menu is closed, so opening the menu during
  // the match shows the pause page.
  EXPECT_EQ(f.screen, MenuScreen::Pause);
  EXPECT_FALSE(f.view.menu_open);
  EXPECT_TRUE(f.controls.match_started);
  EXPECT_FALSE(f.settings.survival);
  EXPECT_FALSE(f.settings.practice);
  EXPECT_EQ(f.sim.map, MapId::Courtyard);
  // Pause, then ENTER resumes.
  f.view.menu_open = true;
  f.press({}, true);
  EXPECT_FALSE(f.view.menu_open);
}

TEST(MenuActions, LaunchMaps) {
  struct Case {
    ActionKind action;
    MapId chosen;
    MapId plays;
    bool survival;
  };
  // The launch may replace the chosen map. Survival keeps TheLock but moves Valley and
  // LanternWilds to Courtyard, and Hunt goes to LanternWilds even from Gallery. A duel keeps
  // Gallery, but on LanternWilds it turns into a survival run.
  const Case cases[] = {
      {ActionKind::DuelVsBot, MapId::LanternWilds, MapId::LanternWilds, true},  // the wilds run, not a duel
      {ActionKind::Survival, MapId::Valley, MapId::Courtyard, true},
      {ActionKind::Survival, MapId::LanternWilds, MapId::Courtyard, true},
      {ActionKind::Survival, MapId::TheLock, MapId::TheLock, true},
      {ActionKind::Hunt, MapId::Gallery, MapId::LanternWilds, true},
      {ActionKind::DuelVsBot, MapId::Gallery, MapId::Gallery, false},
  };
  for (const Case& k : cases) {
    MenuFixture f;
    f.settings.map = k.chosen;
    f.screen = MenuScreen::Solo;
    f.press({ui::act(k.action)});
    // The map that is played is written back into the settings, so Survival started with Valley
    // chosen leaves Courtyard selected afterwards.
    EXPECT_EQ(f.settings.map, k.plays) << int(k.action) << " on " << int(k.chosen);
    EXPECT_EQ(f.settings.survival, k.survival);
    EXPECT_TRUE(f.controls.match_started);
  }
  // A deathmatch keeps Breakwater, but Gallery and Courtyard give way to GrandCourtyard, locally
  // as well as in a room.
  EXPECT_EQ(launch_map(LaunchKind::LocalDeathmatch, MapId::Gallery), MapId::GrandCourtyard);
  EXPECT_EQ(launch_map(LaunchKind::LocalDeathmatch, MapId::Breakwater), MapId::Breakwater);
  EXPECT_EQ(launch_map(LaunchKind::DeathmatchRoom, MapId::Courtyard), MapId::GrandCourtyard);
}

TEST(MenuActions, DroneRangeAndDeathmatchAgainstBots) {
  MenuFixture f;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DroneRange)});
  EXPECT_EQ(f.screen, MenuScreen::Pause);
  EXPECT_FALSE(f.view.menu_open);
  EXPECT_TRUE(f.controls.range_active());
  EXPECT_EQ(f.controls.range_step_rate(), 144u);
  EXPECT_TRUE(f.view.piloting);  // the player flies the drone
  EXPECT_TRUE(f.settings.practice);
  EXPECT_TRUE(f.sim.drones[0].active && f.sim.drones[1].active);
  // The practice flag alone would give Practice; the running range is what turns the answer into
  // Range.
  EXPECT_EQ(play_again_kind(f.settings, f.controls.range_active()), LaunchKind::Range);

  // The range is still running at this point, so the deathmatch launch has to end it itself: the
  // checks below expect range_active and piloting to be cleared and the step rate to return to 0.
  f.view.menu_open = true;
  f.settings.map = MapId::Gallery;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DeathmatchVsBots)});
  EXPECT_EQ(f.settings.map, MapId::GrandCourtyard);
  // This has to be an ASSERT, since the next line dereferences the result. An empty online member
  // marks a match against bots; a deathmatch room has it filled.
  ASSERT_TRUE(f.controls.deathmatch());
  EXPECT_FALSE(f.controls.deathmatch()->online);
  EXPECT_TRUE(f.controls.deathmatch_live);
  EXPECT_TRUE(f.settings.deathmatch);
  EXPECT_FALSE(f.controls.range_active());
  EXPECT_EQ(f.controls.range_step_rate(), 0u);
  EXPECT_FALSE(f.view.piloting);
  EXPECT_FALSE(f.view.menu_open);
  EXPECT_EQ(f.screen, MenuScreen::Pause);
  EXPECT_EQ(play_again_kind(f.settings, f.controls.range_active()), LaunchKind::LocalDeathmatch);

  // The duel after it leaves the deathmatch behind.
  f.view.menu_open = true;
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DuelVsBot)});
  EXPECT_FALSE(f.controls.deathmatch());
  EXPECT_FALSE(f.controls.deathmatch_live);
  // A flag left set here would make the next PLAY AGAIN start a deathmatch, because
  // play_again_kind lets deathmatch win over practice and a running range.
  EXPECT_FALSE(f.settings.deathmatch);
}

TEST(MenuActions, AFinishedMatchOpensThePauseMenu) {
  struct Case {
    const char* what;
    bool started, room, watch, room_deathmatch, menu_open;
    simulation::MatchPhase phase;
    bool opens;
  };
  using P = simulation::MatchPhase;
  // The menu opens when the phase is MatchOver, the menu is closed and there is either a started
  // offline match or a seat in a room. Spectators and deathmatch rooms are left alone, and so is
  // the idle duel, which has neither a start nor a room.
  const Case cases[] = {
      {"offline duel", true, false, false, false, false, P::MatchOver, true},
      {"duel room", false, true, false, false, false, P::MatchOver, true},
      {"idle duel behind the menu", false, false, false, false, false, P::MatchOver, false},
      {"spectator", false, true, true, false, false, P::MatchOver, false},
      {"deathmatch room", true, false, false, true, false, P::MatchOver, false},
      {"menu already open", true, false, false, false, true, P::MatchOver, false},
      {"still playing", true, true, false, false, false, P::Active, false},
  };
  for (const Case& k : cases) {
    Controls controls;
    controls.match_started = k.started;
    if (k.watch) play::start_session(controls, play::SpectatorSession{});
    if (k.room) play::take_room(controls, network::RoomClient{});
    if (k.room_deathmatch) {
      play::start_session(controls, play::LocalDeathmatchSession{std::make_shared<play::LocalDeathmatch>()});
      // Filling online is enough to make this a room match, with no server involved. The row also
      // has started set, so without this member it would look like a finished local match.
      controls.deathmatch()->online.emplace();
    }
    simulation::Simulation sim;
    sim.phase = k.phase;
    EXPECT_EQ(match_over_opens_menu(sim, controls, ViewState{0, false, k.menu_open}), k.opens) << k.what;
  }
}

TEST(MenuActions, PauseMenuInARoomAndLeavingALobbyMatch) {
  MenuFixture f;
  f.screen = MenuScreen::Pause;
  play::take_room(f.controls, network::RoomClient{});
  f.sim.phase = simulation::MatchPhase::MatchOver;
  play::LadderStanding dropped;
  dropped.outcome = "dropped";
  f.controls.ladder.standing = dropped;
  // On Pause the same key resumed an offline duel earlier. Here the room, the finished phase and
  // the ladder standing turn it into a new search.
  f.press({}, true);  // ENTER on a finished ladder match: PLAY AGAIN, here back into the queue
  ASSERT_TRUE(f.flow.ladder);
  EXPECT_EQ(f.screen, MenuScreen::Connecting);

  MenuFixture g;
  g.screen = MenuScreen::Pause;
  play::take_room(g.controls, network::RoomClient{});
  g.flow.lobby = lobby::LobbyClient{};
  g.flow.lobby_pass = network::LobbyEntry{};
  // This holds the seat and label to bring back after the lobby match: leaving turns them into
  // seat_choice 1 and server_label ROOM 3.
  g.flow.saved_server = SavedServer{std::uint8_t{1}, "ROOM 3", true};
  // Leaving an offline duel goes to Title, but with a lobby still held the player returns to it.
  // The lobby pass is dropped along with the room.
  g.press({ui::act(ActionKind::LeaveMatch)});
  EXPECT_EQ(g.screen, MenuScreen::Lobby);
  EXPECT_FALSE(g.controls.room());
  EXPECT_FALSE(g.flow.lobby_pass);
  EXPECT_EQ(g.flow.seat_choice, std::optional<std::uint8_t>(1));
  EXPECT_EQ(g.flow.server_label, "ROOM 3");
}

TEST(MenuActions, LadderMapPick) {
  struct Case {
    Pyramid kind;
    MapId from;
    bool forward;
    MapId to;
  };
  // Steps wrap at both ends. Duel goes back from Courtyard to LightWell and forward from TheLock
  // to LightWell, and TwoVsTwo goes forward from Breakwater to Courtyard. Crossload stays on
  // Valley in both directions.
  const Case cases[] = {
      {Pyramid::Crossload, MapId::Valley, true, MapId::Valley},
      {Pyramid::Crossload, MapId::Valley, false, MapId::Valley},
      {Pyramid::Duel, MapId::Courtyard, false, MapId::LightWell},
      {Pyramid::Duel, MapId::TheLock, true, MapId::LightWell},
      {Pyramid::TwoVsTwo, MapId::Breakwater, true, MapId::Courtyard},
      {Pyramid::TwoVsTwo, MapId::Switchyard, false, MapId::Courtyard},
      {Pyramid::Duel, MapId::Gallery, true, MapId::Courtyard},  // not offered: the first offered map
  };
  for (const Case& k : cases)
    EXPECT_EQ(next_ladder_map(k.kind, k.from, k.forward), k.to) << int(k.kind) << " " << int(k.from) << " " << k.forward;

  MenuFixture f;
  f.screen = MenuScreen::Pause;
  play::take_room(f.controls, network::RoomClient{});
  play::LadderStanding held;
  held.outcome = "holds";
  held.hold = true;
  // The standing keeps its map as a byte, so the MapId is cast here and again in the comparisons
  // below.
  held.map = static_cast<std::uint8_t>(MapId::Courtyard);
  f.controls.ladder.standing = held;
  f.sim.phase = simulation::MatchPhase::Active;
  // The two presses differ only in the phase, so the phase decides: during Active the press is
  // ignored, and at MatchOver it moves Courtyard one step to TheLock.
  f.press({ui::act(ActionKind::ChooseMapPause)});
  EXPECT_EQ(f.controls.ladder.standing->map, static_cast<std::uint8_t>(MapId::Courtyard));  // only between matches
  f.sim.phase = simulation::MatchPhase::MatchOver;
  f.press({ui::act(ActionKind::ChooseMapPause)});
  EXPECT_EQ(f.controls.ladder.standing->map, static_cast<std::uint8_t>(MapId::TheLock));
  EXPECT_EQ(f.settings.map, MapId::Courtyard);  // the solo map is left alone
}

// The flags pile up from line to line, so the order of precedence shows. A running range beats
// plain practice, survival beats both, and LanternWilds turns a survival run into Wilds. Survival
// is cleared before deathmatch is set, so the order between those two is not covered.
TEST(MenuActions, PlayAgainChoosesFromTheLastLaunch) {
  Settings s;
  EXPECT_EQ(play_again_kind(s, false), LaunchKind::DuelVsBot);
  s.practice = true;
  EXPECT_EQ(play_again_kind(s, false), LaunchKind::Practice);
  EXPECT_EQ(play_again_kind(s, true), LaunchKind::Range);
  s.survival = true;
  EXPECT_EQ(play_again_kind(s, true), LaunchKind::SurvivalRun);
  s.map = MapId::LanternWilds;
  EXPECT_EQ(play_again_kind(s, false), LaunchKind::Wilds);
  s.survival = false;
  s.deathmatch = true;
  EXPECT_EQ(play_again_kind(s, true), LaunchKind::LocalDeathmatch);
}

TEST(MenuActions, MapStepWrapsBothWaysOnlyOnSolo) {
  MenuFixture f;
  f.screen = MenuScreen::Solo;
  f.settings.map = MapId::LanternWilds;
  MenuContext c = f.context();
  FrameFlags forward;
  forward.map_step = true;
  finish_frame(c, forward);
  // LanternWilds is the last map of the cycle and Courtyard the first, so one step forward wraps,
  // and the step back below undoes it.
  EXPECT_EQ(f.settings.map, MapId::Courtyard);
  EXPECT_TRUE(f.controls.arena_rebuilt);
  FrameFlags back;
  // False is a step backwards, not the absence of a step.
  back.map_step = false;
  finish_frame(c, back);
  EXPECT_EQ(f.settings.map, MapId::LanternWilds);
  // The same context is used again: it sees the new screen through the fixture, and off Solo the
  // step is dropped.
  f.screen = MenuScreen::Title;
  FrameFlags again;
  again.map_step = true;
  finish_frame(c, again);
  EXPECT_EQ(f.settings.map, MapId::LanternWilds);
}

TEST(MenuActions, ThemeToggleOnFixedThemeMapsChangesAndSavesNothing) {
  for (MapId map : {MapId::Courtyard, MapId::LanternWilds}) {
    MenuFixture f;
    f.settings.map = map;
    // The default theme is read rather than written out, so the check holds whatever that default
    // is.
    const Theme before = f.settings.theme;
    const FrameFlags flags = f.press({ui::act(ActionKind::CycleTheme)});
    EXPECT_EQ(f.settings.theme, before);
    EXPECT_FALSE(flags.save);
  }
  MenuFixture f;
  f.settings.map = MapId::Gallery;
  // Gallery lets the theme change: one press reaches Classic, and the save flag asks for the new
  // setting to be stored.
  const FrameFlags flags = f.press({ui::act(ActionKind::CycleTheme)});
  EXPECT_EQ(f.settings.theme, Theme::Classic);
  EXPECT_TRUE(flags.save);
}

TEST(MenuActions, QuitAsksOnceAndLeaveMatchReturnsToTitle) {
  MenuFixture f;
  // Quit is only reported in the flags and ends nothing by itself, so the same fixture can go on
  // to play a duel.
  EXPECT_TRUE(f.press({ui::act(ActionKind::Quit)}).quit);
  f.screen = MenuScreen::Solo;
  f.press({ui::act(ActionKind::DuelVsBot)});
  f.view.menu_open = true;
  f.press({ui::act(ActionKind::LeaveMatch)});
  EXPECT_EQ(f.screen, MenuScreen::Title);
  // The menu has to stay open after leaving, since there is no longer a started match to show in
  // its place.
  EXPECT_TRUE(f.view.menu_open);
  EXPECT_FALSE(f.controls.match_started);
}

// The real UI tree: a shown button is pressed through its interaction and the menu follows it.
TEST(MenuActions, HeadlessButtonPresses) {
  ui::HeadlessUi u{{1600.0f, 900.0f}, ui_panels::all()};
  MenuFixture f;
  // A frame runs before the first click so that the nodes are laid out when click asks whether
  // they are displayed.
  u.frame();
  // Plays one full round: mark the button as pressed, collect the pressed actions, run them
  // through the menu, release the buttons, then bring the tree up to date with the new screen.
  auto click = [&](ActionKind kind) {
    bool found = false;
    u.world.query<ui_layout::Interact, const ui::Action, const ui_layout::ComputedNode>().each(
        [&](ecs::Mut<ui_layout::Interact> i, const ui::Action& a, const ui_layout::ComputedNode& n) {
          // Hidden pages may hold a button of the same kind, so a node has to be displayed, and
          // found stops a second match from sending the action twice.
          if (a.kind == kind && n.displayed && !found) {
            found = true;
            i->state = ui_layout::Interaction::Pressed;
          }
        });
    EXPECT_TRUE(found) << "no shown button " << int(kind);
    std::vector<ui::Action> pressed;
    u.world.query<const ui_layout::Interact, const ui::Action>().each([&](const ui_layout::Interact& i, const ui::Action& a) {
      if (i.state == ui_layout::Interaction::Pressed) pressed.push_back(a);
    });
    f.press(pressed);
    // Without this release the old button would still count as pressed, and the next click would
    // send its action again along with the new one.
    u.world.query<ui_layout::Interact>().each([](ecs::Mut<ui_layout::Interact> i) { i.set_if_neq({}); });
    // The state and the screen are handed over before the frame runs, so that the next click finds
    // the new screen's buttons displayed.
    refresh_hud(u.state(), f.screen, f.controls, f.view, f.settings, f.sim, f.feedback);
    u.set_screen(f.screen);
    u.frame();
  };
  click(ActionKind::OpenPlay);
  EXPECT_EQ(f.screen, MenuScreen::Play);
  click(ActionKind::OpenSolo);
  EXPECT_EQ(f.screen, MenuScreen::Solo);
  click(ActionKind::DuelVsBot);
  EXPECT_EQ(f.screen, MenuScreen::Pause);
  // This reads the tree's own state, so it also checks that refresh_hud carried the closed menu
  // over from the view.
  EXPECT_FALSE(u.state().menu_open);
  EXPECT_TRUE(f.controls.match_started);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

// The pad walks the title menu and confirms; a pair row takes left and right; the solo screen steps the map.
TEST(MenuFocus, PadDrivesTheMenus) {
  // The flow keeps the focus between calls, while enter and step are filled in by focus_actions as
  // results beside the returned actions.
  MenuFlow flow;
  bool enter = false;
  std::optional<bool> step;
  MenuKeys down;
  down.vertical = 1;
  // With nothing focused yet, the first move only places the focus on OpenPlay; it takes a confirm
  // to return that action.
  EXPECT_TRUE(focus_actions(flow, MenuScreen::Title, {}, down, enter, step).empty());
  EXPECT_EQ(flow.focus.first.kind, ActionKind::OpenPlay);
  MenuKeys confirm;
  confirm.confirm = true;
  std::vector<ui::Action> got = focus_actions(flow, MenuScreen::Title, {}, confirm, enter, step);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, ActionKind::OpenPlay);
  EXPECT_FALSE(enter);
  // On the settings page the focus left from the title is dropped; three steps down reach sensitivity.
  MenuKeys up;
  up.vertical = -1;
  // With the title's focus gone, this move picks the starting entry, Back, and the three steps
  // down count from there.
  focus_actions(flow, MenuScreen::Settings, {}, up, enter, step);
  EXPECT_EQ(flow.focus.first.kind, ActionKind::Back);
  for (int i = 0; i < 3; ++i) focus_actions(flow, MenuScreen::Settings, {}, down, enter, step);
  MenuKeys right;
  right.horizontal = 1;
  // On a row that holds a pair, a sideways key returns the action at once, without a confirm.
  got = focus_actions(flow, MenuScreen::Settings, {}, right, enter, step);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, ActionKind::SensitivityUp);
  // Solo: left and right step the map; confirm with no focus acts as ENTER.
  MenuFlow fresh;
  MenuKeys left;
  left.horizontal = -1;
  // Nothing is focused in the fresh flow, so left returns no action and reports through step
  // instead, where false means backwards.
  EXPECT_TRUE(focus_actions(fresh, MenuScreen::Solo, {}, left, enter, step).empty());
  EXPECT_EQ(step, std::optional<bool>(false));
  focus_actions(fresh, MenuScreen::Solo, {}, confirm, enter, step);
  EXPECT_TRUE(enter);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

// With a pad focus, a new screen focuses its natural choice; without one, no focus appears.
TEST(MenuFocus, ScreensGiveTheirDefaultFocus) {
  MenuFixture f;
  f.press({ui::act(ActionKind::OpenPlay)});
  EXPECT_EQ(f.flow.focus.kind, gamepad::FocusEntry::Kind::None);
  // Placing a focus by hand stands in for a player using the pad; from here on, screen changes
  // move it.
  f.flow.focus = gamepad::FocusEntry::single(ui::act(ActionKind::OpenSolo));
  f.press({ui::act(ActionKind::OpenSolo)});
  EXPECT_EQ(f.flow.focus.first, ui::act(ActionKind::DuelVsBot));
  f.settings.map = MapId::Gallery;
  f.press({ui::act(ActionKind::ChooseMap)});
  // The focus on the map page follows the map in the settings, so a confirm straight away keeps
  // Gallery.
  EXPECT_EQ(f.flow.focus.first, ui::act(ActionKind::PickMap, static_cast<std::uint8_t>(MapId::Gallery)));
  // This returns to Solo like an ordinary map pick, but the focus goes to DeathmatchVsBots rather
  // than DuelVsBot, so a confirm starts the mode the map was picked for.
  f.press({ui::act(ActionKind::PickDeathmatchMap, 11)});
  EXPECT_EQ(f.flow.focus.first, ui::act(ActionKind::DeathmatchVsBots));
  EXPECT_EQ(f.screen, MenuScreen::Solo);
}

}  // namespace
}  // namespace menu
