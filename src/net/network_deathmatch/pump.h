#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/actors/outfit.h"
#include "net/network/sources.h"
#include "net/network/tally.h"
#include "net/network/transport.h"
#include "proto/network/input_wire.h"

// The receive pass of the deathmatch and hunt rooms: admission (cookie round trip, version, capacity, a
// seat from the room), inputs with their rate limit and order checks, goodbyes, status replies and
// time-outs. It answers what needs no game state itself and hands the room the rest as events.
namespace network_deathmatch {

inline constexpr std::size_t DEATHMATCH_CAPACITY = 32;
inline constexpr std::size_t HUNT_CAPACITY = 8;
inline constexpr std::size_t DATAGRAMS_PER_PASS = 512;
inline constexpr double PEER_TIME_OUT_SECONDS = 10.0;
inline constexpr std::uint16_t ROOM_PROTOCOL = 7;
inline constexpr std::string_view ROOM_CLIENT_VERSION = "0.7.12";
// Each peer's inputs: two a 144 Hz tick, a second's worth in a burst.
inline constexpr network::BucketRule INPUT_BUCKET{288.0f, 144.0f};
// The Welcome a peer's repeated Hello draws again: a client repeats its Hello every 0.4 s until welcomed,
// while Hellos forged with a player's address would otherwise make the room flood that player.
inline constexpr network::BucketRule WELCOME_BUCKET{4.0f, 4.0f};

// One admitted client.
struct DmPeer {
  std::optional<std::uint64_t> last_seq;
  std::string token;
  network::Instant last_heard{};
  network::TokenBucket input{INPUT_BUCKET.burst, {}};
  network::TokenBucket welcomes{WELCOME_BUCKET.burst, {}};
  network::Tally withheld;  // repeated Hellos answered with nothing
  network::Address addr;
  network::InputPacket last_input{};
  std::size_t seat = 0;
};

// A room's socket with its admitted clients, in admission order, what each source may still take (the
// room sets the cap from the environment) and the lines the pass leaves for the room's log.
struct DmServer {
  network::DmRoomSocket socket;
  std::vector<DmPeer> peers;
  network::SourceGate sources;
  std::vector<std::string> notices;
  network::Tally challenge_withheld;  // answers the challenge bucket withheld, said in `notices` once a minute
};

struct Joined {
  std::string name;  // sanitized; may be empty
  std::size_t seat = 0;
  OutfitId outfit = OutfitId::Vanguard;
};
struct InputArrived {
  std::size_t seat = 0;
  network::InputPacket packet;
};
struct Left {
  std::size_t seat = 0;
};
using DmEvent = std::variant<Joined, InputArrived, Left>;

// The room's seat for a client that passed every check; none when no seat is free.
using SeatTaker = std::function<std::optional<std::size_t>()>;

// One received datagram (its text as read; a reader drops 16384 bytes or more before this), appending
// its events. The receive loop and the fuzz harness call it.
void pump_datagram(DmServer& server, const SeatTaker& take_seat, std::string_view datagram,
                   const network::Address& from, const network::Instant& now, std::uint64_t unix_now,
                   std::vector<DmEvent>& events);
// One pass at the given instants (monotonic, and Unix seconds for the cookies).
std::vector<DmEvent> pump_at(DmServer& server, const SeatTaker& take_seat, const network::Instant& now,
                             std::uint64_t unix_now);
// One pass at the clocks' current readings: the deathmatch room's and the hunt room's, which differ only
// in the seat taker they hand in.
std::vector<DmEvent> pump_room(DmServer& server, const SeatTaker& take_seat);
// The log lines the passes left since the last call, oldest first.
std::vector<std::string> take_notices(DmServer& server);

}  // namespace network_deathmatch
