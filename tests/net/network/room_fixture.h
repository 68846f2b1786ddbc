/*
 * Runs a room server and its clients in one thread over real loopback sockets. What a client sends
 * waits in the kernel until pump() lets the server read it, and the answers wait until inbox()
 * drains them, so the test controls each step. join() builds the two-step handshake from these
 * pieces, and the small helpers pick the wanted answer out of the decoded messages.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/network/room_server.h"

// A room server on a loopback port, pumped by the test, and raw client sockets that speak to it.
struct RoomFixture {
  network::RoomServer room;
  network::Address room_address;

  explicit RoomFixture(network::KindConfig config = network::kind_config(network::KIND_UNRANKED, 1, 1),
                       network::RoomEnvironment environment = {}, MapId map = MapId::Courtyard) {
    // Port 0 lets the system choose a free port, so several rooms can live side by side; the real
    // number is read back into room_address below.
    auto socket = network::open_udp("127.0.0.1:0");
    EXPECT_TRUE(network::ok(socket));
    network::set_non_blocking(std::get<0>(socket));
    auto built = network::new_room_with(std::get<0>(std::move(socket)), map, config, std::move(environment));
    EXPECT_TRUE(network::ok(built));
    room = std::get<0>(std::move(built));
    room_address = std::get<0>(network::local_address(room.socket));
  }

  // Static, so that a test can have a socket without a room, as FakeRoom does. Being non-blocking
  // is what ends the loop in inbox().
  static network::UdpSocket client_socket() {
    auto socket = network::open_udp("127.0.0.1:0");
    network::set_non_blocking(std::get<0>(socket));
    return std::get<0>(std::move(socket));
  }

  void send(const network::UdpSocket& from, const std::string& text) const {
    network::send_text(from, room_address, text);
  }

  std::vector<network::SeatEvent> pump() { return network::pump_server(room); }

  // Every datagram waiting for the client, decoded.
  static std::vector<network::WireMessage> inbox(const network::UdpSocket& socket) {
    std::vector<network::WireMessage> out;
    std::array<char, 16384> buffer{};
    while (const auto got = network::receive(socket, buffer)) {
      auto message = network::read_wire_message(std::string_view(buffer.data(), got->length));
      // Datagrams that do not decode are dropped, so an empty result means nothing readable came,
      // not that nothing was sent.
      if (message) out.push_back(std::move(*message));
    }
    return out;
  }

  template <class T>
  static std::vector<T> only(const std::vector<network::WireMessage>& messages) {
    std::vector<T> out;
    for (const auto& m : messages) {
      if (const auto* t = std::get_if<T>(&m)) out.push_back(*t);
    }
    return out;
  }
};

// A Hello as a client writes it, with fields set by the test.
inline wire::Value base_hello() {
  wire::Value hello = wire::Value::object();
  hello.set("kind", wire::Value::string("Hello"));
  hello.set("protocol", wire::Value::unsigned_integer(7));
  hello.set("supports_maps", wire::Value::boolean(true));
  hello.set("supports_human_drone", wire::Value::boolean(true));
  hello.set("name", wire::Value::string(""));
  hello.set("client", wire::Value::string("0.7.12"));
  hello.set("qv", wire::Value::unsigned_integer(1));
  return hello;
}

// Takes a copy because make_document changes the value; the caller's Hello stays as it was and
// join() can still add the cookie to it.
inline std::string text_of(wire::Value value) {
  value.make_document();
  return wire::write_document(value);
}

// Hello, Challenge, Hello with the cookie: the Welcome, or the messages the room answered with.
inline std::vector<network::WireMessage> join(RoomFixture& fixture, const network::UdpSocket& socket,
                                              wire::Value hello, std::vector<network::SeatEvent>* events = nullptr) {
  fixture.send(socket, text_of(hello));
  fixture.pump();
  const auto challenges = RoomFixture::only<network::Challenge>(RoomFixture::inbox(socket));
  // A refusal of the first Hello has been drained by now and is lost to the caller, who gets an
  // empty list.
  if (challenges.empty()) return {};
  hello.set("cookie", wire::Value::string(challenges.front().cookie));
  fixture.send(socket, text_of(hello));
  auto got = fixture.pump();
  // Only the events of the second pump are handed on.
  if (events != nullptr) *events = std::move(got);
  return RoomFixture::inbox(socket);
}

inline std::string token_of(const std::vector<network::WireMessage>& messages) {
  for (const auto& m : messages) {
    // The first Welcome counts. Without one the result is empty, which the tests read as not
    // admitted.
    if (const auto* w = std::get_if<network::Welcome>(&m)) return w->token;
  }
  return {};
}

inline std::string error_of(const std::vector<network::WireMessage>& messages) {
  for (const auto& m : messages) {
    if (const auto* e = std::get_if<network::Error>(&m)) return e->code;
  }
  return {};
}
