/*
 * Detached threads take joins from one channel, check them and put the results on another, ringing
 * an eventfd so that a poll on it wakes. The threads share no other state with the service. They
 * run until the first channel is closed, which the caller must do.
 */
#include "server/matchmaker/registry_worker.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace matchmaker {

Doorbell::~Doorbell() {
  if (fd >= 0) ::close(fd);
}

void Doorbell::ring() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);  // a full counter still wakes the reader
}

void Doorbell::clear() const {
  std::uint64_t rings = 0;
  [[maybe_unused]] const ssize_t got = ::read(fd, &rings, sizeof rings);  // non-blocking: nothing to take is fine
}

std::variant<RegistryWorker, std::string> start_registry_worker() {
  auto doorbell = std::make_shared<Doorbell>();
  doorbell->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (doorbell->fd < 0) return "registry worker: " + std::error_code(errno, std::generic_category()).message();
  RegistryWorker worker{std::make_shared<network::Channel<PendingJoin>>(CHECKS_WAITING),
                        std::make_shared<network::Channel<CheckedJoin>>(), doorbell};
  for (std::size_t i = 0; i < CHECK_THREADS; ++i) {
    try {
      // The copied shared pointers keep the channels and descriptor alive for a detached thread
      // that outlasts the caller's worker.
      std::thread thread([checks = worker.checks, checked = worker.checked, doorbell] {
        pthread_setname_np(pthread_self(), "registry-queue");
        while (auto join = checks->receive()) {
          // The result is sent before the ring; the other way round, the service could wake, find
          // nothing and sleep again.
          checked->send(check_join(std::move(*join)));
          doorbell->ring();
        }
      });
      thread.detach();
    } catch (const std::system_error& error) {
      worker.checks->close();
      return std::string("registry worker: ") + error.what();
    }
  }
  return worker;
}

}  // namespace matchmaker
