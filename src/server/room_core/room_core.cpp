/*
 * Gives the room loops their stop flag, their nap and their log lines. One process-wide atomic
 * flag is raised by the signal handler and handed out by reference, so the loop and the nap watch
 * the same object. The log functions pass what the pump reports to room_log, which queues it.
 */
#include "server/room_core/room_core.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "server/room_log/room_log.h"

namespace room_core {

namespace {

constexpr long long NANOS_PER_SECOND = 1000000000LL;

std::atomic<bool> STOP_REQUESTED{false};

void on_stop_signal(int) { STOP_REQUESTED.store(true); }

void install_stop_handlers() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

const std::atomic<bool>& stop_on_signals() {
  // A function-local static runs its initialiser once, even when first calls race, so later calls
  // only return the flag.
  static const bool installed = (install_stop_handlers(), true);
  (void)installed;
  return STOP_REQUESTED;
}

void sleep_until(const network::Instant& at, const Nap& nap, const std::atomic<bool>& stop) {
  const network::Instant now = network::monotonic_now();
  if (!network::before(now, at)) return;
  // The nanosecond difference may be negative: from 1 s 900000000 ns to 2 s 100000000 ns it is
  // 1000000000 - 800000000 = 200000000.
  long long remaining = static_cast<long long>(at.tv_sec - now.tv_sec) * NANOS_PER_SECOND + (at.tv_nsec - now.tv_nsec);
  if (remaining > nap.early_nanos) remaining -= nap.early_nanos;
  if (nap.longest_nanos > 0) remaining = std::min<long long>(remaining, nap.longest_nanos);
  timespec left{static_cast<time_t>(remaining / NANOS_PER_SECOND), static_cast<long>(remaining % NANOS_PER_SECOND)};
  // An interrupted sleep writes the unslept time back into `left`, so the retry sleeps only the
  // rest.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR && !stop.load()) {
  }
}

void log_notices(network_deathmatch::DmServer& server) {
  for (const std::string& line : network_deathmatch::take_notices(server)) room_log::out("%s\n", line.c_str());
}

void log_seat_event(const network_deathmatch::DmEvent& event, std::size_t players) {
  if (const auto* joined = std::get_if<network_deathmatch::Joined>(&event)) {
    room_log::out("seat %zu: %s joined (%zu players)\n", joined->seat, joined->name.c_str(), players);
  } else if (const auto* left = std::get_if<network_deathmatch::Left>(&event)) {
    room_log::out("seat %zu left (%zu players)\n", left->seat, players);
  }
}

}  // namespace room_core
