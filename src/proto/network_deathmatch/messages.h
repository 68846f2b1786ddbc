#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/maps/catalogue.h"
#include "proto/network/messages.h"
#include "proto/wire/result.h"
#include "proto/wire/value.h"

// The room protocol: one kind-tagged JSON message per datagram between a client and a deathmatch or
// hunt room. Status and StatusReply share their keys with the game protocol's, so one query serves
// every room.
namespace network_deathmatch {

// The "protocol" a StatusReply reports for each kind of room.
inline constexpr std::uint16_t DEATHMATCH_STATUS_PROTOCOL = 8;
inline constexpr std::uint16_t HUNT_STATUS_PROTOCOL = 9;

// The variants whose keys are the game protocol's: Input carries the same packet, Snapshot the room's
// RoomState document in place of the match snapshot.
using network::Challenge;
using network::Error;
using network::Goodbye;
using network::Input;
using network::Snapshot;
using network::Status;

struct Hello {
  std::uint16_t protocol = 0;       // required
  bool supports_deathmatch = false;
  bool supports_hunt = false;       // left out when false
  std::string cookie;
  std::string name;
  std::string outfit;
  std::string client;
};

struct Welcome {
  bool deathmatch = false;
  bool hunt = false;                // left out when false
  std::uint64_t id = 0;             // required: the seat number
  std::string token;                // required
  MapId map = MapId::Courtyard;
};

struct StatusReply {
  std::uint64_t nonce = 0;
  std::uint16_t protocol = 0;
  std::uint64_t players = 0;
  std::uint64_t capacity = 0;
  MapId map = MapId::Courtyard;  // required
  std::string mode;              // left out when empty
};

using DmMessage = std::variant<Hello, Challenge, Welcome, Input, Snapshot, Goodbye, Error, Status, StatusReply>;

// The message's compact text: "kind" first, then its fields in declaration order.
std::string write_dm_message(const DmMessage& message);

// Reads one datagram (both ends read the text directly: a key given twice is refused).
wire::Result<DmMessage> read_dm_message(std::string_view datagram);

// A Snapshot message with an already written room state spliced in unchanged.
std::string write_snapshot_message(std::string_view token, std::uint64_t tick, std::string_view state_text);

}  // namespace network_deathmatch
