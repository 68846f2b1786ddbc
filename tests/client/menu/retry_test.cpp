/*
 * Checks what the menu does after a room refuses a join: try another room, give up, or wait in the
 * ladder queue. Each test presses Connect or an online mode, then has RetryFixture::refuse plant a
 * refusal code and run follow_join, which decides the next step. Loopback listeners show which
 * rooms were really contacted, and a staged watch supplies the head counts.
 */
#include <set>

#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "menu_fixture.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// Five entry-floor duel rooms (listed with their kind, on loopback listeners) and one plain room.
struct RetryFixture : MenuFixture {
  std::array<Listener, 5> rooms;
  // Positions matter: duel rooms take list indices 0 to 4, the same as in `rooms`, and the plain
  // room is index 5.
  RetryFixture() {
    for (std::size_t i = 0; i < rooms.size(); ++i)
      list.entries.push_back({"Duel " + std::to_string(i + 1), "127.0.0.1", rooms[i].port(), Pyramid::Duel});
    list.entries.push_back({"Plain", "127.0.0.1", 9, std::nullopt});
  }
  void refuse(const std::string& code) {
    // A failed ASSERT leaves only this helper, not the calling test, so callers check
    // pending_connect themselves where they go on to use it.
    ASSERT_TRUE(flow.pending_connect);
    flow.pending_connect->client.status = code;
    MenuContext c = context();
    follow_join(c);
  }
};

// The first join and three retries use four of the five duel rooms. One is still untried at the
// last refusal, so it is the retry limit that ends the join, not a lack of rooms.
TEST(RoomFull, APlainEntryFloorJoinRetriesThreeOtherRoomsNeverOneTried) {
  RetryFixture f;
  f.list.selected = 1;
  f.press(ui::act(ActionKind::Connect));
  ASSERT_TRUE(f.flow.pending_connect) << f.controls.status_line;
  std::set<std::size_t> tried{f.flow.pending_connect->index};
  for (int retry = 1; retry <= 3; ++retry) {
    f.refuse("room_full");
    ASSERT_TRUE(f.flow.pending_connect) << retry;
    const std::size_t at = f.flow.pending_connect->index;
    EXPECT_TRUE(tried.insert(at).second) << "room " << at << " tried twice";
    EXPECT_LT(at, 5u);  // only rooms of the same kind and floor
    EXPECT_EQ(f.controls.status_line, "ROOM FULL  /  RETRYING  /  " + f.list.entries[at].name);
    EXPECT_EQ(f.screen, MenuScreen::Connecting);
    EXPECT_TRUE(f.rooms[at].saw("Hello")) << at;
  }
  f.refuse("room_full");
  EXPECT_FALSE(f.flow.pending_connect);
  EXPECT_EQ(f.controls.status_line, "ROOM FULL");
  EXPECT_EQ(f.screen, MenuScreen::Servers);
}

TEST(RoomFull, TheWatchsFreeRoomGoesFirst) {
  RetryFixture f;
  // Head counts go by list position: the duel room at index 3 has both seats free. Index 5 is
  // empty too, but it is the plain room.
  f.set_watch({{2, 2}, {2, 2}, {2, 2}, {0, 2}, {2, 2}, {0, 2}});
  f.press(ui::act(ActionKind::Connect));
  f.refuse("room_full");
  ASSERT_TRUE(f.flow.pending_connect);
  EXPECT_EQ(f.flow.pending_connect->index, 3u);
}

TEST(RoomFull, AChosenSeatOrAPlainRoomEndsAtTheFirstRefusal) {
  {
    RetryFixture f;
    f.flow.seat_choice = 0;
    f.press(ui::act(ActionKind::Connect));
    f.refuse("room_full");
    EXPECT_FALSE(f.flow.pending_connect);
    EXPECT_EQ(f.controls.status_line, "ROOM FULL");
  }
  {
    RetryFixture f;
    f.list.selected = 5;
    f.press(ui::act(ActionKind::Connect));
    f.refuse("room_full");
    EXPECT_FALSE(f.flow.pending_connect);
  }
}

// These refusals do not end in an error page: the join is dropped and a duel search at floor 1
// takes its place, with the screen still on Connecting.
TEST(QueueRefusals, TicketAndQueueCodesWaitInTheQueueAtTheEntryFloor) {
  const struct {
    const char* code;
    const char* text;
  } cases[] = {
      {"bad_ticket", "TICKET EXPIRED / BACK TO THE 16"},
      {"ticket_required", "TICKET EXPIRED / BACK TO THE 16"},
      {"queue_required", "LADDER ROOMS ARE QUEUE-ONLY \u00b7 FIND MATCH"},
  };
  for (const auto& k : cases) {
    RetryFixture f;
    f.press(ui::act(ActionKind::Connect));
    f.refuse(k.code);
    EXPECT_FALSE(f.flow.pending_connect) << k.code;
    ASSERT_TRUE(f.flow.ladder) << k.code;
    EXPECT_EQ(f.flow.ladder->kind, Pyramid::Duel);
    EXPECT_EQ(f.flow.ladder->floor, 1);
    EXPECT_EQ(f.controls.status_line, k.text);
    EXPECT_EQ(f.screen, MenuScreen::Connecting);
  }
}

TEST(QueueRefusals, TheQueueSeatsThePlayerInAFreeRoomTheWatchReports) {
  RetryFixture f;
  f.screen = MenuScreen::Rooms;
  f.press(ui::act(ActionKind::OnlineMode, 0));
  ASSERT_TRUE(f.flow.ladder);
  EXPECT_EQ(f.controls.status_line, "SEARCHING \u00b7 DUEL \u00b7 THE 16");
  EXPECT_EQ(f.screen, MenuScreen::Connecting);
  // No watch yet: the search waits.
  {
    MenuContext c = f.context();
    online_upkeep(c, network::monotonic_now());
  }
  EXPECT_EQ(f.controls.status_line, "WAITING FOR A SEAT IN THE 16");
  EXPECT_FALSE(f.flow.pending_connect);
  // context() passes the watch only once set_watch has run, so the next upkeep is the first to see
  // any counts. Index 2 has one of its two seats free and is picked; index 5 is empty but is not a
  // duel room.
  f.set_watch({{2, 2}, {2, 2}, {1, 2}, {2, 2}, {2, 2}, {0, 2}});
  {
    MenuContext c = f.context();
    online_upkeep(c, network::monotonic_now());
  }
  ASSERT_TRUE(f.flow.pending_connect);
  EXPECT_EQ(f.flow.pending_connect->index, 2u);
  EXPECT_EQ(f.flow.pending_connect->from, JoinFrom::Ladder);
  EXPECT_TRUE(f.rooms[2].saw("Hello"));
  // BACK leaves the queue.
  f.press(ui::act(ActionKind::Back));
  EXPECT_FALSE(f.flow.ladder);
  EXPECT_FALSE(f.flow.pending_connect);
  EXPECT_EQ(f.screen, MenuScreen::Servers);
}

}  // namespace
}  // namespace menu
