#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "game/maps/assembly.h"
#include "server/dedicated_server/process.h"

namespace menu {
namespace {

using Clock = std::chrono::steady_clock;
using ui::ActionKind;
using ui::MenuScreen;

// CONNECT on the browser's loopback room: the joining screen, then the match once the room admits us.
TEST(Join, ConnectReachesARealRoom) {
  const std::uint16_t port = static_cast<std::uint16_t>(48000 + ::getpid() % 1500);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  VantorProcess server({"--server", address});
  ASSERT_TRUE(server.wait_for_output("listening", std::chrono::seconds(20))) << server.err_text;

  ui::MenuScreen screen = MenuScreen::Servers;
  ui::UiState ui;
  MenuFlow flow;
  Controls controls;
  ViewState view{0, false, true};
  Settings settings;
  preferences::PreferenceStore store;
  world::Arena arena = maps::build_arena(MapId::Courtyard);
  simulation::Simulation sim = simulation::Simulation::create(arena, false, MapId::Courtyard);
  Feedback feedback;
  Cues cues;
  servers::ServerList list;
  list.entries = {{"Loopback", "127.0.0.1", port, std::nullopt}};
  const Clock::time_point start = Clock::now();
  const auto now = [&] { return std::chrono::duration<float>(Clock::now() - start).count(); };
  const auto context = [&] { return MenuContext{screen, ui, flow, controls, view, settings, store, sim, arena, feedback, cues, &list, now()}; };

  {
    MenuContext c = context();
    run_actions(c, {ui::act(ActionKind::Connect)}, false);
  }
  ASSERT_TRUE(flow.pending_connect) << controls.status_line;
  EXPECT_EQ(screen, MenuScreen::Connecting);
  EXPECT_EQ(controls.status_line, "CONNECTING  /  Loopback");
  // A non-port room is not a tier above the entry floor; wait for the Welcome (bounded, never timed).
  while (flow.pending_connect && now() < 20.0f) {
    MenuContext c = context();
    follow_join(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(controls.room) << controls.status_line;
  EXPECT_EQ(screen, MenuScreen::Pause);
  EXPECT_FALSE(view.menu_open);
  EXPECT_LT(view.seat, 2u);
  network::leave(*controls.room);
}

}  // namespace
}  // namespace menu
