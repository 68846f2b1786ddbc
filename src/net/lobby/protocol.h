#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proto/wire/enums.h"
#include "proto/wire/result.h"
#include "proto/wire/value.h"

// The lobby protocol: the client's requests and the lobby service's replies, one kind-tagged JSON text
// per UDP datagram. Every key is always written; comments give what a missing key reads as.
namespace lobby {

inline constexpr std::uint16_t LOBBY_PORT = 7860;
// Requests travel padded to at least this many bytes; the service drops shorter datagrams unread.
inline constexpr std::size_t REQUEST_BYTES = 640;
// Both ends receive into a buffer of this size.
inline constexpr std::size_t RECEIVE_BUFFER_BYTES = 2048;

struct LobbyCreate {
  std::string name;  // required
  std::string cookie;
  std::string nonce;
  std::string build;
  std::string pad;
};

struct LobbyJoin {
  std::string code;  // required
  std::string name;  // required
  std::string cookie;
  std::string nonce;
  std::string build;
  std::string pad;
};

struct LobbyBeat {
  std::string code;         // required
  std::string token;        // required
  std::uint32_t round = 0;
  bool ready = false;       // required
  bool drone = false;
  std::string pad;
};

// The leader sets the lobby's game mode.
struct LobbyMode {
  std::string code;
  std::string token;
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;  // required
  std::string pad;
};

struct LobbyGo {
  std::string code;
  std::string token;
  std::uint16_t port = 0;  // required
  std::string pad;
};

struct LobbyKick {
  std::string code;
  std::string token;
  std::uint32_t round = 0;   // required
  std::uint64_t member = 0;  // required
  std::string pad;
};

struct LobbyLeave {
  std::string code;
  std::string token;
  std::string pad;
};

using Request = std::variant<LobbyCreate, LobbyJoin, LobbyBeat, LobbyMode, LobbyGo, LobbyKick, LobbyLeave>;

struct MemberView {
  std::string name;    // required
  bool ready = false;  // required
  bool drone = false;
};

// The start order for one member.
struct Go {
  std::uint32_t seq = 0;                             // required
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;  // required
  std::uint16_t port = 0;                            // required
  std::uint8_t size = 0;
  std::uint8_t seats = 0;
  std::optional<std::uint8_t> seat;  // written as null when none
  std::uint64_t until = 0;
  std::string pass;
};

// The lobby as the receiving member sees it; travels as the "LobbyState" reply, its keys beside "kind".
struct LobbyView {
  std::string code;                                  // required
  std::string token;                                 // required
  std::uint64_t you = 0;                             // required
  std::uint64_t leader = 0;                          // required
  wire::LobbyMode mode = wire::LobbyMode::TwoVsTwo;  // required
  std::uint32_t round = 0;
  std::vector<MemberView> members;                   // required
  std::optional<Go> go;                              // written as null when none
};

struct LobbyCookie {
  std::string cookie;
};

struct Error {
  std::string code;
};

using Reply = std::variant<LobbyView, LobbyCookie, Error>;

// The request as a document tree: "kind" and every key of the variant.
wire::Value request_to_value(const Request& request);

// The datagram of a request: its compact text ("kind" first) when that is REQUEST_BYTES or longer,
// otherwise the tree with "pad" filled so that the text is exactly REQUEST_BYTES long (keys then in
// ascending byte order).
std::string write_request(const Request& request);

// The service's reader: a datagram shorter than REQUEST_BYTES is refused unread.
wire::Result<Request> read_request(std::string_view datagram);

std::string write_reply(const Reply& reply);
wire::Result<Reply> read_reply(std::string_view datagram);

}  // namespace lobby
