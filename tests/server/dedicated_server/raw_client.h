#pragma once

#include <poll.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/network/transport.h"
#include "proto/network/messages.h"

// A client of a room process that speaks the protocol by hand: raw Hello texts, the cookie round trip,
// and whatever the room sends back.
namespace raw_client {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct RawClient {
  network::UdpSocket socket;
  network::Address room;
  std::string token;
  std::string cookie;  // the latest Challenge's

  // `local` is the client's own address: loopback has a whole /8 of sources to send from.
  explicit RawClient(std::uint16_t port, const std::string& local = "127.0.0.1:0") {
    socket = std::get<0>(network::open_udp(local));
    room = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(port))).front();
  }
  void say(const network::WireMessage& message) const { network::send_message(socket, room, message); }
  void say_text(const std::string& text) const { network::send_text(socket, room, text); }
  // Messages that arrive within `wait`.
  std::vector<network::WireMessage> listen(std::chrono::milliseconds wait) const {
    std::vector<network::WireMessage> out;
    const auto end = Clock::now() + wait;
    std::array<char, 16384> buffer{};
    while (Clock::now() < end) {
      pollfd fd{socket.fd(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
      while (const auto got = network::receive(socket, buffer)) {
        if (auto m = network::read_wire_message(std::string_view(buffer.data(), got->length))) out.push_back(std::move(*m));
      }
    }
    return out;
  }
  template <class T>
  std::optional<T> await(std::chrono::milliseconds wait) const {
    const auto end = Clock::now() + wait;
    while (Clock::now() < end) {
      for (auto& m : listen(20ms)) {
        if (auto* t = std::get_if<T>(&m)) return *t;
      }
    }
    return std::nullopt;
  }
  std::string hello(const std::string& with_cookie, std::optional<std::uint64_t> seat = std::nullopt) const {
    const std::string asked = seat ? R"(,"seat":)" + std::to_string(*seat) : std::string();
    return R"({"kind":"Hello","protocol":7,"supports_maps":true,"supports_human_drone":true,"name":"","qv":1,"client":"0.7.12","cookie":")" +
           with_cookie + R"(")" + asked + "}";
  }
  std::optional<network::Welcome> welcome;
  // The cookie round trip; `seat` asks for a seat (4 and 5 for the pilot seats).
  // Says Hello again every half second, as the game's client does, until the answer comes: a room's
  // Challenge budget may be spent when the first one arrives.
  template <class T>
  std::optional<T> ask(const std::string& text, std::chrono::milliseconds wait) const {
    for (const auto until = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < until;) {
      say_text(text);
      if (auto answer = await<T>(500ms)) return answer;
    }
    return std::nullopt;
  }

  bool join(std::optional<std::uint64_t> seat = std::nullopt) {
    const auto challenge = ask<network::Challenge>(hello("", seat), 10000ms);
    if (!challenge) return false;
    cookie = challenge->cookie;
    welcome = ask<network::Welcome>(hello(cookie, seat), 10000ms);
    if (!welcome) return false;
    token = welcome->token;
    return true;
  }
};

}  // namespace raw_client

using raw_client::RawClient;
