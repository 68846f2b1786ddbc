#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "server/deathmatch_room/room_client.h"
#include "server/dedicated_server/process.h"
#include "server/dedicated_server/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Protocol { Game, Room, HuntRoom };

struct RoomKind {
  std::string name;
  std::vector<std::string> arguments;
  std::string banner;  // the end of the start line that names the port
  Protocol protocol;
  bool goodbye;  // the room sends its seated players a Goodbye when it stops
};

// Seats one client in the room and leaves it there; true once the room welcomed it.
struct SeatedClient {
  std::unique_ptr<RawClient> game;
  std::unique_ptr<room_client::RawClient> room;

  bool sit(Protocol protocol, std::uint16_t port) {
    if (protocol == Protocol::Game) {
      game = std::make_unique<RawClient>(port);
      if (!game->join()) return false;
      game->say(network::Ready{game->token});
      return game->await<network::Snapshot>(10s).has_value();
    }
    room = std::make_unique<room_client::RawClient>(port, protocol == Protocol::HuntRoom);
    return room->join("tester");
  }
};

// Every room kind, with a player seated, stops on SIGTERM: goodbyes where the room sends them, its last
// line and exit status 0 (how long it took is printed, not held to a budget: the machine may be busy).
TEST(RoomStop, EveryRoomKindStopsOnSigtermWithAPlayerSeated) {
  const std::vector<RoomKind> kinds = {
      {"--server", {"--server", "127.0.0.1:0"}, "Ctrl+C stops it.", Protocol::Game, true},
      {"--mode 2v2", {"--server", "127.0.0.1:0", "--mode", "2v2"}, "Ctrl+C stops it.", Protocol::Game, true},
      {"--human-drone", {"--server", "127.0.0.1:0", "--human-drone"}, "open seats are AI until a human sits",
       Protocol::Game, true},
      {"--mode deathmatch", {"--server", "127.0.0.1:0", "--mode", "deathmatch", "--bots", "2"}, "Ctrl+C stops it.",
       Protocol::Room, false},
      {"--mode hunt", {"--server", "127.0.0.1:0", "--mode", "hunt", "--bots", "0"}, "Ctrl+C stops it.",
       Protocol::HuntRoom, false},
  };
  // All rooms start at once; the slow starters build their maps while the first ones are tried.
  std::vector<std::unique_ptr<VantorProcess>> rooms;
  for (const RoomKind& kind : kinds) rooms.push_back(std::make_unique<VantorProcess>(kind.arguments));
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const RoomKind& kind = kinds[i];
    VantorProcess& room = *rooms[i];
    SCOPED_TRACE(kind.name);
    ASSERT_TRUE(room.wait_for_output(kind.banner, 60s)) << room.out_text << "\n" << room.ending();
    const std::uint16_t port = loopback_port_after(room.out_text, "on ");
    ASSERT_NE(port, 0) << room.out_text;
    SeatedClient client;
    ASSERT_TRUE(client.sit(kind.protocol, port));

    const auto signalled = Clock::now();
    ::kill(room.pid, SIGTERM);
    if (kind.goodbye) {
      EXPECT_TRUE(client.game->await<network::Goodbye>(20s).has_value());
    }
    EXPECT_EQ(room.wait_exit(20s), 0) << room.out_text << "\n" << room.ending();
    std::printf("%s: stopped %.3f s after the signal\n", kind.name.c_str(),
                std::chrono::duration<double>(Clock::now() - signalled).count());
    EXPECT_NE(room.out_text.find(" stopped\n"), std::string::npos) << room.out_text;
  }
}

}  // namespace
