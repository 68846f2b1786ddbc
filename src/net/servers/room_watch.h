#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "proto/network/messages.h"
#include "net/servers/server_list.h"

// The status watch of the listed servers: one detached worker that, while `active` is on, asks every
// listed room for its status and keeps the newest answers for the menus and the HUD.
namespace servers {

struct WatchShared {
  std::mutex lock;
  std::vector<std::optional<network::StatusReply>> statuses;  // one per server, list order
  bool probed = false;
};

struct RoomWatch {
  std::shared_ptr<WatchShared> shared;
  std::shared_ptr<std::atomic<bool>> active;
};

// Starts the worker and returns at once; the program stops with "failed to spawn thread" when the system
// cannot start it.
RoomWatch start_room_watch(const std::vector<ServerEntry>& entries);

}  // namespace servers
