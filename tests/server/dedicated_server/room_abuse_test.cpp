#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <set>
#include <cstdlib>
#include <memory>
#include <thread>

#include "net/network/sources.h"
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
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();
  ASSERT_TRUE(server.wait_for_output("Arena:", 20s)) << "\n" << server.ending();
  ::fcntl(server.out, F_SETPIPE_SZ, 4096);  // a small pipe fills within a few hundred lines

  RawClient stayer(port);
  ASSERT_TRUE(stayer.join());
  stayer.say(network::Ready{stayer.token});
  // The churn comes from many addresses, each joining well within what one source may.
  constexpr int SOURCES = 40;
  std::vector<std::unique_ptr<RawClient>> churners;
  for (int i = 0; i < SOURCES; ++i) {
    churners.push_back(std::make_unique<RawClient>(port, "127.0.1." + std::to_string(i + 1) + ":0"));
    RawClient& churner = *churners.back();
    for (const auto until = Clock::now() + 10s; churner.cookie.empty() && Clock::now() < until;) {
      churner.say_text(churner.hello(""));
      if (const auto challenge = churner.await<network::Challenge>(100ms)) churner.cookie = challenge->cookie;
    }
    ASSERT_FALSE(churner.cookie.empty()) << i;
  }
  RawClient* seated = churners.front().get();
  ASSERT_TRUE(seated->join());

  int cycles = 0;
  int snapshots = 0;
  Clock::duration longest_gap{};
  auto last_snapshot = Clock::now();
  auto last_heard = Clock::now();
  const auto end = Clock::now() + 10s;
  while (Clock::now() < end) {
    seated->say(network::Goodbye{seated->token});
    RawClient& next = *churners[static_cast<std::size_t>(cycles + 1) % SOURCES];
    next.say_text(next.hello(next.cookie));
    if (const auto welcome = next.await<network::Welcome>(200ms)) {
      next.token = welcome->token;
      seated = &next;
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
  EXPECT_EQ(server.wait_exit(10s), 0) << "\n" << server.ending();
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
  ASSERT_NE(port, 0) << server.out_text << "\n" << server.ending();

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
  EXPECT_EQ(server.wait_exit(10s), 0) << "\n" << server.ending();
}

// The code of the Error a cookie round trip ends in, or what came instead.
std::string refusal_of(RawClient& client) {
  client.say_text(client.hello(""));
  const auto challenge = client.await<network::Challenge>(10000ms);
  if (!challenge) return "no challenge";
  client.say_text(client.hello(challenge->cookie));
  const auto error = client.await<network::Error>(10000ms);
  return error ? error->code : "no answer";
}

// With VANTOR_SEATS_PER_SOURCE=1 one address holds one seat of a duel room; the next join from it is
// refused as a full room would be, said in the log, while another address takes the other seat.
TEST(RoomAbuse, SeatsPerSourceAreCapped) {
  ::setenv("VANTOR_SEATS_PER_SOURCE", "1", 1);
  VantorProcess server({"--server", "127.0.0.1:0"});
  ::unsetenv("VANTOR_SEATS_PER_SOURCE");
  ASSERT_TRUE(server.wait_for_output("Ctrl+C stops it.", 10s)) << server.out_text << "\n" << server.ending();
  const std::uint16_t port = loopback_port_after(server.out_text, "on ");
  ASSERT_NE(port, 0) << server.out_text;

  RawClient first(port);
  ASSERT_TRUE(first.join());
  RawClient second(port);
  EXPECT_EQ(refusal_of(second), "room_full");
  EXPECT_TRUE(server.wait_for_output("Joins refused from 127.0.0.1: 1 since the last line; it holds as many seats as "
                                     "one source may (VANTOR_SEATS_PER_SOURCE=1)",
                                     10s))
      << server.out_text;
  RawClient neighbour(port, "127.0.0.2:0");
  EXPECT_TRUE(neighbour.join());
  ::kill(server.pid, SIGTERM);
  EXPECT_EQ(server.wait_exit(10s), 0) << "\n" << server.ending();
}

// One address that joins and leaves as fast as the room answers gets its first joins at once, then about
// one a second.
TEST(RoomAbuse, JoinsFromOneSourceAreRateLimited) {
  VantorProcess server({"--server", "127.0.0.1:0"});
  ASSERT_TRUE(server.wait_for_output("Ctrl+C stops it.", 10s)) << server.out_text << "\n" << server.ending();
  const std::uint16_t port = loopback_port_after(server.out_text, "on ");
  ASSERT_NE(port, 0) << server.out_text;
  RawClient churner(port, "127.0.0.5:0");
  ASSERT_TRUE(churner.join());
  int joins = 1;
  const auto started = Clock::now();
  while (Clock::now() - started < 3s) {
    if (!churner.token.empty()) churner.say(network::Goodbye{churner.token});
    churner.token.clear();
    churner.say_text(churner.hello(churner.cookie));
    if (const auto welcome = churner.await<network::Welcome>(300ms)) {
      churner.token = welcome->token;
      ++joins;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_LE(joins, static_cast<int>(network::JOIN_BUCKET.burst + network::JOIN_BUCKET.rate * seconds) + 1)
      << joins << " joins in " << seconds << " s";
  EXPECT_TRUE(server.wait_for_output("Joins refused from 127.0.0.5: 1 since the last line; it joins faster than one "
                                     "source may",
                                     10s))
      << server.out_text;
  RawClient other(port, "127.0.0.6:0");
  EXPECT_TRUE(other.join());
  ::kill(server.pid, SIGTERM);
  EXPECT_EQ(server.wait_exit(10s), 0) << "\n" << server.ending();
}

// At the default cap a lobby party of four behind one address fills a two-against-two room.
TEST(RoomAbuse, APartyBehindOneAddressFillsAFourSeatRoom) {
  VantorProcess server({"--server", "127.0.0.1:0", "--human-drone"});
  ASSERT_TRUE(server.wait_for_output("open seats are AI until a human sits", 10s)) << server.out_text << "\n" << server.ending();
  const std::uint16_t port = loopback_port_after(server.out_text, "on ");
  ASSERT_NE(port, 0) << server.out_text;
  // Each member asks for its seat under its side's party code, as the lobby's clients do.
  const auto party_hello = [](const RawClient& client, const std::string& cookie, std::uint64_t seat) {
    std::string text = client.hello(cookie, seat);
    text.insert(text.size() - 1, seat % 2 == 0 ? R"(,"party":"ABCD")" : R"(,"party":"EFGH")");
    return text;
  };
  std::vector<std::unique_ptr<RawClient>> party;
  std::set<std::uint64_t> seats;
  for (const std::uint64_t wish : {0, 1, 4, 5}) {
    party.push_back(std::make_unique<RawClient>(port));
    RawClient& member = *party.back();
    member.say_text(party_hello(member, "", wish));
    const auto challenge = member.await<network::Challenge>(10000ms);
    ASSERT_TRUE(challenge.has_value()) << wish;
    member.say_text(party_hello(member, challenge->cookie, wish));
    std::optional<network::Welcome> welcome;
    for (const auto until = Clock::now() + 10s; !welcome && Clock::now() < until;) {
      for (const auto& m : member.listen(20ms)) {
        if (const auto* e = std::get_if<network::Error>(&m)) FAIL() << wish << ": " << e->code;
        if (const auto* w = std::get_if<network::Welcome>(&m)) welcome = *w;
      }
    }
    ASSERT_TRUE(welcome.has_value()) << wish;
    member.say(network::Ready{welcome->token});
    seats.insert(welcome->id);
  }
  EXPECT_EQ(seats, (std::set<std::uint64_t>{0, 1, 2, 3}));
  ::kill(server.pid, SIGTERM);
  server.wait_exit(10s);
}

}  // namespace
