#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/maps/catalogue.h"
#include "net/network/transport.h"
#include "proto/network/input_wire.h"
#include "proto/wire/value.h"

// The player's side of a deathmatch or hunt room: a Hello every 0.4 s until the room welcomes it, a check
// that the room is of the wanted kind, the frame's input with the session token, and what the room sent
// handed to the owner as events. Non-blocking; lives on the client's main thread.
namespace network_deathmatch {

inline constexpr double HELLO_EVERY_SECONDS = 0.4;
inline constexpr double CLIENT_SILENCE_SECONDS = 10.0;

inline constexpr std::string_view STATUS_CONNECTING = "connecting";
inline constexpr std::string_view STATUS_CONNECTED = "connected";
inline constexpr std::string_view STATUS_DISCONNECTED = "disconnected";
inline constexpr std::string_view NOT_A_DEATHMATCH_ROOM = "not_a_deathmatch_room";
inline constexpr std::string_view NOT_A_HUNT_ROOM = "not_a_hunt_room";

struct DmClient {
  network::UdpSocket socket;
  network::Address room;
  std::string name;  // sanitized
  std::uint8_t outfit = 0;
  bool hunt = false;  // wants a hunt room
  std::string cookie;
  std::optional<std::string> session;  // never logged
  std::optional<std::uint64_t> my_id;
  std::string status{STATUS_CONNECTING};
  std::uint64_t last_tick = 0;
  network::Instant next_hello{};
  network::Instant last_heard{};

  DmClient() = default;
  DmClient(DmClient&&) noexcept = default;
  DmClient& operator=(DmClient&& other) noexcept;
  DmClient(const DmClient&) = delete;
  DmClient& operator=(const DmClient&) = delete;
  // Says Goodbye when a session is held.
  ~DmClient();
};

namespace client_event {
struct Welcome {
  std::uint64_t id = 0;
  MapId map = MapId::Courtyard;
};
struct Snapshot {
  wire::Value snapshot;  // the room state as sent
  std::uint64_t tick = 0;
};
struct Text {
  std::string text;  // a refusal or the room's error code
};
}  // namespace client_event
using DmClientEvent = std::variant<client_event::Welcome, client_event::Snapshot, client_event::Text>;

// Resolves the address (its first answer), binds the matching unspecified address, sends the first Hello.
network::NetResult<DmClient> connect(std::string_view address, std::string_view name, std::uint8_t outfit, bool hunt);
// Reads at most 512 datagrams and returns the events of the room's messages in arrival order.
std::vector<DmClientEvent> poll(DmClient& client);
// The same at a given instant (tests drive time through it).
std::vector<DmClientEvent> poll_at(DmClient& client, const network::Instant& now);
// Sends the Hello and schedules the next one 0.4 s after `now`.
void send_hello(DmClient& client, const network::Instant& now);
// Sends the frame's input with "echo" = the newest accepted snapshot tick; nothing without a session.
void send_input(const DmClient& client, const network::InputPacket& packet);
// Goodbye when a session is held; then the id is forgotten and the socket closed.
void leave(DmClient& client);

}  // namespace network_deathmatch
