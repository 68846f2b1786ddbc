/*
 * Holds the ground layer of the room network code: addresses, UDP sockets, monotonic time, token
 * buckets, keyed hashing, random bytes and the checks on player input. Text becomes addresses in
 * resolve, open_udp binds one of them, and bind_udp adds the fresh state a room needs. Datagrams
 * then leave through send_text and come in through receive. The hashes used for address tables
 * share one random key per process, while the other helpers work on what the caller passes in.
 */
#include "net/network/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/fatal/fatal.h"
#include "net/network/cookies.h"

namespace network {

namespace {

constexpr std::string_view NOTHING_RESOLVED = "could not resolve to any addresses";

NetError system_error(int code) { return NetError{std::error_code(code, std::generic_category()), {}}; }

// Splits "host:port" and "[v6]:port"; the port is what follows the last ':'.
bool split_host_port(std::string_view text, std::string& host, std::string& port) {
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // "[::1]:7000" gives "::1" and "7000". A bracket with no port after it, as in "[::1]", is
    // refused.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = std::string(text.substr(1, close - 1));
    port = std::string(text.substr(close + 2));
    return true;
  }
  // Searching from the end lets an unbracketed "::1:7000" still split into "::1" and "7000".
  // ":7000" gives an empty host, which resolve accepts.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  host = std::string(text.substr(0, colon));
  port = std::string(text.substr(colon + 1));
  return true;
}

}  // namespace

std::uint16_t Address::port() const {
  if (is_ipv4()) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  if (is_ipv6()) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  return 0;
}

std::string Address::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (is_ipv4()) {
    // Written by hand: this runs for every cookie a flood of hellos asks for, and the C library's
    // formatter goes through printf.
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
    const std::uint32_t ip = ntohl(v4->sin_addr.s_addr);
    char* out = buffer;
    // Digits come out lowest first, so they are stored and then copied backwards. The do loop
    // makes 0 print as "0", and five digits are enough for the largest port, 65535.
    const auto put = [&out](unsigned value) {
      char digits[5];
      int count = 0;
      do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value != 0);
      while (count > 0) *out++ = digits[--count];
    };
    for (int shift = 24; shift >= 0; shift -= 8) {
      put((ip >> shift) & 0xFF);
      *out++ = shift == 0 ? ':' : '.';
    }
    put(port());
    return std::string(buffer, out);
  }
  if (is_ipv6()) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer);
    std::string out = "[" + std::string(buffer);
    // The scope goes inside the brackets, as in "[fe80::1%2]:7000", since the same link-local
    // address can exist on several interfaces.
    if (v6->sin6_scope_id != 0) out += "%" + std::to_string(v6->sin6_scope_id);
    return out + "]:" + std::to_string(port());
  }
  return {};
}

bool Address::is_loopback() const {
  if (is_ipv4()) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (is_ipv6()) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

// The addresses are stored in network byte order, so the leading bytes are the network part: 3
// bytes (a /24) for IPv4 and 8 bytes (a /64) for IPv6. Other families give an empty list, which
// same_network treats as no match.
std::vector<std::uint8_t> Address::network_bytes() const {
  if (is_ipv4()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr);
    return {bytes, bytes + 3};
  }
  if (is_ipv6()) {
    const auto* bytes =
        reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr);
    return {bytes, bytes + 8};
  }
  return {};
}

Address Address::from_raw(const sockaddr* address, socklen_t length) {
  Address out;
  // Keeps the copy inside the storage, and the stored length never claims more than was copied.
  if (length > sizeof out.storage) length = sizeof out.storage;
  std::memcpy(&out.storage, address, length);
  out.length = length;
  return out;
}

// Compares field by field, because a raw comparison of the structures would also take in padding
// that says nothing about the peer. The port counts, so two sockets on one host are different
// addresses.
bool operator==(const Address& a, const Address& b) {
  if (a.family() != b.family()) return false;
  if (a.is_ipv4()) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(&a.storage);
    const auto* y = reinterpret_cast<const sockaddr_in*>(&b.storage);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a.is_ipv6()) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(&a.storage);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(&b.storage);
    return x->sin6_port == y->sin6_port && x->sin6_flowinfo == y->sin6_flowinfo &&
           x->sin6_scope_id == y->sin6_scope_id && std::memcmp(&x->sin6_addr, &y->sin6_addr, 16) == 0;
  }
  return a.length == b.length && std::memcmp(&a.storage, &b.storage, a.length) == 0;
}

std::size_t AddressHash::operator()(const Address& address) const {
  // Family, every address byte, port and scope: peers of one /64 (or one IPv4 host) must not share a
  // bucket, and the process's secret key keeps outsiders from choosing addresses that collide.
  std::array<std::uint8_t, 1 + 16 + 2 + 4> bytes{};
  // Only the bytes filled in are hashed: 7 for IPv4, 23 for IPv6. The IPv6 flow info that
  // operator== compares is left out, which is allowed: equal addresses still hash alike, and two
  // that differ only there share a hash.
  std::size_t used = 1;
  bytes[0] = static_cast<std::uint8_t>(address.family());
  if (address.is_ipv4()) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
    std::memcpy(&bytes[used], &v4->sin_addr, 4);
    std::memcpy(&bytes[used + 4], &v4->sin_port, 2);
    used += 6;
  } else if (address.is_ipv6()) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    std::memcpy(&bytes[used], &v6->sin6_addr, 16);
    std::memcpy(&bytes[used + 16], &v6->sin6_port, 2);
    std::memcpy(&bytes[used + 18], &v6->sin6_scope_id, 4);
    used += 22;
  }
  return static_cast<std::size_t>(keyed_hash(std::span<const std::uint8_t>(bytes.data(), used)));
}

bool same_network(const Address& a, const Address& b) {
  if (a.family() != b.family() || a.is_loopback() || b.is_loopback()) return false;
  const auto x = a.network_bytes();
  return !x.empty() && x == b.network_bytes();
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // The socket owns its descriptor, so the old one is closed before the new one is taken over.
  // Without the self check, a socket moved onto itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

NetResult<std::vector<Address>> resolve(std::string_view text) {
  std::string host;
  std::string port;
  if (!split_host_port(text, host, port)) {
    return NetError{std::make_error_code(std::errc::invalid_argument), "invalid socket address"};
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  // The port must be a number; service names are refused and never looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    return NetError{std::make_error_code(std::errc::invalid_argument), gai_strerror(status)};
  }
  std::vector<Address> out;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
      out.push_back(Address::from_raw(entry->ai_addr, entry->ai_addrlen));
    }
  }
  ::freeaddrinfo(found);
  return out;
}

namespace {

NetResult<UdpSocket> bind_to(const Address& address) {
  UdpSocket socket(::socket(address.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return system_error(errno);
  if (address.is_ipv6()) {
    // "[::]:port" serves IPv6 only, like the IPv4 wildcard serves IPv4 only.
    const int on = 1;
    ::setsockopt(socket.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  // errno is read before the socket's destructor closes the descriptor, so that close cannot
  // overwrite the reason bind failed.
  if (::bind(socket.fd(), address.raw(), address.length) != 0) return system_error(errno);
  return socket;
}

}  // namespace

NetResult<UdpSocket> open_udp(std::string_view text) {
  auto resolved = resolve(text);
  if (!ok(resolved)) return std::get<NetError>(std::move(resolved));
  const auto& addresses = std::get<0>(resolved);
  if (addresses.empty()) return NetError{std::make_error_code(std::errc::invalid_argument), std::string(NOTHING_RESOLVED)};
  // The first address that binds wins, in the resolver's order. If none does, the caller sees the
  // error of the last attempt only; the check for an empty list above makes sure there was one.
  NetError last;
  for (const Address& address : addresses) {
    auto bound = bind_to(address);
    if (ok(bound)) return bound;
    last = std::get<NetError>(std::move(bound));
  }
  return last;
}

NetResult<UdpSocket> open_udp_any(int family) {
  // Port 0 lets the kernel pick a free port. Any family other than AF_INET6 gets an IPv4 socket.
  return open_udp(family == AF_INET6 ? "[::]:0" : "0.0.0.0:0");
}

std::error_code set_non_blocking(const UdpSocket& socket) {
  const int flags = ::fcntl(socket.fd(), F_GETFL, 0);
  // The flags are read first and written back with one bit added, so the others stay as they were.
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::error_code(errno, std::generic_category());
  }
  return {};
}

NetResult<Address> local_address(const UdpSocket& socket) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return system_error(errno);
  return Address::from_raw(reinterpret_cast<const sockaddr*>(&storage), length);
}

std::string bound_address_text(std::string_view given, const UdpSocket& socket) {
  const auto colon = given.rfind(':');
  const std::size_t port_at = colon == std::string_view::npos ? 0 : colon + 1;
  if (given.substr(port_at) != "0") return std::string(given);
  const auto local = local_address(socket);
  if (!ok(local)) return std::string(given);
  return std::string(given.substr(0, port_at)) + std::to_string(std::get<Address>(local).port());
}

NetResult<DmRoomSocket> bind_udp(std::string_view address, MapId map, bool hunt) {
  auto opened = open_udp(address);
  if (!ok(opened)) return std::get<NetError>(std::move(opened));
  DmRoomSocket room;
  room.socket = std::get<0>(std::move(opened));
  if (const std::error_code error = set_non_blocking(room.socket)) return NetError{error, {}};
  const Instant now = monotonic_now();
  // Both buckets start full at the same moment, so a new room can answer a burst straight away.
  // The cookie key is drawn afresh for each bind.
  room.status = full_bucket(STATUS_BUCKET, now);
  room.challenge = full_bucket(CHALLENGE_BUCKET, now);
  secure_random(room.cookie_key);
  room.hunt = hunt;
  room.map = map;
  return room;
}

NetResult<DmRoomSocket> bind_udp_default(std::string_view address) { return bind_udp(address, MapId::Courtyard, false); }

std::optional<std::string> encode_datagram(const WireMessage& message) {
  std::string text = write_wire_message(message);
  if (text.empty() || text.size() > MAX_SEND_BYTES) return std::nullopt;
  return text;
}

bool send_text(const UdpSocket& socket, const Address& peer, std::string_view text) {
  if (!socket.valid() || peer.length == 0) return false;
  const ssize_t sent = ::sendto(socket.fd(), text.data(), text.size(), MSG_NOSIGNAL, peer.raw(), peer.length);
  // True means only that the kernel took the datagram; UDP does not tell whether it arrived.
  return sent >= 0;
}

void send_message(const UdpSocket& socket, const Address& peer, const WireMessage& message) {
  if (const auto text = encode_datagram(message)) send_text(socket, peer, *text);
}

std::optional<Received> receive(const UdpSocket& socket, std::span<char> buffer) {
  sockaddr_storage from{};
  socklen_t length = sizeof from;
  const ssize_t got =
      ::recvfrom(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
  // An empty queue and a real socket error look the same to the caller: nothing received. An empty
  // datagram is a result of size 0, and one longer than the buffer is cut to fit.
  if (got < 0) return std::nullopt;
  return Received{static_cast<std::size_t>(got), Address::from_raw(reinterpret_cast<const sockaddr*>(&from), length)};
}

Instant monotonic_now() {
  Instant now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) fatal::end("the monotonic clock cannot be read");
  return now;
}

double seconds_between(const Instant& earlier, const Instant& later) {
  // A later time that lies before the earlier one counts as no time passed, so callers never see a
  // negative span.
  if (before(later, earlier)) return 0.0;
  return static_cast<double>(later.tv_sec - earlier.tv_sec) +
         static_cast<double>(later.tv_nsec - earlier.tv_nsec) / 1e9;
}

float seconds_between_f32(const Instant& earlier, const Instant& later) {
  if (before(later, earlier)) return 0.0f;
  time_t secs = later.tv_sec - earlier.tv_sec;
  long nanos = later.tv_nsec - earlier.tv_nsec;
  // Borrows a second so that both parts are non-negative before they turn into floats: from 10.9 s
  // to 12.1 s, 2 s and -800,000,000 ns become 1 s and 200,000,000 ns.
  if (nanos < 0) {
    secs -= 1;
    nanos += 1000000000L;
  }
  return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f;
}

TokenBucket full_bucket(const BucketRule& rule, const Instant& now) { return TokenBucket{rule.burst, now}; }

bool take_token(TokenBucket& bucket, const BucketRule& rule, const Instant& now) {
  // Refills for the time passed, capped at the burst, then spends a whole token. At one token a
  // second, 0.4 tokens and 0.7 s make 1.1, so the call succeeds and leaves 0.1.
  bucket.tokens = std::min(bucket.tokens + seconds_between_f32(bucket.refill, now) * rule.rate, rule.burst);
  // Moves on a refusal too: the time is already turned into tokens and would otherwise be counted
  // again at the next call.
  bucket.refill = now;
  if (bucket.tokens < 1.0f) return false;
  bucket.tokens -= 1.0f;
  return true;
}

Instant add_nanoseconds(const Instant& instant, long nanos) {
  Instant out = instant;
  out.tv_nsec += nanos;
  // Carries at most one second, so nanos must lie between 0 and one second.
  if (out.tv_nsec >= 1000000000L) {
    out.tv_nsec -= 1000000000L;
    out.tv_sec += 1;
  }
  return out;
}

Instant add_seconds(const Instant& instant, double seconds) {
  // floor keeps the fraction non-negative even for a negative span: -0.25 becomes -1 s and 0.75 s.
  // Adding 1.5 s to 10.9 s gives 11 s and 1,400,000,000 ns, which the carry below turns into 12.4
  // s.
  const double whole = std::floor(seconds);
  Instant out = instant;
  out.tv_sec += static_cast<time_t>(whole);
  out.tv_nsec += static_cast<long>(std::llround((seconds - whole) * 1e9));
  while (out.tv_nsec >= 1000000000L) {
    out.tv_nsec -= 1000000000L;
    out.tv_sec += 1;
  }
  return out;
}

bool before(const Instant& a, const Instant& b) {
  // Strict: equal instants are not before each other, so a deadline counts as reached at its exact
  // moment. Both nanosecond parts must be below one second for the order to hold.
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::uint64_t unix_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A clock set before 1970 gives 0, since a negative value would become a huge unsigned one.
  return now.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(now.tv_sec);
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 15];
  }
  return out;
}

bool ct_equal(std::string_view a, std::string_view b) {
  const std::size_t longer = std::max(a.size(), b.size());
  // Starts from the lengths, so "a" and "a" followed by a zero byte still differ (1 ^ 2 is 3)
  // although the padding below matches. The loop has no early exit, so its length does not depend
  // on where the first difference lies.
  std::size_t difference = a.size() ^ b.size();
  for (std::size_t i = 0; i < longer; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<std::size_t>(x ^ y);
  }
  return difference == 0;
}

std::uint64_t siphash24(const HashKey& key, std::span<const std::uint8_t> bytes) {
  const auto read_le64 = [](const std::uint8_t* p) {
    // Builds the word byte by byte, so the hash is the same on machines of either byte order.
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
  };
  const auto rotl = [](std::uint64_t x, int b) { return x << b | x >> (64 - b); };
  const std::uint64_t k0 = read_le64(key.data());
  const std::uint64_t k1 = read_le64(key.data() + 8);
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0;
  std::uint64_t v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0;
  std::uint64_t v3 = 0x7465646279746573ULL ^ k1;
  const auto round = [&] {
    v0 += v1;
    v1 = rotl(v1, 13) ^ v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotl(v1, 17) ^ v2;
    v2 = rotl(v2, 32);
  };
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = read_le64(bytes.data() + i);
    v3 ^= m;
    round();
    // Two rounds per message word here and four at the end are the 2 and 4 in the function's name;
    // changing either gives a different hash.
    round();
    v0 ^= m;
  }
  // The last word holds the length modulo 256 in its top byte and up to 7 leftover bytes below. A
  // 9-byte source key has whole = 8, so its last byte lands at shift 0 under a length of 9.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  for (std::size_t i = whole; i < bytes.size(); ++i) last |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i - whole));
  v3 ^= last;
  round();
  round();
  v0 ^= last;
  v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t keyed_hash(std::span<const std::uint8_t> bytes) {
  // Drawn once, on the first call, and kept for the life of the process; C++ makes this
  // initialisation thread-safe. Hashes differ from one process to the next, so they must not be
  // stored or sent.
  static const HashKey key = [] {
    HashKey drawn{};
    secure_random(drawn);
    return drawn;
  }();
  return siphash24(key, bytes);
}

void secure_random(std::span<std::uint8_t> out) {
  // RAND_bytes reports success only as 1. Any other result goes to fatal::end, so that keys,
  // nonces and tokens are not made from unfilled bytes.
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) fatal::end("the secure random source failed");
}

std::uint64_t secure_random_u64() {
  std::array<std::uint8_t, 8> bytes{};
  secure_random(bytes);
  std::uint64_t value = 0;
  for (const std::uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

std::string session_token() {
  std::array<std::uint8_t, 16> bytes{};
  secure_random(bytes);
  // 16 random bytes become 32 hex characters.
  return hex(bytes);
}

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 6.28318530717958647692f;
constexpr float AXIS_LIMIT = 4.0f;  // a packet with an axis beyond this is refused, not clamped
// At this size neighbouring floats are already 1/16 apart, so a larger yaw would reduce to an ever
// coarser angle.
constexpr float YAW_LIMIT = 1000000.0f;
constexpr float PITCH_LIMIT = 8.0f;
constexpr float FIGHTER_PITCH = 1.55f;
constexpr float PILOT_PITCH = 1.45f;
constexpr std::uint8_t MAX_BUTTONS = BUTTON_CROUCH | BUTTON_WALK | BUTTON_JUMP;

bool look_acceptable(const std::array<float, 2>& look) {
  return std::isfinite(look[0]) && std::isfinite(look[1]) && std::fabs(look[0]) <= YAW_LIMIT &&
         std::fabs(look[1]) <= PITCH_LIMIT;
}

bool axis_acceptable(float axis) { return std::isfinite(axis) && std::fabs(axis) <= AXIS_LIMIT; }

// (-π, π]: the remainder keeps the yaw's sign, then one turn is added or taken away.
float reduce_yaw(float yaw) {
  // 4.0 becomes about -2.283. -7.0 leaves -0.717, goes up to 5.566 and comes back down to -0.717.
  float reduced = std::fmod(yaw, TAU);
  if (reduced < 0.0f) reduced += TAU;
  if (reduced > PI) reduced -= TAU;
  return reduced;
}

}  // namespace

bool normalize_input(InputPacket& packet) {
  // A comparison of numbers, not of bits: a new flag above the present ones must join MAX_BUTTONS,
  // or packets that carry it are refused.
  if (packet.buttons > MAX_BUTTONS) return false;
  if (!axis_acceptable(packet.movement[0]) || !axis_acceptable(packet.movement[1])) return false;
  if (!look_acceptable(packet.look)) return false;
  // Changes begin only after every check has passed, so a refused packet is left as it came.
  for (float& axis : packet.movement) axis = std::clamp(axis, -1.0f, 1.0f);
  packet.look[0] = reduce_yaw(packet.look[0]);
  packet.look[1] = std::clamp(packet.look[1], -FIGHTER_PITCH, FIGHTER_PITCH);
  return true;
}

bool normalize_pilot(PilotPacket& packet) {
  for (const float axis : packet.mv) {
    if (!axis_acceptable(axis)) return false;
  }
  if (!look_acceptable(packet.look)) return false;
  const float length = std::sqrt(packet.mv[0] * packet.mv[0] + packet.mv[1] * packet.mv[1]);
  // The first two axes are scaled together, which keeps their direction: (3, 4) has length 5 and
  // becomes (0.6, 0.8). The third axis is clamped on its own and does not count towards the
  // length.
  if (length > 1.0f) {
    packet.mv[0] /= length;
    packet.mv[1] /= length;
  } else {
    packet.mv[0] = std::clamp(packet.mv[0], -1.0f, 1.0f);
    packet.mv[1] = std::clamp(packet.mv[1], -1.0f, 1.0f);
  }
  packet.mv[2] = std::clamp(packet.mv[2], -1.0f, 1.0f);
  packet.look[0] = reduce_yaw(packet.look[0]);
  packet.look[1] = std::clamp(packet.look[1], -PILOT_PITCH, PILOT_PITCH);
  return true;
}

std::optional<InputPacket> sanitize_input(InputPacket packet) {
  if (!normalize_input(packet)) return std::nullopt;
  return packet;
}

std::optional<PilotPacket> sanitize_pilot_input(PilotPacket packet) {
  if (!normalize_pilot(packet)) return std::nullopt;
  return packet;
}

namespace {

template <class T>
bool counter_advances(T next, T last) {
  // An unchanged counter passes, one that goes back fails. The order test comes first so that an
  // unsigned difference cannot wrap into a huge step.
  return next >= last && next - last <= MAX_COUNTER_STEP;
}

}  // namespace

bool input_counters_advance(const InputPacket& next, const InputPacket& last) {
  // One counter out of range fails the whole packet, even if the others are fine.
  return counter_advances(next.fire, last.fire) && counter_advances(next.zoom, last.zoom) &&
         counter_advances(next.reload, last.reload) && counter_advances(next.jump, last.jump) &&
         counter_advances(next.swap, last.swap);
}

bool pilot_counters_advance(const PilotPacket& next, const PilotPacket& last) {
  return counter_advances<std::uint64_t>(next.rk, last.rk) && counter_advances<std::uint64_t>(next.nt, last.nt) &&
         counter_advances<std::uint64_t>(next.em, last.em) && counter_advances<std::uint64_t>(next.mk, last.mk);
}

}  // namespace network
