#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "net/lobby/protocol.h"
#include "net/network/transport.h"

// The game client's connection to the lobby service: it opens with a create or a join (resent each
// second until answered, echoing the service's cookie), keeps the last view, beats every second, and
// reports what the menu must act on, one event per poll.
namespace lobby {

// The lobby host when the player names none: VANTOR_LOBBY, else a build setting ("127.0.0.1").
std::string lobby_host();

// The host's lobby socket address on port 7860: the first IPv4 result, else the first result.
network::NetResult<network::Address> resolve_address(std::string_view host);

struct StartSeat {
  std::uint8_t seat = 0;
  std::string party;  // 2v2: the lobby code for side a, its successor for side b; else empty
  bool operator==(const StartSeat&) const = default;
};

// A start order to act on: join the room at `port` with this hold.
struct Start {
  std::string code;  // the lobby's code, which the hold covers
  std::optional<StartSeat> seat;
  std::string pass;
  std::uint16_t port = 0;
  std::uint8_t size = 0;
  std::uint8_t seats = 0;
  std::uint64_t until = 0;
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;
  bool operator==(const Start&) const = default;
};

// A refusal that leaves the lobby as it was.
struct Notice {
  std::string code;
  bool operator==(const Notice&) const = default;
};

// The client holds no lobby any more (a hard refusal, or "lobby_lost").
struct Closed {
  std::string code;
  bool operator==(const Closed&) const = default;
};

using LobbyEvent = std::variant<std::monostate, Start, Notice, Closed>;

inline constexpr std::string_view CLIENT_BUILD = "0.7.12";

struct LobbyClient {
  std::optional<LobbyView> view;
  std::optional<Request> pending;  // the create or join not yet answered with a view
  std::optional<std::uint32_t> last_start;
  network::Instant last_send{};
  network::Instant last_receive{};
  network::Address lobby_address;
  network::UdpSocket socket;
  bool ready = false;
  bool drone = false;
  // Events not yet reported, oldest first: a poll that reads several replies loses none of them.
  std::deque<LobbyEvent> events;

  static network::NetResult<LobbyClient> create(const network::Address& lobby_address, std::string_view name);
  static network::NetResult<LobbyClient> join(const network::Address& lobby_address, std::string_view code,
                                              std::string_view name);
  static network::NetResult<LobbyClient> open(const network::Address& lobby_address, Request first);

  // Each sends one request; nothing while no view is held.
  void beat();
  void set_mode(wire::LobbyMode mode);
  void go(std::uint16_t port);
  void kick(std::uint64_t member);
  void leave();
  // Store the wish and beat at once.
  void set_ready(bool flag);
  void set_drone(bool flag);

  // Reads every reply waiting, resends or beats when due, and reports the oldest unreported event.
  LobbyEvent poll(const network::Instant& now);

  // One request as one datagram, padded to REQUEST_BYTES; send errors are ignored.
  void send(const Request& request) const;

 private:
  void beat_at(const network::Instant& now);
  void take_reply(const Reply& reply, const network::Instant& now);
};

}  // namespace lobby
