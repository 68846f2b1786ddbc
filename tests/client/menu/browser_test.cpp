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

TEST(Browser, ConnectTakesTheSpectatorSeatOnlyWhenNoSeatIsChosen) {
  struct Case {
    bool spectate;
    std::optional<std::uint8_t> chosen;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {true, std::nullopt, 4},
      {false, std::nullopt, std::nullopt},
      {true, 1, 1},  // a chosen seat wins over the spectate flag
      {false, 0, 0},
  };
  for (const Case& k : cases) {
    SilentRoom room;
    BrowserFixture f;
    f.list.entries[0].port = room.port;
    f.ui.browser_spectate = k.spectate;
    f.flow.seat_choice = k.chosen;
    f.press(ui::act(ActionKind::Connect));
    ASSERT_TRUE(f.flow.pending_connect);
    EXPECT_EQ(f.flow.pending_connect->client.requested_seat, k.want) << k.spectate;
  }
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

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// A watched list of every kind of room: entry-floor duel rooms waiting, empty, full and silent, a floor-2
// duel room, an entry-floor two-against-two room and a plain room.
struct WatchedBrowser : MenuFixture {
  WatchedBrowser() {
    list.entries = {{"Waiting", "127.0.0.1", 7777, std::nullopt},   {"Empty", "127.0.0.1", 7778, std::nullopt},
                    {"Floor 2", "127.0.0.1", 7793, std::nullopt},   {"Pairs", "127.0.0.1", 7823, std::nullopt},
                    {"Plain", "127.0.0.1", 9000, std::nullopt},     {"Full", "127.0.0.1", 7779, std::nullopt},
                    {"Silent", "127.0.0.1", 7780, std::nullopt}};
    set_watch({{1, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 2}, {2, 2}, {0, 2}});
    watch.shared->statuses[6].reset();
  }
  WatchStatuses statuses() const { return watch.shared->statuses; }
  void upkeep() {
    MenuContext c = context();
    browser_upkeep(c);
  }
  void new_round() { ++watch.shared->rounds; }
};

using Rooms = std::vector<std::size_t>;

TEST(BrowserWatch, Questions) {
  WatchedBrowser f;
  const WatchStatuses st = f.statuses();
  EXPECT_EQ(watch_free_rooms(f.list, st), (Rooms{0, 1, 2, 3, 4}));
  struct TabCase {
    Rooms rooms;
    std::uint8_t tab;
  };
  for (const TabCase& k : {TabCase{{0, 3}, 0}, TabCase{{3, 0}, 2}, TabCase{{4}, 0}, TabCase{{}, 255}})
    EXPECT_EQ(watch_first_tab(f.list, k.rooms), k.tab) << k.rooms.size();

  struct AtCase {
    Pyramid kind;
    std::uint8_t floor;
    std::optional<std::size_t> room;
  };
  // Room 0 has a player waiting: only empty rooms count.
  for (const AtCase& k : {AtCase{Pyramid::Duel, 1, 1}, AtCase{Pyramid::Duel, 2, 2}, AtCase{Pyramid::TwoVsTwo, 2, 3},
                          AtCase{Pyramid::Crossload, 2, std::nullopt}})
    EXPECT_EQ(watch_free_room_at(f.list, st, k.kind, k.floor), k.room) << int(k.kind) << " " << int(k.floor);
  EXPECT_EQ(watch_tab_rooms(f.list, st, Pyramid::Duel), (Rooms{0, 1, 2, 4}));
  EXPECT_EQ(watch_tab_rooms(f.list, st, Pyramid::TwoVsTwo), (Rooms{3}));
  EXPECT_EQ(watch_tab_rooms(f.list, st, Pyramid::Crossload), Rooms{});

  // Duel floor 1 has answered from rooms 0, 1, 4 (plain) and 5 (full); room 6 is silent.
  struct StepCase {
    std::size_t from;
    bool forward;
    std::optional<std::size_t> to;
  };
  for (const StepCase& k : {StepCase{0, true, 1}, StepCase{1, true, 4}, StepCase{4, true, 5}, StepCase{5, true, 0},
                            StepCase{0, false, 5}, StepCase{6, true, 0}, StepCase{99, false, 5}})
    EXPECT_EQ(watch_step_room(f.list, st, k.from, Pyramid::Duel, 1, k.forward), k.to) << k.from << " " << k.forward;
  EXPECT_EQ(watch_step_room(f.list, st, 3, Pyramid::TwoVsTwo, 2, true), 3u);  // the only one: stays
  EXPECT_EQ(watch_step_room(f.list, st, 0, Pyramid::Crossload, 2, true), std::nullopt);
  EXPECT_EQ(watch_step_room(f.list, {}, 0, Pyramid::Duel, 1, true), std::nullopt);
}

TEST(BrowserWatch, UpkeepFollowsNewsUntilThePlayerChooses) {
  WatchedBrowser f;
  f.list.selected = 2;
  f.upkeep();
  EXPECT_EQ(f.flow.browser_tab, 0);     // the first free room is a duel room
  EXPECT_EQ(f.list.selected, 1u);       // the empty entry-floor duel room
  f.list.selected = 3;
  f.upkeep();
  EXPECT_EQ(f.list.selected, 3u);       // no news: nothing moves
  f.press(ui::act(ActionKind::NextServer));
  EXPECT_EQ(f.list.selected, 3u);       // the only answering two-against-two room of its floor
  f.new_round();
  f.upkeep();
  EXPECT_EQ(f.list.selected, 3u);       // a room the player chose stays chosen
  f.press(ui::act(ActionKind::OnlineMode, 5));
  EXPECT_EQ(f.screen, MenuScreen::Servers);
  f.new_round();
  f.upkeep();
  EXPECT_EQ(f.list.selected, 1u);       // a new visit follows the watch again
  f.screen = MenuScreen::Title;
  f.list.selected = 4;
  f.new_round();
  f.upkeep();
  EXPECT_EQ(f.list.selected, 4u);       // only on the browser
}

TEST(BrowserWatch, AnUnsetTabTakesTheBusiestPyramid) {
  struct Room {
    std::uint64_t players, capacity;
    std::uint16_t protocol;
  };
  struct Case {
    std::vector<std::uint16_t> ports;
    std::vector<Room> rooms;
    std::uint8_t busiest, tab;
    std::size_t selected;
  };
  const Case cases[] = {
      // Two two-against-two rooms hold a waiting player: that pyramid's empty entry-floor room.
      {{7777, 7823, 7824, 7825, 9000}, {{0, 2, 7}, {1, 4, 7}, {1, 4, 7}, {0, 4, 7}, {0, 2, 7}}, 2, 2, 3},
      // One waiting room each: duel wins the tie, and the plain room counts as its empty entry-floor room.
      {{7777, 7823, 7824, 7825, 9000}, {{1, 2, 7}, {1, 4, 7}, {0, 4, 7}, {0, 4, 7}, {0, 2, 7}}, 0, 0, 4},
      // Rooms on another protocol are not counted: duel, the first pyramid.
      {{7823, 7777}, {{1, 4, 8}, {0, 2, 8}}, 0, 0, 1},
      // No pyramid in the list: the first free room's kind.
      {{9000, 9001}, {{1, 2, 7}, {0, 2, 7}}, 255, 0, 1},
  };
  for (const Case& k : cases) {
    MenuFixture f;
    f.screen = MenuScreen::Servers;
    for (const std::uint16_t port : k.ports) f.list.entries.push_back({"Room", "127.0.0.1", port, std::nullopt});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rooms;
    for (const Room& r : k.rooms) rooms.emplace_back(r.players, r.capacity);
    f.set_watch(rooms);
    for (std::size_t i = 0; i < k.rooms.size(); ++i) f.watch.shared->statuses[i]->protocol = k.rooms[i].protocol;
    MenuContext c = f.context();
    browser_upkeep(c);
    EXPECT_EQ(f.flow.busiest_pyramid, k.busiest) << k.ports[0];
    EXPECT_EQ(f.flow.browser_tab, k.tab) << k.ports[0];
    EXPECT_EQ(f.list.selected, k.selected) << k.ports[0];
  }
}

TEST(BrowserWatch, ATabWithoutAnEmptyEntryRoomFallsBackToDuel) {
  WatchedBrowser f;
  f.watch.shared->statuses[0]->players = 2;  // now full
  f.watch.shared->statuses[1]->players = 2;
  f.watch.shared->statuses[2]->players = 2;
  f.flow.browser_tab = 2;
  f.upkeep();
  EXPECT_EQ(f.list.selected, 3u);
  // A tab without an empty entry-floor room falls back to an empty duel room of floor 1, which a plain
  // room counts as.
  f.flow.browser_tab = 1;
  f.list.selected = 5;
  f.new_round();
  f.upkeep();
  EXPECT_EQ(f.list.selected, 4u);
}

TEST(BrowserWatch, StepsAndTabsOverTheWatch) {
  WatchedBrowser f;
  f.list.selected = 0;
  f.press(ui::act(ActionKind::NextServer));
  EXPECT_EQ(f.list.selected, 1u);
  f.press(ui::act(ActionKind::PrevServer));
  f.press(ui::act(ActionKind::PrevServer));
  EXPECT_EQ(f.list.selected, 5u);  // back past the start to the full room, which still answers
  EXPECT_EQ(f.flow.watch_rounds_seen, 1u);
  // A plain room steps among the tab's kind on its entry floor.
  f.list.selected = 4;
  f.flow.browser_tab = 2;
  f.press(ui::act(ActionKind::NextServer));
  EXPECT_EQ(f.list.selected, 3u);
  f.press(ui::act(ActionKind::BrowserTab, 0));
  EXPECT_EQ(f.list.selected, 0u);  // the first free duel room
  f.press(ui::act(ActionKind::BrowserTab, 1));
  EXPECT_EQ(f.list.selected, 0u);  // no payload room listed at all: the selection stays
  f.list.entries.push_back({"Payload", "127.0.0.1", 7808, std::nullopt});
  f.press(ui::act(ActionKind::BrowserTab, 1));
  EXPECT_EQ(f.list.selected, 7u);  // none answers: the kind's first entry-floor room
}

}  // namespace
}  // namespace menu
