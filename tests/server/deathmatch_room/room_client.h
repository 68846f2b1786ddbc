#pragma once

// A raw client of the deathmatch and hunt rooms' protocol for the process tests, with the start line's
// port and the board lookup they share.

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <regex>

#include "net/network/transport.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/value.h"

namespace room_client {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace dm = network_deathmatch;

// A client speaking raw room-protocol datagrams.
struct RawClient {
  network::UdpSocket socket;
  network::Address room;
  std::string token;
  std::uint64_t seat = 0;
  bool hunt = false;  // speaks to a hunt room: says so in its Hello and expects it in the Welcome

  // `local` is the client's own address: loopback has a whole /8 of sources to send from.
  explicit RawClient(std::uint16_t port, bool hunt_room = false, const std::string& local = "127.0.0.1:0")
      : hunt(hunt_room) {
    socket = std::get<0>(network::open_udp(local));
    room = std::get<0>(network::resolve("127.0.0.1:" + std::to_string(port))).front();
  }
  void say(const dm::DmMessage& message) const { network::send_text(socket, room, dm::write_dm_message(message)); }
  std::vector<dm::DmMessage> listen(std::chrono::milliseconds wait) const {
    std::vector<dm::DmMessage> out;
    const auto end = Clock::now() + wait;
    std::array<char, 16384> buffer{};
    while (Clock::now() < end) {
      pollfd fd{socket.fd(), POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
      while (const auto got = network::receive(socket, buffer)) {
        if (auto m = dm::read_dm_message(std::string_view(buffer.data(), got->length))) out.push_back(std::move(*m));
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
  dm::Hello hello(const std::string& cookie, const std::string& name) const {
    return dm::Hello{7, true, hunt, cookie, name, "canopy", "0.7.12"};
  }
  bool join(const std::string& name) {
    say(hello("", name));
    const auto challenge = await<network::Challenge>(10000ms);
    if (!challenge) return false;
    say(hello(challenge->cookie, name));
    const auto welcome = await<dm::Welcome>(10000ms);
    if (!welcome) return false;
    if (hunt) { EXPECT_TRUE(welcome->hunt); }
    token = welcome->token;
    seat = welcome->id;
    return true;
  }
  // The room states of the snapshots that arrive within `wait`, with their ticks.
  std::vector<std::pair<std::uint64_t, dm::RoomState>> states(std::chrono::milliseconds wait) const {
    std::vector<std::pair<std::uint64_t, dm::RoomState>> out;
    for (auto& m : listen(wait)) {
      const auto* snapshot = std::get_if<network::Snapshot>(&m);
      if (snapshot == nullptr) continue;
      EXPECT_EQ(snapshot->token, token);
      auto state = dm::read_room_state(snapshot->snapshot);
      if (state) out.emplace_back(snapshot->tick, std::move(*state));
    }
    return out;
  }
  void input(std::uint64_t seq) const {
    network::InputPacket packet;
    packet.seq = seq;
    say(network::Input{token, packet});
  }
};

inline std::uint16_t port_of(const std::string& start_line) {
  const std::regex pattern(R"(on 127\.0\.0\.1:(\d+) /)");
  std::smatch m;
  if (!std::regex_search(start_line, m, pattern)) return 0;
  return static_cast<std::uint16_t>(std::stoi(m[1]));
}

inline bool board_has(const dm::RoomState& state, const std::string& name) {
  if (!state.dm.board) return false;
  for (const auto& row : *state.dm.board) {
    if (row.name == name) return true;
  }
  return false;
}

}  // namespace room_client
