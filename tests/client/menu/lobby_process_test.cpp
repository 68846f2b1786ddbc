// The lobby page against a real `vantor --lobby` on loopback: create, join by a typed code, ready,
// kick, and the service going away.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "client/menu/lobby.h"
#include "client/menu/text_fields.h"
#include "menu_fixture.h"
#include "server/dedicated_server/process.h"

namespace menu {
namespace {

using namespace std::chrono_literals;
using ui::ActionKind;
using ui::MenuScreen;

// Runs both players' upkeep until `done` holds, within a generous bound.
template <typename Done>
bool until(MenuFixture& a, MenuFixture& b, Done done) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    for (MenuFixture* f : {&a, &b}) {
      MenuContext c = f->context();
      online_upkeep(c, network::monotonic_now());
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(LobbyProcess, CreateJoinByCodeReadyKickAndLoss) {
  ::unsetenv("LOBBY_SECRET");
  auto service = std::make_unique<VantorProcess>(std::vector<std::string>{"--lobby", ANY_LOOPBACK_PORT});
  const std::uint16_t port = service->wait_for_port("lobby service on ", 20s);
  ASSERT_NE(port, 0) << "\n" << service->ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ::setenv("VANTOR_LOBBY", address.c_str(), 1);

  MenuFixture leader, friend_;
  leader.screen = friend_.screen = MenuScreen::Lobby;
  leader.settings.player_name = "Ace";
  friend_.settings.player_name = "Bee";
  leader.press(ui::act(ActionKind::CreateLobby));
  ASSERT_TRUE(leader.flow.lobby) << leader.flow.lobby_status;
  EXPECT_EQ(lobby_card(leader.flow).headline, "REACHING THE LOBBY SERVICE");
  ASSERT_TRUE(until(leader, friend_, [&] { return leader.flow.lobby->view.has_value(); }));
  const std::string code = leader.flow.lobby->view->code;

  // The friend types the code on the lobby page and presses Enter.
  friend_.press(ui::act(ActionKind::JoinLobby));
  EXPECT_EQ(friend_.flow.lobby_status, "ENTER JOINS  /  ESC CANCELS");
  text_field_keys(FieldContext{friend_.screen, friend_.ui, friend_.flow, friend_.controls, friend_.view, friend_.settings},
                  FieldKeys{code, false, true, false});
  ASSERT_TRUE(until(leader, friend_, [&] {
    return friend_.flow.lobby && friend_.flow.lobby->view && leader.flow.lobby->view->members.size() == 2;
  })) << friend_.flow.lobby_status;
  EXPECT_EQ(lobby_card(friend_.flow).code, code);
  EXPECT_EQ(lobby_card(leader.flow).headline, "WAITING FOR 2 PLAYERS");

  leader.press(ui::act(ActionKind::PickMode, static_cast<std::uint8_t>(wire::LobbyMode::Duel)));
  // A new mode starts a new round of readiness: wait for it before readying.
  ASSERT_TRUE(until(leader, friend_, [&] {
    return friend_.flow.lobby->view->mode == wire::LobbyMode::Duel && leader.flow.lobby->view->mode == wire::LobbyMode::Duel;
  }));
  leader.press(ui::act(ActionKind::ToggleReady));
  friend_.press(ui::act(ActionKind::ToggleReady));
  ASSERT_TRUE(until(leader, friend_, [&] { return lobby_card(leader.flow).headline == "EVERYONE IS READY  /  START"; }))
      << lobby_card(leader.flow).headline;
  EXPECT_EQ(lobby_card(friend_.flow).headline, "EVERYONE IS READY  /  ACE STARTS");
  EXPECT_TRUE(lobby_card(leader.flow).can_start);

  // Only the leader removes; the friend is told and holds no lobby any more.
  friend_.press(ui::act(ActionKind::RemoveMember, 0));
  leader.press(ui::act(ActionKind::RemoveMember, 1));
  ASSERT_TRUE(until(leader, friend_, [&] { return !friend_.flow.lobby; }));
  EXPECT_EQ(friend_.flow.lobby_status, "THE LEADER REMOVED YOU");
  EXPECT_TRUE(leader.flow.lobby);

  // The service goes away: past its silence limit the lobby is lost.
  service.reset();
  MenuContext c = leader.context();
  online_upkeep(c, network::add_seconds(network::monotonic_now(), 7.0));
  EXPECT_FALSE(leader.flow.lobby);
  EXPECT_EQ(leader.flow.lobby_status, "LOST THE LOBBY SERVICE");
  ::unsetenv("VANTOR_LOBBY");
}

TEST(LobbyProcess, NoServiceAddressIsUnreachable) {
  ::setenv("VANTOR_LOBBY", "no such host name.invalid", 1);
  MenuFixture f;
  f.screen = MenuScreen::Lobby;
  f.flow.lobby_status = "OLD";
  f.press(ui::act(ActionKind::CreateLobby));
  ::unsetenv("VANTOR_LOBBY");
  EXPECT_FALSE(f.flow.lobby);
  EXPECT_EQ(f.flow.lobby_status, "LOBBY SERVICE UNREACHABLE");
}

}  // namespace
}  // namespace menu
