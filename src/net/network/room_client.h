#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "proto/network/messages.h"
#include "net/network/transport.h"

// The game client's connection to a duel, payload or two-against-two room: a non-blocking UDP socket,
// the identity and join options that every Hello carries, the session the room hands out and the room
// state that comes back. Owned and polled by the client frame on its main thread.
namespace network {

// The lobby service's start order as the client copies it into its Hello.
struct LobbyEntry {
  std::string code;
  std::string pass;
  std::uint64_t size = 0;
  std::uint64_t until = 0;
  std::uint8_t seats = 0;
};

struct AdvanceNote {
  std::string outcome;
  std::string ticket;
  std::uint8_t tier = 0;
  std::uint8_t floor_full = 0;
  std::uint8_t promote_at = 0;
};

struct RoomClient {
  RoomClient() = default;
  RoomClient(RoomClient&&) noexcept = default;
  RoomClient& operator=(RoomClient&&) noexcept = default;
  // Dropping a client that holds a session says Goodbye, so the room frees the seat at once.
  ~RoomClient();

  UdpSocket socket;
  Address room;
  std::string status;
  std::optional<std::string> session;
  std::string cookie;
  Instant next_hello{};
  Instant last_heard{};
  Instant last_sent{};

  std::string name;
  std::string secret;  // the player's own 64-digit secret; never sent, only used to sign
  std::string ticket;
  std::string map_pick;
  std::string pass;
  std::string spectator_secret;
  bool spectator = false;
  bool claim = false;
  std::optional<std::uint64_t> requested_seat;
  std::string party;
  bool require_human_drone = false;
  std::uint8_t drone_skin = 0;
  std::uint8_t outfit = 0;
  std::uint8_t rifle = 2;
  std::optional<std::uint16_t> decal;
  std::string lobby_code;
  std::string lobby_pass;
  std::uint8_t lobby_size = 0;
  std::uint8_t lobby_seats = 0;
  std::uint64_t lobby_until = 0;

  std::optional<std::uint64_t> my_seat;
  bool human_drone = false;
  std::uint8_t room_map = 0;
  std::string welcomed_name;
  std::int32_t points = 0;
  std::uint8_t rung = 0;
  std::uint64_t pass_until = 0;
  std::optional<Standing> standing;
  std::optional<std::uint64_t> last_tick;
  std::uint8_t ai_value = 0;
  std::array<std::string, 2> roster_names;
  std::array<std::uint8_t, 2> roster_drone_skins{};
  std::array<std::uint8_t, 2> roster_outfits{};
  std::array<std::uint8_t, 2> roster_rifles{2, 2};
  std::array<std::optional<std::uint16_t>, 2> roster_decals;
  std::deque<std::pair<std::uint64_t, std::string>> chat_lines;
  std::optional<std::string> name_error;
  std::optional<AdvanceNote> advance;
};

inline constexpr std::size_t CHAT_QUEUE_LIMIT = 32;

NetResult<RoomClient> connect(std::string_view address, std::uint8_t drone_skin, std::string name, std::string secret,
                              std::string ticket, std::string map_pick, std::string spectator_secret, bool spectator);
NetResult<RoomClient> connect_default(std::string_view address, std::uint8_t drone_skin, std::string name,
                                      std::string secret);
RoomClient with_party(RoomClient client, std::string_view code);
RoomClient set_lobby_seat(RoomClient client, const std::optional<LobbyEntry>& entry);

// The Hello as it goes out now (a JSON object, not through the message writer).
std::string hello_text(const RoomClient& client);
void send_hello(RoomClient& client);
void rename(RoomClient& client, std::string name, std::string secret);
void send_input(RoomClient& client, InputPacket& packet);
void send_pilot_input(RoomClient& client, PilotPacket& packet);
void send_ready(RoomClient& client);
bool send_map_pick(RoomClient& client, MapId map);
void send_sc_action(RoomClient& client, std::uint8_t action);
bool send_chat(RoomClient& client, std::string_view text);
std::array<std::string, 2> roster_names(const RoomClient& client);
// Says Goodbye when a session is held, then closes the socket.
void leave(RoomClient& client);

struct PolledSnapshot {
  std::uint64_t tick = 0;
  wire::Value snapshot;
};
std::optional<PolledSnapshot> poll_client(RoomClient& client);
// One poll as of a given instant (the clock reading of poll_client).
std::optional<PolledSnapshot> poll_client_at(RoomClient& client, const Instant& now);
// Applies one message from the room; the newest snapshot of the call goes into `result`.
void handle_room_message(RoomClient& client, const WireMessage& message, const Instant& now,
                         std::optional<PolledSnapshot>& result);

}  // namespace network
