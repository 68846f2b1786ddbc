// The lobby service as a real process on loopback: its wiring, not its rules.
#include <gtest/gtest.h>
#include <poll.h>

#include "net/lobby/protocol.h"
#include "net/network/transport.h"
#include "server/dedicated_server/process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::uint16_t free_port() {
  auto socket = network::open_udp("127.0.0.1:0");
  return std::get<0>(network::local_address(std::get<0>(socket))).port();
}

bool wait_for_error_output(VantorProcess& process, const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (process.err_text.find(text) == std::string::npos) {
    if (Clock::now() > end) return false;
    process.pump_output(20ms);
  }
  return true;
}

std::optional<lobby::Reply> ask(const network::UdpSocket& socket, const network::Address& service, const std::string& datagram) {
  network::send_text(socket, service, datagram);
  pollfd fd{socket.fd(), POLLIN, 0};
  if (::poll(&fd, 1, 3000) <= 0) return std::nullopt;
  std::array<char, 4096> buffer{};
  const auto got = network::receive(socket, buffer);
  if (!got) return std::nullopt;
  auto reply = lobby::read_reply(std::string_view(buffer.data(), got->length));
  if (!reply) return std::nullopt;
  return *reply;
}

TEST(LobbyProcess, ServesTheCookieRoundTripAndACreate) {
  const std::uint16_t port = free_port();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  ::unsetenv("LOBBY_SECRET");
  VantorProcess service({"--lobby", address});
  ASSERT_TRUE(wait_for_error_output(service, "lobby service on " + address + "\n", 10s)) << service.err_text;
  EXPECT_TRUE(wait_for_error_output(service, "no LOBBY_SECRET, so rooms will hold no seats for lobbies\n", 2s));

  const auto socket = std::get<0>(network::open_udp("127.0.0.1:0"));
  const auto target = std::get<0>(network::resolve(address)).front();
  lobby::LobbyCreate create{"Ace", "", "n1", "0.7.12", ""};
  const auto cookie = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(cookie && std::holds_alternative<lobby::LobbyCookie>(*cookie));
  create.cookie = std::get<lobby::LobbyCookie>(*cookie).cookie;
  const auto state = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(state && std::holds_alternative<lobby::LobbyView>(*state));
  EXPECT_EQ(std::get<lobby::LobbyView>(*state).members.at(0).name, "ACE");
  // A datagram longer than the receive buffer is dropped whole; the service goes on.
  std::string oversized = lobby::write_request(create);
  oversized.append(3000, ' ');
  network::send_text(socket, target, oversized);
  const auto again = ask(socket, target, lobby::write_request(create));
  ASSERT_TRUE(again && std::holds_alternative<lobby::LobbyView>(*again));
  EXPECT_EQ(std::get<lobby::LobbyView>(*again).code, std::get<lobby::LobbyView>(*state).code);
}

TEST(LobbyProcess, APortAlreadyTakenEndsWithOneLineAndStatusOne) {
  const auto taken = std::get<0>(network::open_udp("127.0.0.1:0"));
  const std::uint16_t port = std::get<0>(network::local_address(taken)).port();
  for (const std::string& value : std::vector<std::string>{"127.0.0.1:" + std::to_string(port), "127.0.0.1:notaport"}) {
    VantorProcess service({"--lobby", value});
    EXPECT_EQ(service.wait_exit(10s), 1) << value;
    EXPECT_EQ(service.err_text.rfind("lobby: ", 0), 0u) << service.err_text;
    EXPECT_EQ(std::count(service.err_text.begin(), service.err_text.end(), '\n'), 1) << service.err_text;
  }
}

}  // namespace
