#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "client/deathmatch_online/play.h"
#include "client/menu/actions.h"
#include "client/play/helpers.h"
#include "client/play/session.h"
#include "client/play/tick.h"
#include "game/maps/assembly.h"
#include "net/network/transport.h"

namespace menu {
namespace {

using play::SessionKind;
using ui::ActionKind;
using ui::MenuScreen;

// The menus and the client tick over one set of resources, without a window: the title menu over the
// idle duel. The rooms it joins are a loopback listener that never answers.
struct SessionFixture {
  ui::MenuScreen screen = MenuScreen::Title;
  ui::UiState ui;
  MenuFlow flow;
  Controls controls;
  ViewState view{0, false, true};
  Settings settings;
  preferences::PreferenceStore store;  // no path: nothing is written
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;
  actors::RemoteMotion motion;
  effects::Requests effects;
  actors::death::DeathReactions deaths;
  float now = 0.0f;
  network::UdpSocket listener = std::get<0>(network::open_udp("127.0.0.1:0"));
  FrameFlags last;

  std::string room_address() {
    const network::Address at = std::get<0>(network::local_address(listener));
    return "127.0.0.1:" + std::to_string(at.port());
  }
  void press(ActionKind kind, std::uint8_t value = 0) {
    MenuContext c{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues};
    last = run_actions(c, {ui::act(kind, value)}, false);
  }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      play::TickContext c{sim, arena, controls, view, settings, feedback, motion, cues, effects, deaths, now};
      play::pump_room(c);
      play::run_tick(c);
      now += simulation::STEP_SECONDS;
      MenuContext m{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues};
      follow_session_end(m);
    }
  }
};

// What a session leaves to be found: a kill in the log and shots on the statistics.
void leave_traces(SessionFixture& f) {
  play::record_kill(f.feedback, KillEntry{0, 1, 0, false});
  f.feedback.player_stats[0].shots = 3;
}

// Nothing of another kind's session is held, and nothing a previous session left behind is shown.
void expect_only(const SessionFixture& f, SessionKind kind, const std::string& step) {
  SCOPED_TRACE(step);
  const Controls& c = f.controls;
  EXPECT_EQ(play::session_kind(c), kind);
  EXPECT_EQ(c.session.index(), static_cast<std::size_t>(kind));
  const bool room_match = kind == SessionKind::DeathmatchRoom || kind == SessionKind::HuntRoom;
  EXPECT_EQ(c.room() != nullptr, kind == SessionKind::DuelRoom || kind == SessionKind::WaitingRoom);
  EXPECT_EQ(c.watch() != nullptr, kind == SessionKind::Spectator);
  EXPECT_EQ(c.deathmatch() != nullptr, kind == SessionKind::LocalDeathmatch || room_match);
  if (c.deathmatch()) {
    EXPECT_EQ(c.deathmatch()->online.has_value(), room_match);
    if (room_match) EXPECT_EQ(c.deathmatch()->online->client.hunt, kind == SessionKind::HuntRoom);
  }
  EXPECT_EQ(c.deathmatch_live, room_match);
  EXPECT_EQ(c.range_active(), kind == SessionKind::DroneRange);
  EXPECT_EQ(c.survival.active != 0, kind == SessionKind::Survival);
  EXPECT_EQ(c.warmup.active != 0, kind == SessionKind::WaitingRoom);
  EXPECT_TRUE(c.pending_inputs.empty());
  EXPECT_EQ(c.predicted_shot.state, 0);
  EXPECT_EQ(c.session_texts, (std::array<std::string, 2>{}));
  EXPECT_FALSE(c.ladder.standing);
  EXPECT_TRUE(f.feedback.match_log.empty());
  EXPECT_EQ(f.feedback.player_stats[0].shots, 0);
  EXPECT_FALSE(c.session_end);
}

TEST(SessionChange, EachChangeLeavesNoStateOfThePreviousSessionBehind) {
  SessionFixture f;
  // The duel is played on a deathmatch map, so that the deathmatch room keeps the map (and its arena).
  f.settings.map = MapId::GrandCourtyard;
  f.arena = maps::build_arena(MapId::GrandCourtyard);
  f.sim = simulation::Simulation::create(f.arena, false, MapId::GrandCourtyard);
  const std::string address = f.room_address();
  ASSERT_EQ(::setenv("HUNT_ROOM", address.c_str(), 1), 0);
  struct Step {
    const char* name;
    std::function<void(SessionFixture&)> change;
    SessionKind kind;
    bool menu_open;
    MenuScreen screen;
    bool traces;  // the session leaves traces for the next change to clear (pausing keeps them)
  };
  const Step steps[] = {
      {"the title menu over the idle duel", [](SessionFixture&) {}, SessionKind::OfflineDuel, true, MenuScreen::Title, true},
      {"the duel with the bot",
       [](SessionFixture& s) {
         s.screen = MenuScreen::Solo;
         s.press(ActionKind::DuelVsBot);
       },
       SessionKind::OfflineDuel, false, MenuScreen::Pause, false},
      {"the pause menu over the duel", [](SessionFixture& s) { s.view.menu_open = true; }, SessionKind::OfflineDuel, true,
       MenuScreen::Pause, true},
      {"a deathmatch room from the pause menu",
       [&](SessionFixture& s) {
         s.flow.dm_address = address;
         s.press(ActionKind::OnlineMode, 3);
       },
       SessionKind::DeathmatchRoom, false, MenuScreen::Pause, true},
      {"the deathmatch room drops the player",
       [](SessionFixture& s) {
         s.controls.deathmatch()->online->client.status = "disconnected";
         s.run(1);
       },
       SessionKind::OfflineDuel, true, MenuScreen::Rooms, true},
      {"back to the title menu", [](SessionFixture& s) { s.press(ActionKind::LeaveMatch); }, SessionKind::OfflineDuel, true,
       MenuScreen::Title, true},
      {"a hunt room from the title menu", [](SessionFixture& s) { s.press(ActionKind::OnlineMode, 4); }, SessionKind::HuntRoom,
       false, MenuScreen::Pause, true},
      {"leaving the hunt room", [](SessionFixture& s) { s.press(ActionKind::LeaveMatch); }, SessionKind::OfflineDuel, true,
       MenuScreen::Title, false},
  };
  for (const Step& step : steps) {
    step.change(f);
    f.run(3);
    expect_only(f, step.kind, step.name);
    EXPECT_EQ(f.view.menu_open, step.menu_open) << step.name;
    EXPECT_EQ(f.screen, step.screen) << step.name;
    if (step.traces) leave_traces(f);
  }
  // Quitting is asked of the application; the session that runs is the idle duel alone.
  f.press(ActionKind::Quit);
  EXPECT_TRUE(f.last.quit);
  EXPECT_EQ(play::session_kind(f.controls), SessionKind::OfflineDuel);
  ::unsetenv("HUNT_ROOM");
}

// A launch in the frame a waiting room dropped, while the warm-up range is still held for that frame: the
// next tick plays the launched match, and does not put the range away over it.
TEST(SessionChange, ALaunchInTheFrameOfAWaitingRoomsDropIsNotUndoneByTheRangesPutAway) {
  SessionFixture f;
  f.controls.warmup.active = 1;
  f.screen = MenuScreen::Solo;
  f.press(ActionKind::DeathmatchVsBots);
  ASSERT_TRUE(f.controls.deathmatch());
  f.run(1);
  EXPECT_EQ(play::session_kind(f.controls), SessionKind::LocalDeathmatch);
  EXPECT_EQ(f.controls.warmup.active, 0);
  EXPECT_TRUE(f.controls.match_started);
}

}  // namespace
}  // namespace menu
