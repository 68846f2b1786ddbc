#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <thread>

#include "process.h"
#include "raw_client.h"

// Hostile clients against a real room process: what one client can do must not cost the others.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Snapshots waiting for the client, read without waiting.
int take_snapshots(const RawClient& client) {
  int snapshots = 0;
  std::array<char, 16384> buffer{};
  while (const auto got = network::receive(client.socket, buffer)) {
    const auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
    snapshots += message && std::holds_alternative<network::Snapshot>(*message) ? 1 : 0;
  }
  return snapshots;
}

// Nobody reads the room's standard output while one client joins and leaves as fast as the room answers:
// the log lines it causes fill the pipe, and the room must go on stepping for the player who stays.
TEST(RoomAbuse, StalledLogReaderDoesNotStallTheRoom) {
  const std::uint16_t port = free_port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  VantorProcess server({"--server", address});
  ASSERT_TRUE(server.wait_for_output("listening on " + address, 10s)) << server.err_text;
  ASSERT_TRUE(server.wait_for_output("Arena:", 5s));
  ::fcntl(server.out, F_SETPIPE_SZ, 4096);  // a small pipe fills within a few hundred lines

  RawClient stayer(port);
  ASSERT_TRUE(stayer.join());
  stayer.say(network::Ready{stayer.token});
  RawClient churner(port);
  ASSERT_TRUE(churner.join());

  int cycles = 0;
  int snapshots = 0;
  Clock::duration longest_gap{};
  auto last_snapshot = Clock::now();
  auto last_heard = Clock::now();
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    churner.say(network::Goodbye{churner.token});
    churner.say_text(churner.hello(churner.cookie));
    if (const auto welcome = churner.await<network::Welcome>(200ms)) {
      churner.token = welcome->token;
      ++cycles;
    }
    const auto now = Clock::now();
    if (const int got = take_snapshots(stayer); got > 0) {
      snapshots += got;
      last_snapshot = now;
    }
    longest_gap = std::max(longest_gap, now - last_snapshot);
    if (now - last_heard > 1s) {
      stayer.say(network::Ready{stayer.token});
      last_heard = now;
    }
  }
  // Each cycle logs two lines: a few hundred cycles are more than the pipe holds.
  EXPECT_GT(cycles, 300);
  EXPECT_GT(snapshots, 100);
  EXPECT_LT(longest_gap, 3s) << "the room stopped stepping while its log was not read";

  // Once the log is read again the kept lines come out whole and in order, and the room stops cleanly.
  for (std::size_t read = 0; read == 0 || read != server.out_text.size();) {
    read = server.out_text.size();
    for (int i = 0; i < 25; ++i) server.pump_output(20ms);
  }
  ::kill(server.pid, SIGTERM);
  EXPECT_EQ(server.wait_exit(10s), 0);
  EXPECT_NE(server.out_text.find("Player 2 joined\nPlayer 2 left\nPlayer 2 joined\n"), std::string::npos);
  EXPECT_NE(server.out_text.find("Vantor dedicated server stopped\n"), std::string::npos);
}

}  // namespace
