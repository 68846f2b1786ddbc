#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "game/maps/assembly.h"
#include "menu_fixture.h"
#include "server/dedicated_server/process.h"

namespace menu {
namespace {

using Clock = std::chrono::steady_clock;
using ui::ActionKind;
using ui::MenuScreen;

// CONNECT on the browser's loopback room: the joining screen, then the match once the room admits us.
TEST(Join, ConnectReachesARealRoom) {
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = server.wait_for_port("listening on ", std::chrono::seconds(20));
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();

  MenuFixture f;
  f.list.entries = {{"Loopback", "127.0.0.1", port, std::nullopt}};
  const Clock::time_point start = Clock::now();
  const auto context = [&] {
    f.now = std::chrono::duration<float>(Clock::now() - start).count();
    return f.context();
  };

  {
    MenuContext c = context();
    run_actions(c, {ui::act(ActionKind::Connect)}, false);
  }
  ASSERT_TRUE(f.flow.pending_connect) << f.controls.status_line;
  EXPECT_EQ(f.screen, MenuScreen::Connecting);
  EXPECT_EQ(f.controls.status_line, "CONNECTING  /  Loopback");
  // A non-port room is not a tier above the entry floor; wait for the Welcome (bounded, never timed).
  while (f.flow.pending_connect && f.now < 20.0f) {
    MenuContext c = context();
    follow_join(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(f.controls.room()) << f.controls.status_line;
  EXPECT_EQ(f.screen, MenuScreen::Pause);
  EXPECT_FALSE(f.view.menu_open);
  EXPECT_LT(f.view.seat, 2u);
  network::leave(*f.controls.room());
}

}  // namespace
}  // namespace menu
