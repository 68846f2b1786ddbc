/*
 * Drives the menu's side of a lobby without the real service: a Listener on loopback takes the
 * datagrams, and a LobbyClient is handed a ready-made view, so no join handshake runs. Button
 * presses go through MenuFixture::press, after which the tests read the flow, the screen and the
 * listener. Service events are injected with take_lobby_event, then follow_lobby_start and
 * follow_join are called by hand in the order a start passes through them. The closing tests cover
 * the lobby card in the UI state and launches into deathmatch and hunt rooms.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "client/menu/browser.h"
#include "client/play/session.h"
#include "client/menu/hud.h"
#include "client/menu/lobby.h"
#include "menu_fixture.h"
#include "net/lobby/protocol.h"

namespace menu {
namespace {

using ui::ActionKind;
using ui::MenuScreen;
using wire::LobbyMode;

// A lobby connection that already holds a view, sending to a listener instead of the service.
lobby::LobbyClient held_lobby(const Listener& service, LobbyMode mode, std::vector<bool> ready, std::uint64_t you = 0,
                              std::uint64_t leader = 0) {
  // The client gets its own socket on a free port and sends to the listener's address, so what an
  // action sends can be read back from `service`. `ready` sets both the head count and the
  // readiness: {true, false} gives P1 ready and P2 not. `you` and `leader` are positions in that
  // list, so the defaults make the player P1 and the leader.
  lobby::LobbyClient client;
  client.socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  client.lobby_address = service.address();
  lobby::LobbyView view{"ABCD", "token", you, leader, mode, 1, {}, std::nullopt};
  for (std::size_t i = 0; i < ready.size(); ++i) view.members.push_back({"P" + std::to_string(i + 1), ready[i], false});
  client.view = view;
  return client;
}

// The port of the LobbyGo the service received, or none when no start was sent.
std::optional<std::uint16_t> sent_go(const Listener& service) {
  // One datagram is examined, and 300 ms without one counts as nothing sent, so a case that
  // expects no start waits out that time. A request of another kind also gives none.
  const std::optional<std::string> d = service.next(300);
  if (!d) return std::nullopt;
  const auto request = lobby::read_request(*d);
  if (!request) return std::nullopt;
  if (const auto* go = std::get_if<lobby::LobbyGo>(&*request)) return go->port;
  return std::nullopt;
}

TEST(Lobby, StartNeedsTheLeaderAFittingHeadCountEveryoneReadyAndARoom) {
  struct Case {
    const char* what;
    LobbyMode mode;
    std::vector<bool> ready;
    std::uint64_t leader;
    int watch;  // 0 none, 1 every room full, 2 the second room free
    std::string status;
    std::optional<std::uint16_t> port;
  };
  ::setenv("VANTOR_DEATHMATCH_PORT", "+7851", 1);
  // The deathmatch row starts with one member and no room watch, because its port comes from the
  // environment variable: "+7851" is read as 7851, plus sign included. The duel row without a
  // watch is refused, since there the watch has to find the room.
  const Case cases[] = {
      {"payload never starts", LobbyMode::Crossload, {true, true}, 0, 2, "", std::nullopt},
      {"a duel of three", LobbyMode::Duel, {true, true, true}, 0, 2, "", std::nullopt},
      {"someone not ready", LobbyMode::Duel, {true, false}, 0, 2, "", std::nullopt},
      {"not the leader", LobbyMode::Duel, {true, true}, 1, 2, "", std::nullopt},
      {"no room watch", LobbyMode::Duel, {true, true}, 0, 0, "ROOM LIST NOT READY", std::nullopt},
      {"every room full", LobbyMode::TwoVsTwo, {true, true, true}, 0, 1, "NO EMPTY ROOM RIGHT NOW  /  TRY AGAIN", std::nullopt},
      {"a free duel room", LobbyMode::Duel, {true, true}, 0, 2, "STARTING", 7778},
      {"a free 2v2 room", LobbyMode::TwoVsTwo, {true, true, true, true}, 0, 2, "STARTING", 7824},
      {"deathmatch alone", LobbyMode::Deathmatch, {true}, 0, 0, "STARTING", 7851},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new listener for each row, so a datagram from an earlier row cannot be taken for this
    // one's.
    Listener service;
    MenuFixture f;
    f.screen = MenuScreen::Lobby;
    // Watch replies match list entries by position, so this order must agree with the rooms given
    // to set_watch. With watch 2, Duel 1 stands at 2 of 2 and Duel 2 at 0 of 2, so the duel goes
    // to port 7778.
    f.list.entries = {{"Duel 1", "127.0.0.1", 7777, std::nullopt}, {"Duel 2", "127.0.0.1", 7778, std::nullopt},
                      {"Duo 1", "127.0.0.1", 7823, std::nullopt}, {"Duo 2", "127.0.0.1", 7824, std::nullopt}};
    if (k.watch == 1) f.set_watch({{2, 2}, {2, 2}, {4, 4}, {4, 4}});
    if (k.watch == 2) f.set_watch({{2, 2}, {0, 2}, {4, 4}, {1, 4}});
    f.flow.lobby = held_lobby(service, k.mode, k.ready, 0, k.leader);
    f.press(ui::act(ActionKind::StartMatch));
    EXPECT_EQ(f.flow.lobby_status, k.status);
    EXPECT_EQ(sent_go(service), k.port);
  }
  ::unsetenv("VANTOR_DEATHMATCH_PORT");
}

// The list holds two members, with the player leading at index 0. Index 0 is the player and 2 is
// one past the end, so only index 1 goes out as a LobbyKick. The old notice is gone whether or not
// a request was sent.
TEST(Lobby, KickLeavesOutTheLeaderThemselvesAndMembersPastTheList) {
  const struct {
    std::uint8_t member;
    bool sent;
  } cases[] = {{0, false}, {1, true}, {2, false}};
  for (const auto& k : cases) {
    Listener service;
    MenuFixture f;
    f.flow.lobby = held_lobby(service, LobbyMode::Duel, {true, false});
    f.flow.lobby_status = "OLD NOTICE";
    f.press(ui::act(ActionKind::RemoveMember, k.member));
    EXPECT_EQ(f.flow.lobby_status, "");
    const std::optional<std::string> d = service.next(300);
    EXPECT_EQ(d.has_value(), k.sent) << int(k.member);
    if (d) {
      const auto request = lobby::read_request(*d);
      ASSERT_TRUE(request && std::holds_alternative<lobby::LobbyKick>(*request));
      EXPECT_EQ(std::get<lobby::LobbyKick>(*request).member, k.member);
    }
  }
}

// A Notice changes the text and leaves the lobby, the waiting start and the pass alone. A Closed
// drops all three and gives the browser back the label kept in saved_server.
TEST(Lobby, RefusalsKeepTheLobbyAndLossesEndIt) {
  struct Case {
    bool loss;
    const char* code;
    const char* text;
  };
  // `something_new` is a code with no wording of its own: the player still gets a general refusal,
  // and the lobby is kept.
  const Case cases[] = {
      {false, "bad_room", "THAT ROOM TAKES NO LOBBIES"},
      {false, "not_ready", "NOT EVERYONE IS READY"},
      {false, "lobby_size", "WRONG HEAD COUNT FOR THIS MODE"},
      {false, "not_leader", "ONLY THE LEADER CAN DO THAT"},
      {false, "kick_stale", "THE LOBBY CHANGED  /  TRY AGAIN"},
      {false, "go_too_soon", "WAIT A MOMENT BEFORE STARTING AGAIN"},
      {false, "something_new", "THE LOBBY SAID NO"},
      {true, "lobby_busy", "LOBBY SERVICE BUSY  /  TRY AGAIN"},
      {true, "lobby_lost", "LOST THE LOBBY SERVICE"},
      {true, "lobby_kicked", "THE LEADER REMOVED YOU"},
      {true, "lobby_unknown", "NO OPEN LOBBY WITH THAT CODE"},
      {true, "lobby_update_required", "THAT LOBBY IS ON ANOTHER VERSION"},
      {true, "bad_name", "LOBBY ERROR"},
  };
  for (const Case& k : cases) {
    Listener service;
    MenuFixture f;
    f.flow.lobby = held_lobby(service, LobbyMode::Duel, {true, true});
    // Everything a loss has to clear or restore is filled in first; otherwise the checks after a
    // loss would hold without any clearing having happened.
    f.flow.lobby_start = LobbyStartOrder{lobby::Start{}, 0.0f};
    f.flow.saved_server = SavedServer{1, "MY ROOM", true};
    f.flow.lobby_pass = network::LobbyEntry{"ABCD", "pass", 2, 9, 0};
    MenuContext c = f.context();
    if (k.loss) take_lobby_event(c, lobby::Closed{k.code});
    else take_lobby_event(c, lobby::Notice{k.code});
    EXPECT_EQ(f.flow.lobby_status, k.text) << k.code;
    EXPECT_EQ(f.flow.lobby.has_value(), !k.loss) << k.code;
    EXPECT_EQ(f.flow.lobby_start.has_value(), !k.loss) << k.code;
    // A loss puts the browser's choices back.
    EXPECT_EQ(f.flow.server_label, k.loss ? "MY ROOM" : "") << k.code;
    EXPECT_EQ(f.flow.lobby_pass.has_value(), !k.loss) << k.code;
  }
}

// Later checks rely on these values: seat 1 becomes the seat choice, "signed" travels in the join
// message as lobby_pass, and `port` has to match a listed room for a duel to be followed.
lobby::Start duel_start(std::uint16_t port) {
  lobby::Start start;
  start.code = "ABCD";
  start.seat = lobby::StartSeat{1, ""};
  start.pass = "signed";
  start.port = port;
  start.size = 2;
  start.until = 99;
  start.mode = LobbyMode::Duel;
  return start;
}

// Age decides whether a kept start is still good. Received at 100 s and followed at 120 s, it is
// 20 s old and leads to a join; in the second fixture it arrives at 0 s and is looked at again at
// 30.5 s, past the limit.
TEST(Lobby, AStartDuringAMatchWaitsUntilTheMatchIsLeftAndGoesStaleAfterThirtySeconds) {
  Listener room;
  MenuFixture f;
  f.screen = MenuScreen::Pause;
  f.list.entries = {{"Elsewhere", "127.0.0.1", 7790, std::nullopt}, {"Lobby room", "127.0.0.1", room.port(), std::nullopt}};
  f.flow.server_label = "BROWSER PICK";
  // Holding a RoomClient is enough to count as being in a match, so no room has to answer here.
  play::take_room(f.controls, network::RoomClient{});
  f.now = 100.0f;
  {
    MenuContext c = f.context();
    take_lobby_event(c, duel_start(room.port()));
    FrameFlags flags;
    follow_lobby_start(c, flags);
  }
  EXPECT_EQ(f.flow.lobby_status, "YOUR LOBBY STARTED  /  LEAVE THIS MATCH TO FOLLOW");
  ASSERT_TRUE(f.flow.lobby_start);
  EXPECT_FALSE(f.flow.pending_connect);

  // The match is left 20 s later: the start is followed into the listed room as a lobby join.
  play::drop_room(f.controls);
  f.now = 120.0f;
  {
    MenuContext c = f.context();
    FrameFlags flags;
    follow_lobby_start(c, flags);
  }
  EXPECT_EQ(f.flow.lobby_status, "");
  ASSERT_TRUE(f.flow.pending_connect);
  EXPECT_EQ(f.flow.pending_connect->from, JoinFrom::Lobby);
  EXPECT_EQ(f.screen, MenuScreen::Connecting);
  EXPECT_EQ(f.flow.seat_choice, std::optional<std::uint8_t>(1));
  // The browser's label is put aside when the lobby join takes over, which is what lets the
  // refused join below restore it.
  ASSERT_TRUE(f.flow.saved_server);
  EXPECT_EQ(f.flow.saved_server->server_label, "BROWSER PICK");
  EXPECT_TRUE(room.saw("\"lobby_pass\":\"signed\""));

  // The room turns the lobby's members away: back to the lobby page with the browser's choices restored.
  f.flow.pending_connect->client.status = "room_full";
  {
    MenuContext c = f.context();
    follow_join(c);
  }
  // A lobby join refused with room_full ends at once, unlike a plain entry-floor join from the
  // browser, which goes on to other rooms. The pass is dropped too, so it does not stay behind for
  // a later join.
  EXPECT_EQ(f.screen, MenuScreen::Lobby);
  EXPECT_EQ(f.flow.lobby_status, "COULD NOT JOIN  /  ROOM FULL");
  EXPECT_EQ(f.flow.server_label, "BROWSER PICK");
  EXPECT_FALSE(f.flow.lobby_pass);

  // A start kept past 30 s is not followed.
  MenuFixture g;
  // The same room list as before, so the start's age is the one reason left for not following it.
  g.list = f.list;
  play::take_room(g.controls, network::RoomClient{});
  {
    MenuContext c = g.context();
    take_lobby_event(c, duel_start(room.port()));
    FrameFlags flags;
    follow_lobby_start(c, flags);
  }
  play::drop_room(g.controls);
  g.now = 30.5f;
  {
    MenuContext c = g.context();
    FrameFlags flags;
    follow_lobby_start(c, flags);
  }
  EXPECT_EQ(g.flow.lobby_status, "YOUR LOBBY'S START HAS PASSED  /  THE LEADER CAN START AGAIN");
  EXPECT_FALSE(g.flow.pending_connect);
  EXPECT_FALSE(g.flow.lobby_start);
}

// A duel start carries only a port, which is looked up in the player's own room list: 7791 is not
// there, so neither a join nor a launch follows.
TEST(Lobby, AStartForAnUnlistedRoomOrADeathmatch) {
  MenuFixture f;
  f.list.entries = {{"Only", "127.0.0.1", 7790, std::nullopt}};
  {
    MenuContext c = f.context();
    take_lobby_event(c, duel_start(7791));
    FrameFlags flags;
    follow_lobby_start(c, flags);
    EXPECT_FALSE(flags.launch);
  }
  EXPECT_EQ(f.flow.lobby_status, "THAT ROOM IS NOT ON YOUR ROOM LIST");
  EXPECT_FALSE(f.flow.pending_connect);

  // Port 7852 is not listed either, yet the deathmatch is followed, because its address is built
  // from the host in VANTOR_LOBBY and the start's port. "[::1]:7860" gives the host ::1, and with
  // 7852 the result is "::1:7852", without brackets.
  lobby::Start dm = duel_start(7852);
  dm.mode = LobbyMode::Deathmatch;
  ::setenv("VANTOR_LOBBY", "[::1]:7860", 1);
  MenuContext c = f.context();
  take_lobby_event(c, dm);
  FrameFlags flags;
  follow_lobby_start(c, flags);
  ::unsetenv("VANTOR_LOBBY");
  EXPECT_EQ(f.flow.dm_address, "::1:7852");
  // Following the start only asks for the launch through the flags; finish_frame is the step that
  // carries it out.
  EXPECT_EQ(flags.launch, std::optional<LaunchKind>(LaunchKind::DeathmatchRoom));
}

// A host in the setting wins over the list. With no setting the first listed room's address is
// used, and with no list either, loopback. A port is cut off and IPv6 brackets are removed, so
// "[fe80::1]:9000" gives fe80::1.
TEST(Lobby, TheServiceHostAndAddress) {
  servers::ServerList list;
  list.entries = {{"First", "10.1.2.3", 7777, std::nullopt}};
  const struct {
    std::optional<std::string> env;
    const servers::ServerList* list;
    const char* host;
  } cases[] = {
      {std::nullopt, &list, "10.1.2.3"},
      {std::nullopt, nullptr, "127.0.0.1"},
      {"", &list, "10.1.2.3"},
      {"lobby.example:9000", &list, "lobby.example"},
      {"[fe80::1]:9000", &list, "fe80::1"},
      {"[fe80::1]", &list, "fe80::1"},
      {"plainhost", &list, "plainhost"},
  };
  for (const auto& k : cases) EXPECT_EQ(lobby_host(k.env, k.list), k.host) << k.env.value_or("(unset)");
  // A readable "host:port" is the address itself; otherwise the host on the service's port.
  const auto own = lobby_address(std::string("127.0.0.1:9123"), &list);
  ASSERT_TRUE(network::ok(own));
  EXPECT_EQ(std::get<network::Address>(own).port(), 9123);
  const auto fallback = lobby_address(std::string("127.0.0.1"), &list);
  ASSERT_TRUE(network::ok(fallback));
  EXPECT_EQ(std::get<network::Address>(fallback).port(), lobby::LOBBY_PORT);
}

// One member who is not ready is named, several are counted: {true, false} waits for P2, while
// {false, false, true, true} waits for 2 players. Two ready members in a duel let P1 start as
// leader, but P2 sees the same lobby with can_start false.
TEST(Lobby, CardFollowsTheMembersAndThePlan) {
  Listener service;
  struct Case {
    LobbyMode mode;
    std::vector<bool> ready;
    std::uint64_t you;
    std::string headline;
    std::string detail;
    std::string_view note;
    bool can_start;
  };
  const Case cases[] = {
      {LobbyMode::Duel, {true, false}, 0, "WAITING FOR P2", "2 OF 4  /  SHARE THE CODE", "WAITING FOR READY", false},
      {LobbyMode::TwoVsTwo, {false, false, true, true}, 0, "WAITING FOR 2 PLAYERS", "4 OF 4  /  THE LOBBY IS FULL",
       "WAITING FOR READY", false},
      {LobbyMode::Duel, {true, true}, 0, "EVERYONE IS READY  /  START", "2 OF 4  /  SHARE THE CODE", "", true},
      {LobbyMode::Duel, {true, true}, 1, "EVERYONE IS READY  /  P1 STARTS", "2 OF 4  /  SHARE THE CODE", "", false},
      {LobbyMode::Duel, {true, true, true}, 0, "DUEL  NEEDS EXACTLY 2", "3 OF 4  /  SHARE THE CODE", "NEEDS EXACTLY 2", false},
      {LobbyMode::Crossload, {true, true}, 0, "PAYLOAD  PAUSED FOR NOW", "2 OF 4  /  SHARE THE CODE", "PAUSED FOR NOW", false},
  };
  for (const Case& k : cases) {
    MenuFlow flow;
    flow.lobby = held_lobby(service, k.mode, k.ready, k.you, 0);
    const ui::LobbyCard card = lobby_card(flow);
    EXPECT_TRUE(card.in_lobby);
    EXPECT_EQ(card.code, "ABCD");
    EXPECT_EQ(card.headline, k.headline);
    EXPECT_EQ(card.detail, k.detail);
    EXPECT_EQ(card.start_note, k.note) << k.headline;
    EXPECT_EQ(card.can_start, k.can_start) << k.headline;
    // The entry must exist before the next line dereferences it. `you` is a position in the member
    // list, and the leader is at 0 in every row.
    ASSERT_TRUE(card.members[k.you]);
    EXPECT_TRUE(card.members[k.you]->you);
    EXPECT_TRUE(card.members[0]->leads);
  }
  // Seat tags of a two-against-two plan; a connection still opening says so.
  MenuFlow duo;
  duo.lobby = held_lobby(service, LobbyMode::TwoVsTwo, {true, true, true, true});
  const ui::LobbyCard card = lobby_card(duo);
  EXPECT_EQ(card.members[0]->seat, "TEAM A  /  RIFLE");
  EXPECT_EQ(card.members[2]->seat, "TEAM B  /  RIFLE");
  // A client without a view is the state between asking for a lobby and the first answer from the
  // service.
  duo.lobby->view.reset();
  EXPECT_EQ(lobby_card(duo).headline, "REACHING THE LOBBY SERVICE");
  EXPECT_FALSE(lobby_card(duo).in_lobby);
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

// refresh_menu_flow returns whether it changed the UI state. One `ui` is carried through the whole
// test, so each result depends on the calls before it.
TEST(LobbyHud, TheCardIsWrittenOnChangeOnlyAndOnlyOnThePlayAndLobbyPages) {
  Listener service;
  MenuFixture f;
  f.flow.lobby = held_lobby(service, wire::LobbyMode::Duel, {true, false});
  f.flow.lobby_status = "STARTING";
  ui::UiState ui;
  EXPECT_TRUE(refresh_menu_flow(ui, ui::MenuScreen::Lobby, f.view, f.flow, f.settings));
  EXPECT_EQ(ui.lobby.code, "ABCD");
  EXPECT_EQ(ui.lobby.notice, "STARTING");
  EXPECT_EQ(ui.name_entry, "SET NAME");
  // A steady frame writes nothing.
  EXPECT_FALSE(refresh_menu_flow(ui, ui::MenuScreen::Lobby, f.view, f.flow, f.settings));
  // Elsewhere the card is left as it was.
  f.flow.lobby_status = "NEWER";
  // The flow already holds a newer notice, so a false result here comes from the page and not from
  // a lack of changes.
  EXPECT_FALSE(refresh_menu_flow(ui, ui::MenuScreen::Title, f.view, f.flow, f.settings));
  EXPECT_EQ(ui.lobby.notice, "STARTING");
  // The name field shows its cursor while typing.
  f.flow.name_entry = true;
  f.flow.name_text = "Ace";
  EXPECT_TRUE(refresh_menu_flow(ui, ui::MenuScreen::Settings, f.view, f.flow, f.settings));
  EXPECT_EQ(ui.name_entry, "Ace_");
  EXPECT_FALSE(refresh_menu_flow(ui, ui::MenuScreen::Settings, f.view, f.flow, f.settings));
}

}  // namespace
}  // namespace menu

namespace menu {
namespace {

// OnlineMode 3 asks for a deathmatch room and 4 for a hunt room, each at the address in its own
// environment variable. A lobby start supplies the address through dm_address instead.
TEST(RoomLaunch, DeathmatchAndHuntRoomsFromTheMenusOrALobbyStart) {
  {
    ::setenv("DEATHMATCH_ROOM", "no-such-host.invalid:7850", 1);
    // Names under .invalid are reserved and do not resolve, so the launch fails on the address and
    // must leave the menu open on the same page.
    MenuFixture f;
    f.screen = MenuScreen::Rooms;
    f.press(ui::act(ActionKind::OnlineMode, 3));
    ::unsetenv("DEATHMATCH_ROOM");
    EXPECT_EQ(f.controls.status_line, "COULD NOT REACH THE DEATHMATCH ROOM");
    EXPECT_FALSE(f.controls.deathmatch());
    EXPECT_TRUE(f.view.menu_open);
    EXPECT_EQ(f.screen, MenuScreen::Rooms);
  }
  for (const bool hunt : {false, true}) {
    Listener room;
    const std::string address = "127.0.0.1:" + std::to_string(room.port());
    ::setenv(hunt ? "HUNT_ROOM" : "DEATHMATCH_ROOM", address.c_str(), 1);
    MenuFixture f;
    f.screen = MenuScreen::Rooms;
    f.press(ui::act(ActionKind::OnlineMode, hunt ? 4 : 3));
    ::unsetenv(hunt ? "HUNT_ROOM" : "DEATHMATCH_ROOM");
    // The variable is already unset here, so the address has to be read during the press itself.
    ASSERT_TRUE(f.controls.deathmatch()) << f.controls.status_line;
    EXPECT_TRUE(f.controls.deathmatch_live);
    EXPECT_FALSE(f.view.menu_open);
    EXPECT_EQ(f.screen, MenuScreen::Pause);
    EXPECT_TRUE(room.next().has_value());  // the room hears the join
  }
  // A lobby's deathmatch start names its own room.
  Listener room;
  MenuFixture f;
  f.flow.dm_address = "127.0.0.1:" + std::to_string(room.port());
  MenuContext c = f.context();
  online_upkeep(c, network::monotonic_now());  // nothing to follow yet
  FrameFlags flags;
  flags.launch = LaunchKind::DeathmatchRoom;
  finish_frame(c, flags);
  EXPECT_TRUE(f.controls.deathmatch());
  EXPECT_TRUE(room.next().has_value());
  // The launch uses the address up, so it cannot direct a later one.
  EXPECT_TRUE(f.flow.dm_address.empty());
}

}  // namespace
}  // namespace menu
