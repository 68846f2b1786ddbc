#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <atomic>

#include "net/network/cookies.h"
#include "net/network/sources.h"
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
    EXPECT_TRUE(process.wait_for_output("Ctrl+C stops it.", 20000ms)) << process.out_text << "\n" << process.ending();
    port = port_of(process.out_text);
    EXPECT_NE(port, 0) << process.out_text;
  }
  ~RunningRoom() {
    if (process.pid <= 0) return;
    ::kill(process.pid, SIGTERM);
    EXPECT_EQ(process.wait_exit(20000ms), 0) << "\n" << process.ending();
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

    // An old client whose short Hello is refused ahead of the cookie check: the refusal is longer than
    // the Hello, so the flood draws no more answers than the Challenge bucket yields.
    const std::string old_hello = network::fill_hello(R"(["Hello",6])").substr(0, network::CHALLENGE_MIN_DATAGRAM);
    ASSERT_TRUE(std::holds_alternative<dm::Hello>(*dm::read_dm_message(old_hello)));
    constexpr int FLOOD = 100;
    const auto started = Clock::now();
    for (int i = 0; i < FLOOD; ++i) network::send_text(client.socket, client.room, old_hello);
    const auto answers = client.listen(500ms);
    const double seconds = seconds_since(started);
    const int refusals = count_of<network::Error>(answers);
    EXPECT_GE(refusals, 1) << kind.mode << ": a refused client still hears why";
    EXPECT_LE(refusals, static_cast<int>(network::CHALLENGE_BUCKET.burst + network::CHALLENGE_BUCKET.rate * seconds) + 1)
        << kind.mode << ": " << refusals << " refusals for " << FLOOD << " Hellos in " << seconds << " s";

    // A refusal no longer than its Hello takes nothing of the bucket: an outdated client's full Hello is
    // answered every time.
    dm::Hello outdated = client.hello("", "old");
    outdated.client = "0.7.11";
    for (int i = 0; i < 20; ++i) client.say(outdated);
    EXPECT_EQ(count_of<network::Error>(client.listen(1000ms)), 20) << kind.mode;

    // Once the bucket has refilled, a current client joins as before.
    RawClient player(room.port, kind.hunt);
    bool joined = false;
    for (const auto until = Clock::now() + 10s; !joined && Clock::now() < until;) joined = player.join("player");
    EXPECT_TRUE(joined) << kind.mode;
  }
}

// Spoofed Hellos from many sources, short ones that drain the Challenge bucket and full-size ones, sent
// at `per_second` each until the flood is dropped.
struct HelloFlood {
  std::atomic<bool> running{true};
  std::thread thread;

  HelloFlood(std::uint16_t port, bool hunt, int per_second) {
    thread = std::thread([this, port, hunt, per_second] {
      std::vector<RawClient> sources;
      for (int i = 1; i <= 64; ++i) sources.emplace_back(port, hunt, "127.0.9." + std::to_string(i) + ":0");
      const std::string short_hello = network::fill_hello(R"(["Hello",7,true,)" + std::string(hunt ? "true" : "false") + "]")
                                          .substr(0, network::CHALLENGE_MIN_DATAGRAM);
      const std::string full_hello = network::fill_hello(dm::write_dm_message(sources[0].hello("", "flood")));
      const int per_slice = std::max(1, per_second / 100);
      std::size_t next = 0;
      while (running.load()) {
        for (int i = 0; i < per_slice; ++i, ++next) {
          const RawClient& from = sources[next % sources.size()];
          network::send_text(from.socket, from.room, short_hello);
          network::send_text(from.socket, from.room, full_hello);
        }
        std::this_thread::sleep_for(10ms);  // the Challenges sent to the spoofed sources are never read
      }
    });
  }
  ~HelloFlood() {
    running = false;
    thread.join();
  }
};

// While 2,000 spoofed full-size Hellos and as many short ones a second reach the room, a player whose
// Hello is filled to the Challenge's size (as the game's client fills it) is answered on its first Hello
// and seated; a short Hello of a player that does not fill it waits for the Challenge bucket, and gets
// its Challenge once the flood is over.
TEST(DeathmatchRoomAbuse, ASpoofedHelloFloodDoesNotKeepAFilledHelloOut) {
  for (const RoomKind& kind : ROOM_KINDS) {
    RunningRoom room(kind);
    ASSERT_NE(room.port, 0);
    RawClient player(room.port, kind.hunt);
    const std::string unfilled = R"(["Hello",7,true,)" + std::string(kind.hunt ? "true" : "false") + R"(,"","late"])";
    ASSERT_LT(unfilled.size(), network::CHALLENGE_BYTES);
    ASSERT_GE(unfilled.size(), network::CHALLENGE_MIN_DATAGRAM);
    double seated_after = 0;
    {
      HelloFlood flood(room.port, kind.hunt, 2000);
      std::this_thread::sleep_for(500ms);  // the bucket is long empty
      const auto started = Clock::now();
      network::send_text(player.socket, player.room, network::fill_hello(dm::write_dm_message(player.hello("", "player"))));
      const auto challenge = player.await<network::Challenge>(10000ms);
      ASSERT_TRUE(challenge.has_value()) << kind.mode << ": a filled Hello went unanswered in the flood";
      network::send_text(player.socket, player.room, network::fill_hello(dm::write_dm_message(player.hello(challenge->cookie, "player"))));
      const auto welcome = player.await<dm::Welcome>(10000ms);
      ASSERT_TRUE(welcome.has_value()) << kind.mode;
      seated_after = seconds_since(started);
    }
    std::printf("%s: seated %.3f s after the first Hello, in the flood\n", kind.mode.c_str(), seated_after);
    RawClient late(room.port, kind.hunt);
    bool challenged = false;
    for (const auto until = Clock::now() + 10s; !challenged && Clock::now() < until;) {
      network::send_text(late.socket, late.room, unfilled);
      challenged = late.await<network::Challenge>(1000ms).has_value();
    }
    EXPECT_TRUE(challenged) << kind.mode << ": an unfilled Hello still gets its Challenge from the bucket";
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
        << room.process.out_text << "\n" << room.process.ending();

    // The player keeps its seat: a Hello a second later is welcomed with the same token.
    const auto again = Clock::now() + 1s;
    while (Clock::now() < again) player.listen(100ms);
    player.say(player.hello("", "player"));
    const auto welcome = player.await<dm::Welcome>(10000ms);
    ASSERT_TRUE(welcome.has_value()) << kind.mode;
    EXPECT_EQ(welcome->token, player.token);
  }
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One address holds at most four seats (a lobby party behind one router); the fifth is refused as a full
// room would be, said once in the log, while other addresses still join and a freed seat can be taken.
TEST(DeathmatchRoomAbuse, OneSourceHoldsAtMostFourSeats) {
  for (const RoomKind& kind : ROOM_KINDS) {
    RunningRoom room(kind);
    ASSERT_NE(room.port, 0);
    std::vector<std::unique_ptr<RawClient>> party;
    for (int i = 0; i < 4; ++i) {
      party.push_back(std::make_unique<RawClient>(room.port, kind.hunt));
      ASSERT_TRUE(party.back()->join("party" + std::to_string(i))) << kind.mode << " " << i;
    }
    RawClient fifth(room.port, kind.hunt);
    const auto refusal = [&] {
      fifth.say(fifth.hello("", "fifth"));
      const auto challenge = fifth.await<network::Challenge>(10000ms);
      if (!challenge) return std::string("no challenge");
      fifth.say(fifth.hello(challenge->cookie, "fifth"));
      const auto error = fifth.await<network::Error>(10000ms);
      return error ? error->code : std::string("no answer");
    };
    EXPECT_EQ(refusal(), "room_full") << kind.mode;
    EXPECT_EQ(refusal(), "room_full") << kind.mode;
    const std::string line = "Joins refused from 127.0.0.1: 1 since the last line; it holds as many seats as one "
                             "source may (VANTOR_SEATS_PER_SOURCE=4)";
    EXPECT_TRUE(room.process.wait_for_output(line, 10000ms)) << room.process.out_text << "\n" << room.process.ending();

    RawClient neighbour(room.port, kind.hunt, "127.0.0.2:0");
    EXPECT_TRUE(neighbour.join("neighbour")) << kind.mode;
    party.front()->say(network::Goodbye{party.front()->token});
    EXPECT_TRUE(room.process.wait_for_output(" left (4 players)", 10000ms)) << room.process.out_text << "\n" << room.process.ending();
    EXPECT_TRUE(fifth.join("fifth")) << kind.mode;
    // The second refusal came within the minute: counted, not said.
    EXPECT_EQ(occurrences(room.process.out_text, "Joins refused from 127.0.0.1"), 1u) << room.process.out_text;
  }
}

// One address that joins and leaves as fast as the room answers gets its first joins at once, then
// about one a second; other addresses join as before.
TEST(DeathmatchRoomAbuse, JoinsFromOneSourceAreRateLimited) {
  for (const RoomKind& kind : ROOM_KINDS) {
    RunningRoom room(kind);
    ASSERT_NE(room.port, 0);
    RawClient churner(room.port, kind.hunt, "127.0.0.3:0");
    churner.say(churner.hello("", "churner"));
    const auto challenge = churner.await<network::Challenge>(10000ms);
    ASSERT_TRUE(challenge.has_value()) << kind.mode;
    int joins = 0;
    const auto started = Clock::now();
    while (Clock::now() - started < 3s) {
      if (!churner.token.empty()) churner.say(network::Goodbye{churner.token});
      churner.token.clear();
      churner.say(churner.hello(challenge->cookie, "churner"));
      if (const auto welcome = churner.await<dm::Welcome>(300ms)) {
        churner.token = welcome->token;
        ++joins;
      }
    }
    const double seconds = seconds_since(started);
    EXPECT_GE(joins, 4) << kind.mode << ": the first joins come at once";
    EXPECT_LE(joins, static_cast<int>(network::JOIN_BUCKET.burst + network::JOIN_BUCKET.rate * seconds) + 1)
        << kind.mode << ": " << joins << " joins in " << seconds << " s";
    EXPECT_TRUE(room.process.wait_for_output("Joins refused from 127.0.0.3: 1 since the last line; it joins faster "
                                             "than one source may (16 at once, then 1 a second)",
                                             10000ms))
        << room.process.out_text;
    RawClient other(room.port, kind.hunt, "127.0.0.4:0");
    EXPECT_TRUE(other.join("other")) << kind.mode;
  }
}

}  // namespace
