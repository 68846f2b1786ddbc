/*
 * Asks rooms for their status over a single UDP socket and pairs each reply with its query.
 * query_status sends a fresh random nonce to each address, then reads datagrams until every slot
 * is filled or the shared deadline passes. A room that stays quiet leaves an empty slot, while a
 * socket failure ends the whole call with an error. probe_room is the same path with a list of
 * one, where the empty slot becomes a timed_out error.
 */
#include "net/network/status_query.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace network {

namespace {

constexpr std::string_view NO_ADDRESS = "no server address resolved";
constexpr std::string_view NO_ANSWER = "room did not answer";

bool set_receive_timeout(const UdpSocket& socket, std::chrono::nanoseconds remaining) {
  // Whole milliseconds, rounded up; zero would mean "wait for ever".
  const auto ms = std::max<std::int64_t>((remaining.count() + 999999) / 1000000, 1);
  // 1,500,000 ns rounds up to 2 ms and gives {0, 2000}; 2500 ms gives {2, 500000}.
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  return ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

std::chrono::nanoseconds until(const Instant& deadline) {
  const Instant now = monotonic_now();
  if (!before(now, deadline)) return std::chrono::nanoseconds(0);
  // The nanosecond part may be negative and the sum evens it out: from 10.9 s to 12.1 s is 2 s
  // minus 800 ms, so 1.2 s.
  return std::chrono::seconds(deadline.tv_sec - now.tv_sec) + std::chrono::nanoseconds(deadline.tv_nsec - now.tv_nsec);
}

}  // namespace

NetResult<Address> resolve_ipv4(std::string_view address) {
  auto resolved = resolve(address);
  if (!ok(resolved)) return std::get<NetError>(std::move(resolved));
  for (const Address& a : std::get<0>(resolved)) {
    if (a.is_ipv4()) return a;
  }
  return NetError{std::make_error_code(std::errc::invalid_argument), std::string(NO_ADDRESS)};
}

NetResult<std::vector<std::optional<StatusReply>>> query_status(const std::vector<Address>& addresses,
                                                                std::chrono::nanoseconds limit) {
  auto opened = open_udp_any(AF_INET);
  if (!ok(opened)) return std::get<NetError>(std::move(opened));
  const UdpSocket socket = std::get<0>(std::move(opened));
  std::vector<std::uint64_t> nonces;
  for (const Address& address : addresses) {
    nonces.push_back(secure_random_u64());
    // A failed send is not reported here; its slot simply stays empty.
    send_text(socket, address, write_status_query(nonces.back()));
  }
  const Instant deadline = add_seconds(monotonic_now(), std::chrono::duration<double>(limit).count());
  std::vector<std::optional<StatusReply>> answers(addresses.size());
  std::array<char, RECEIVE_BUFFER_BYTES> buffer{};
  // The slot only says which answer is still awaited. Any valid reply is filed where it belongs,
  // so later slots are often full before their turn and cost no wait. Once the deadline has
  // passed, each slot still empty breaks out at once.
  for (std::size_t slot = 0; slot < addresses.size(); ++slot) {
    while (!answers[slot]) {
      const auto remaining = until(deadline);
      if (remaining.count() == 0) break;
      if (!set_receive_timeout(socket, remaining)) return NetError{std::error_code(errno, std::generic_category()), {}};
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT || errno == ECONNREFUSED ||
            errno == ECONNRESET || errno == EINTR) {
          // A timeout, a signal or one unreachable peer must not end the wait for the others; the
          // loop checks the deadline again.
          continue;
        }
        return NetError{std::error_code(errno, std::generic_category()), {}};
      }
      const Address source = Address::from_raw(reinterpret_cast<const sockaddr*>(&from), length);
      auto message = read_wire_message(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      if (!message) continue;
      const auto* reply = std::get_if<StatusReply>(&*message);
      if (reply == nullptr) continue;
      for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Both must match: the address ties the reply to the room asked, the nonce to this query.
        // An address listed twice has two nonces, so each reply finds its own slot.
        if (addresses[i] == source && nonces[i] == reply->nonce) {
          answers[i] = *reply;
          break;
        }
      }
    }
  }
  return answers;
}

NetResult<StatusReply> probe_room(std::string_view address, std::chrono::nanoseconds limit) {
  auto resolved = resolve_ipv4(address);
  if (!ok(resolved)) return std::get<NetError>(std::move(resolved));
  auto answers = query_status({std::get<0>(resolved)}, limit);
  if (!ok(answers)) return std::get<NetError>(std::move(answers));
  auto& list = std::get<0>(answers);
  if (list.empty() || !list.front()) return NetError{std::make_error_code(std::errc::timed_out), std::string(NO_ANSWER)};
  return *list.front();
}

}  // namespace network
