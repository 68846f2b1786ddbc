#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "net/registry/fake_registry.h"
#include "net/registry/names.h"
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
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << server.err_text;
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

constexpr std::string_view SECRET = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string named_hello(const std::string& name, const std::string& cookie, const std::string& session) {
  return R"({"kind":"Hello","protocol":7,"supports_maps":true,"supports_human_drone":true,"qv":1,)"
         R"("client":"0.7.12","name":")" + name + R"(","cookie":")" + cookie + R"(","session":")" + session +
         R"(","proof":")" + *registry::login_proof(SECRET, cookie) + R"(","claim":")" +
         *registry::secret_claim(SECRET) + R"("})";
}

// A seated client says Hello 250 times with a fresh name (and a valid proof) each time: the room
// checks names with the registry at most once per cooldown, instead of once per Hello.
TEST(RoomAbuse, FreshNamesDoNotFloodTheRegistry) {
  CountingRegistry registry({{"/verify", FakeRegistry::reply(404, R"({"error":"unknown_name"})")},
                             {"/claim", FakeRegistry::reply(200, R"({"player":{"name":"Ace","points":0,"rung":0}})")}});
  ::setenv("REGISTRY_URL", registry.url().c_str(), 1);
  ::setenv("REGISTRY_KEY", "test-key", 1);
  VantorProcess server({"--server", ANY_LOOPBACK_PORT});
  ::unsetenv("REGISTRY_URL");
  ::unsetenv("REGISTRY_KEY");
  const std::uint16_t port = server.wait_for_port("listening on ", 10s);
  ASSERT_NE(port, 0) << server.out_text << server.err_text;

  RawClient client(port);
  ASSERT_TRUE(client.join());
  client.say(network::Ready{client.token});
  const auto started = Clock::now();
  for (int i = 0; i < 250; ++i) {
    client.say_text(named_hello("Fresh" + std::to_string(i), client.cookie, client.token));
    client.listen(8ms);
  }
  client.listen(3000ms);  // every check the room started has finished by now
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const int allowed = 1 + static_cast<int>(std::ceil(seconds / 3.0));
  EXPECT_GE(registry.count("/verify"), 1);
  EXPECT_LE(registry.count("/verify"), allowed);
  EXPECT_LE(registry.count("/claim"), allowed);

  // The client is still seated under its session.
  client.say_text(R"({"kind":"Hello","protocol":7,"supports_maps":true,"qv":1,"client":"0.7.12","cookie":")" +
                  client.cookie + R"(","session":")" + client.token + R"("})");
  const auto welcome = client.await<network::Welcome>(10000ms);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->token, client.token);
  ::kill(server.pid, SIGTERM);
  EXPECT_EQ(server.wait_exit(10s), 0);
}

}  // namespace
