/*
 * Checks the room name with its position and the endpoint with its watched status, as
 * refresh_browser writes them, and that it returns true only when something changed.
 */
#include <gtest/gtest.h>

#include "client/menu/hud.h"
#include "menu_fixture.h"

namespace menu {
namespace {

TEST(BrowserLine, PositionAmongTheFloorsRoomsAndTheWatchedStatus) {
  MenuFixture f;
  f.list.entries = {{"Duel A", "127.0.0.1", 7777, std::nullopt}, {"Home", "10.0.0.9", 9000, std::nullopt},
                    {"Duel B", "127.0.0.1", 7778, std::nullopt}, {"Tier 3", "127.0.0.1", 7801, std::nullopt}};
  // The selection counts from zero, the shown position from one. Duel B is third in the list but 2
  // of 2 among the duel rooms, while Home and Tier 3 count over the whole list.
  const struct {
    std::size_t selected;
    const char* name;
  } cases[] = {{2, "Duel B  /  2 OF 2"}, {1, "Home  /  2 OF 4"}, {3, "Tier 3  /  4 OF 4"}};
  for (const auto& k : cases) {
    ui::UiState ui;
    f.list.selected = k.selected;
    EXPECT_TRUE(refresh_browser(ui, f.list));
    EXPECT_EQ(ui.room_name, k.name);
    EXPECT_FALSE(refresh_browser(ui, f.list));  // a steady frame writes nothing
  }
  servers::ServerList one;
  one.entries = {{"Loopback", "127.0.0.1", 7999, std::nullopt}};
  ui::UiState ui;
  refresh_browser(ui, one);
  EXPECT_EQ(ui.room_name, "Loopback");
  EXPECT_EQ(ui.server_endpoint, "127.0.0.1:7999");

  f.set_watch({{0, 2}});
  f.list = one;
  network::StatusReply& status = *f.watch.shared->statuses[0];
  status.protocol = 7;
  EXPECT_TRUE(refresh_browser(ui, f.list, &f.watch));
  EXPECT_EQ(ui.server_endpoint, "127.0.0.1:7999  /  0/2  OPEN  /  COURTYARD");
  EXPECT_FALSE(refresh_browser(ui, f.list, &f.watch));
  // This ends the reply that status refers to, so status must not be used from here on.
  f.watch.shared->statuses[0].reset();
  refresh_browser(ui, f.list, &f.watch);
  EXPECT_EQ(ui.server_endpoint, "127.0.0.1:7999  /  OFFLINE");
}

}  // namespace
}  // namespace menu
