/*
 * Binds the lobby's UDP socket and feeds each datagram to the admission code, sending back the
 * reply if there is one. All lobby state lives in a single LobbyService local to the loop and is
 * used from this thread, so it needs no lock. The receive time-out lets the loop notice a stop
 * request and sweep out silent members while no traffic arrives.
 */
#include "server/lobby/run.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "net/network/transport.h"
#include "server/lobby/admission.h"
#include "server/room_core/room_core.h"

namespace lobby {

namespace {

// Must stay below 1000, because it is passed entirely as microseconds with the seconds field at 0.
constexpr int RECEIVE_TIMEOUT_MS = 500;
constexpr auto ERROR_PAUSE = std::chrono::milliseconds(10);
constexpr std::string_view NO_SECRET_LINE =
    "lobby service: no LOBBY_SECRET, so rooms will hold no seats for lobbies";

std::uint64_t elapsed_ms(const network::Instant& start) {
  return static_cast<std::uint64_t>(network::seconds_between(start, network::monotonic_now()) * 1000.0);
}

}  // namespace

std::string bind_address(std::string_view value) {
  if (value.find(':') != std::string_view::npos) return std::string(value);
  return "0.0.0.0:" + std::string(value);
}

std::optional<std::string> run_service(std::string_view address, bool dev_rooms) {
  auto opened = network::open_udp(bind_address(address));
  if (!network::ok(opened)) return std::get<network::NetError>(opened).message();
  const network::UdpSocket socket = std::get<0>(std::move(opened));
  // The handlers are installed before the loop starts, so a signal during the remaining set-up is
  // noticed at the first check.
  const std::atomic<bool>& stop = room_core::stop_on_signals();
  const timeval timeout{0, RECEIVE_TIMEOUT_MS * 1000};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
    return std::error_code(errno, std::generic_category()).message();
  }
  const std::string named = network::bound_address_text(address, socket);
  std::fprintf(stderr, "lobby service on %s\n", named.c_str());
  auto secret = load_secret();
  if (!secret) std::fprintf(stderr, "%.*s\n", static_cast<int>(NO_SECRET_LINE.size()), NO_SECRET_LINE.data());
  LobbyService service = new_service(secret, dev_rooms);
  const network::Instant started = network::monotonic_now();

  char buffer[RECEIVE_BUFFER_BYTES];
  // A signal cuts the receive short (EINTR), so the flag is seen within a receive time-out at most.
  while (!stop.load()) {
    sockaddr_storage from{};
    socklen_t from_length = sizeof from;
    // MSG_TRUNC reports a datagram's whole length, so one longer than the buffer is seen and dropped.
    const ssize_t got = ::recvfrom(socket.fd(), buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                                   &from_length);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // An idle service gets no requests to trigger a sweep, so the time-out does it.
        sweep(service, elapsed_ms(started));
        continue;
      }
      std::fprintf(stderr, "lobby service: %s\n", std::strerror(errno));
      // An error that persists would otherwise make the loop spin and flood the log.
      std::this_thread::sleep_for(ERROR_PAUSE);
      continue;
    }
    if (static_cast<std::size_t>(got) > sizeof buffer) continue;
    const network::Address sender = network::Address::from_raw(reinterpret_cast<const sockaddr*>(&from), from_length);
    // Two clocks travel together: monotonic milliseconds since the start for ages and rate limits,
    // and Unix seconds for cookie windows and the expiry of seat holds.
    const Now now{elapsed_ms(started), network::unix_seconds()};
    if (auto reply = handle_datagram(service, now, sender, std::string_view(buffer, static_cast<std::size_t>(got)))) {
      network::send_text(socket, sender, *reply);
    }
  }
  std::fprintf(stderr, "lobby service stopped\n");
  return std::nullopt;
}

}  // namespace lobby
