/*
 * Runs the built program as real room processes and talks to them over loopback UDP. RawClient
 * speaks the protocol by hand for joining, chat, time-outs and status, while two RoomClients play
 * a match in a second room on a thread of its own. Each server picks its port, and a test must
 * read that port from the start-up line before it can connect. The steps of the first test depend
 * on their order, because seats are taken and freed along the way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "net/network/room_client.h"
#include "proto/network/snapshot_wire.h"
#include "net/network/status_query.h"
#include "net/network/transport.h"
#include "process.h"
#include "raw_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only one address is asked, so the first answer is the room's. An empty result means that the
// query itself failed.
std::optional<network::StatusReply> status_of(std::uint16_t port) {
  const auto address = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(port))).front();
  auto answers = network::query_status({address}, 500ms);
  if (!network::ok(answers)) return std::nullopt;
  return std::get<0>(answers).front();
}

void two_clients_see_each_other_move();

// One room process takes the protocol's round trips while the time-outs and the status probes, which
// need real time, run beside them.
TEST(RealRoom, ProtocolStatusTimeoutsAndPlay) {
  // This thread starts its own server, since a duel room has two seats and the steps below need
  // both. Its warm-up overlaps with the waiting here.
  std::thread play(two_clients_see_each_other_move);
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(server.wait_for_output("Arena: COURTYARD (courtyard)", 20s)) << "\n" << server.ending();

  // A bound socket that never answers stands for a room that is not there.
  const auto silent_socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  // The socket has to stay open for the whole test. Once it closed, the system could report the
  // port as unreachable, and the probe would no longer meet silence.
  const std::uint16_t silent_port = std::get<0>(network::local_address(silent_socket)).port();
  const auto silent_started = Clock::now();
  VantorProcess silent({"--status", "127.0.0.1:" + std::to_string(silent_port)});

  const auto empty = status_of(port);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->players, 0u);
  EXPECT_EQ(empty->capacity, 2u);

  RawClient unconfirmed(port);
  // This client joins but never sends Ready. It holds a seat until the room drops it, and the two
  // steps that expect both seats taken rely on that.
  ASSERT_TRUE(unconfirmed.join());
  // The later sleep counts from this moment, so time spent on the steps between is not added to
  // the wait.
  const auto unconfirmed_joined = Clock::now();

  RawClient first(port);
  ASSERT_TRUE(first.join());
  EXPECT_EQ(first.token.size(), 32u);
  first.say(network::Ready{first.token});
  std::vector<std::uint64_t> ticks;
  std::optional<wire::Value> payload;
  for (const auto& m : first.listen(500ms)) {
    if (const auto* s = std::get_if<network::Snapshot>(&m)) {
      ticks.push_back(s->tick);
      payload = s->snapshot;
    }
  }
  ASSERT_GE(ticks.size(), 5u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    // Snapshots go out on ticks divisible by 3, and the ticks must rise strictly, so a repeated or
    // reordered snapshot fails.
    EXPECT_EQ(ticks[i] % 3, 0u);
    if (i > 0) {
      EXPECT_GT(ticks[i], ticks[i - 1]);
    }
  }
  ASSERT_TRUE(payload && payload->find("sim") != nullptr);
  // Both seats count while the unconfirmed player is still there: "players" 2 is left out, no stand-in.
  EXPECT_EQ(payload->find("players"), nullptr);
  EXPECT_EQ(payload->find("ai"), nullptr);

  VantorProcess probe({"--status", address});
  EXPECT_EQ(probe.wait_exit(20s), 0) << "\n" << probe.ending();
  // The whole line is compared. It reads 2/2 only while the unconfirmed client still holds its
  // seat, so the probe has to finish before that client is dropped.
  EXPECT_EQ(probe.out_text, address + ": 2/2 players, map Courtyard, protocol 6\n");

  // The unconfirmed client is dropped after a little over 3 s; then a second player chats.
  std::this_thread::sleep_until(unconfirmed_joined + 3500ms);
  const auto after = status_of(port);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->players, 1u);
  RawClient second(port);
  // A duel room has two seats, so this join needs the one just freed.
  ASSERT_TRUE(second.join());
  second.say(network::Ready{second.token});
  // Gives the room a moment to take in Ready before the chat starts; whatever arrives meanwhile is
  // discarded.
  second.listen(50ms);
  // Five lines go out in one burst, and the room's rate rule passes four of them.
  for (int i = 0; i < 5; ++i) first.say(network::Chat{first.token, "line " + std::to_string(i)});
  // Wait for the four lines the rate rule lets through (bounded), then a while longer for a fifth.
  int lines = 0;
  for (const auto listen_until = Clock::now() + 10s; lines < 4 && Clock::now() < listen_until;) {
    for (const auto& m : second.listen(50ms)) lines += std::holds_alternative<network::ChatLine>(m) ? 1 : 0;
  }
  for (const auto& m : second.listen(300ms)) lines += std::holds_alternative<network::ChatLine>(m) ? 1 : 0;
  EXPECT_EQ(lines, 4);

  second.say(network::Goodbye{second.token});
  std::optional<network::StatusReply> after_goodbye;
  // Goodbye travels over UDP and the room handles it in its own time, so the count is polled until
  // it falls to 1 or ten seconds pass.
  for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
    after_goodbye = status_of(port);
    if (after_goodbye && after_goodbye->players == 1u) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(after_goodbye);
  EXPECT_EQ(after_goodbye->players, 1u);

  EXPECT_EQ(silent.wait_exit(20s), 1) << "\n" << silent.ending();
  // Only a lower bound can be checked, because the other steps ran in the meantime: the probe must
  // have waited about two seconds before giving up.
  EXPECT_GE(Clock::now() - silent_started, 1900ms);
  EXPECT_NE(silent.err_text.find("room did not answer"), std::string::npos);

  ::kill(server.pid, SIGTERM);
  // Status 0 shows that the room handled the signal and ended by itself; death by SIGTERM would
  // read 128 + 15 = 143.
  EXPECT_EQ(server.wait_exit(20s), 0) << "\n" << server.ending();
  EXPECT_NE(server.out_text.find("Player 1 joined"), std::string::npos);
  EXPECT_NE(server.out_text.find("Player 1 left"), std::string::npos);
  // A std::thread has to be joined before it is destroyed, and joining here also keeps the
  // thread's expectations within this test.
  play.join();
}

// The same refusals as in the planning tests, seen from outside: exit status 2 and the message on
// standard error.
TEST(RealRoom, LauncherRefusesModeAndPortMixes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--server", "7840", "--mode", "deathmatch"}, "--mode deathmatch is only for a port outside 7775-7840"},
      {{"--server", "7775", "--mode", "2v2"}, "--mode 2v2 is only for a port outside 7775-7840"},
      {{"--server", "9000", "--mode", "hunt", "--map", "courtyard"}, "--mode hunt plays lantern_wilds; drop --map or pass --map lantern_wilds"},
      {{"--server", "9000", "--mode", "duel"}, "--mode duel is not a room mode"},
  };
  // Each VantorProcess kills its child and closes its pipes when destroyed. Holding pointers keeps
  // the objects in place while the vector grows, so no copy is destroyed early.
  std::vector<std::unique_ptr<VantorProcess>> runs;
  // All runs start before the first wait, so they go on side by side.
  for (const Case& c : cases) runs.push_back(std::make_unique<VantorProcess>(c.arguments));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(runs[i]->wait_exit(20s), 2) << cases[i].message << "\n" << runs[i]->ending();
    EXPECT_NE(runs[i]->err_text.find(cases[i].message), std::string::npos) << runs[i]->err_text;
  }
}

// Two of the game's own room clients join one room, walk forward and see each other move in their
// snapshots once the warm-up (5 s) is over and the opponent comes into view.
void two_clients_see_each_other_move() {
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  std::array<network::RoomClient, 2> clients{
      std::get<0>(network::connect_default(address, 0, "Ace", "")),
      std::get<0>(network::connect_default(address, 0, "Bea", "")),
  };
  std::array<network::InputPacket, 2> packets{};
  // Where each client first saw its opponent; empty until the opponent has been visible once.
  std::array<std::optional<float>, 2> first_seen_x;
  std::array<bool, 2> saw_move{};
  const auto end = Clock::now() + 15s;  // a loaded machine may run the 5 s warm-up slower
  while (Clock::now() < end && !(saw_move[0] && saw_move[1])) {
    for (std::size_t i = 0; i < 2; ++i) {
      network::RoomClient& c = clients[i];
      if (auto got = network::poll_client(c); got && c.my_seat) {
        const auto read = network::read_snapshot_payload(got->snapshot);
        if (read) {
          const auto& other = read->sim.fighters[1 - *c.my_seat];
          // Sending back the fighter's own yaw keeps it facing the way it already does, so walking
          // forward follows a straight line.
          packets[i].look[0] = read->sim.fighters[*c.my_seat].yaw;
          if (!other.hidden && !first_seen_x[i]) first_seen_x[i] = other.feet[0];
          // Only the x coordinate counts, and it must differ by more than 0.5 from the first
          // sighting, so small jitter is not taken for movement.
          if (!other.hidden && first_seen_x[i] && std::fabs(other.feet[0] - *first_seen_x[i]) > 0.5f) saw_move[i] = true;
        }
      }
      // Input waits for a session. Each packet then gets the next seq and names the last tick
      // seen, or 0 before there is one.
      if (c.session) {
        packets[i].seq += 1;
        packets[i].movement = {0.0f, 1.0f};
        packets[i].view_tick = c.last_tick.value_or(0);
        network::send_input(c, packets[i]);
      }
    }
    std::this_thread::sleep_for(7ms);
  }
  EXPECT_TRUE(saw_move[0]) << clients[0].status;
  EXPECT_TRUE(saw_move[1]) << clients[1].status;
  EXPECT_EQ(clients[0].status, "connected");
  for (auto& c : clients) network::leave(c);
  EXPECT_TRUE(server.wait_for_output("left", 20s)) << "\n" << server.ending();
}

}  // namespace
