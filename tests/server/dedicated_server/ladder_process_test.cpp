/*
 * Starts the program as a separate server process and observes it from outside: its printed lines,
 * its exit code and the datagrams it exchanges over loopback UDP. The port is chosen by the system
 * and read back from the "listening on" line, so a client can be created only after that line
 * appears. Waits have deadlines, and failures print the server's own output, since the fault may
 * lie in the other process.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "net/network/transport.h"
#include "process.h"
#include "raw_client.h"

namespace {

using namespace std::chrono_literals;

TEST(LadderProcess, FourSeatRoomSeatsAPilot) {
  VantorProcess server({"--server", ANY_LOOPBACK_PORT, "--mode", "2v2"});
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  RawClient pilot(port);
  ASSERT_TRUE(pilot.join(5));  // asks for side B's drone
  // Seat ids count from zero and the printed pilot number from one, so id 3 and "Pilot 4" are the
  // same seat.
  EXPECT_EQ(pilot.welcome->id, 3u);
  EXPECT_TRUE(server.wait_for_output("Pilot 4 joined", 20s)) << server.out_text << "\n" << server.ending();
}

// A bottom-floor room placed by "--seat" asks its siblings for their status every 2 s, on 127.0.0.1.
TEST(LadderProcess, WatcherAsksTheSiblingRooms) {
  // This socket plays the sibling room and stays open throughout, which keeps its port reserved
  // while the server polls it.
  auto sibling = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::uint16_t sibling_port = std::get<0>(network::local_address(sibling)).port();
  // The option takes a range, so a single port p is written as "p-p".
  const std::string range = std::to_string(sibling_port) + "-" + std::to_string(sibling_port);
  VantorProcess server({"--server", ANY_LOOPBACK_PORT, "--seat", "duel:1", "--seat-siblings", range});
  ASSERT_TRUE(server.wait_for_output("THE 16 promotion threshold (LADDER_PROMOTE_FULL_ROOMS): 16", 10s))
      << server.out_text << "\n" << server.ending();
  int statuses = 0;
  const auto end = std::chrono::steady_clock::now() + 8s;
  std::array<char, 2048> buffer{};
  while (statuses < 2 && std::chrono::steady_clock::now() < end) {
    pollfd fd{sibling.fd(), POLLIN, 0};
    // Waiting at most 100 ms at a time lets the outer loop look at its deadline even if nothing
    // arrives.
    if (::poll(&fd, 1, 100) <= 0) continue;
    // Empties the socket before polling again; datagrams that do not parse or are of another kind
    // are passed over.
    while (const auto got = network::receive(sibling, buffer)) {
      const auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
      if (message && std::holds_alternative<network::Status>(*message)) ++statuses;
    }
  }
  EXPECT_EQ(statuses, 2);  // two polls, about 2 s apart
}

TEST(LadderProcess, HumanDroneRefusedOnLadderPorts) {
  // 7830 lies inside 7775-7840, so the process must end by itself with code 2 and give the reason
  // on its error stream.
  VantorProcess run({"--server", "7830", "--human-drone"});
  EXPECT_EQ(run.wait_exit(20s), 2) << "\n" << run.ending();
  EXPECT_NE(run.err_text.find("--human-drone is only for a port outside 7775-7840"), std::string::npos) << run.err_text;
}

}  // namespace

#include <cstdlib>

#include "net/registry/fake_registry.h"

namespace {

// A payload room on floor 3 (placed by "--seat crossload:3") verifies its lone player's ticket with the
// registry, and after LADDER_PARK_SECONDS=1 parks them: the player gets "parked" with the fresh ticket.
TEST(LadderProcess, LonePayloadPlayerIsParked) {
  // Replies are listed in the order the server asks: first the ticket check, then the park
  // request.
  FakeRegistry fake({{FakeRegistry::reply(200, R"({"player":{"name":"Ann","points":5,"rung":2}})")},
                     {FakeRegistry::reply(200, R"({"ticket":"fresh-ticket"})")}});
  ::setenv("REGISTRY_URL", ("http://127.0.0.1:" + std::to_string(fake.port) + "/").c_str(), 1);
  ::setenv("REGISTRY_KEY", "test-key", 1);
  ::setenv("LADDER_PARK_SECONDS", "1", 1);
  VantorProcess server({"--server", ANY_LOOPBACK_PORT, "--seat", "crossload:3"});
  // The child received its copy of the environment when it started, so clearing the variables here
  // does not affect it and keeps them from later tests.
  for (const char* name : {"REGISTRY_URL", "REGISTRY_KEY", "LADDER_PARK_SECONDS"}) ::unsetenv(name);
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  ASSERT_TRUE(server.wait_for_output("Arena: VALLEY (valley)", 10s)) << server.out_text << "\n" << server.ending();

  RawClient player(port);
  const std::string hello_tail = R"(,"name":"Ann","proof":")" + std::string(64, 'a') + R"(","ticket":"old-ticket"})";
  auto hello = [&](const std::string& cookie) {
    std::string text = player.hello(cookie);
    // Drops the closing brace so that more fields can follow: {"x":1} becomes {"x":1 and
    // hello_tail supplies the comma, the fields and a new brace.
    text.pop_back();
    return text + hello_tail;
  };
  // Joining takes two rounds: a hello with an empty cookie brings a challenge, and the same hello
  // with the challenge's cookie brings the welcome.
  player.say_text(hello(""));
  const auto challenge = player.await<network::Challenge>(10000ms);
  ASSERT_TRUE(challenge);
  player.say_text(hello(challenge->cookie));
  const auto welcome = player.await<network::Welcome>(10000ms);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->name, "Ann");
  player.say(network::Ready{welcome->token});
  std::optional<network::Advance> parked;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!parked && std::chrono::steady_clock::now() < end) {
    for (auto& message : player.listen(50ms)) {
      if (auto* advance = std::get_if<network::Advance>(&message); advance && advance->outcome == "parked") {
        // Copied out because the pointer refers to a message in the list returned by listen, which
        // is gone after this pass.
        parked = *advance;
      }
    }
  }
  ASSERT_TRUE(parked) << server.err_text;
  EXPECT_EQ(parked->ticket, "fresh-ticket");
  // The player is sent to tier 2, not to the room's own floor 3.
  EXPECT_EQ(parked->tier, 2);
  const auto requests = fake.taken(2, 1s);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("POST /verify ", 0), 0u);
  EXPECT_EQ(requests[1].rfind("POST /park ", 0), 0u);
  EXPECT_NE(requests[1].find(R"("ticket":"old-ticket")"), std::string::npos);
}

}  // namespace
