/*
 * A single loop owns the matchmaker state, so that state needs no lock. Each turn polls the UDP
 * socket and the worker's doorbell, first finishes the joins whose registry check is done, then
 * handles at most one datagram and sends the replies. A new join's check is handed to the worker
 * through a callback, and its result comes back in a later turn. The loop ends on the stop flag or
 * on a socket error, and either way the worker's channel is closed.
 */
#include "server/matchmaker/run.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "net/network/transport.h"
#include "server/matchmaker/dispatch.h"
#include "server/matchmaker/registry_worker.h"
#include "server/room_core/room_core.h"

namespace matchmaker {

namespace {

constexpr int RECEIVE_TIMEOUT_MS = 200;
constexpr std::size_t RECEIVE_BUFFER_BYTES = 2048;

std::uint64_t now_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch gives 0 instead of a huge unsigned time.
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string system_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> run(std::string_view address, const queue::Key& key, bool dev_rooms) {
  auto opened = network::open_udp(address);
  if (!network::ok(opened)) return std::get<network::NetError>(opened).message();
  const network::UdpSocket socket = std::get<0>(std::move(opened));
  const std::atomic<bool>& stop = room_core::stop_on_signals();
  // 200 ms becomes 200000 microseconds; this field must stay below 1000000, so a time-out of a
  // second or more has to use the seconds field too.
  const timeval timeout{0, RECEIVE_TIMEOUT_MS * 1000};
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) return system_error_text(errno);
  auto started = start_registry_worker();
  if (const auto* error = std::get_if<std::string>(&started)) return *error;
  const RegistryWorker worker = std::get<RegistryWorker>(std::move(started));
  // The worker ends once its channel closes, whichever way this returns.
  struct CloseOnReturn {
    // A reference, so this guard must be declared after `worker` to be destroyed before it.
    const RegistryWorker& worker;
    ~CloseOnReturn() { worker.checks->close(); }
  } const closing{worker};
  Matchmaker state = new_matchmaker(key, now_ms(), dev_rooms);
  const std::string shown = network::bound_address_text(address, socket);
  std::fprintf(stderr, "queue matchmaker on %s\n", shown.c_str());
  const RegistrySettings settings = [] { return registry::Registry::from_env(); };
  const StartCheck start_check = [&worker](PendingJoin join) { return worker.checks->try_send(std::move(join)); };
  const auto send_all = [&socket](const std::vector<Outgoing>& messages) {
    for (const Outgoing& out : messages) network::send_text(socket, out.to, out.text);
  };
  const auto log_refusals = [&state] {
    if (const auto line = check_refusals_line(state, now_ms())) std::fprintf(stderr, "%s\n", line->c_str());
  };

  char buffer[RECEIVE_BUFFER_BYTES];
  // A signal cuts the wait short (EINTR), so the flag is seen within a wait at most.
  while (!stop.load()) {
    pollfd ready[2] = {{socket.fd(), POLLIN, 0}, {worker.doorbell->fd, POLLIN, 0}};
    if (::poll(ready, 2, RECEIVE_TIMEOUT_MS) < 0) {
      if (errno == EINTR) continue;
      return system_error_text(errno);
    }
    if ((ready[1].revents & POLLIN) != 0) {
      // Cleared before draining: a result that arrives after the drain leaves its ring standing
      // and wakes the next poll. Draining first could wipe out the ring of a result not yet taken.
      worker.doorbell->clear();
      for (const CheckedJoin& checked : worker.checked->drain()) send_all(finish_join(state, now_ms(), checked));
    }
    if ((ready[0].revents & POLLIN) == 0) continue;
    sockaddr_storage from{};
    socklen_t from_length = sizeof from;
    // MSG_TRUNC reports a datagram's whole length, so one longer than the buffer is seen and dropped.
    const ssize_t got = ::recvfrom(socket.fd(), buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got < 0) {
      // Poll may report a datagram that is gone by the time it is read, so an empty socket is no
      // error here.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return system_error_text(errno);
    }
    // A datagram of exactly 2048 bytes is handled; one of 2049 is dropped whole, not parsed in
    // part.
    if (static_cast<std::size_t>(got) > sizeof buffer) continue;
    const network::Address sender = network::Address::from_raw(reinterpret_cast<const sockaddr*>(&from), from_length);
    send_all(handle_datagram(state, now_ms(), sender, std::string_view(buffer, static_cast<std::size_t>(got)), settings,
                             start_check));
    log_refusals();
  }
  log_refusals();
  std::fprintf(stderr, "queue matchmaker stopped\n");
  return std::nullopt;
}

}  // namespace matchmaker
