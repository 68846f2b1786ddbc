#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/network/cookies.h"
#include "net/network_deathmatch/pump.h"
#include "proto/network_deathmatch/messages.h"
#include "server/deathmatch_room/room_client.h"
#include "server/dedicated_server/process.h"

// Hostile clients against real deathmatch and hunt room processes: what one source can draw from a room
// or take of it must not cost the other players.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace dm = network_deathmatch;

using room_client::port_of;
using room_client::RawClient;

struct RoomKind {
  std::string mode;
  bool hunt = false;
};
const RoomKind ROOM_KINDS[] = {{"deathmatch", false}, {"hunt", true}};

// A room process without bots, started on port 0; the port comes from its start line.
struct RunningRoom {
  VantorProcess process;
  std::uint16_t port = 0;

  explicit RunningRoom(const RoomKind& kind)
      : process({"--server", "127.0.0.1:0", "--mode", kind.mode, "--bots", "0"}) {
    EXPECT_TRUE(process.wait_for_output("Ctrl+C stops it.", 20000ms)) << process.out_text << process.err_text;
    port = port_of(process.out_text);
    EXPECT_NE(port, 0) << process.out_text;
  }
  ~RunningRoom() {
    if (process.pid <= 0) return;
    ::kill(process.pid, SIGTERM);
    EXPECT_EQ(process.wait_exit(20000ms), 0);
  }
};

template <class T>
int count_of(const std::vector<dm::DmMessage>& messages) {
  int n = 0;
  for (const auto& m : messages) n += std::holds_alternative<T>(m) ? 1 : 0;
  return n;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Before any cookie a refusal goes only through the Challenge's gate: nothing for a datagram under 24
// bytes, and a flood of refused Hellos draws no more than the room-wide Challenge bucket yields.
TEST(DeathmatchRoomAbuse, RefusalsBeforeTheCookiePassTheChallengeGate) {
  for (const RoomKind& kind : ROOM_KINDS) {
    RunningRoom room(kind);
    ASSERT_NE(room.port, 0);
    RawClient client(room.port, kind.hunt);
    const std::string tiny = R"(["Hello",7])";
    ASSERT_LT(tiny.size(), network::CHALLENGE_MIN_DATAGRAM);
    ASSERT_TRUE(std::holds_alternative<dm::Hello>(*dm::read_dm_message(tiny))) << "the short datagram is a Hello";
    for (int i = 0; i < 50; ++i) network::send_text(client.socket, client.room, tiny);
    EXPECT_TRUE(client.listen(500ms).empty()) << kind.mode;

    // An outdated client: every Hello of it is refused ahead of the cookie check.
    dm::Hello outdated = client.hello("", "old");
    outdated.client = "0.7.11";
    constexpr int FLOOD = 100;
    const auto started = Clock::now();
    for (int i = 0; i < FLOOD; ++i) client.say(outdated);
    const auto answers = client.listen(500ms);
    const double seconds = seconds_since(started);
    const int refusals = count_of<network::Error>(answers);
    EXPECT_GE(refusals, 1) << kind.mode << ": a refused client still hears why";
    EXPECT_LE(refusals, static_cast<int>(network::CHALLENGE_BUCKET.burst + network::CHALLENGE_BUCKET.rate * seconds) + 1)
        << kind.mode << ": " << refusals << " refusals for " << FLOOD << " Hellos in " << seconds << " s";

    // Once the bucket has refilled, a current client joins as before.
    RawClient player(room.port, kind.hunt);
    bool joined = false;
    for (const auto until = Clock::now() + 10s; !joined && Clock::now() < until;) joined = player.join("player");
    EXPECT_TRUE(joined) << kind.mode;
  }
}

// Hellos that carry a seated player's address (here sent from the player's own socket, as a forger would
// write them) draw its Welcome again only a few times a second; the room counts the rest in its log.
TEST(DeathmatchRoomAbuse, RepeatedHellosOfASeatDrawAFewWelcomesASecond) {
  for (const RoomKind& kind : ROOM_KINDS) {
    RunningRoom room(kind);
    ASSERT_NE(room.port, 0);
    RawClient player(room.port, kind.hunt);
    ASSERT_TRUE(player.join("player")) << kind.mode;
    constexpr int FLOOD = 200;
    const auto started = Clock::now();
    for (int i = 0; i < FLOOD; ++i) network::send_text(player.socket, player.room, R"(["Hello",7])");
    int welcomes = 0;
    for (const auto& m : player.listen(500ms)) {
      const auto* welcome = std::get_if<dm::Welcome>(&m);
      if (welcome == nullptr) continue;
      ++welcomes;
      EXPECT_EQ(welcome->token, player.token);
    }
    const double seconds = seconds_since(started);
    EXPECT_GE(welcomes, 1) << kind.mode;
    EXPECT_LE(welcomes, static_cast<int>(dm::WELCOME_BUCKET.burst + dm::WELCOME_BUCKET.rate * seconds) + 1)
        << kind.mode << ": " << welcomes << " Welcomes for " << FLOOD << " Hellos in " << seconds << " s";
    EXPECT_TRUE(room.process.wait_for_output(" repeated Hellos got no Welcome (at most 4 a second)", 10000ms))
        << room.process.out_text;

    // The player keeps its seat: a Hello a second later is welcomed with the same token.
    const auto again = Clock::now() + 1s;
    while (Clock::now() < again) player.listen(100ms);
    player.say(player.hello("", "player"));
    const auto welcome = player.await<dm::Welcome>(10000ms);
    ASSERT_TRUE(welcome.has_value()) << kind.mode;
    EXPECT_EQ(welcome->token, player.token);
  }
}

}  // namespace
