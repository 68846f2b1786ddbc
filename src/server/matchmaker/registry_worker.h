#pragma once

#include <memory>
#include <string>
#include <variant>

#include "net/network/channel.h"
#include "server/matchmaker/dispatch.h"

// The "registry-queue" workers beside the matchmaker: CHECK_THREADS threads ask the registry about joins
// at once, so a slow or silent registry holds back only the joins that wait for it, never the service's
// socket, and a silent one costs each join its own time-out, not the time-outs of those before it. The
// service reaches them only through two channels and the doorbell.
namespace matchmaker {

// Joins that may wait for a free worker; more are turned away until the workers catch up.
inline constexpr std::size_t CHECKS_WAITING = 32;
// Checks that run at once.
inline constexpr std::size_t CHECK_THREADS = 32;

// An event descriptor the worker rings after each checked join, so the service's wait wakes for it.
struct Doorbell {
  int fd = -1;
  Doorbell() = default;
  Doorbell(const Doorbell&) = delete;
  Doorbell& operator=(const Doorbell&) = delete;
  ~Doorbell();
  void ring() const;
  // Takes the rings so far, so the next wait sleeps until a new one.
  void clear() const;
};

struct RegistryWorker {
  std::shared_ptr<network::Channel<PendingJoin>> checks;  // bounded by CHECKS_WAITING; closing it ends the worker
  std::shared_ptr<network::Channel<CheckedJoin>> checked;
  std::shared_ptr<Doorbell> doorbell;
};

// The running workers, or why the descriptor or a thread could not be made (the threads already
// started end once the channel closes).
std::variant<RegistryWorker, std::string> start_registry_worker();

}  // namespace matchmaker
