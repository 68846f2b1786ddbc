#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "client/play/session.h"
#include "menu_fixture.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;

// A duel ladder list: an entry-floor room and a floor-2 room (THE 8), both free, on the title screen.
struct LadderFixture : MenuFixture {
  LadderFixture() {
    screen = MenuScreen::Title;
    list.entries = {{"Entry", "127.0.0.1", 7777, std::nullopt}, {"Eight", "127.0.0.1", 7793, std::nullopt}};
    set_watch({{0, 2}, {1, 2}});
  }
  void keep(std::uint8_t floor, float expires = 100.0f, Pyramid kind = Pyramid::Duel) {
    controls.ladder.kept.push_back({"T" + std::to_string(floor), expires, static_cast<std::uint8_t>(kind), floor});
  }
  void frame(bool climb_key = false) {
    MenuContext c = context();
    c.climb_key = climb_key;
    ladder_followup(c, climb_key);
  }
  void result(std::string outcome, bool hold, std::uint8_t floor = 1, std::string ticket = "") {
    play::LadderStanding st;
    st.outcome = std::move(outcome);
    st.hold = hold;
    st.floor = floor;
    st.ticket = std::move(ticket);
    st.map = static_cast<std::uint8_t>(MapId::TheLock);
    st.set_at = 10.0f;
    controls.ladder.standing = st;
  }
};

TEST(LadderFollowUp, AResultNotHeldQueuesAgainAfterFiveSeconds) {
  LadderFixture f;
  f.result("promoted", false, 2, "PROMO");
  f.now = 15.0f;
  f.frame();
  EXPECT_FALSE(f.flow.ladder);  // 5 s have not passed
  f.now = 15.1f;
  f.frame();
  ASSERT_TRUE(f.flow.ladder);
  EXPECT_EQ(f.flow.ladder->floor, 2);
  EXPECT_EQ(f.flow.ladder->ticket, "PROMO");
  EXPECT_EQ(f.flow.ladder->map_pick, "the_lock");
  EXPECT_FALSE(f.controls.ladder.standing);  // the wait replaced it
  EXPECT_EQ(f.controls.status_line, "WAITING FOR A SEAT IN THE 8");
  EXPECT_EQ(f.screen, MenuScreen::Connecting);

  LadderFixture held;
  held.result("holds", true);
  held.now = 60.0f;
  held.frame();
  EXPECT_FALSE(held.flow.ladder);  // a held room is played again, not queued for

  LadderFixture in_room;
  in_room.result("dropped", false);
  play::take_room(in_room.controls, network::RoomClient{});
  in_room.now = 60.0f;
  in_room.frame();
  EXPECT_FALSE(in_room.flow.ladder);  // still in the room
  in_room.press(ui::act(ActionKind::PlayAgain));
  ASSERT_TRUE(in_room.flow.ladder);  // PLAY AGAIN queues at once
  EXPECT_EQ(in_room.flow.ladder->floor, 1);
  EXPECT_FALSE(in_room.controls.room());

  // Leaving the room ends the standing: no queue follows a match the player walked away from.
  LadderFixture left;
  left.result("dropped", false);
  left.controls.ladder.streak = 3;
  play::take_room(left.controls, network::RoomClient{});
  left.screen = MenuScreen::Pause;
  left.press(ui::act(ActionKind::LeaveMatch));
  left.now = 60.0f;
  left.frame();
  EXPECT_FALSE(left.flow.ladder);
  EXPECT_FALSE(left.controls.ladder.standing);
  EXPECT_EQ(left.controls.ladder.streak, 0u);
}

TEST(LadderFollowUp, ClimbOffers) {
  struct Case {
    const char* what;
    MenuScreen screen;
    std::uint8_t floor;
    float expires;
    bool room_full;
    bool taken;
  };
  const Case cases[] = {
      {"a free room on the ticket's floor", MenuScreen::Title, 2, 100.0f, false, true},
      {"on the browser", MenuScreen::Servers, 2, 100.0f, false, true},
      {"the entry floor needs no ticket", MenuScreen::Title, 1, 100.0f, false, false},
      {"expired", MenuScreen::Title, 2, 5.0f, false, false},
      {"no free room there", MenuScreen::Title, 2, 100.0f, true, false},
      {"on a settings page", MenuScreen::Settings, 2, 100.0f, false, false},
  };
  for (const Case& k : cases) {
    LadderFixture f;
    f.now = 10.0f;
    f.screen = k.screen;
    f.keep(k.floor, k.expires);
    if (k.room_full) f.watch.shared->statuses[1]->players = 2;
    f.frame();
    EXPECT_EQ(f.flow.ladder.has_value(), k.taken) << k.what;
    if (!k.taken) continue;
    EXPECT_EQ(f.flow.ladder->floor, 2) << k.what;
    EXPECT_EQ(f.flow.ladder->ticket, "T2") << k.what;
    EXPECT_EQ(f.controls.status_line, "CLIMBING TO THE 8") << k.what;
    EXPECT_TRUE(f.controls.ladder.kept.empty()) << k.what;
  }
  LadderFixture expired;
  expired.now = 10.0f;
  expired.keep(2, 5.0f);
  expired.frame();
  EXPECT_TRUE(expired.controls.ladder.kept.empty());
}

TEST(LadderFollowUp, InAMatchTheOfferWaitsForItsKey) {
  LadderFixture f;
  f.screen = MenuScreen::Pause;
  play::take_room(f.controls, network::RoomClient{});
  f.sim.phase = simulation::MatchPhase::Active;
  f.keep(2);
  f.frame();
  EXPECT_FALSE(f.flow.ladder);
  EXPECT_EQ(f.flow.climb_offer, "RIVAL WAITING ON THE 8 / [J] CLIMB");
  f.flow.name_entry = true;  // J while typing is a letter
  f.frame(true);
  EXPECT_FALSE(f.flow.ladder);
  f.flow.name_entry = false;
  f.frame(true);
  ASSERT_TRUE(f.flow.ladder);
  EXPECT_EQ(f.flow.ladder->floor, 2);
  EXPECT_FALSE(f.controls.room());  // the climb leaves the match
  EXPECT_TRUE(f.flow.climb_offer.empty());

  // While the room waits for a rival the offer is taken at once.
  LadderFixture waiting;
  play::take_room(waiting.controls, network::RoomClient{});
  waiting.controls.room_waiting = true;
  waiting.keep(2);
  waiting.frame();
  EXPECT_TRUE(waiting.flow.ladder);

  // A join under way leaves the offer for later.
  LadderFixture queued;
  queued.keep(2);
  queued.flow.ladder = LadderWait{};
  queued.frame();
  EXPECT_EQ(queued.controls.ladder.kept.size(), 1u);
}

}  // namespace
}  // namespace menu
