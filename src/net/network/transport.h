#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "base/maps/catalogue.h"
#include "proto/network/messages.h"

// The datagram layer of every room and client of the game protocol: UDP sockets, peer addresses, the
// two clocks, hexadecimal text, the constant-time comparison of secrets and the session token. One
// message travels as one datagram of JSON text; nothing here keeps protocol state.
namespace network {

// Senders never emit a datagram text longer than this; receivers drop datagrams of this size or more.
inline constexpr std::size_t MAX_SEND_BYTES = 16384;
inline constexpr std::size_t RECEIVE_BUFFER_BYTES = 16384;

// An IPv4 or IPv6 socket address. Equal when family, address and port are equal (for IPv6 also flow
// information and scope).
struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  bool is_ipv4() const { return family() == AF_INET; }
  bool is_ipv6() const { return family() == AF_INET6; }
  std::uint16_t port() const;
  // The standard text: "1.2.3.4:5", "[::1]:5", "[fe80::1%2]:5".
  std::string text() const;
  // 127.x.x.x or ::1.
  bool is_loopback() const;
  // The first three octets (IPv4) or first eight bytes (IPv6); empty for other families.
  std::vector<std::uint8_t> network_bytes() const;
  const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&storage); }

  static Address from_raw(const sockaddr* address, socklen_t length);
  friend bool operator==(const Address& a, const Address& b);
};

struct AddressHash {
  std::size_t operator()(const Address& address) const;
};

// Same family and the same network (IPv4 /24, IPv6 /64), neither being loopback.
bool same_network(const Address& a, const Address& b);

// A failure of the socket layer: the system error, or a text of our own ("could not resolve to any
// addresses", "no server address resolved").
struct NetError {
  std::error_code code;
  std::string text;
  std::string message() const { return text.empty() ? code.message() : text; }
};

template <class T>
using NetResult = std::variant<T, NetError>;

template <class T>
bool ok(const NetResult<T>& result) { return result.index() == 0; }

// An owned UDP socket descriptor; closed when dropped.
class UdpSocket {
 public:
  UdpSocket() = default;
  explicit UdpSocket(int fd) : fd_(fd) {}
  UdpSocket(UdpSocket&& other) noexcept : fd_(other.release()) {}
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// "host:port", "[v6]:port" resolved by the system resolver, in its order.
NetResult<std::vector<Address>> resolve(std::string_view text);

// Binds a UDP socket to each resolved address in turn; the first success, else the last error.
NetResult<UdpSocket> open_udp(std::string_view address);
// A socket bound to the unspecified address of the given family, any port ("0.0.0.0:0" or "[::]:0").
NetResult<UdpSocket> open_udp_any(int family);
std::error_code set_non_blocking(const UdpSocket& socket);
// The socket's own bound address.
NetResult<Address> local_address(const UdpSocket& socket);
// The bind address text a service was given, with the port its socket got in place of a port 0
// ("127.0.0.1:0" reads "127.0.0.1:41234", a bare "0" reads "41234"); any other text comes back unchanged.
std::string bound_address_text(std::string_view given, const UdpSocket& socket);

// The monotonic clock, and elapsed seconds between two of its instants (0 when negative).
using Instant = struct timespec;
Instant monotonic_now();
double seconds_between(const Instant& earlier, const Instant& later);
float seconds_between_f32(const Instant& earlier, const Instant& later);
Instant add_seconds(const Instant& instant, double seconds);
// Exact for whole step periods (no rounding through a double): `nanos` below one second.
Instant add_nanoseconds(const Instant& instant, long nanos);
bool before(const Instant& a, const Instant& b);

// The one rate limit of both room transports: tokens refill at `rate` a second up to `burst`.
struct BucketRule {
  float rate = 0.0f;
  float burst = 0.0f;
};
// Tokens in 32-bit floats and the monotonic instant of the last refill.
struct TokenBucket {
  float tokens = 0.0f;
  Instant refill{};
};
inline constexpr BucketRule STATUS_BUCKET{20.0f, 40.0f};

TokenBucket full_bucket(const BucketRule& rule, const Instant& now);
// Refills (tokens = min(tokens + elapsed x rate, burst); the refill instant becomes now either way), then
// takes one token when at least one is there.
bool take_token(TokenBucket& bucket, const BucketRule& rule, const Instant& now);

// The transport of a deathmatch or hunt room: its socket, the status and challenge buckets and the
// cookie key. The room's client list belongs to the room's own pump and lives beside this record.
struct DmRoomSocket {
  UdpSocket socket;
  TokenBucket status;
  TokenBucket challenge;
  std::array<std::uint8_t, 32> cookie_key{};
  bool hunt = false;
  MapId map = MapId::Courtyard;
};

NetResult<DmRoomSocket> bind_udp(std::string_view address, MapId map, bool hunt);
NetResult<DmRoomSocket> bind_udp_default(std::string_view address);

// One message as one datagram; nothing when it cannot be written or is longer than MAX_SEND_BYTES.
std::optional<std::string> encode_datagram(const WireMessage& message);
// Sends the message to the peer; every failure is ignored.
void send_message(const UdpSocket& socket, const Address& peer, const WireMessage& message);
// One sendto of the whole text; false when the system refused it.
bool send_text(const UdpSocket& socket, const Address& peer, std::string_view text);
// Receives one datagram without waiting; none on any error (would-block included).
struct Received {
  std::size_t length = 0;
  Address from;
};
std::optional<Received> receive(const UdpSocket& socket, std::span<char> buffer);

// Whole seconds since 1970 from the system clock; 0 before 1970.
std::uint64_t unix_seconds();

// Two lower-case hexadecimal digits per byte.
std::string hex(std::span<const std::uint8_t> bytes);
inline std::string hex(std::string_view bytes) {
  return hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// True exactly when both hold the same bytes; the time taken depends only on the longer length.
bool ct_equal(std::string_view a, std::string_view b);

// Bytes from the operating system's secure random source; ends the program if it fails.
void secure_random(std::span<std::uint8_t> out);
std::uint64_t secure_random_u64();

// SipHash-2-4 of the bytes under a 16-byte key.
using HashKey = std::array<std::uint8_t, 16>;
std::uint64_t siphash24(const HashKey& key, std::span<const std::uint8_t> bytes);
// SipHash-2-4 under a key drawn from the secure random source once per process: the hash of every table
// whose keys outside peers choose (addresses, networks).
std::uint64_t keyed_hash(std::span<const std::uint8_t> bytes);

// 32 lower-case hexadecimal digits of a fresh 128-bit random value.
std::string session_token();

// The validity rule of a fighter's packet, applied by the client before sending and by the room after
// reading: false refuses the packet; otherwise the axes are clamped, the yaw reduced to (-π, π] and the
// pitch clamped to ±1.55.
bool normalize_input(InputPacket& packet);

// The validity rule of a pilot's packet: false refuses it; otherwise the horizontal pair is scaled to a
// length of at most 1, the vertical clamped, the yaw reduced and the pitch clamped to ±1.45.
bool normalize_pilot(PilotPacket& packet);

// The fighter and pilot input rules: none refuses the packet, otherwise the normalised packet.
std::optional<InputPacket> sanitize_input(InputPacket packet);
std::optional<PilotPacket> sanitize_pilot_input(PilotPacket packet);
// Every running counter at least the last value and at most 1024 above it.
bool input_counters_advance(const InputPacket& next, const InputPacket& last);
bool pilot_counters_advance(const PilotPacket& next, const PilotPacket& last);

}  // namespace network
