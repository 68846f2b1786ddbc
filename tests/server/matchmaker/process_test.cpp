// The matchmaker as a real process on loopback, and its pass taken to a ladder room.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "net/network/room_fixture.h"
#include "net/queue/pass.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view QUEUE_SECRET = "a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0";

bool wait_for_error_output(VantorProcess& process, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (process.err_text.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    process.pump_output(20ms);
  }
  return true;
}

// The datagrams that arrive within `wait`, parsed.
std::vector<wire::Value> receive_all(const network::UdpSocket& socket, std::chrono::milliseconds wait, std::size_t want) {
  std::vector<wire::Value> out;
  const auto end = Clock::now() + wait;
  while (out.size() < want && Clock::now() < end) {
    pollfd fd{socket.fd(), POLLIN, 0};
    if (::poll(&fd, 1, 50) <= 0) continue;
    std::array<char, 4096> buffer{};
    while (const auto got = network::receive(socket, buffer)) {
      if (auto value = wire::parse_document(std::string_view(buffer.data(), got->length))) out.push_back(*value);
    }
  }
  return out;
}

TEST(MatchmakerProcess, APortAlreadyTakenEndsWithOneLineAndStatusOne) {
  const auto taken = std::get<0>(network::open_udp("127.0.0.1:0"));
  VantorProcess process({"--matchmaker", "127.0.0.1:" + std::to_string(std::get<0>(network::local_address(taken)).port())});
  EXPECT_EQ(process.wait_exit(10s), 1);
  EXPECT_EQ(process.err_text.rfind("matchmaker: ", 0), 0u) << process.err_text;
  EXPECT_EQ(std::count(process.err_text.begin(), process.err_text.end(), '\n'), 1) << process.err_text;
}

// A queued player's pass is admitted by the room it names once, and by no other room.
TEST(MatchmakerProcess, APassSeatsItsPlayerInTheNamedRoomOnce) {
  const auto started = Clock::now();
  ::setenv("QUEUE_SECRET", std::string(QUEUE_SECRET).c_str(), 1);
  ::unsetenv("REGISTRY_URL");
  VantorProcess process({"--matchmaker", ANY_LOOPBACK_PORT});
  ::unsetenv("QUEUE_SECRET");
  const std::uint16_t port = process.wait_for_port("queue matchmaker on ", 10s);
  ASSERT_NE(port, 0) << process.err_text;
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(wait_for_error_output(process, "queue matchmaker on " + address + "\n", 10s)) << process.err_text;

  network::RoomEnvironment environment;
  environment.queue_secret = std::string(QUEUE_SECRET);
  environment.queue_required = "duel";
  RoomFixture room(network::kind_config(network::KIND_DUEL, 1, 1), environment);
  RoomFixture other(network::kind_config(network::KIND_DUEL, 1, 1), environment);
  ASSERT_EQ(room.room.queue_rule, 2);

  const auto service = std::get<0>(network::resolve(address)).front();
  const auto player = RoomFixture::client_socket();
  const std::string ask = R"({"kind":"QueueJoin","proof":"p","name":"Ace01","lines":[["duel",1]])";
  network::send_text(player, service, ask + "}");
  auto answers = receive_all(player, 3s, 1);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0].find("kind")->as_string(), "Challenge");
  const std::string cookie = answers[0].find("cookie")->as_string();

  const auto reporter = RoomFixture::client_socket();
  const std::uint16_t room_port = room.room_address.port();
  network::send_text(reporter, service,
                     R"({"kind":"RoomBeat","mode":"duel","tier":1,"phase":"waiting","seats":[],"port":)" +
                         std::to_string(room_port) + R"(,"boot":")" + room.room.boot_id + "\"}");

  // Passes are issued once the service has been up 18 s.
  std::this_thread::sleep_until(started + 18500ms);
  network::send_text(player, service, ask + R"(,"nonce":")" + cookie + "\"}");
  answers = receive_all(player, 5s, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].find("kind")->as_string(), "Queued");
  ASSERT_EQ(answers[1].find("kind")->as_string(), "Assigned");
  EXPECT_EQ(answers[1].find("port")->as_unsigned(), room_port);
  const std::string pass = answers[1].find("pass")->as_string();

  wire::Value hello = base_hello();
  hello.set("name", wire::Value::string("Ace01"));
  hello.set("pass", wire::Value::string(pass));
  const auto seated = join(room, RoomFixture::client_socket(), hello);
  EXPECT_FALSE(token_of(seated).empty()) << error_of(seated);
  EXPECT_EQ(error_of(join(room, RoomFixture::client_socket(), hello)), "bad_pass");
  EXPECT_EQ(error_of(join(other, RoomFixture::client_socket(), hello)), "wrong_room");
}

}  // namespace
