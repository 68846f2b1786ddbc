#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <regex>

#include "net/network/transport.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/value.h"
#include "server/deathmatch_room/room_client.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace dm = network_deathmatch;

using room_client::board_has;
using room_client::port_of;
using room_client::RawClient;

TEST(DeathmatchRealRoom, JoinSnapshotsInputsReHelloGoodbyeAndTimeOut) {
  VantorProcess room({"--server", "127.0.0.1:0", "--mode", "deathmatch", "--bots", "4"});
  ASSERT_TRUE(room.wait_for_output("Ctrl+C stops it.", 20000ms)) << room.out_text << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("/ grand_courtyard / 4 fighters, bots in the seats players leave."), std::string::npos);
  const std::uint16_t port = port_of(room.out_text);
  ASSERT_NE(port, 0);

  RawClient first(port);
  first.say(network::Status{42, std::string(240, 'p')});
  const auto status = first.await<dm::StatusReply>(10000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->nonce, 42u);
  EXPECT_EQ(status->protocol, 8);
  EXPECT_EQ(status->capacity, 32u);
  EXPECT_EQ(status->players, 0u);
  EXPECT_EQ(status->mode, "deathmatch");
  EXPECT_EQ(status->map, MapId::GrandCourtyard);

  ASSERT_TRUE(first.join("tester"));
  EXPECT_EQ(first.seat, 3u);  // the bot in the highest seat made room
  ASSERT_TRUE(room.wait_for_output("seat 3: TESTER joined (1 players)", 20000ms)) << room.out_text << "\n" << room.ending();

  // Snapshots come every third tick without any input; the own seat and the board names ride along.
  // The board rides along every 48 ticks: collect until one came, and at least ten snapshots.
  std::vector<std::pair<std::uint64_t, dm::RoomState>> states;
  bool saw_board = false;
  const auto collect_until = Clock::now() + 15s;
  while ((states.size() < 10 || !saw_board) && Clock::now() < collect_until) {
    for (auto& s : first.states(100ms)) {
      saw_board = saw_board || (board_has(s.second, "TESTER") && board_has(s.second, "BOT 00"));
      states.push_back(std::move(s));
    }
  }
  ASSERT_GE(states.size(), 10u);
  for (const auto& [tick, state] : states) {
    EXPECT_EQ(tick % 3, 0u);
    EXPECT_EQ(state.ack, 0u);
    EXPECT_TRUE(std::ranges::any_of(state.dm.seats, [&](const auto& s) { return s.seat == first.seat; }));
  }
  EXPECT_TRUE(saw_board);

  for (std::uint64_t seq = 1; seq <= 20; ++seq) first.input(seq);
  std::uint64_t newest_ack = 0;
  for (int tries = 0; tries < 150 && newest_ack != 20; ++tries) {
    for (const auto& [tick, state] : first.states(100ms)) newest_ack = std::max(newest_ack, state.ack);
  }
  EXPECT_EQ(newest_ack, 20u);

  // A second Hello from the same address gets the same Welcome.
  first.say(first.hello("", "tester"));
  const auto again = first.await<dm::Welcome>(10000ms);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->id, first.seat);
  EXPECT_EQ(again->token, first.token);

  RawClient second(port);
  ASSERT_TRUE(second.join(""));
  EXPECT_EQ(second.seat, 2u);
  ASSERT_TRUE(room.wait_for_output("seat 2:  joined (2 players)", 20000ms)) << room.out_text << "\n" << room.ending();

  first.say(network::Goodbye{first.token});
  ASSERT_TRUE(room.wait_for_output("seat 3 left (1 players)", 20000ms)) << room.out_text << "\n" << room.ending();
  bool refilled = false;
  for (int tries = 0; tries < 300 && !refilled; ++tries) {
    for (const auto& [tick, state] : second.states(50ms)) {
      refilled = refilled || (board_has(state, "BOT 03") && board_has(state, "PLAYER 02"));
    }
  }
  EXPECT_TRUE(refilled);

  // Silent for more than 10 s: removed, and its seat goes back to a bot.
  ASSERT_TRUE(room.wait_for_output("seat 2 left (0 players)", 20000ms)) << room.out_text << "\n" << room.ending();
  ::kill(room.pid, SIGTERM);
  EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  EXPECT_NE(room.out_text.find("Vantor deathmatch stopped"), std::string::npos);
}

TEST(DeathmatchRealRoom, StartUpRefusalsAndTheBotTarget) {
  {
    VantorProcess room({"--server", "127.0.0.1:0", "--mode", "deathmatch", "--map", "the_lock"});
    EXPECT_EQ(room.wait_exit(10000ms), 2) << "\n" << room.ending();
    EXPECT_NE(room.err_text.find("the_lock has no deathmatch starts; deathmatch plays grand_courtyard"),
              std::string::npos)
        << room.err_text;
  }
  {
    auto taken = network::open_udp("127.0.0.1:0");
    const auto port = std::get<0>(network::local_address(std::get<0>(taken))).port();
    VantorProcess room({"--server", "127.0.0.1:" + std::to_string(port), "--mode", "deathmatch"});
    EXPECT_NE(room.wait_exit(10000ms), 0) << "\n" << room.ending();
    EXPECT_NE(room.err_text.find("Cannot bind deathmatch UDP port"), std::string::npos) << room.err_text;
  }
  struct Case {
    std::string bots;
    std::string fighters;
  };
  for (const Case& c : {Case{"0", "/ 0 fighters"}, Case{"99", "/ 32 fighters"}, Case{"-1", "/ 16 fighters"},
                        Case{"99999999999999999999999", "/ 16 fighters"}}) {
    VantorProcess room({"--server", "127.0.0.1:0", "--mode", "deathmatch", "--map", "breakwater", "--bots", c.bots});
    EXPECT_TRUE(room.wait_for_output("breakwater " + c.fighters, 20000ms)) << c.bots << ": " << room.out_text << "\n" << room.ending();
    ::kill(room.pid, SIGTERM);
    EXPECT_EQ(room.wait_exit(20000ms), 0) << "\n" << room.ending();
  }
}

}  // namespace
