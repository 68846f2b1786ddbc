#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "game/maps/assembly.h"
#include "menu_fixture.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// The browser with three listed rooms: two plain ones and a third-tier ladder port.
struct BrowserFixture : MenuFixture {
  BrowserFixture() {
    list.entries = {{"Room A", "127.0.0.1", 7777, std::nullopt}, {"Room B", "127.0.0.1", 7778, std::nullopt},
                    {"Tier 3", "127.0.0.1", 7801, std::nullopt}};
  }
};

TEST(Browser, DeathmatchPortFromTheEnvironment) {
  struct Case {
    const char* value;
    std::uint16_t port;
  };
  const Case cases[] = {{nullptr, 7850}, {"+7851", 7851}, {"7852", 7852}, {"70000", 7850}, {"-1", 7850},
                        {"0", 7850}, {"", 7850}, {"78x", 7850}, {"+", 7850}, {"65535", 65535}};
  for (const Case& k : cases) EXPECT_EQ(deathmatch_port(k.value), k.port) << (k.value ? k.value : "(unset)");
}

TEST(Browser, SelectionAndSeats) {
  BrowserFixture f;
  f.press(ui::act(ActionKind::PrevServer));
  EXPECT_EQ(f.list.selected, 1u);  // wraps back among the entry-floor rooms, past the tier-3 room
  f.press(ui::act(ActionKind::NextServer));
  EXPECT_EQ(f.list.selected, 0u);
  f.screen = MenuScreen::Title;  // elsewhere the step does nothing
  f.press(ui::act(ActionKind::NextServer));
  EXPECT_EQ(f.list.selected, 0u);
  std::vector<std::optional<std::uint8_t>> seen;
  for (int i = 0; i < 3; ++i) {
    f.press(ui::act(ActionKind::CycleSeat));
    seen.push_back(f.flow.seat_choice);
  }
  EXPECT_EQ(seen, (std::vector<std::optional<std::uint8_t>>{0, 1, std::nullopt}));
  f.flow.four_seats = true;
  for (int i = 0; i < 4; ++i) f.press(ui::act(ActionKind::CycleSeat));
  EXPECT_EQ(f.flow.seat_choice, std::optional<std::uint8_t>(3));
  f.press(ui::act(ActionKind::BrowserTab, 9));
  EXPECT_EQ(f.flow.browser_tab, 2);
}

TEST(Browser, AHigherTierNeedsTheLadder) {
  BrowserFixture f;
  f.list.selected = 2;
  f.press(ui::act(ActionKind::Connect));
  EXPECT_EQ(f.controls.status_line, "WIN TO REACH THIS TIER");
  EXPECT_FALSE(f.flow.pending_connect);
  EXPECT_EQ(f.screen, MenuScreen::Servers);
}

// A bound loopback socket that never answers: a room that stays silent.
struct SilentRoom {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  std::uint16_t port = 0;
  SilentRoom() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~SilentRoom() { ::close(fd); }
};

TEST(Browser, ASilentRoomTimesOutAfterNineSeconds) {
  SilentRoom room;
  BrowserFixture f;
  f.list.entries[0].port = room.port;
  f.press(ui::act(ActionKind::Connect));
  ASSERT_TRUE(f.flow.pending_connect);
  EXPECT_EQ(f.screen, MenuScreen::Connecting);
  EXPECT_EQ(f.controls.status_line, "CONNECTING  /  Room A");
  f.now = 8.9f;
  {
    MenuContext c = f.context();
    follow_join(c);
  }
  EXPECT_TRUE(f.flow.pending_connect);
  f.now = 9.1f;
  {
    MenuContext c = f.context();
    follow_join(c);
  }
  EXPECT_FALSE(f.flow.pending_connect);
  EXPECT_EQ(f.controls.status_line, "TIMED OUT");
  EXPECT_EQ(f.screen, MenuScreen::Servers);
}

TEST(Browser, BackFromJoiningDropsTheAttempt) {
  SilentRoom room;
  BrowserFixture f;
  f.list.entries[0].port = room.port;
  f.press(ui::act(ActionKind::Connect));
  ASSERT_TRUE(f.flow.pending_connect);
  f.press(ui::act(ActionKind::Back));
  EXPECT_FALSE(f.flow.pending_connect);
  EXPECT_EQ(f.screen, MenuScreen::Servers);
}

}  // namespace
}  // namespace menu
