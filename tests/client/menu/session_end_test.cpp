#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "menu_fixture.h"

namespace menu {
namespace {

TEST(FollowSessionEnd, RoomsLobbyOrTheLadderQueue) {
  {  // A plain session: the rooms screen, typing ended.
    MenuFixture f;
    f.screen = ui::MenuScreen::Pause;
    f.flow.name_entry = f.flow.reveal_secret = true;
    f.flow.name_text = "Kes";
    f.controls.session_end = SessionEnd{"TIMED OUT", std::nullopt};
    MenuContext c = f.context();
    follow_session_end(c);
    EXPECT_EQ(f.screen, ui::MenuScreen::Rooms);
    EXPECT_FALSE(f.controls.session_end);
    EXPECT_FALSE(f.flow.name_entry || f.flow.reveal_secret);
    EXPECT_EQ(f.flow.name_text, "");
  }
  {  // A lobby match: the lobby screen, the browser's choices back, the lobby's pass dropped.
    MenuFixture f;
    f.flow.lobby_pass = network::LobbyEntry{"CODE", "PASS", 2, 10, 0};
    f.flow.saved_server = SavedServer{std::uint8_t{1}, "Old room", true};
    f.flow.server_label = "Lobby room";
    f.controls.session_end = SessionEnd{"TIMED OUT", std::nullopt};
    MenuContext c = f.context();
    follow_session_end(c);
    EXPECT_EQ(f.screen, ui::MenuScreen::Lobby);
    EXPECT_EQ(f.flow.lobby_status, "OUT OF THE ROOM  /  TIMED OUT");
    EXPECT_FALSE(f.flow.lobby_pass);
    EXPECT_FALSE(f.flow.saved_server);
    EXPECT_EQ(f.flow.server_label, "Old room");
    EXPECT_EQ(f.flow.seat_choice, std::optional<std::uint8_t>(1));
    EXPECT_TRUE(f.flow.four_seats);
  }
  {  // A ladder seat to wait for: the joining screen, the ticket and map pick kept for the join.
    MenuFixture f;
    f.controls.session_end = SessionEnd{"WAITING FOR A SEAT IN THE 8", LadderRequeue{Pyramid::Duel, 2, "T-7", "breakwater"}};
    MenuContext c = f.context();
    follow_session_end(c);
    EXPECT_EQ(f.screen, ui::MenuScreen::Connecting);
    EXPECT_EQ(f.controls.status_line, "WAITING FOR A SEAT IN THE 8");
    ASSERT_TRUE(f.flow.ladder);
    EXPECT_EQ(f.flow.ladder->kind, Pyramid::Duel);
    EXPECT_EQ(f.flow.ladder->floor, 2);
    EXPECT_EQ(f.flow.ladder->ticket, "T-7");
    EXPECT_EQ(f.flow.ladder->map_pick, "breakwater");
  }
}

}  // namespace
}  // namespace menu
