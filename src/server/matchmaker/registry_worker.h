#pragma once

#include <memory>
#include <string>
#include <variant>

#include "net/network/channel.h"
#include "server/matchmaker/dispatch.h"

// The "registry-queue" worker beside the matchmaker: it asks the registry about joins one at a time, so
// a slow or silent registry holds back only the joins that wait for it, never the service's socket.
// The service reaches it only through two channels and the doorbell.
namespace matchmaker {

// Joins that may wait for the worker at once; more are turned away until it catches up.
inline constexpr std::size_t CHECKS_WAITING = 32;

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

// The running worker, or why its descriptor or thread could not be made.
std::variant<RegistryWorker, std::string> start_registry_worker();

}  // namespace matchmaker
