#include "server/matchmaker/run.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "net/network/transport.h"
#include "server/matchmaker/dispatch.h"

namespace matchmaker {

namespace {

constexpr int RECEIVE_TIMEOUT_MS = 200;
constexpr std::size_t RECEIVE_BUFFER_BYTES = 2048;

std::uint64_t now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::string run(std::string_view address, const queue::Key& key) {
  auto opened = network::open_udp(address);
  if (!network::ok(opened)) return std::get<network::NetError>(opened).message();
  const network::UdpSocket socket = std::get<0>(std::move(opened));
  const timeval timeout{0, RECEIVE_TIMEOUT_MS * 1000};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) return system_error_text(errno);
  Matchmaker state = new_matchmaker(key, now_ms());
  const std::string named = network::bound_address_text(address, socket);
  std::fprintf(stderr, "queue matchmaker on %s\n", named.c_str());
  const RegistrySettings settings = [] { return registry::Registry::from_env(); };

  char buffer[RECEIVE_BUFFER_BYTES];
  for (;;) {
    sockaddr_storage from{};
    socklen_t from_length = sizeof from;
    // MSG_TRUNC reports a datagram's whole length, so one longer than the buffer is seen and dropped.
    const ssize_t got = ::recvfrom(socket.fd(), buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                   &from_length);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return system_error_text(errno);
    }
    if (static_cast<std::size_t>(got) > sizeof buffer) continue;
    const network::Address sender = network::Address::from_raw(reinterpret_cast<const sockaddr*>(&from), from_length);
    for (const Outgoing& out : handle_datagram(state, now_ms(), sender,
                                               std::string_view(buffer, static_cast<std::size_t>(got)), settings)) {
      network::send_text(socket, out.to, out.text);
    }
  }
}

}  // namespace matchmaker
